/*
 * Keeps track of which title of the on-air list is marked to be played next. Rows become TCueEntry
 * values; at each refresh Check finds the playing row and the mark again in the new list, drops a
 * chosen mark that is gone, in doubt or played, and otherwise marks the next playable row by
 * itself. Move and Select set a mark by hand, and Take hands it over and uses it up. MarkedTitle,
 * PlayingAnchor and the values remembered from the last Check tie these calls together. Rows count
 * from 1 with 0 for none, and are not the same as Position, the number read from a row's index
 * text.
 */
#include "cuemark.h"

#include "core/entrykinds.h"
#include "core/texts/texts.h"
#include "onairlogic.h"


TCueEntry MakeCueEntry(const QString &Folder, const QString &Caption, const QString &IndexText) {
    return MakeCueEntry(Folder, Caption, IndexText, EntryKind(Folder + Caption));
}

// Key is folder plus caption, so the same title listed twice has the same key; telling such rows
// apart is left to TLiveEntry.
TCueEntry MakeCueEntry(const QString &Folder, const QString &Caption, const QString &IndexText, TEntryKind Kind) {
    TCueEntry e;
    e.Key = Folder + Caption;
    e.Caption = Caption;
    e.IndexText = IndexText;
    const TEntryKind k = Kind;
    // Commands, comments and hour markers stay in the list and count as rows, but cannot be
    // marked.
    e.Playable = k != ekCommand && k != ekComment && k != ekHourMarker;
    qint64 v = 0;
    // The upper limit keeps the cast to int from overflowing. A text that is no number, or one
    // below 1, leaves Position unset, and RowOfPosition and Take treat the row accordingly.
    if (StrictInt(IndexText.trimmed(), v) && v > 0 && v <= 0x7fffffff)
        e.Position = int(v);
    return e;
}

namespace {
// Same order and length as Entries, so an index in the result plus 1 is the row.
QStringList KeysOf(const QList<TCueEntry> &Entries) {
    QStringList keys;
    keys.reserve(Entries.size());
    for (const TCueEntry &e : Entries)
        keys << e.Key;
    return keys;
}
} // namespace

// Only looks and leaves the mark as it is. An entry that is gone and one that is ambiguous both
// give 0; Follow tells them apart.
int FindMark(const QList<TCueEntry> &Entries, const TCueMark &Mark) {
    if (!Mark.Active || !Mark.Entry)
        return 0;
    int row = -1;
    return Mark.Entry->FindIn(KeysOf(Entries), row) == TLiveEntry::Found ? row + 1 : 0;
}

// Unlike FindMark this updates the mark: the entry takes in the new list and Pos the new row. On
// failure Pos keeps the last row and Active stays set, so the caller decides whether to drop the
// mark.
int TCueMarkState::Follow(const QList<TCueEntry> &Entries, TCueMark &Mark, TCueDrop &Why) {
    Why = TCueDrop::None;
    if (!Mark.Active || !Mark.Entry)
        return 0;
    QStringList index;
    index.reserve(Entries.size());
    for (const TCueEntry &e : Entries)
        index << e.IndexText;
    switch (Mark.Entry->Follow(KeysOf(Entries), index)) {
    case TLiveEntry::Found:
        Mark.Pos = Mark.Entry->Row() + 1;
        return Mark.Pos;
    case TLiveEntry::Gone: Why = TCueDrop::Gone; break;
    case TLiveEntry::Ambiguous: Why = TCueDrop::Doubt; break;
    }
    return 0;
}

// From itself is not looked at. Forwards, a From of 0 starts at row 1; backwards, a From past the
// end starts at the last row. A list that holds only comments gives Edge, not Empty.
TFindPlayable FindPlayable(const QList<TCueEntry> &Entries, int From, int Dir, int &Pos) {
    Pos = 0;
    const int n = int(Entries.size());
    if (n == 0)
        return TFindPlayable::Empty;
    if (Dir >= 0) {
        for (int i = qMax(From + 1, 1); i <= n; ++i)
            if (Entries[i - 1].Playable) {
                Pos = i;
                return TFindPlayable::Found;
            }
    } else {
        for (int i = qMin(From, n + 1) - 1; i >= 1; --i)
            if (Entries[i - 1].Playable) {
                Pos = i;
                return TFindPlayable::Found;
            }
    }
    return TFindPlayable::Edge;
}

// A row outside the list gives an inactive mark that still carries Pos.
TCueMark MakeMark(const QList<TCueEntry> &Entries, int Pos) {
    TCueMark m;
    m.Pos = Pos;
    m.Active = Pos >= 1 && Pos <= Entries.size();
    if (m.Active) {
        const TCueEntry &e = Entries[Pos - 1];
        // All keys go into the entry along with the row, since one key alone does not tell equal
        // titles apart.
        m.Key = e.Key;
        // The entry itself, as the rows show it now.
        m.Entry = TLiveEntry(TLiveEntry::TChoice(), KeysOf(Entries), Pos - 1, e.IndexText.trimmed(), e.Caption);
    }
    return m;
}

// Stops after the first match, so "Jingle.wav.mp3" becomes "Jingle.wav".
QString CueStripExt(const QString &Caption) {
    QString s = Caption.trimmed();
    for (const char *ext : {".mp3", ".wav", ".flac", ".ogg", ".m4a", ".aac", ".opus"})
        if (s.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) {
            s.chop(int(qstrlen(ext)));
            break;
        }
    return s;
}

// The numbers shown in the rows come first: in a list showing 5, 6, 7 position 6 is row 2. If no
// row shows the number, the row at that place counts, but only if it has no number of its own;
// when row 3 shows 8, position 3 gives 0 and not a wrong title.
int RowOfPosition(const QList<TCueEntry> &Entries, int Position) {
    if (Position < 1)
        return 0;
    for (int i = 0; i < Entries.size(); ++i)
        if (Entries[i].Position == Position)
            return i + 1;
    // Rows without a readable position: the list shows the playout's order.
    if (Position <= Entries.size() && Entries[Position - 1].Position == 0)
        return Position;
    return 0;
}

namespace {
struct TCueDefault {
    const char *Key, *Text;
};
// German texts for keys the language file lacks. CueTextFmt fills the first %d and the first %s of
// each.
const TCueDefault kCueDefaults[] = {
    {"Cue-Mark-Col", "Vorgemerkt"},
    {"Cue-Mark-Menu", "Titel &vormerken"},
    {"Cue-Mark-Menu-Hint-1", "Titel vormerken: %s als nächsten Titel vormerken, Start mit Strg+Alt+Eingabe."},
    {"Cue-Mark-Menu-Hint-0",
     "Deaktiviert: Titel vormerken: einen einzelnen Titel der On-Air-Liste als nächsten Titel vormerken."},
    {"Cue-Mark-Set", "%d, %s vorgemerkt"},
    {"Cue-Mark-End", "Ende der Liste"},
    {"Cue-Mark-Begin", "Anfang der Liste"},
    {"Cue-Mark-Empty", "Die Liste ist leer"},
    {"Cue-Mark-None", "Nichts vorgemerkt"},
    {"Cue-Mark-NoSel", "Bitte genau einen Titel wählen"},
    {"Cue-Mark-NotTitle", "Dieser Eintrag ist kein Titel"},
    {"Cue-Mark-Gone", "Vormerkung entfällt, der Titel ist nicht mehr in der Liste"},
    {"Cue-Mark-Doubt", "Vormerkung entfällt, der Titel ist von einem gleichen nicht mehr zu unterscheiden"},
    {"Cue-Mark-Played", "Vormerkung entfällt, der Titel ist gespielt"},
    {"Cue-Mark-Now", "jetzt vorgemerkt: %d, %s"},
    {"Cue-Mark-Now-None", "jetzt ist nichts vorgemerkt"},
    {"Cue-Mark-Pos-Err", "Vormerkung: die Position %s ist keine Zahl"},
};

QString DefaultOf(const QString &Key) {
    for (const auto &d : kCueDefaults)
        if (Key == QLatin1String(d.Key))
            return QString::fromUtf8(d.Text);
    // An unknown key is shown as it is, which is easier to notice than an empty text.
    return Key;
}
} // namespace

QString CueText(const QString &Key) { return HasText(Key) ? Tr(Key) : DefaultOf(Key); }

QString CueTextFmt(const QString &Key, int N, const QString &S) {
    // Only these two texts take a number before the title; the others get the title or text alone.
    if (HasText(Key))
        return Key == QLatin1String("Cue-Mark-Set") || Key == QLatin1String("Cue-Mark-Now") ? TransLang(Key, {N, S})
                                                                                             : TransLang(Key, {S});
    QString t = DefaultOf(Key);
    // The number goes in before S, so a "%d" within a title is left alone: 4 and "Top %d" give "4,
    // Top %d vorgemerkt".
    if (t.contains(QLatin1String("%d")))
        t.replace(t.indexOf(QLatin1String("%d")), 2, QString::number(N));
    if (t.contains(QLatin1String("%s")))
        t.replace(t.indexOf(QLatin1String("%s")), 2, S);
    return t;
}

void TCueMarkState::Reset() {
    MarkedTitle = TCueMark();
    PlayingAnchor = TCueMark();
    MarkIsAuto = true;
    // No row or position has this value, so the next Check sees a change.
    LastRefreshPos = -1;
    LastRefreshState.clear();
    PendingMarkText.clear();
    LastPosError = false;
    LastTakeDrop = TCueDrop::None;
    MarkAhead = false;
}

// A paused title still holds its place in the list, so it counts as playing.
bool TCueMarkState::IsPlayingState(const QString &PlayState) {
    return PlayState == QLatin1String("play") || PlayState == QLatin1String("pause");
}

// The row to count from: the playing row if known, else the last one that played, else 0, which
// lets FindPlayable start at the top.
int TCueMarkState::PlayingAnchorPos(const QList<TCueEntry> &Entries, int OnAirPos, const QString &PlayState) const {
    if (IsPlayingState(PlayState) && OnAirPos > 0) {
        if (const int row = RowOfPosition(Entries, OnAirPos))
            return row;
        // No row matches the position, so the number itself serves as an estimate of the row.
        return OnAirPos;
    }
    if (PlayingAnchor.Active) {
        const int r = FindMark(Entries, PlayingAnchor);
        return r > 0 ? r : PlayingAnchor.Pos;
    }
    return 0;
}

// Starts from the mark, so repeated Move calls walk on from title to title. A mark that can no
// longer be found is switched off here and the playing row takes over.
int TCueMarkState::MarkReferencePos(const QList<TCueEntry> &Entries, int OnAirPos, const QString &PlayState) {
    if (MarkedTitle.Active) {
        const int r = FindMark(Entries, MarkedTitle);
        if (r > 0)
            return r;
        MarkedTitle.Active = false;
    }
    return PlayingAnchorPos(Entries, OnAirPos, PlayState);
}

// Clears the old mark first, so nothing stays marked when marking is not possible or no playable
// row follows. MarkIsAuto stays true and the next Check tries again.
void TCueMarkState::AutoMark(const QList<TCueEntry> &Entries, int OnAirPos, const QString &PlayState,
                             bool Markable) {
    MarkedTitle.Active = false;
    MarkIsAuto = true;
    if (!Markable)
        return;
    int pos = 0;
    if (FindPlayable(Entries, PlayingAnchorPos(Entries, OnAirPos, PlayState), +1, pos) == TFindPlayable::Found)
        MarkedTitle = MakeMark(Entries, pos);
}

// The anchor is brought up to date first because AutoMark at the end counts from it. The result
// concerns a mark set by hand; an automatic one is simply worked out anew.
TCueDrop TCueMarkState::Check(const QList<TCueEntry> &Entries, int OnAirPos, const QString &PlayState,
                              bool Markable) {
    TCueDrop dropped = TCueDrop::None;
    const int playingRow = OnAirPos > 0 ? RowOfPosition(Entries, OnAirPos) : 0;
    if (IsPlayingState(PlayState) && playingRow > 0) {
        PlayingAnchor = MakeMark(Entries, playingRow);
    } else {
        TCueDrop ignored = TCueDrop::None;
        Follow(Entries, PlayingAnchor, ignored); // not found: its last row stays the reference
    }
    if (MarkedTitle.Active && !MarkIsAuto) {
        const int n = Follow(Entries, MarkedTitle, dropped);
        const bool known = IsPlayingState(PlayState) && playingRow > 0;
        if (n > 0) {
            // Counts as started only if the position or the state has changed since the last
            // refresh. A user may mark the very title that is playing, and that mark must not
            // vanish at the next refresh.
            if (PlayState == QLatin1String("play") && n == playingRow &&
                (OnAirPos != LastRefreshPos || LastRefreshState != QLatin1String("play"))) {
                MarkedTitle.Active = false; // the chosen title has started
                dropped = TCueDrop::Played;
            } else if (known && n < playingRow && MarkAhead) {
                MarkedTitle.Active = false; // the playout went past it
                dropped = TCueDrop::Played;
            } else if (known) {
                MarkAhead = n > playingRow;
            }
        } else {
            // Follow has already put the reason, gone or in doubt, into dropped.
            MarkedTitle.Active = false;
        }
    }
    // Stored only now, as the test for a start above needs the values of the previous refresh.
    LastRefreshPos = OnAirPos;
    LastRefreshState = PlayState;
    // A mark dropped above is replaced in the same call, so DropText can name the new one.
    if (MarkIsAuto || !MarkedTitle.Active)
        AutoMark(Entries, OnAirPos, PlayState, Markable);
    return dropped;
}

// Before holds the keys ahead of the move, and From and To count from 0. The work is done on a
// copy, so the mark is untouched unless the move was really made.
TCueDrop TCueMarkState::Moved(const QStringList &Before, int From, int To, bool Made) {
    if (!MarkedTitle.Active || MarkIsAuto || !MarkedTitle.Entry)
        return TCueDrop::None;
    TLiveEntry carried = *MarkedTitle.Entry;
    // Last seen in another list: the next read finds it as every read does.
    if (!carried.Carry(Before, From, To))
        return TCueDrop::None;
    if (Made) {
        MarkedTitle.Entry = carried;
        MarkedTitle.Pos = carried.Row() + 1;
        return TCueDrop::None;
    }
    // Moving one of two equal titles past the other, as in A, B, B, leaves the keys the same. The
    // next read could not show whether the move took place, so the mark is dropped if the move
    // would have changed its row.
    QStringList after = Before;
    after.move(From, To);
    if (after != Before || carried.Row() == MarkedTitle.Entry->Row())
        return TCueDrop::None; // the next read tells, or the move left it where it was
    MarkedTitle.Active = false;
    return TCueDrop::Doubt;
}

// Uses the position and state of the last Check, not fresh ones. False if nothing plays or the
// playing row is not found.
bool TCueMarkState::AheadOfPlaying(const QList<TCueEntry> &Entries, int Row) const {
    const int playing = LastRefreshPos > 0 && IsPlayingState(LastRefreshState) ? RowOfPosition(Entries, LastRefreshPos) : 0;
    return playing > 0 && Row > playing;
}

// Meant for after Check, when the new mark is in place: the text gives the reason and then what is
// marked now, or that nothing is. A reason other than Gone or Played gets the wording for doubt.
QString TCueMarkState::DropText(TCueDrop Why, const QList<TCueEntry> &Entries) const {
    const char *key = Why == TCueDrop::Gone     ? "Cue-Mark-Gone"
                      : Why == TCueDrop::Played ? "Cue-Mark-Played"
                                                : "Cue-Mark-Doubt";
    QString t = CueText(QLatin1String(key)) + QStringLiteral("; ");
    const int m = MarkRow(Entries);
    if (m < 1)
        return t + CueText(QStringLiteral("Cue-Mark-Now-None"));
    const TCueEntry &e = Entries[m - 1];
    return t + CueTextFmt(QStringLiteral("Cue-Mark-Now"), e.Position > 0 ? e.Position : m, CueStripExt(e.Caption));
}

QString TCueMarkState::SetText(const QList<TCueEntry> &Entries, int Row) const {
    if (Row < 1 || Row > Entries.size())
        return QString();
    const TCueEntry &e = Entries[Row - 1];
    // Says the playout's number if the row has one, else the row, so the user hears what the list
    // shows.
    return CueTextFmt(QStringLiteral("Cue-Mark-Set"), e.Position > 0 ? e.Position : Row, CueStripExt(e.Caption));
}

QString TCueMarkState::Move(const QList<TCueEntry> &Entries, int Dir, int OnAirPos, const QString &PlayState) {
    const int from = MarkReferencePos(Entries, OnAirPos, PlayState);
    int n = 0;
    switch (FindPlayable(Entries, from, Dir, n)) {
    case TFindPlayable::Found:
        MarkedTitle = MakeMark(Entries, n);
        MarkIsAuto = false;
        MarkAhead = AheadOfPlaying(Entries, n);
        return SetText(Entries, n);
    // The mark stays where it is and is named again. MarkRow can give 0 here, for instance when
    // nothing was marked before; then only the end of the list is reported.
    case TFindPlayable::Edge: {
        QString t = CueText(Dir < 0 ? QStringLiteral("Cue-Mark-Begin") : QStringLiteral("Cue-Mark-End"));
        if (const int m = MarkRow(Entries))
            t += QStringLiteral(", ") + SetText(Entries, m);
        return t;
    }
    case TFindPlayable::Empty:
        break;
    }
    return CueText(QStringLiteral("Cue-Mark-Empty"));
}

// Both refusals return before anything is changed, so an earlier mark stays in force.
QString TCueMarkState::Select(const QList<TCueEntry> &Entries, int Row) {
    if (Row < 1 || Row > Entries.size())
        return CueText(QStringLiteral("Cue-Mark-NoSel"));
    if (!Entries[Row - 1].Playable)
        return CueText(QStringLiteral("Cue-Mark-NotTitle"));
    MarkedTitle = MakeMark(Entries, Row);
    MarkIsAuto = false;
    MarkAhead = AheadOfPlaying(Entries, Row);
    return SetText(Entries, Row);
}

// Uses up the mark whatever the outcome. An empty result has three causes: nothing was marked, the
// title was not found (LastTakeDrop), or its position is unreadable (LastPosError, with the text
// in Error).
std::optional<TLiveEntry> TCueMarkState::Take(const QList<TCueEntry> &Entries, QString &Error) {
    Error.clear();
    LastPosError = false;
    LastTakeDrop = TCueDrop::None;
    if (!MarkedTitle.Active)
        return std::nullopt;
    TCueDrop why = TCueDrop::None;
    const int n = Follow(Entries, MarkedTitle, why);
    // Cleared only after Follow, which ignores an inactive mark. The entry itself stays in
    // MarkedTitle and is returned below; the next Check sets a new automatic mark.
    MarkedTitle.Active = false;
    if (n == 0) {
        LastTakeDrop = why;
        return std::nullopt;
    }
    const TCueEntry &e = Entries[n - 1];
    if (e.Position <= 0) {
        // "play" takes the playout's position; a row number could start another title.
        Error = e.IndexText;
        LastPosError = true;
        return std::nullopt;
    }
    return MarkedTitle.Entry;
}
