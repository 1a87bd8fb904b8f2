// The send plan: which requests a playlist sent to the on-air list makes.
#include "backend/backendintf.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "onair/liverequests.h"
#include "onair/sendplan.h"
#include "support/stubplayout.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {
// Records the requests; answers from a script.
class TRecordingPlayout : public TStubPlayout {
public:
    QStringList Seen;
    QList<bool> AddAnswers; // taken from the front; empty: true
    bool ClearAnswer = true;
    int ThrowAt = -1;       // the n-th insert raises
    int SilentAt = -1;      // the n-th request gets no answer (-1: none; 0: the clear)
    bool Silent = false;
    bool LastNoAnswer() const override { return Silent; }

    bool AddEntry(int AIdx, const QString &AFileName, const QString &ACastTitle, TTarget T) override {
        if (int(Seen.size()) == ThrowAt) {
            ThrowAt = -1; // once: the entries after it still go
            throw std::runtime_error("connection reset");
        }
        Silent = int(Seen.size()) == SilentAt;
        Seen << QStringLiteral("%1 %2 [%3]%4").arg(AIdx).arg(AFileName, ACastTitle,
                                                     T == tgLocal ? QStringLiteral(" local") : QString());
        if (Silent)
            return false;
        return AddAnswers.isEmpty() ? true : AddAnswers.takeFirst();
    }
    bool SendCommand(const QString &ACommandLine, TTarget) override {
        Silent = Seen.isEmpty() && SilentAt == 0;
        Seen << QStringLiteral("cmd ") + ACommandLine;
        return ClearAnswer && !Silent;
    }
    void ClearPlaylist(TTarget) override { Seen << QStringLiteral("clear"); }
};

// The send as the on-air routine runs it against the fake, and what is said.
QStringList Send(const TSendJob &Job, TRecordingPlayout &P) {
    const TLiveChange c = LiveSendChange(Job, QStringLiteral("Morgen.m3u8"));
    return LiveChangeOutcome(c, RunLiveRequests(c.Requests, &P, TargetOf(Job.Local)));
}

QString Sent(int N) { return TrCount(N, OALKey(QStringLiteral("OAL-Send-OK-Msg")), {N}); }
QString Part(int Ok, int Refused) { return TransLang(OALKey(QStringLiteral("OAL-Send-Part-Msg")), {Ok, Refused}); }

TSendJob Job(const QStringList &Entries, bool Replace, bool AsNext) {
    TSendJob j;
    j.Replace = Replace;
    j.AsNext = AsNext;
    j.Entries = Entries;
    for (int i = 0; i < Entries.size(); ++i)
        j.Titles << QStringLiteral("T%1").arg(i);
    return j;
}
} // namespace

TEST(SendPlan, ReadsEntriesWithTheTitleOfTheExtinfBefore) {
    QStringList e, t;
    ReadSendEntries(QStringLiteral("#EXTM3U\r\n#EXTINF:200,A - B\r\nE:\\a.mp3\r\n# a comment\r\n\r\n"
                                   "#extinf:-1,Radio One\r\nhttp://radio.one/live\r\n#EXTINF:5,lost\r\n"
                                   "#EXTINF:6,kept\r\nE:\\c.mp3\r\nE:\\d.mp3\r\n#EXTINF:no comma\r\n  E:\\e.mp3"),
                    e, t);
    EXPECT_EQ(e, (QStringList{"E:\\a.mp3", "http://radio.one/live", "E:\\c.mp3", "E:\\d.mp3", "  E:\\e.mp3"}));
    EXPECT_EQ(t, (QStringList{"A - B", "Radio One", "kept", "", "#EXTINF:no comma"}));
}

TEST(SendPlan, OrderPositionsAndCastTitlesPerMode) {
    const QStringList abc{"E:\\A.mp3", "E:\\B.mp3", "http://radio.one/live"};
    struct Case {
        const char *Name;
        bool Replace, AsNext;
        QStringList Seen;
    };
    const Case cases[] = {
        {"next: walked backwards after the playing one",
         false,
         true,
         {"-2 http://radio.one/live [T2]", "-2 E:\\B.mp3 []", "-2 E:\\A.mp3 []"}},
        {"append", false, false, {"-1 E:\\A.mp3 []", "-1 E:\\B.mp3 []", "-1 http://radio.one/live [T2]"}},
        {"replace: cleared first, then appended",
         true,
         false,
         {"cmd clearplaylist", "-1 E:\\A.mp3 []", "-1 E:\\B.mp3 []", "-1 http://radio.one/live [T2]"}},
    };
    for (const Case &c : cases) {
        TRecordingPlayout p;
        const QStringList said = Send(Job(abc, c.Replace, c.AsNext), p);
        EXPECT_EQ(p.Seen, c.Seen) << c.Name;
        EXPECT_EQ(said, QStringList{Sent(3)}) << c.Name;
    }
}

// Refused entries are counted and the rest still goes out; a refused clear
// stops the send; an entry that raises counts as refused (never as sent);
// no answer stops the send and is said as such, with what was not sent.
TEST(SendPlan, RefusalsCountAndAClearOrASilenceStopsTheSend) {
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QStringLiteral("E:\\%1.mp3").arg(i);
    TRecordingPlayout p;
    p.AddAnswers = {true, false, true, true, true, true, true, false, true, true};
    EXPECT_EQ(Send(Job(ten, false, false), p), (QStringList{Part(8, 2), LiveRefusalText(QStringLiteral("1.mp3"), {})}));
    EXPECT_EQ(p.Seen.size(), 10); // the entries after a refusal still go out

    TRecordingPlayout refuses;
    refuses.ClearAnswer = false;
    EXPECT_EQ(Send(Job(ten, true, false), refuses),
              QStringList{Tr(OALKey(QStringLiteral("OAL-Send-Clear-Err-Msg")))});
    EXPECT_EQ(refuses.Seen, QStringList{QStringLiteral("cmd clearplaylist")});

    TRecordingPlayout breaks;
    breaks.ThrowAt = 4;
    EXPECT_EQ(Send(Job(ten, false, false), breaks), (QStringList{Part(9, 1), LiveRefusalText(QStringLiteral("4.mp3"), {})}));

    TRecordingPlayout silent;
    silent.SilentAt = 3;
    EXPECT_EQ(Send(Job(ten, false, false), silent),
              QStringList{Sent(3)} + LiveNoAnswerText(QStringLiteral("3.mp3"), 6));
    EXPECT_EQ(silent.Seen.size(), 4);

    TRecordingPlayout silentClear;
    silentClear.SilentAt = 0;
    EXPECT_EQ(Send(Job(ten, true, false), silentClear),
              LiveNoAnswerText(QStringLiteral("Morgen.m3u8"), 10));
    EXPECT_EQ(silentClear.Seen, QStringList{QStringLiteral("cmd clearplaylist")});
}
