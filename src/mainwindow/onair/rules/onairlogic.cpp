/*
 * Computes what the on-air list, header and alarm show from the playout's texts and numbers. No
 * state is kept here: AlarmDue changes the TAlarmState its caller holds, and the rest depends on
 * the arguments alone. The parsers turn text that is not a number into 0 or false, so the row
 * rules leave unnumbered rows out of position comparisons. Between playback answers HeaderTick
 * moves the position on, while NextRefreshTicks sets the countdown to the next refresh, which
 * HeaderTick may shorten near the outro point.
 */
#include "onairlogic.h"

#include "core/entrykinds.h"
#include "core/texts/texts.h"

#include <QStringList>
#include <QTime>
#include <cmath>
#include <cstdlib>

QString OnAirFolderPart(const QString &FileName) { return DriveFolderPart(FileName); }

QString OnAirFilePart(const QString &FileName) { return DriveNamePart(FileName); }

QString HeaderCaption(const QString &CastTitle, const QString &Artist, const QString &Title,
                      const QString &FileName) {
    QString c = CastTitle.trimmed();
    if (c.toUpper() == QLatin1String("BEFEHLSLISTEN -"))
        c = (Artist + QStringLiteral(" - ") + Title).trimmed();
    if (c.isEmpty())
        c = OnAirFilePart(FileName);
    return c;
}

int DurationSeconds(const QString &Text) {
    const QStringList parts = Text.split(QLatin1Char(':'));
    // A part that is not a number counts as 0 instead of spoiling the whole text: "x:30" gives 30.
    auto num = [](const QString &s) {
        bool ok = false;
        const int v = s.trimmed().toInt(&ok);
        return ok ? v : 0;
    };
    int h = 0, m = 0, s = 0;
    if (parts.size() == 2) {
        m = num(parts[0]);
        s = num(parts[1]);
    } else if (parts.size() == 3) {
        h = num(parts[0]);
        m = num(parts[1]);
        s = num(parts[2]);
    } else {
        return 0;
    }
    // QTime allows minutes and seconds only up to 59 and hours up to 23, so "75:00" gives 0, not
    // 4500.
    if (!QTime::isValid(h, m, s, 0))
        return 0;
    return h * 3600 + m * 60 + s;
}

qint64 SecondsTextToMs(const QString &Text) {
    bool ok = false;
    const double v = Text.trimmed().toDouble(&ok); // QString::toDouble always uses "."
    // "inf" and "nan" can parse as doubles, and casting them or a value too large for qint64 is
    // undefined. The limit keeps the product at 9.0e15 or below.
    if (!ok || !std::isfinite(v) || std::fabs(v) > 9.0e12)
        return 0;
    // The cast cuts toward zero: "1.9999" gives 1999.
    return qint64(v * 1000.0);
}

qint64 IntOrZero(const QString &Text) {
    qint64 v = 0;
    return StrictInt(Text, v) ? v : 0;
}

// Value is written only on success, so callers set their own default first. Base 10 is fixed:
// "010" is 10 and "0x10" fails, as does a number too large for qint64.
bool StrictInt(const QString &Text, qint64 &Value) {
    const QString t = Text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, 10);
    if (!ok)
        return false;
    Value = v;
    return true;
}

int NextRefreshTicks(qint64 Max, qint64 Pos, qint64 OutroMs, int Current) {
    const qint64 end = Max - OutroMs;
    if (!(Pos < end - 900))
        return Current;
    // Aims the refresh at a point where the time left plus 200 ms is a multiple of 22 s. With
    // 90000 ms left, 90200 % 22000 is 2200, so t is 22 and the result 242 ticks of 100 ms. Above
    // 110, t turns negative to aim one multiple earlier; the bounds then keep the wait between 150
    // and 250 ticks.
    qint64 t = ((end + 200 - Pos) % 22000) / 100;
    if (t > 110)
        t -= 220;
    return int(qBound(qint64(150), t + 220, qint64(250)));
}

// A step back needs a new read because PlayedRowImage never turns a played row back. The caption
// comparison is exact, letter case included.
bool NeedListReRead(int NewPos, int OldPos, int RowCount, const QString &RowCaption, const QString &CurFilePart) {
    if (NewPos < OldPos)
        return true;
    if (NewPos > 0 && NewPos > RowCount)
        return true;
    if (NewPos >= 1 && NewPos <= RowCount && RowCaption != CurFilePart)
        return true;
    return false;
}

int PlayedRowImage(int Image, const QString &IndexText, int OnAirPos) {
    if (Image != ImgSong && Image != ImgJingle && Image != ImgPlaying)
        return Image;
    qint64 n = 0;
    if (!StrictInt(IndexText, n))
        return Image;
    if (n == OnAirPos)
        return ImgPlaying;
    if (n < OnAirPos)
        return ImgPlayed;
    return Image;
}

QStringMatcher StationIdMatcher(const QString &StationId) { return QStringMatcher(StationId, Qt::CaseInsensitive); }

bool HasStationId(const QString &CastTitle, const QStringMatcher &StationId) {
    return !StationId.pattern().isEmpty() && StationId.indexIn(CastTitle) >= 0;
}

int OnAirRowImage(bool StationTitle, int CategoryImage, int OnAirPos, const QString &IndexText,
                  const QString &ItemType) {
    const int img = StationTitle ? int(ImgJingle) : CategoryImage;
    qint64 n = 0;
    // A non-numeric position never matches the playing one; the row stays.
    const bool numbered = OnAirPos >= 0 && StrictInt(IndexText, n);
    // Tested before the scheduler types, so a scheduler row at the playing position still shows as
    // playing.
    if (numbered && n == OnAirPos)
        return ImgPlaying;
    if (ItemType == QLatin1String("SCHEDULE") || ItemType == QLatin1String("SHEDULE"))
        return ImgPlayed;
    // Titles before the playing one are played from the moment the list is
    // read, not only from the next playback poll on.
    if (numbered && n < OnAirPos && (img == ImgSong || img == ImgJingle))
        return ImgPlayed;
    return img;
}

bool AlarmMatches(const QString &BossAlarm, const QString &CurFileName) {
    // Every name starts with an empty prefix, so without this test an empty setting would match
    // each file.
    if (BossAlarm.isEmpty())
        return false;
    return BossAlarm == QLatin1String("*") || CurFileName.startsWith(BossAlarm, Qt::CaseInsensitive);
}

bool AlarmDue(TAlarmState &State, const QString &TitleKey, qint64 Pos, qint64 EndRef) {
    // Only a changed key arms the alarm again; the same title played twice in a row under one key
    // sounds once.
    if (State.Title != TitleKey) {
        State.Title = TitleKey;
        State.Fired = false;
    }
    if (State.Fired)
        return false;
    // The point is the start of the 100 ms step that holds EndRef - 3000.
    const qint64 point = ((EndRef - 3000) / 100) * 100;
    if (Pos < point)
        return false;
    State.Fired = true;
    return true;
}

QString StatusPanel1Text(const QString &FtpTag, bool PresetModified, bool PLModified, bool PLIsNew, bool RelayOn,
                         bool RelayActive, bool DbConnected, int RefreshTicks) {
    QString s = FtpTag;
    s += PresetModified ? QStringLiteral("P|") : QStringLiteral("-|");
    // Modified wins over new. With an empty tag, a changed preset and playlist, the relay on but
    // idle, a database and 120 ticks, the text is "P|L~|r|C 120".
    s += PLModified ? QStringLiteral("L~|") : (PLIsNew ? QStringLiteral("L+|") : QStringLiteral("-|"));
    s += RelayOn ? (RelayActive ? QStringLiteral("R") : QStringLiteral("r")) : QStringLiteral("-");
    s += DbConnected ? QStringLiteral("|C ") : QStringLiteral("|- ");
    s += QString::number(RefreshTicks);
    return s;
}

QString FormatSignedSeconds(qint64 Ms) {
    const double v = double(Ms) / 1000.0;
    const QString body = SpokenNumber(std::fabs(v), 1);
    // Delphi's "+#0.0;-#0.0": the negative section only for values that
    // round to something other than zero.
    if (v < 0 && body != SpokenNumber(0, 1))
        return QLatin1Char('-') + body;
    return QLatin1Char('+') + body;
}

// The sign is dropped because HeaderTick passes position minus end, which is negative while time
// remains: -3723000 gives "1:02:03". Part seconds are cut off.
QString FormatHMS(qint64 Ms) {
    qint64 s = std::llabs(Ms) / 1000;
    const qint64 h = s / 3600;
    s %= 3600;
    return QStringLiteral("%1:%2:%3")
        .arg(h)
        .arg(s / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

THeaderTickOut HeaderTick(const THeaderTickIn &In) {
    THeaderTickOut o;
    o.RefreshTicks = In.RefreshTicks;
    o.Pos = In.Pos;
    const qint64 e = In.Max - In.OutroMs;
    o.SelStart = In.IntroMs;
    o.SelEnd = e;
    o.ShowSel = In.IntroMs != 0 || In.OutroMs != 0;
    const bool relayActive = In.RelayOn && In.RelayActive;
    if (In.Playing) {
        // Estimates the position until the next answer, never past Max. Everything below uses this
        // moved value.
        if (In.ListHasEntries || In.OnAirPos > 0)
            o.Pos = qMin(In.Max, o.Pos + 100);
        // Brings the refresh to 10 ticks away within the last second. The test for more than 50
        // keeps a countdown already running out from being set back to 10 on each tick.
        if (o.Pos >= e - 1000 && In.Max > 3000 && In.OnAirPos > 0 && o.RefreshTicks > 50 && !relayActive)
            o.RefreshTicks = 10;
    }
    const QColor red(Qt::red), maroon(0x80, 0x00, 0x00), navy(0x00, 0x00, 0x80), cornflower(0x64, 0x95, 0xED);
    // With Max 200000 and OutroMs 5000 the end is 195000, so the zone starts at 180000. An active
    // relay keeps the header out of it.
    if (o.Pos >= e - 15000 && In.Max > 1000 && In.OnAirPos > 0 && !relayActive) {
        o.RedZone = true;
        // The countdown doubles as the blink clock: red for two ticks of five.
        o.LblColor = (o.RefreshTicks % 5 < 2) ? red : maroon;
        o.DurColor = red;
        o.Caption = FormatSignedSeconds(o.Pos - o.SelEnd);
    } else if (relayActive) {
        o.LblColor = o.DurColor = In.Dark ? navy : cornflower;
        o.Caption = QStringLiteral("Relay-Active");
        o.CaptionIsKey = true;
    } else {
        o.LblColor = In.Dark ? QColor(0x00, 0x64, 0x00) : QColor(0x98, 0xFB, 0x98);
        o.DurColor = In.RelayOn ? (In.Dark ? navy : cornflower) : o.LblColor;
        // The relay notice takes 5 of every 20 ticks, and the remaining time shows in the other
        // 15.
        if (In.RelayOn && o.RefreshTicks % 20 < 5) {
            o.Caption = QStringLiteral("Relay-On");
            o.CaptionIsKey = true;
        } else {
            o.Caption = FormatHMS(o.Pos - o.SelEnd);
        }
    }
    return o;
}
