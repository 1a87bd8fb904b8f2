// The send plan: which requests a playlist sent to the on-air list makes.
#include "backend/backendintf.h"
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

    bool AddEntry(int AIdx, const QString &AFileName, const QString &ACastTitle, TTarget T) override {
        if (int(Seen.size()) == ThrowAt)
            throw std::runtime_error("connection reset");
        Seen << QStringLiteral("%1 %2 [%3]%4").arg(AIdx).arg(AFileName, ACastTitle,
                                                     T == tgLocal ? QStringLiteral(" local") : QString());
        return AddAnswers.isEmpty() ? true : AddAnswers.takeFirst();
    }
    bool SendCommand(const QString &ACommandLine, TTarget) override {
        Seen << QStringLiteral("cmd ") + ACommandLine;
        return ClearAnswer;
    }
    void ClearPlaylist(TTarget) override { Seen << QStringLiteral("clear"); }
};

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
        const TSendReport r = RunSendJob(Job(abc, c.Replace, c.AsNext), p);
        EXPECT_EQ(p.Seen, c.Seen) << c.Name;
        EXPECT_EQ(r.OK, 3) << c.Name;
        EXPECT_EQ(r.Fail, 0) << c.Name;
    }
}

TEST(SendPlan, RefusalsAreCountedAndAFailingClearStopsTheSend) {
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QStringLiteral("E:\\%1.mp3").arg(i);
    TRecordingPlayout p;
    p.AddAnswers = {true, false, true, true, true, true, true, false, true, true};
    TSendReport r = RunSendJob(Job(ten, false, false), p);
    EXPECT_EQ(r.OK, 8);
    EXPECT_EQ(r.Fail, 2);
    EXPECT_EQ(p.Seen.size(), 10); // the entries after a refusal still go out

    TRecordingPlayout refuses;
    refuses.ClearAnswer = false;
    r = RunSendJob(Job(ten, true, false), refuses);
    EXPECT_TRUE(r.ClearFailed);
    EXPECT_EQ(refuses.Seen, QStringList{QStringLiteral("cmd clearplaylist")});

    TRecordingPlayout breaks;
    breaks.ThrowAt = 4;
    r = RunSendJob(Job(ten, false, false), breaks);
    EXPECT_EQ(r.OK, 4);
    EXPECT_EQ(r.Fail, 0);
}
