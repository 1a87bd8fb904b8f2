/*
 * Holds the state of a simulated playout station in memory (playlist, playback position, scheduled
 * events, song requests, file tags) and answers API requests from it as plain text or XML. A
 * request enters through Handle(), which first brings playback up to date with the clock and then
 * picks the method by "cmd" or "action". No timer runs here: tracks change when UpdatePlayback()
 * catches up. Positions in requests and replies count from 1, the indexes FCurrent and FPrevious
 * from 0, with -1 for none. Code that inserts, moves or removes playlist entries has to keep
 * FCurrent on the entry that is playing.
 */
#include "playoutmodel.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

namespace {
// Put before each body by Xml(), which also encodes the text as UTF-8, so the encoding named here
// and the bytes sent agree.
const QString XmlHead = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");

// Minutes are not split into hours and part seconds are dropped: 203999 ms gives "03:23", 3725000
// ms gives "62:05".
QString MmSs(qint64 Ms) {
    const qint64 s = Ms / 1000;
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// A cue point the demo list keeps in seconds ("12.5"), in milliseconds ("12500").
QString SecondsToMs(const QString &Seconds) {
    // Empty stays empty, so a song without a cue point does not get one at 0. Rounding keeps a
    // product that lands just below a whole number from losing a millisecond.
    return Seconds.isEmpty() ? QString() : QString::number(qRound64(Seconds.toDouble() * 1000));
}

// Starts with a space, so calls can be chained straight after a tag name. The value is passed
// through SimXmlEscape(); the name goes in as it is and has to be a valid XML name already.
QString Attr(const QString &Name, const QString &Value) {
    return QLatin1Char(' ') + Name + QStringLiteral("=\"") + SimXmlEscape(Value) + QLatin1Char('"');
}

// Takes the first match, ignoring case. A missing attribute and an empty one both give an empty
// string, so a caller cannot tell them apart.
QString AttrValue(const TAttrList &A, const QString &Name) {
    for (const auto &p : A)
        if (p.first.compare(Name, Qt::CaseInsensitive) == 0)
            return p.second;
    return QString();
}

// Replaces the value where it stands, keeping the attribute's place and the spelling of its name;
// a name not found goes to the end. Setting "id" on a list with "Id" therefore changes "Id" and
// adds no second one.
void PutAttr(TAttrList &A, const QString &Name, const QString &Value) {
    for (auto &p : A)
        if (p.first.compare(Name, Qt::CaseInsensitive) == 0) {
            p.second = Value;
            return;
        }
    A.append({Name, Value});
}

// The attributes MakeEvent() puts after its own five. A name must not appear in both places, as
// AttrValue() and PutAttr() stop at the first match.
TAttrList DefaultEventAttrs() {
    static const char *const pairs[][2] = {
        {"EnabledEvent", "True"}, {"TimeType", "0"}, {"UseDate", "False"}, {"EveryYear", "False"}, {"Minutes", "0"},
        {"Seconds", ""}, {"UseDaysOfWeek", "False"}, {"Days", "1111111"}, {"UseWeeks", "False"}, {"Weeks", "11111"},
        {"Hours", "111111111111111111111111"}, {"DelTaskAction", "0"}, {"DelTaskTime", ""},
        {"DelTaskUseDate", "False"}, {"DelTaskEveryYear", "False"}, {"IsDurationLimit", "False"},
        {"DurationLimit", "0"}, {"DTMFOn", "False"}, {"DTMFString", ""}, {"DTMFOnly", "False"},
        {"DTMFExitOn", "False"}, {"DTMFExitString", ""}, {"bRepeat", "False"}, {"nRepeatPer", "0"},
        {"RepeatLimit", "False"}, {"nRepeat", "0"}, {"MaxTimeWaitOn", "False"}, {"MaxTimeWaitSec", "0"},
        {"MaxTimeWaitAction", "0"}, {"TaskNameAsTitle", "False"}, {"SetArtwork", "False"}, {"SetArtworkFN", ""},
        {"DoNotRunIfHasScheduled", "False"}, {"DoNotRunIfStopped", "False"}, {"ClearMainPlaylist", "False"},
        {"DelPrev", "False"}, {"Enqueue", "False"}, {"AddToPlaylistEnd", "False"}, {"DoNotMarkAsScheduled", "False"},
        {"Imm", "False"}, {"StartEarlier", "False"}, {"Shuffle", "False"}, {"Above", "False"}, {"MuteLev", "50"},
        {"PausePlaylist", "False"}, {"OverrideRelay", "False"}, {"UseFillers", "False"}, {"FillersSource", ""},
        {"FillersRecurse", "False"}, {"FillerMaxAmount", "0"}, {"FillerMinAmount", "0"},
        {"FillerAllowMax", "False"}, {"FillerMultiple", "False"}};
    TAttrList a;
    for (const auto &p : pairs)
        a.append({QString::fromLatin1(p[0]), QString::fromLatin1(p[1])});
    return a;
}

// Actions holds one file per line; "run" in Schedule() splits it at the line breaks. Time has to
// be in the form "yyyy-MM-dd hh:mm:ss", or WithComputed() finds no next run.
TAttrList MakeEvent(int Id, const QString &Task, const QString &Group, const QString &Time, const QString &Actions) {
    TAttrList a;
    a.append({QStringLiteral("Id"), QString::number(Id)});
    a.append({QStringLiteral("TaskName"), Task});
    a.append({QStringLiteral("GroupName"), Group});
    a.append({QStringLiteral("FileName"), Actions});
    a.append({QStringLiteral("Time"), Time});
    a += DefaultEventAttrs();
    return a;
}

// What a playout system computes for each event itself: what a client sends
// for them is ignored, and a listing always fills them.
const char *const ComputedAttrs[] = {"NextRunStr", "TimeToStart", "IntTimeToStart", "LastRun", "LastRunStr"};

// Works on its own copy, so the caller's list stays as it was. Every match is removed, also when a
// name is there twice.
TAttrList WithoutComputed(TAttrList A) {
    for (const char *name : ComputedAttrs)
        A.removeIf([name](const QPair<QString, QString> &P) { return P.first.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; });
    return A;
}

// The event as a listing shows it: its next run is today or tomorrow at the
// time of day of its "Time" (none while it is off), the time to it, and its
// last run (empty: never).
TAttrList WithComputed(const TAttrList &Ev, const QDateTime &Now, const QDateTime &LastRun) {
    // Removed first and added anew at the end, so each computed name stands in the listing once.
    TAttrList a = WithoutComputed(Ev);
    const QDateTime at = QDateTime::fromString(AttrValue(Ev, QStringLiteral("Time")), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const bool on = AttrValue(Ev, QStringLiteral("EnabledEvent")).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    QString next, toStart;
    // -1 stands for "no next run" and becomes an empty IntTimeToStart below; 0 or more is a real
    // distance in seconds.
    qint64 secs = -1;
    if (at.isValid() && on) {
        // Only the time of day of "Time" counts, not its date. At 10:00 an event for 12:30 runs
        // today, in 9000 seconds ("02:30:00"); one for 08:00 has passed and runs tomorrow, in
        // 79200 seconds ("22:00:00").
        QDateTime n(Now.date(), at.time());
        if (n <= Now)
            n = n.addDays(1);
        next = n.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        secs = Now.secsTo(n);
        // Hours, minutes and seconds from the one count: 5025 gives 1 hour, 83 % 60 = 23 minutes
        // and 45 seconds, "01:23:45".
        toStart = QStringLiteral("%1:%2:%3")
                      .arg(secs / 3600, 2, 10, QLatin1Char('0'))
                      .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
                      .arg(secs % 60, 2, 10, QLatin1Char('0'));
    }
    const QString last = LastRun.isValid() ? LastRun.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
    a.append({QStringLiteral("NextRunStr"), next});
    a.append({QStringLiteral("TimeToStart"), toStart});
    a.append({QStringLiteral("IntTimeToStart"), secs < 0 ? QString() : QString::number(secs)});
    a.append({QStringLiteral("LastRun"), last});
    a.append({QStringLiteral("LastRunStr"), last});
    return a;
}
} // namespace

TPlayoutModel::TPlayoutModel() { Reset(); }

// Intro and Outro are seconds as text, empty for none. The cast title is "Artist - Title", or the
// title alone where there is no artist, so that a jingle does not begin with a dash. Tags are not
// made here; Reset() adds them once the list is complete.
TPlayoutModel::TEntry TPlayoutModel::MakeSong(const QString &FileName, const QString &Artist, const QString &Title,
                                             qint64 DurationMs, const QString &Intro, const QString &Outro) const {
    TEntry e;
    e.FileName = FileName;
    e.Artist = Artist;
    e.Title = Title;
    e.CastTitle = Artist.isEmpty() ? Title : Artist + QStringLiteral(" - ") + Title;
    e.ItemType = QStringLiteral("normal");
    e.DurationMs = DurationMs;
    e.Intro = Intro;
    e.Outro = Outro;
    return e;
}

void TPlayoutModel::Reset() {
    // Restarts the clock from zero and drops any offset or hold with it. The times set further
    // down, the track start of 0 and the negative request times, count from this moment.
    FClock.start();
    FOffsetMs = 0;
    FHeldAt = -1;
    FPlaylistName = QStringLiteral("C:\\RadioBOSS\\Playlists\\main.m3u8");
    // The entries differ on purpose in what they lack (artist, intro, outro), and some names hold
    // quotes, "&" or umlauts, so listings have to cope with empty values, escaping and UTF-8.
    FList = {
        MakeSong(QStringLiteral("D:\\Music\\Pop\\Anna Blue - Morning Light.mp3"), QStringLiteral("Anna Blue"),
                 QStringLiteral("Morning Light"), 203000, QStringLiteral("12.5"), QStringLiteral("8.2")),
        MakeSong(QStringLiteral("D:\\Jingles\\Station ID.mp3"), QString(), QStringLiteral("Kalvora Demo Station ID"),
                 8000),
        MakeSong(QStringLiteral("D:\\Music\\Rock\\The Rivets - Über den Dächern.mp3"), QStringLiteral("The Rivets"),
                 QStringLiteral("Über den Dächern"), 241000, QStringLiteral("20.0"), QStringLiteral("10.5")),
        MakeSong(QStringLiteral("D:\\Music\\Pop\\Mila & Co - Rain \"Live\".mp3"), QStringLiteral("Mila & Co"),
                 QStringLiteral("Rain \"Live\""), 187000, QString(), QStringLiteral("5.0")),
        MakeSong(QStringLiteral("D:\\Music\\Jazz\\Quartet Nord - Blue Hour.flac"), QStringLiteral("Quartet Nord"),
                 QStringLiteral("Blue Hour"), 312000, QStringLiteral("4.25")),
        MakeSong(QStringLiteral("D:\\Music\\Pop\\Sunny Days - Summer.mp3"), QStringLiteral("Sunny Days"),
                 QStringLiteral("Summer"), 199000),
    };
    // An entry without length: UpdatePlayback() steps over it in the same pass in which it is
    // reached, and the tag loop below leaves it out.
    TEntry cmd;
    cmd.FileName = QStringLiteral("stop.command");
    cmd.CastTitle = QString();
    cmd.ItemType = QStringLiteral("command");
    cmd.DurationMs = 0;
    // Index 4 puts it between "Rain" and "Blue Hour", as position 5 of what are now seven entries.
    FList.insert(4, cmd);
    FCurrent = 0;
    FPrevious = -1;
    FTrackStartMs = 0;
    FPlaying = true;
    FRelayOn = FRelayActive = false;
    FCastTitle.clear();
    FCastTitles.clear();
    FEvents = {MakeEvent(1, QStringLiteral("News"), QStringLiteral("Hourly"), QStringLiteral("2025-01-01 08:00:00"),
                         QStringLiteral("D:\\Jingles\\News Opener.mp3\r\nD:\\News\\latest.mp3")),
               MakeEvent(2, QStringLiteral("Morning Show"), QStringLiteral("Shows"),
                         QStringLiteral("2025-01-01 06:00:00"), QStringLiteral("D:\\Playlists\\morning.m3u8")),
               MakeEvent(3, QStringLiteral("Ad Break & Promo"), QStringLiteral("Ads"),
                         QStringLiteral("2025-01-01 09:30:00"), QStringLiteral("D:\\Ads\\block1.m3u8"))};
    // Index 2 is the event with Id 3. Being off, it is listed without a next run.
    PutAttr(FEvents[2], QStringLiteral("EnabledEvent"), QStringLiteral("False"));
    // Has to lie above the Ids given out above: a lookup stops at the first match, so a second
    // event with the same Id could not be reached.
    FNextEventId = 4;
    FLastRuns.clear();
    FSchedulerOn = true;
    // The last value is the time of creation. The age is now minus that time, so -120000 makes the
    // first request two minutes older than the model's clock, and -900000 makes the second one
    // fifteen minutes older.
    FRequests = {{QStringLiteral("1"), QStringLiteral("D:\\Music\\Pop\\Sunny Days - Summer.mp3"),
                  QStringLiteral("Für Oma Erna zum 80.!"), false, -120000},
                 {QStringLiteral("2"), QStringLiteral("D:\\Music\\Jazz\\Quartet Nord - Blue Hour.flac"), QString(),
                  true, -900000}};
    FNextRequestId = 3;
    FTags.clear();
    // Runs after the list is filled, as the tags are taken from its entries.
    for (const TEntry &e : FList)
        if (e.DurationMs > 0)
            AddTagsFor(e);
}

// Artist, title, length and cue points come from the entry, the rest are fixed demo values. The
// list is stored with insert(), which replaces what the file had before; a caller that wants to
// keep written tags has to check first, as Insert() does.
void TPlayoutModel::AddTagsFor(const TEntry &E) {
    TAttrList t;
    t.append({QStringLiteral("Artist"), E.Artist});
    t.append({QStringLiteral("Title"), E.Title});
    t.append({QStringLiteral("Album"), QStringLiteral("Demo Album")});
    t.append({QStringLiteral("Year"), QStringLiteral("2021")});
    t.append({QStringLiteral("Genre"), QStringLiteral("Pop")});
    t.append({QStringLiteral("Comment"), QString()});
    // Cue points in milliseconds, as the playout system keeps them.
    t.append({QStringLiteral("Start"), QStringLiteral("0")});
    t.append({QStringLiteral("End"), QString::number(E.DurationMs)});
    // The entry keeps its cue points in seconds: an intro of "12.5" becomes "12500", an empty one
    // stays empty.
    t.append({QStringLiteral("Intro"), SecondsToMs(E.Intro)});
    t.append({QStringLiteral("Outro"), SecondsToMs(E.Outro)});
    // Three seconds before the end, but not before the start: 203000 gives 200000, a file of 2000
    // ms gives 0.
    t.append({QStringLiteral("Mix"), QString::number(qMax<qint64>(0, E.DurationMs - 3000))});
    t.append({QStringLiteral("FadeIn"), QString()});
    t.append({QStringLiteral("FadeOut"), QString()});
    t.append({QStringLiteral("BPM"), QStringLiteral("120.5")});
    t.append({QStringLiteral("Rating"), QStringLiteral("3")});
    t.append({QStringLiteral("Duration"), QString::number(E.DurationMs)});
    t.append({QStringLiteral("Bitrate"), QStringLiteral("320")});
    // The key is in lower case, so the file is found whatever the case in the request. ReadTag(),
    // WriteTag() and Insert() lower the name in the same way and have to stay in step.
    FTags.insert(E.FileName.toLower(), t);
}

// Only shifts the offset. The track changes follow when UpdatePlayback() next runs, with all the
// entries that ended in between.
void TPlayoutModel::Advance(qint64 Ms) { FOffsetMs += Ms; }

// Stops and restarts the model's time. FHeldAt is both the flag (0 or more: held) and the clock
// reading at the start of the hold. A hold from 5000 to 8000 takes 3000 off the offset on release,
// so the time held does not count as played.
void TPlayoutModel::Hold(bool On) {
    // A call that changes nothing returns here; a second Hold(true) would otherwise move the start
    // of the hold and lose the time before it.
    if (On == (FHeldAt >= 0))
        return;
    if (On) {
        FHeldAt = FClock.elapsed();
    } else {
        // Runs on from where it was held.
        FOffsetMs -= FClock.elapsed() - FHeldAt;
        // Cleared after the offset is corrected, since the correction needs the old value.
        FHeldAt = -1;
    }
}

// Catches up with every entry that ended since the last call, however many there are. While
// stopped, or with no current entry, nothing moves.
void TPlayoutModel::UpdatePlayback() {
    if (!FPlaying || FCurrent < 0)
        return;
    // Must come before the loop, whose step takes a remainder by the size of the list.
    if (FList.isEmpty()) {
        FPlaying = false;
        FCurrent = -1;
        return;
    }
    const qint64 now = NowMs();
    // A list with nothing but entries of length 0 would go round without end, as the start time
    // never moves on; the guard leaves the loop after 100000 steps.
    int guard = 0;
    while (FCurrent >= 0 && FCurrent < FList.size() && now - FTrackStartMs >= FList[FCurrent].DurationMs &&
           guard++ < 100000) {
        // Moves on by the length of the entry that ended instead of jumping to now, so time
        // already played of the next one is kept. With the demo list at 212000: 203000 is taken
        // off for the first entry, 8000 for the station ID, and the third has been playing for
        // 1000 ms.
        FTrackStartMs += FList[FCurrent].DurationMs;
        FPrevious = FCurrent;
        FCurrent = (FCurrent + 1) % FList.size(); // the demo list plays in a loop
    }
}

// No call in this file passes a Status, so an error reply differs from "OK" in its text alone.
TSimReply TPlayoutModel::Text(const QString &S, int Status) {
    TSimReply r;
    r.Status = Status;
    r.Body = S.toUtf8();
    return r;
}

// Takes the elements without the XML declaration, which is added here; IsXml marks the reply as
// XML for the code that sends it.
TSimReply TPlayoutModel::Xml(const QString &S) {
    TSimReply r;
    r.Body = (XmlHead + S).toUtf8();
    r.IsXml = true;
    return r;
}

// Playback is brought up to date before anything is read or changed, so the methods called from
// here can take FCurrent and FTrackStartMs as current. "cmd" goes before "action" if both are
// given. The action's value is matched in any case, the parameter names as they are written here.
TSimReply TPlayoutModel::Handle(const QMap<QString, QString> &P) {
    UpdatePlayback();
    if (P.contains(QStringLiteral("cmd")))
        return Command(P.value(QStringLiteral("cmd")));
    const QString action = P.value(QStringLiteral("action")).toLower();
    if (action == QLatin1String("getplaylist2"))
        return PlaylistXml();
    if (action == QLatin1String("playbackinfo"))
        return PlaybackXml();
    if (action == QLatin1String("move"))
        return Move(P);
    if (action == QLatin1String("delete"))
        return Delete(P);
    if (action == QLatin1String("inserttrack"))
        return Insert(P);
    // Kept apart from the playlist: the titles of the entries stay as they are. FCastTitle has the
    // latest title, FCastTitles all of them since Reset(), in order and with repeats.
    if (action == QLatin1String("setcasttitle")) {
        FCastTitle = P.value(QStringLiteral("title"));
        FCastTitles.append(FCastTitle);
        return Text(QStringLiteral("OK"));
    }
    if (action == QLatin1String("generalinfo"))
        return GeneralInfo();
    if (action == QLatin1String("schedule"))
        return Schedule(P);
    if (action == QLatin1String("songrequestlist"))
        return SongRequestList();
    if (action == QLatin1String("songrequest")) {
        const QString fn = P.value(QStringLiteral("filename"));
        if (fn.isEmpty())
            return Text(QStringLiteral("Error: no file name"));
        // The request is only noted; it does not enter the playlist, and the file need not be
        // known. Its time is the model's, which SongRequestList() needs for the age.
        FRequests.append({QString::number(FNextRequestId++), fn, P.value(QStringLiteral("message")), false, NowMs()});
        return Text(QStringLiteral("OK"));
    }
    if (action == QLatin1String("songrequestdelete")) {
        const QString id = P.value(QStringLiteral("id"));
        for (int i = 0; i < FRequests.size(); ++i)
            if (FRequests[i].Id == id) {
                // The method returns straight after the removal, so the loop does not go on with
                // indexes that have shifted.
                FRequests.removeAt(i);
                return Text(QStringLiteral("OK"));
            }
        return Text(QStringLiteral("Error: request not found"));
    }
    if (action == QLatin1String("songrequestclear")) {
        // The Id counter runs on, so an Id from before the clearing does not come back for a new
        // request.
        FRequests.clear();
        return Text(QStringLiteral("OK"));
    }
    if (action == QLatin1String("readtag"))
        return ReadTag(P);
    if (action == QLatin1String("writetag"))
        return WriteTag(P);
    return Text(QStringLiteral("Error: unknown action"));
}

TSimReply TPlayoutModel::PlaylistXml() {
    QString s = QStringLiteral("<Playlist") + Attr(QStringLiteral("FILE"), FPlaylistName) + QStringLiteral(">\r\n");
    // Start times: the playing entry started at FTrackStartMs; the others follow
    // (or preceded) it back to back.
    const QTime wallNow = QTime::currentTime();
    // Read next to wallNow, because the two have to name the same moment: each start time is
    // wallNow plus the entry's distance from now.
    const qint64 now = NowMs();
    QList<qint64> starts(FList.size(), 0);
    if (FCurrent >= 0) {
        // Forward from the current entry, then backward from it. If index 2 started at 211000 in
        // the demo list, index 3 starts at 452000, index 1 at 203000 and index 0 at 0.
        qint64 t = FTrackStartMs;
        for (int i = FCurrent; i < FList.size(); ++i) {
            starts[i] = t;
            t += FList[i].DurationMs;
        }
        t = FTrackStartMs;
        for (int i = FCurrent - 1; i >= 0; --i) {
            t -= FList[i].DurationMs;
            starts[i] = t;
        }
    } else {
        // With no current entry the times are those of a list started now from the top.
        qint64 t = now;
        for (int i = 0; i < FList.size(); ++i) {
            starts[i] = t;
            t += FList[i].DurationMs;
        }
    }
    for (int i = 0; i < FList.size(); ++i) {
        const TEntry &e = FList[i];
        // addMSecs() takes an int, and dropping whole days keeps the distance within its range for
        // a list of any length. QTime wraps at midnight, so the time of day is still right;
        // earlier entries keep their negative sign.
        const QString start = wallNow.addMSecs(int((starts[i] - now) % 86400000)).toString(QStringLiteral("hh:mm:ss"));
        s += QStringLiteral("<TRACK") + Attr(QStringLiteral("ARTIST"), e.Artist) + Attr(QStringLiteral("TITLE"), e.Title) +
             Attr(QStringLiteral("CASTTITLE"), e.CastTitle) + Attr(QStringLiteral("FILENAME"), e.FileName) +
             Attr(QStringLiteral("DURATION"), MmSs(e.DurationMs)) + Attr(QStringLiteral("STARTTIME"), start) +
             Attr(QStringLiteral("ITEMTYPE"), e.ItemType) + Attr(QStringLiteral("INDEX"), QString::number(i + 1)) +
             QStringLiteral("/>\r\n");
    }
    s += QStringLiteral("</Playlist>\r\n");
    return Xml(s);
}

// The whole answer is worked out from the current state and changes nothing. Its positions come
// from FCurrent, FPrevious and the model's time, which Handle() has just brought up to date.
TSimReply TPlayoutModel::PlaybackXml() {
    // An index outside the list gives a TRACK with empty attributes, so -1 can be passed for
    // "none" and the element is still there. Full adds what is shown for the current track alone.
    auto track = [this](int I, bool Full) {
        QString t = QStringLiteral("<TRACK");
        if (I < 0 || I >= FList.size()) {
            t += Attr(QStringLiteral("ARTIST"), QString()) + Attr(QStringLiteral("TITLE"), QString()) +
                 Attr(QStringLiteral("CASTTITLE"), QString()) + Attr(QStringLiteral("FILENAME"), QString());
            if (Full)
                t += Attr(QStringLiteral("LISTENERS"), QStringLiteral("0"));
            return t + QStringLiteral("/>");
        }
        const TEntry &e = FList[I];
        t += Attr(QStringLiteral("ARTIST"), e.Artist) + Attr(QStringLiteral("TITLE"), e.Title) +
             Attr(QStringLiteral("ALBUM"), QStringLiteral("Demo Album")) + Attr(QStringLiteral("YEAR"), QStringLiteral("2021")) +
             Attr(QStringLiteral("GENRE"), QStringLiteral("Pop")) + Attr(QStringLiteral("FILENAME"), e.FileName) +
             Attr(QStringLiteral("CASTTITLE"), e.CastTitle);
        if (Full) {
            t += Attr(QStringLiteral("DURATION"), MmSs(e.DurationMs)) + Attr(QStringLiteral("LISTENERS"), QStringLiteral("7"));
            // Cue points go out in seconds here, as the entry keeps them, while the tags have them
            // in milliseconds. An empty one is left out, not sent as an empty attribute.
            if (!e.Intro.isEmpty())
                t += Attr(QStringLiteral("INTRO"), e.Intro);
            if (!e.Outro.isEmpty())
                t += Attr(QStringLiteral("OUTRO"), e.Outro);
        }
        return t + QStringLiteral("/>");
    };
    // While stopped there is no current track to show, although FCurrent still remembers the
    // entry.
    const int cur = FPlaying ? FCurrent : -1;
    // Taken from FCurrent, not from cur, so a stopped station still names the entry after the one
    // it stopped at. After the last entry comes the first: (6 + 1) % 7 is 0. A command can stand
    // here too, even though playback passes over it.
    const int next = FList.isEmpty() ? -1 : (FCurrent < 0 ? 0 : (FCurrent + 1) % FList.size());
    const qint64 len = cur >= 0 ? FList[cur].DurationMs : 0;
    // Kept between 0 and the length, so the position sent does not lie outside the track.
    const qint64 pos = cur >= 0 ? qBound<qint64>(0, NowMs() - FTrackStartMs, len) : 0;
    QString s = QStringLiteral("<Info>\r\n");
    s += QStringLiteral("<CurrentTrack>") + track(cur, true) + QStringLiteral("</CurrentTrack>\r\n");
    s += QStringLiteral("<PrevTrack>") + track(FPrevious, false) + QStringLiteral("</PrevTrack>\r\n");
    s += QStringLiteral("<NextTrack>") + track(next, false) + QStringLiteral("</NextTrack>\r\n");
    // The position counts from 1; 0 means that nothing is playing.
    s += QStringLiteral("<Playback") + Attr(QStringLiteral("pos"), QString::number(pos)) +
         Attr(QStringLiteral("len"), QString::number(len)) +
         Attr(QStringLiteral("state"), FPlaying ? QStringLiteral("play") : QStringLiteral("stop")) +
         Attr(QStringLiteral("playlistpos"), QString::number(cur >= 0 ? cur + 1 : 0)) +
         Attr(QStringLiteral("streams"), QStringLiteral("1")) + Attr(QStringLiteral("netstream"), QStringLiteral("0")) +
         QStringLiteral("/>\r\n");
    s += QStringLiteral("<Output current=\"Speakers\"/>\r\n");
    s += QStringLiteral("<Relay") + Attr(QStringLiteral("On"), FRelayOn ? QStringLiteral("1") : QStringLiteral("0")) +
         Attr(QStringLiteral("Active"), FRelayActive ? QStringLiteral("1") : QStringLiteral("0")) + QStringLiteral("/>\r\n");
    if (next >= 0) {
        const TEntry &n = FList[next];
        s += QStringLiteral("<NextTrackPreview known=\"1\"><TRACK") + Attr(QStringLiteral("CASTTITLE"), n.CastTitle) +
             Attr(QStringLiteral("FILENAME"), n.FileName) + QStringLiteral("/></NextTrackPreview>\r\n");
    } else {
        s += QStringLiteral("<NextTrackPreview known=\"0\"/>\r\n");
    }
    s += QStringLiteral("</Info>\r\n");
    return Xml(s);
}

// pos1 has to name an existing entry, while pos2 is brought into range: with seven entries 0
// becomes 1 and 99 becomes 7. A negative pos2 is refused.
TSimReply TPlayoutModel::Move(const QMap<QString, QString> &P) {
    bool ok1 = false, ok2 = false;
    const int p1 = P.value(QStringLiteral("pos1")).toInt(&ok1);
    int p2 = P.value(QStringLiteral("pos2")).toInt(&ok2);
    if (!ok1 || !ok2 || p1 < 1 || p1 > FList.size() || p2 < 0)
        return Text(QStringLiteral("Error: invalid position"));
    p2 = qBound(1, p2, int(FList.size()));
    const int from = p1 - 1, to = p2 - 1;
    const TEntry playing = FCurrent >= 0 ? FList[FCurrent] : TEntry();
    FList.move(from, to);
    // FCurrent follows the playing entry, and its start time is untouched, so playback runs on.
    // With index 2 playing, moving 0 to 4 closes the gap before it and makes it 1; moving 5 to 1
    // pushes it down to 3.
    if (FCurrent == from)
        FCurrent = to;
    else if (from < FCurrent && to >= FCurrent)
        --FCurrent;
    else if (from > FCurrent && to <= FCurrent && FCurrent >= 0)
        ++FCurrent;
    return Text(QStringLiteral("OK"));
}

// Takes one position or several, split by commas. All of them are checked before the first
// removal, so a single bad one refuses the request and leaves the list whole.
TSimReply TPlayoutModel::Delete(const QMap<QString, QString> &P) {
    QList<int> idx;
    for (const QString &part : P.value(QStringLiteral("pos")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int i = part.trimmed().toInt(&ok);
        if (!ok || i < 1 || i > FList.size())
            return Text(QStringLiteral("Error: invalid position"));
        // A position named twice counts once; the second removal would hit the entry that had
        // moved up into its place.
        if (!idx.contains(i - 1))
            idx.append(i - 1);
    }
    if (idx.isEmpty())
        return Text(QStringLiteral("Error: invalid position"));
    // From the highest down, so that a removal does not shift the indexes still to come.
    std::sort(idx.begin(), idx.end(), std::greater<int>());
    for (int i : idx) {
        FList.removeAt(i);
        // Removing an earlier entry moves the current one up. Removing the current one lets its
        // successor take the same index and start now, or the first entry if it was the last. With
        // index 3 current, deleting positions 2 and 4 takes out index 3, where the old index 4
        // moves in, then index 1, which makes FCurrent 2.
        if (i < FCurrent)
            --FCurrent;
        else if (i == FCurrent) {
            FTrackStartMs = NowMs();
            if (FCurrent >= FList.size())
                FCurrent = FList.isEmpty() ? -1 : 0;
        }
    }
    // The old index may now point at a different entry, so the previous track is given up.
    FPrevious = -1;
    return Text(QStringLiteral("OK"));
}

// A file already in the list brings its length, titles and cue points along. For any other, artist
// and title are read from the file name and the length is a fixed one.
TPlayoutModel::TEntry TPlayoutModel::EntryForFile(const QString &FileName, const QString &CastTitle) const {
    for (const TEntry &e : FList)
        if (e.FileName.compare(FileName, Qt::CaseInsensitive) == 0) {
            // A copy, so the cast title and the item type set here do not alter the entry in the
            // list.
            TEntry c = e;
            if (!CastTitle.isEmpty())
                c.CastTitle = CastTitle;
            c.ItemType = QStringLiteral("normal");
            return c;
        }
    TEntry e;
    e.FileName = FileName;
    // Without a backslash lastIndexOf() gives -1, and mid(0) keeps the whole name. "D:\Music\Duo
    // Nord - Far Away.mp3" becomes "Duo Nord - Far Away".
    QString name = FileName.mid(FileName.lastIndexOf(QLatin1Char('\\')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    // Split at the first " - " only: "A - B - C" gives artist "A" and title "B - C". A name
    // without one, or beginning with one, is all title.
    const qsizetype dash = name.indexOf(QStringLiteral(" - "));
    e.Artist = dash > 0 ? name.left(dash) : QString();
    e.Title = dash > 0 ? name.mid(dash + 3) : name;
    e.CastTitle = CastTitle.isEmpty() ? name : CastTitle;
    e.ItemType = FileName.endsWith(QStringLiteral(".command"), Qt::CaseInsensitive) ? QStringLiteral("command")
                                                                                     : QStringLiteral("normal");
    // A command runs and a comment only stands in the list, as on a station:
    // neither has a length, and playback passes over both.
    const bool comment = FileName.endsWith(QStringLiteral(".comment"), Qt::CaseInsensitive);
    e.DurationMs = e.ItemType == QLatin1String("command") || comment ? 0 : 180000;
    return e;
}

// pos counts from 1 and inserts before that entry; beyond the end it appends. -1 is the end, -2
// the place after the current entry (the top if there is none), -3 and 0 the top. With seven
// entries, 3 gives index 2 and 50 gives index 7.
TSimReply TPlayoutModel::Insert(const QMap<QString, QString> &P) {
    const QString fn = P.value(QStringLiteral("filename"));
    bool ok = false;
    const int pos = P.value(QStringLiteral("pos")).toInt(&ok);
    if (fn.isEmpty() || !ok || pos < -3)
        return Text(QStringLiteral("Error: invalid parameters"));
    const TEntry e = EntryForFile(fn, P.value(QStringLiteral("streamingtitle")));
    int at;
    if (pos == -1)
        at = FList.size();
    else if (pos == -2)
        at = FCurrent >= 0 ? FCurrent + 1 : 0;
    else if (pos == -3 || pos == 0)
        at = 0;
    else
        at = qMin(pos - 1, int(FList.size()));
    FList.insert(at, e);
    // An entry put in at or before the current index pushes the playing one down by one; without
    // this step another entry would take over in the middle of the track.
    if (FCurrent >= 0 && at <= FCurrent)
        ++FCurrent;
    // Tags that are already there, changed ones included, are kept. An entry without length gets
    // none, so ReadTag() does not find it unless something was written for it.
    if (e.DurationMs > 0 && !FTags.contains(fn.toLower()))
        AddTagsFor(e);
    return Text(QStringLiteral("OK"));
}

// Splits the line at the first space into a verb, in any case, and its argument: "play 3" gives
// "play" and "3". The line is remembered as it came, before any check.
TSimReply TPlayoutModel::Command(const QString &Line) {
    FLastCommand = Line;
    const QString c = Line.trimmed();
    const QString verb = c.section(QLatin1Char(' '), 0, 0).toLower();
    const QString arg = c.section(QLatin1Char(' '), 1).trimmed();
    // With a number it jumps to that position, and a bad number changes nothing in playback.
    // Without one it starts the current entry again from its beginning, or the first entry if
    // there is none.
    if (verb == QLatin1String("play")) {
        if (!arg.isEmpty()) {
            bool ok = false;
            const int n = arg.toInt(&ok);
            if (!ok || n < 1 || n > FList.size())
                return Text(QStringLiteral("Error: invalid position"));
            FPrevious = FCurrent;
            FCurrent = n - 1;
        } else if (FCurrent < 0 && !FList.isEmpty()) {
            FCurrent = 0;
        }
        FTrackStartMs = NowMs();
        // An empty list leaves FCurrent at -1, and then "play" does not count as playing.
        FPlaying = FCurrent >= 0;
    } else if (verb == QLatin1String("stop")) {
        // FCurrent is kept, so a later "play" begins the same entry again.
        FPlaying = false;
    } else if (verb == QLatin1String("next")) {
        // Moves on without touching FPlaying: a stopped station stays stopped at the new entry.
        // From -1 the step leads to index 0.
        if (!FList.isEmpty()) {
            FPrevious = FCurrent;
            FCurrent = (FCurrent + 1) % FList.size();
            FTrackStartMs = NowMs();
        }
    } else if (verb == QLatin1String("clearplaylist")) {
        FList.clear();
        FCurrent = FPrevious = -1;
        FPlaying = false;
    }
    // Every other command line (stopoverlays, relay, volume, ...) is taken as it is.
    return Text(QStringLiteral("OK"));
}

// A fixed answer, independent of the model's state. These names do not pass through Attr(), so
// special characters have to be escaped in the literal, as in "Ads &amp; Promos".
TSimReply TPlayoutModel::GeneralInfo() {
    QString s = QStringLiteral("<GeneralInfo>\r\n<Version>6.3.0.0</Version>\r\n");
    s += QStringLiteral("<Libraries><Library name=\"Music\"/><Library name=\"Jingles\"/><Library name=\"Ads &amp; Promos\"/></Libraries>\r\n");
    s += QStringLiteral("<PlaylistGeneratorPresets><Preset name=\"Morning\"/><Preset name=\"Evening\"/><Preset name=\"Night Mix\"/></PlaylistGeneratorPresets>\r\n");
    s += QStringLiteral("<SchedulerPresets><Preset name=\"Default\"/><Preset name=\"Weekend\"/></SchedulerPresets>\r\n");
    s += QStringLiteral("<Profiles><Profile name=\"Main\"/></Profiles>\r\n");
    s += QStringLiteral("</GeneralInfo>\r\n");
    return Xml(s);
}

// The "type" picks what is done with the events. Events are looked up by Id through find(), and
// changes stay in memory until Reset().
TSimReply TPlayoutModel::Schedule(const QMap<QString, QString> &P) {
    const QString type = P.value(QStringLiteral("type")).toLower();
    if (type == QLatin1String("list")) {
        QString s = QStringLiteral("<items>\r\n");
        // The real time of day, not the model's time: Advance() and Hold() do not change when an
        // event is next due. The last runs are kept in real time as well.
        const QDateTime now = QDateTime::currentDateTime();
        for (const TAttrList &ev : FEvents)
            s += QStringLiteral("<item") +
                 SimAttrsToXml(WithComputed(ev, now, FLastRuns.value(AttrValue(ev, QStringLiteral("Id"))))) +
                 QStringLiteral(" />\r\n");
        s += QStringLiteral("</items>\r\n");
        return Xml(s);
    }
    if (type == QLatin1String("state")) {
        // With "set" the switch is changed, without it the state is returned. In this file the
        // switch is only stored and reported; "run" works in either state.
        if (P.contains(QStringLiteral("set"))) {
            const QString set = P.value(QStringLiteral("set")).toLower();
            if (set != QLatin1String("on") && set != QLatin1String("off"))
                return Text(QStringLiteral("Error: invalid state"));
            FSchedulerOn = set == QLatin1String("on");
            return Text(QStringLiteral("OK"));
        }
        return Text(FSchedulerOn ? QStringLiteral("on") : QStringLiteral("off"));
    }
    // An empty Id finds nothing, even if a stored event has no Id and would compare equal.
    auto find = [this](const QString &Id) {
        for (int i = 0; i < FEvents.size(); ++i)
            if (AttrValue(FEvents[i], QStringLiteral("Id")).compare(Id, Qt::CaseInsensitive) == 0 && !Id.isEmpty())
                return i;
        return -1;
    };
    if (type == QLatin1String("run")) {
        const int i = find(P.value(QStringLiteral("id")));
        if (i < 0)
            return Text(QStringLiteral("Error: event not found"));
        // The event's actions come in as the next entries, marked as scheduled.
        const QStringList actions =
            AttrValue(FEvents[i], QStringLiteral("FileName")).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts);
        // Placed after the current entry, so FCurrent stays right without a correction. at++ keeps
        // the actions in order: with index 0 playing, the two files of "News" go to 1 and 2.
        int at = FCurrent >= 0 ? FCurrent + 1 : 0;
        for (const QString &a : actions) {
            TEntry e = EntryForFile(a, QString());
            e.ItemType = QStringLiteral("SCHEDULE");
            FList.insert(at++, e);
        }
        // Stored under the event's own Id, not the spelling in the request: find() ignores case,
        // but the listing looks the time up by the stored Id.
        FLastRuns.insert(AttrValue(FEvents[i], QStringLiteral("Id")), QDateTime::currentDateTime());
        return Text(QStringLiteral("OK"));
    }
    if (type == QLatin1String("delete")) {
        const int i = find(P.value(QStringLiteral("id")));
        if (i < 0)
            return Text(QStringLiteral("Error: event not found"));
        // Has to come before removeAt(), after which index i no longer means this event.
        FLastRuns.remove(AttrValue(FEvents[i], QStringLiteral("Id")));
        FEvents.removeAt(i);
        return Text(QStringLiteral("OK"));
    }
    if (type == QLatin1String("update") || type == QLatin1String("add")) {
        // Computed attributes are taken out before the check, so an event that consists of nothing
        // else is refused as invalid.
        const TAttrList attrs =
            WithoutComputed(SimScanAttributes(P.value(QStringLiteral("event")), QStringLiteral("<item")));
        if (attrs.isEmpty())
            return Text(QStringLiteral("Error: invalid event"));
        if (type == QLatin1String("add")) {
            TAttrList ev = attrs;
            // Overrides any Id the client sent. Nothing else is filled in: the event is stored
            // with just the attributes it came with.
            PutAttr(ev, QStringLiteral("Id"), QString::number(FNextEventId++));
            FEvents.append(ev);
            return Text(QStringLiteral("OK"));
        }
        // The "id" parameter goes before the Id inside the event text.
        QString id = P.value(QStringLiteral("id"));
        if (id.isEmpty())
            id = AttrValue(attrs, QStringLiteral("Id"));
        const int i = find(id);
        if (i < 0)
            return Text(QStringLiteral("Error: event not found"));
        TAttrList ev = attrs;
        // The new attributes replace the old event as a whole, so those not sent are gone. The
        // stored Id stays, even if the text names another, which also keeps the event's last run
        // attached to it.
        PutAttr(ev, QStringLiteral("Id"), AttrValue(FEvents[i], QStringLiteral("Id")));
        FEvents[i] = ev;
        return Text(QStringLiteral("OK"));
    }
    return Text(QStringLiteral("Error: unknown type"));
}

// Ages are whole seconds of the model's time: a request made at -120000 has an age of 125 when the
// clock is at 5500. Advance() makes requests older and Hold() stops their ageing.
TSimReply TPlayoutModel::SongRequestList() {
    QString s = QStringLiteral("<SongRequest>\r\n");
    const qint64 now = NowMs();
    for (const TRequest &r : FRequests)
        s += QStringLiteral("<Request") + Attr(QStringLiteral("id"), r.Id) + Attr(QStringLiteral("filename"), r.FileName) +
             Attr(QStringLiteral("message"), r.Message) +
             Attr(QStringLiteral("played"), r.Played ? QStringLiteral("True") : QStringLiteral("False")) +
             Attr(QStringLiteral("age"), QString::number((now - r.CreatedMs) / 1000)) + QStringLiteral("/>\r\n");
    s += QStringLiteral("</SongRequest>\r\n");
    return Xml(s);
}

// Reads from the stored tags, not from a file on disk.
TSimReply TPlayoutModel::ReadTag(const QMap<QString, QString> &P) {
    const QString fn = P.value(QStringLiteral("fn"));
    // constFind() leaves the store as it is; FTags[...] would add an empty list for each unknown
    // name asked for.
    const auto it = FTags.constFind(fn.toLower());
    if (fn.isEmpty() || it == FTags.constEnd())
        return Text(QStringLiteral("Error: file not found"));
    return Xml(QStringLiteral("<TagInfo><File") + SimAttrsToXml(*it) + QStringLiteral(" /></TagInfo>\r\n"));
}

// Merges, unlike an event update: attributes that are sent are replaced or added, the others keep
// their values. Playlist entries with the same file are not changed.
TSimReply TPlayoutModel::WriteTag(const QMap<QString, QString> &P) {
    const QString fn = P.value(QStringLiteral("fn"));
    if (fn.isEmpty())
        return Text(QStringLiteral("Error: no file name"));
    const TAttrList attrs = SimScanAttributes(P.value(QStringLiteral("data")), QStringLiteral("<File"));
    if (attrs.isEmpty())
        return Text(QStringLiteral("Error: invalid tag data"));
    // Creates an empty list for a file without tags, so a write makes it known to ReadTag(). It
    // comes after the checks, so a refused write leaves nothing behind.
    TAttrList &t = FTags[fn.toLower()];
    for (const auto &a : attrs)
        PutAttr(t, a.first, a.second);
    return Text(QStringLiteral("OK"));
}
