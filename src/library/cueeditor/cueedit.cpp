/*
 * Turns stored milliseconds into frame positions and back, and builds the tables an edit works on:
 * the cue list and the named tag rows. CueSetFromMs brings a stored value in through CuePosFromMs,
 * and CueMsFromPos gives the value to store. Both directions need the same Length and Rate, or
 * cues counted from the end move.
 */
#include "cueedit.h"

#include "platform/audio/audiotypes.h"


QList<TpCuePoint> MakeCuePoints()
{
    static const char *const kFields[] = {"fadein",   "cuein",    "intro", "hookin",  "hookout",
                                          "mixstart", "mixpoint", "outro", "fadeout", "cueout"};
    QList<TpCuePoint> out;
    for (int i = 0; i < 10; ++i) {
        TpCuePoint c;
        c.Field = QLatin1String(kFields[i]);
        // Indices 5 to 7 are mixstart, mixpoint and outro, so reordering kFields must move this
        // range too.
        c.ToEnd = i >= 5 && i <= 7;
        c.Prev = true;
        out.append(c);
    }
    return out;
}

qint64 CuePosFromMs(qint64 Ms, bool ToEnd, qint64 Length, int Rate)
{
    if (Ms < 0 || Rate <= 0)
        return -1;
    const qint64 b = MsToFrames(Ms, Rate);
    // With Length 1000, 300 frames before the end is position 700; 1200 would give -200 and
    // becomes unset.
    const qint64 pos = ToEnd ? Length - b : b;
    return pos < 0 ? -1 : pos;
}

qint64 CueMsFromPos(qint64 Pos, bool ToEnd, qint64 Length, int Rate)
{
    if (Pos < 0)
        return -1;
    // A ToEnd cue past the end is stored as 0, since a negative value would read as unset.
    return FramesToMs(ToEnd ? qMax<qint64>(0, Length - Pos) : Pos, Rate);
}

double CueSecs(qint64 Pos, int Rate) { return Pos < 0 || Rate <= 0 ? 0.0 : double(Pos) / Rate; }

bool TCueEdit::AnyCueLocked() const
{
    for (int i = 0; i < Cues.size(); ++i)
        if (CueLocked(i))
            return true;
    return false;
}

void TCueEdit::CueSetFromMs(int Index, qint64 Ms, qint64 Length, int Rate)
{
    if (Index < 0 || Index >= Cues.size())
        return;
    TpCuePoint &c = Cues[Index];
    c.Pos = c.Old = CuePosFromMs(Ms, c.ToEnd, Length, Rate);
    c.Modified = false;
    c.Secs = CueSecs(c.Pos, Rate);
}

// Gain, TrackId and the edit's own modified flags stay; CueLoad resets those itself.
void TCueEdit::Clear()
{
    for (TpCuePoint &c : Cues) {
        c.Old = c.Pos = -1;
        c.Secs = 0;
        c.Modified = false;
    }
    Rows.clear();
}

const QStringList &TagTableRows()
{
    static const QStringList names = {QStringLiteral("title"),        QStringLiteral("artist"),
                                      QStringLiteral("album"),        QStringLiteral("year"),
                                      QStringLiteral("comment"),      QStringLiteral("genre"),
                                      QStringLiteral("replaygain_t"), QStringLiteral("replaygain_a")};
    return names;
}

const QStringList &TrackTableRows()
{
    static const QStringList names = {QStringLiteral("bpm"), QStringLiteral("rating"), QStringLiteral("gender"),
                                      QStringLiteral("language")};
    return names;
}

void TCueEdit::MakeRows()
{
    for (const QString &n : TagTableRows())
        MakeRow(n, QString(), 1, n.startsWith(QLatin1String("replaygain_")));
    for (const QString &n : TrackTableRows())
        MakeRow(n, QString(), 0, n == QLatin1String("bpm"));
}

void TCueEdit::MakeRow(const QString &Name, const QString &Value, int Table, bool ReadOnly)
{
    // Names match in any case, and ReadOnly can only be switched on, so a later call cannot unlock
    // a row.
    for (TTagRow &r : Rows)
        if (r.Name.compare(Name, Qt::CaseInsensitive) == 0) {
            r.Value = Value;
            if (Table >= 0)
                r.Table = Table;
            r.ReadOnly = r.ReadOnly || ReadOnly;
            return;
        }
    Rows.append({Name, Value, Table < 0 ? 1 : Table, ReadOnly});
}
