/*
 * Turns the playout's two XML replies into TPlaylistData and TPlaybackData in one forward pass of
 * a QXmlStreamReader. The text and byte forms of a parser run the same template, which tracks
 * nesting by a depth counter: 1 is the document element, 2 its children, 3 their children.
 * ParsePlaylist gives up by throwing TParseError at the first missing required attribute.
 * ParsePlaybackInfo instead passes elements to a TPlaybackReader, which remembers missing
 * attributes until the end, because an incomplete reply has to be told apart from a faulty one
 * first.
 */
#include "playlistreplies.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <stdexcept>

namespace {
// Thrown by XmlAttr and the entry limit check, and caught inside ParsePlaylist, so it does not
// reach callers; Message becomes AError.
struct TParseError {
    QString Message;
};

// Names are matched by qualified name and with case. An attribute that is present but empty
// returns an empty string; absence is what throws.
QString XmlAttr(const QXmlStreamAttributes &A, QLatin1StringView Name) {
    for (const QXmlStreamAttribute &a : A)
        if (a.qualifiedName() == Name)
            return a.value().toString();
    throw TParseError{QStringLiteral("attribute \"%1\" missing").arg(Name)};
}

// Absent and empty both come back as empty text, and Present is the way to tell them apart.
// ParsePlaylist reads ITEMTYPE without it, so there the two look the same.
QString XmlAttrOpt(const QXmlStreamAttributes &A, QLatin1StringView Name, bool *Present = nullptr) {
    for (const QXmlStreamAttribute &a : A)
        if (a.qualifiedName() == Name) {
            if (Present)
                *Present = true;
            return a.value().toString();
        }
    if (Present)
        *Present = false;
    return QString();
}

// Stops on a DTD: replies never carry one, and refusing it keeps entity
// declarations (and anything external) out.
bool RefuseDtd(QXmlStreamReader &R) {
    if (R.tokenType() == QXmlStreamReader::DTD) {
        // Raising an error on the reader makes the hasError check after the loop report this like
        // malformed XML, with a position.
        R.raiseError(QStringLiteral("document type declarations are not accepted"));
        return true;
    }
    return false;
}

QString ReaderError(const QXmlStreamReader &R) {
    return QStringLiteral("%1 (line %2, column %3)").arg(R.errorString()).arg(R.lineNumber()).arg(R.columnNumber());
}

// TInput is whatever QXmlStreamReader can be built from, here a QString or a pointer to an open
// QBuffer. Element names are not checked: whatever sits at depth 2 is an entry and needs its four
// required attributes, while deeper elements just move the counter. For a root with one childless
// entry, depth runs 1, 2, 1, 0.
template <class TInput> int ParsePlaylist(const TInput &Input, TPlaylistData &AData, QString &AError) {
    AData = TPlaylistData();
    AError.clear();
    QXmlStreamReader r(Input);
    int depth = 0;
    bool sawRoot = false;
    try {
        while (!r.atEnd()) {
            const auto tok = r.readNext();
            if (RefuseDtd(r))
                break;
            if (tok == QXmlStreamReader::StartElement) {
                ++depth;
                if (depth == 1) {
                    sawRoot = true;
                    AData.Name = XmlAttr(r.attributes(), QLatin1StringView("FILE"));
                } else if (depth == 2) {
                    // Tested before the append, so 50000 entries are accepted and the start of
                    // entry 50001 throws.
                    if (AData.Entries.size() >= PlaylistEntryLimit)
                        throw TParseError{QStringLiteral("more than %1 entries").arg(PlaylistEntryLimit)};
                    const QXmlStreamAttributes a = r.attributes();
                    TPlayEntry e;
                    e.FileName = XmlAttr(a, QLatin1StringView("FILENAME"));
                    e.CastTitle = XmlAttr(a, QLatin1StringView("CASTTITLE"));
                    e.ItemType = XmlAttrOpt(a, QLatin1StringView("ITEMTYPE"));
                    e.StartTime = XmlAttr(a, QLatin1StringView("STARTTIME"));
                    e.Index = XmlAttr(a, QLatin1StringView("INDEX"));
                    AData.Entries.append(std::move(e));
                }
            } else if (tok == QXmlStreamReader::EndElement) {
                --depth;
            }
        }
    } catch (const TParseError &e) {
        AError = e.Message;
        AData = TPlaylistData(); // not to be used; give its memory back now
        return 2;
    }
    // Malformed or cut-off input ends the loop through atEnd and shows up here. The entries read
    // so far are dropped, so a truncated reply cannot pass for a shorter list.
    if (r.hasError()) {
        AError = ReaderError(r);
        AData = TPlaylistData();
        return 2;
    }
    if (!sawRoot) {
        AError = QStringLiteral("no document element");
        return 2;
    }
    return 0;
}

// The children of the playback reply that are read; any other element is
// skipped without keeping anything of it. Only the first element of a name
// counts, and of it only its first TRACK child.
enum TInfoKind { ikPrev, ikCurr, ikNext, ikPlayback, ikRelay, ikPreview, ikCount, ikNone = ikCount };

// The position in names is cast straight to TInfoKind, so the array and the enum must keep the
// same order: "Relay" at index 4 gives ikRelay. ikNone equals ikCount and lies outside arrays of
// that size, so test for it before indexing.
TInfoKind InfoKindOf(QStringView Name) {
    static const QLatin1StringView names[ikCount] = {
        QLatin1StringView("PrevTrack"), QLatin1StringView("CurrentTrack"), QLatin1StringView("NextTrack"),
        QLatin1StringView("Playback"),  QLatin1StringView("Relay"),        QLatin1StringView("NextTrackPreview")};
    for (int i = 0; i < ikCount; ++i)
        if (Name == names[i])
            return TInfoKind(i);
    return ikNone;
}

// A reply is read in one pass, every attribute straight into its field. A
// required attribute that is missing is an error only once all the required
// children are there (otherwise the reply is merely incomplete), and the one
// reported is the first in a fixed order, whatever order the reply has.
class TPlaybackReader {
public:
    // Data is written in place and must outlive the reader. It should be freshly reset, since
    // BreakKnown and the Has flags are also read back while parsing.
    explicit TPlaybackReader(TPlaybackData &Data) : FData(Data) {}

    // Handles the attributes of a depth-2 element. The three track kinds fall to default, because
    // their data sits on the TRACK child that Track reads. The local flags record what was found
    // and spare further comparisons with that name.
    void Element(TInfoKind Kind, const QXmlStreamAttributes &A) {
        switch (Kind) {
        case ikPlayback: {
            bool len = false, pos = false, plpos = false, state = false;
            for (const QXmlStreamAttribute &a : A) {
                const QStringView n = a.qualifiedName();
                if (!len && n == QLatin1StringView("len"))
                    len = Take(a, FData.Len);
                else if (!pos && n == QLatin1StringView("pos"))
                    pos = Take(a, FData.Pos);
                else if (!plpos && n == QLatin1StringView("playlistpos"))
                    plpos = Take(a, FData.PlaylistPos);
                else if (!state && n == QLatin1StringView("state"))
                    state = Take(a, FData.State);
            }
            // Orders 9 to 12 rank these behind the relay attributes (0 and 1) and the track
            // attributes (2 to 8) when Missing picks one to report.
            Require(len, 9, "len");
            Require(pos, 10, "pos");
            Require(plpos, 11, "playlistpos");
            Require(state, 12, "state");
            break;
        }
        case ikRelay: {
            bool on = false, active = false;
            for (const QXmlStreamAttribute &a : A) {
                const QStringView n = a.qualifiedName();
                if (!on && n == QLatin1StringView("On")) {
                    on = true;
                    // The value has to be exactly "1"; "true" or a padded " 1" reads as off.
                    FData.RelayOn = a.value() == QLatin1StringView("1");
                } else if (!active && n == QLatin1StringView("Active")) {
                    active = true;
                    FData.RelayActive = a.value() == QLatin1StringView("1");
                }
            }
            Require(on, 0, "On");
            Require(active, 1, "Active");
            break;
        }
        // The known attribute is optional: without it no error is noted and BreakKnown stays as
        // the reset left it.
        case ikPreview:
            for (const QXmlStreamAttribute &a : A)
                if (a.qualifiedName() == QLatin1StringView("known")) {
                    FData.BreakKnown = a.value() == QLatin1StringView("1");
                    break;
                }
            break;
        default:
            break;
        }
    }

    void Track(TInfoKind Kind, const QXmlStreamAttributes &A) {
        if (Kind == ikPreview) {
            // Relies on Element having run for the same preview element, which it has, as the
            // parent's start tag comes before its child's.
            if (!FData.BreakKnown)
                return;
            // The presence of the TRACK element is what counts here; its two attributes are
            // optional and not passed to Require.
            FData.BreakHasTrack = true;
            bool cast = false, file = false;
            for (const QXmlStreamAttribute &a : A) {
                const QStringView n = a.qualifiedName();
                if (!cast && n == QLatin1StringView("CASTTITLE"))
                    cast = Take(a, FData.BreakCastTitle);
                else if (!file && n == QLatin1StringView("FILENAME"))
                    file = Take(a, FData.BreakFileName);
            }
            return;
        }
        // Depends on the enum listing the three track kinds first. A TRACK inside Playback or
        // Relay is ignored.
        if (Kind > ikNext)
            return;
        TPlaybackTrack &t = Kind == ikPrev ? FData.Prev : Kind == ikCurr ? FData.Curr : FData.Next;
        const bool curr = Kind == ikCurr;
        // Previous and next tracks use the first four names, and the !curr branch skips their
        // other attributes. For the current track HasDuration, HasIntro and HasOutro double as
        // found flags and as results, so an empty value stays distinct from an absent one.
        bool cast = false, artist = false, title = false, file = false, listeners = false;
        for (const QXmlStreamAttribute &a : A) {
            const QStringView n = a.qualifiedName();
            if (!cast && n == QLatin1StringView("CASTTITLE"))
                cast = Take(a, t.CastTitle);
            else if (!artist && n == QLatin1StringView("ARTIST"))
                artist = Take(a, t.Artist);
            else if (!title && n == QLatin1StringView("TITLE"))
                title = Take(a, t.Title);
            else if (!file && n == QLatin1StringView("FILENAME"))
                file = Take(a, t.FileName);
            else if (!curr)
                continue;
            else if (!listeners && n == QLatin1StringView("LISTENERS"))
                listeners = Take(a, t.Listeners);
            else if (!t.HasDuration && n == QLatin1StringView("DURATION"))
                t.HasDuration = Take(a, t.Duration);
            else if (!t.HasIntro && n == QLatin1StringView("INTRO"))
                t.HasIntro = Take(a, t.Intro);
            else if (!t.HasOutro && n == QLatin1StringView("OUTRO"))
                t.HasOutro = Take(a, t.Outro);
        }
        // Gives two consecutive orders per track: 2 and 3 for the previous, 4 and 5 for the
        // current, 6 and 7 for the next. LISTENERS follows with 8.
        const int order = 2 + 2 * int(Kind);
        Require(cast, order, "CASTTITLE");
        Require(file, order + 1, "FILENAME");
        if (curr)
            Require(listeners, 8, "LISTENERS");
    }

    // The missing attribute that comes first, or an empty text.
    QString Missing() const {
        return FMissingOrder < 0 ? QString() : QStringLiteral("attribute \"%1\" missing").arg(QLatin1StringView(FMissing));
    }

private:
    // Returns true so that a caller can store the value and set its found flag in one expression.
    static bool Take(const QXmlStreamAttribute &A, QString &Into) {
        Into = A.value().toString();
        return true;
    }
    // Keeps the lowest order seen. If pos (10) is missing and a later Relay lacks Active (1),
    // Active replaces it, and a missing LISTENERS (8) after that changes nothing. Name is kept as
    // a bare pointer, so pass string literals.
    void Require(bool Present, int Order, const char *Name) {
        if (!Present && (FMissingOrder < 0 || Order < FMissingOrder)) {
            FMissingOrder = Order;
            FMissing = Name;
        }
    }

    TPlaybackData &FData;
    int FMissingOrder = -1;
    const char *FMissing = nullptr;
};

template <class TInput> int ParsePlaybackInfo(const TInput &Input, TPlaybackData &AData, QString &AError) {
    AData = TPlaybackData();
    AError.clear();
    TPlaybackReader reader(AData);
    // Indexed by TInfoKind: seen marks that the element occurred, track that its first TRACK child
    // did.
    bool seen[ikCount] = {}, track[ikCount] = {};
    QXmlStreamReader r(Input);
    int depth = 0;
    bool sawRoot = false;
    TInfoKind kept = ikNone; // the depth-2 element being read, when it is one we read
    while (!r.atEnd()) {
        const auto tok = r.readNext();
        if (RefuseDtd(r))
            break;
        if (tok == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                sawRoot = true;
            } else if (depth == 2) {
                kept = InfoKindOf(r.name());
                // A repeated element is treated as unknown, so its TRACK child is skipped too and
                // cannot fill in for one the first element lacked.
                if (kept != ikNone && seen[kept])
                    kept = ikNone;
                if (kept != ikNone) {
                    seen[kept] = true;
                    reader.Element(kept, r.attributes());
                }
            } else if (depth == 3 && kept != ikNone && !track[kept] && r.name() == QLatin1StringView("TRACK")) {
                track[kept] = true;
                reader.Track(kept, r.attributes());
            }
        } else if (tok == QXmlStreamReader::EndElement) {
            // Tested before the decrement: the end of a TRACK arrives at depth 3 and leaves kept
            // alone, the end of its parent arrives at depth 2 and clears it.
            if (depth == 2)
                kept = ikNone;
            --depth;
        }
    }
    if (r.hasError()) {
        AError = ReaderError(r);
        AData = TPlaybackData();
        return 2;
    }
    if (!sawRoot) {
        AError = QStringLiteral("no document element");
        AData = TPlaybackData();
        return 2;
    }
    // NextTrackPreview is not required. This comes before Missing is asked, so an incomplete reply
    // returns 1 with AError empty even if attributes were missing as well.
    if (!track[ikPrev] || !track[ikCurr] || !track[ikNext] || !seen[ikPlayback] || !seen[ikRelay]) {
        AData = TPlaybackData();
        return 1;
    }
    AError = reader.Missing();
    return AError.isEmpty() ? 0 : 2;
}
} // namespace

int ParsePlaylistXml(const QString &Text, TPlaylistData &AData, QString &AError) {
    return ParsePlaylist(Text, AData, AError);
}

// Bytes are read through a device: the reader then decodes them a block at a
// time instead of making a decoded copy of the whole reply first.
int ParsePlaylistXml(const QByteArray &Utf8, TPlaylistData &AData, QString &AError) {
    QBuffer in;
    // QBuffer ignores setData while it is open, so the data goes in first.
    in.setData(Utf8);
    in.open(QIODevice::ReadOnly);
    return ParsePlaylist(&in, AData, AError);
}

int ParsePlaybackInfoXml(const QString &Text, TPlaybackData &AData, QString &AError) {
    return ParsePlaybackInfo(Text, AData, AError);
}

int ParsePlaybackInfoXml(const QByteArray &Utf8, TPlaybackData &AData, QString &AError) {
    QBuffer in;
    in.setData(Utf8);
    in.open(QIODevice::ReadOnly);
    return ParsePlaybackInfo(&in, AData, AError);
}

// The whole trimmed text must match, so a longer reply that merely contains the words does not
// count.
bool IsWrongPasswordAnswer(const QString &Text) {
    return Text.trimmed().compare(QLatin1StringView("Wrong password"), Qt::CaseInsensitive) == 0;
}

QString WrongPasswordError() { return QStringLiteral("Wrong password"); }
