#include "playlistreplies.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <stdexcept>

namespace {
struct TParseError {
    QString Message;
};

QString XmlAttr(const QXmlStreamAttributes &A, QLatin1StringView Name) {
    for (const QXmlStreamAttribute &a : A)
        if (a.qualifiedName() == Name)
            return a.value().toString();
    throw TParseError{QStringLiteral("attribute \"%1\" missing").arg(Name)};
}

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
        R.raiseError(QStringLiteral("document type declarations are not accepted"));
        return true;
    }
    return false;
}

QString ReaderError(const QXmlStreamReader &R) {
    return QStringLiteral("%1 (line %2, column %3)").arg(R.errorString()).arg(R.lineNumber()).arg(R.columnNumber());
}

// One child of the playback reply's document element with its first TRACK child.
struct TInfoChild {
    QString Name;
    QXmlStreamAttributes Attrs;
    bool HasTrack = false;
    QXmlStreamAttributes Track;
};

// The children of the playback reply that are read; any other element is
// skipped without keeping anything of it.
bool IsInfoChildName(QStringView Name) {
    static const QLatin1StringView names[] = {QLatin1StringView("PrevTrack"), QLatin1StringView("CurrentTrack"),
                                              QLatin1StringView("NextTrack"), QLatin1StringView("Playback"),
                                              QLatin1StringView("Relay"), QLatin1StringView("NextTrackPreview")};
    for (const QLatin1StringView n : names)
        if (Name == n)
            return true;
    return false;
}

const TInfoChild *FindChild(const QList<TInfoChild> &Children, QLatin1StringView Name) {
    for (const TInfoChild &c : Children)
        if (c.Name == Name)
            return &c;
    return nullptr;
}

const QXmlStreamAttributes *FindTrackNode(const QList<TInfoChild> &Children, QLatin1StringView Name) {
    const TInfoChild *c = FindChild(Children, Name);
    return (c && c->HasTrack) ? &c->Track : nullptr;
}

void ReadTrackAttrs(const QXmlStreamAttributes &A, TPlaybackTrack &T) {
    T.CastTitle = XmlAttr(A, QLatin1StringView("CASTTITLE"));
    T.Artist = XmlAttrOpt(A, QLatin1StringView("ARTIST"));
    T.Title = XmlAttrOpt(A, QLatin1StringView("TITLE"));
    T.FileName = XmlAttr(A, QLatin1StringView("FILENAME"));
}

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

template <class TInput> int ParsePlaybackInfo(const TInput &Input, TPlaybackData &AData, QString &AError) {
    AData = TPlaybackData();
    AError.clear();
    QList<TInfoChild> children;
    {
        QXmlStreamReader r(Input);
        int depth = 0;
        bool sawRoot = false;
        TInfoChild *kept = nullptr; // the depth-2 element being read, when it is one we keep
        while (!r.atEnd()) {
            const auto tok = r.readNext();
            if (RefuseDtd(r))
                break;
            if (tok == QXmlStreamReader::StartElement) {
                ++depth;
                if (depth == 1) {
                    sawRoot = true;
                } else if (depth == 2) {
                    kept = nullptr;
                    const QStringView name = r.name();
                    // Only the first element of a name counts; later ones are skipped.
                    bool seen = false;
                    for (const TInfoChild &c : children)
                        seen = seen || c.Name == name;
                    if (!seen && IsInfoChildName(name)) {
                        children.append({name.toString(), r.attributes(), false, {}});
                        kept = &children.last();
                    }
                } else if (depth == 3 && kept && !kept->HasTrack && r.name() == QLatin1StringView("TRACK")) {
                    kept->HasTrack = true;
                    kept->Track = r.attributes();
                }
            } else if (tok == QXmlStreamReader::EndElement) {
                if (depth == 2)
                    kept = nullptr;
                --depth;
            }
        }
        if (r.hasError()) {
            AError = ReaderError(r);
            return 2;
        }
        if (!sawRoot) {
            AError = QStringLiteral("no document element");
            return 2;
        }
    }
    const QXmlStreamAttributes *prev = FindTrackNode(children, QLatin1StringView("PrevTrack"));
    const QXmlStreamAttributes *curr = FindTrackNode(children, QLatin1StringView("CurrentTrack"));
    const QXmlStreamAttributes *next = FindTrackNode(children, QLatin1StringView("NextTrack"));
    const TInfoChild *playback = FindChild(children, QLatin1StringView("Playback"));
    const TInfoChild *relay = FindChild(children, QLatin1StringView("Relay"));
    if (!prev || !curr || !next || !playback || !relay)
        return 1;
    try {
        AData.RelayOn = XmlAttr(relay->Attrs, QLatin1StringView("On")) == QLatin1StringView("1");
        AData.RelayActive = XmlAttr(relay->Attrs, QLatin1StringView("Active")) == QLatin1StringView("1");
        ReadTrackAttrs(*prev, AData.Prev);
        ReadTrackAttrs(*curr, AData.Curr);
        ReadTrackAttrs(*next, AData.Next);
        AData.Curr.Listeners = XmlAttr(*curr, QLatin1StringView("LISTENERS"));
        AData.Curr.Duration = XmlAttrOpt(*curr, QLatin1StringView("DURATION"), &AData.Curr.HasDuration);
        AData.Curr.Intro = XmlAttrOpt(*curr, QLatin1StringView("INTRO"), &AData.Curr.HasIntro);
        AData.Curr.Outro = XmlAttrOpt(*curr, QLatin1StringView("OUTRO"), &AData.Curr.HasOutro);
        AData.Len = XmlAttr(playback->Attrs, QLatin1StringView("len"));
        AData.Pos = XmlAttr(playback->Attrs, QLatin1StringView("pos"));
        AData.PlaylistPos = XmlAttr(playback->Attrs, QLatin1StringView("playlistpos"));
        AData.State = XmlAttr(playback->Attrs, QLatin1StringView("state"));
        if (const TInfoChild *preview = FindChild(children, QLatin1StringView("NextTrackPreview"))) {
            bool hasKnown = false;
            const QString known = XmlAttrOpt(preview->Attrs, QLatin1StringView("known"), &hasKnown);
            if (hasKnown && known == QLatin1StringView("1")) {
                AData.BreakKnown = true;
                if (preview->HasTrack) {
                    AData.BreakHasTrack = true;
                    AData.BreakCastTitle = XmlAttrOpt(preview->Track, QLatin1StringView("CASTTITLE"));
                    AData.BreakFileName = XmlAttrOpt(preview->Track, QLatin1StringView("FILENAME"));
                }
            }
        }
    } catch (const TParseError &e) {
        AError = e.Message;
        return 2;
    }
    return 0;
}
} // namespace

int ParsePlaylistXml(const QString &Text, TPlaylistData &AData, QString &AError) {
    return ParsePlaylist(Text, AData, AError);
}

// Bytes are read through a device: the reader then decodes them a block at a
// time instead of making a decoded copy of the whole reply first.
int ParsePlaylistXml(const QByteArray &Utf8, TPlaylistData &AData, QString &AError) {
    QBuffer in;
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

bool IsWrongPasswordAnswer(const QString &Text) {
    return Text.trimmed().compare(QLatin1StringView("Wrong password"), Qt::CaseInsensitive) == 0;
}

QString WrongPasswordError() { return QStringLiteral("Wrong password"); }
