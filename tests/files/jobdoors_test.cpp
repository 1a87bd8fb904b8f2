// Every job that writes to a peer or transfers a file registers with the
// program's end as it starts, with the words the end says while it waits
// for it, and still answers its owner when it returns; the end gives it up
// past its bound and its answer is dropped then. Reads of a moment (a
// listing) do not hold the end.
#include "core/endjoblist.h"
#include "core/netpool.h"
#include "core/texts/texts.h"
#include "files/serverdelete.h"
#include "files/serverwrite.h"
#include "library/reqmsg/songreqcalls.h"
#include "pads/host/lpmsgfetch.h"
#include "support/qtprint.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// A server that refuses at once: the jobs return quickly and fail.
TFileServerSettings Refusing() {
    TFileServerSettings s;
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = 9;
    s.User = QStringLiteral("kvx");
    s.Password = QStringLiteral("kvx");
    return s;
}

QStringList RunningKeys() {
    QStringList out;
    for (const TEndJobCaption &c : TEndJobs::RunningCaptions())
        out << c.Key();
    return out;
}

// The owner of the jobs under test: what each door needs to run.
struct TOwner {
    QTemporaryDir Temp;
    QString Local;
    int Answers = 0;
    TEndJobList Jobs;
    QObject Context;
    TLpMsgFetch Fetch{&Context, [this](quint64, bool, const QString &) { ++Answers; }};
    TSongReqCalls Calls{nullptr};

    TOwner() {
        Local = Temp.filePath(QStringLiteral("up.mp3"));
        QFile f(Local);
        f.open(QIODevice::WriteOnly);
        f.write("ID3");
    }
    void Write(TWriteKind Kind, const QString &From, const QString &To) {
        TServerWrite w;
        w.Kind = Kind;
        w.From = From;
        w.To = To;
        ServerWriteAsync(Refusing(), w, Jobs, [this](const TServerWriteResult &) { ++Answers; });
    }
};

struct TDoor {
    const char *Name;
    QString Key; // the words of the end's wait
    std::function<void(TOwner &)> Start;
};

class JobDoors : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
        TEndJobs::ClearRecord();
    }
    void TearDown() override {
        ASSERT_TRUE(WaitUntil([] { return TEndJobs::Running() == 0; }));
        ResetTextsForTests();
    }
    TProgramDir Dir;
};

const std::vector<TDoor> &Doors() {
    static const std::vector<TDoor> doors = {
        {"upload", QStringLiteral("FTP-Upl-Close-Wait-Spk"),
         [](TOwner &O) { O.Write(TWriteKind::Upload, O.Local, QStringLiteral("/Music/up.mp3")); }},
        {"rename", QStringLiteral("FTP-Ren-Close-Wait-Spk"),
         [](TOwner &O) { O.Write(TWriteKind::Rename, QStringLiteral("/Music/a.mp3"), QStringLiteral("/Music/b.mp3")); }},
        {"new folder", QStringLiteral("FTP-Dir-Close-Wait-Spk"),
         [](TOwner &O) { O.Write(TWriteKind::MakeDir, QString(), QStringLiteral("/Music/Neu")); }},
        {"delete", QStringLiteral("FTP-Del-Close-Wait-Spk"),
         [](TOwner &O) {
             ServerDeleteAsync(Refusing(), {TServerDelete{QStringLiteral("/Music/a.mp3"), false}}, O.Jobs,
                               [&O](const QList<TServerDeleted> &) { ++O.Answers; });
         }},
        {"pad message fetch", QStringLiteral("Lp-Msg-Close-Wait-Spk"),
         [](TOwner &O) { O.Fetch.Fetch(Refusing(), QStringLiteral("/Msg/a.mp3"), QStringLiteral("a.mp3")); }},
        {"song request added", QStringLiteral("Req-Send-Close-Wait-Spk"),
         [](TOwner &O) { O.Calls.Add(QStringLiteral("M:\\a.mp3"), QString(), false, [&O](bool, bool) { ++O.Answers; }); }},
        {"song requests cleared", QStringLiteral("Req-Send-Close-Wait-Spk"),
         [](TOwner &O) { O.Calls.Clear(false, [&O](bool, bool) { ++O.Answers; }); }},
    };
    return doors;
}
} // namespace

TEST_F(JobDoors, EveryWriteOrTransferWaitsAtTheEndWithItsWordsAndAnswersItsOwner) {
    for (const TDoor &d : Doors()) {
        SCOPED_TRACE(d.Name);
        TOwner owner;
        d.Start(owner);
        EXPECT_EQ(RunningKeys(), QStringList{d.Key});
        for (const TEndJobCaption &c : TEndJobs::RunningCaptions())
            EXPECT_FALSE(TransLang(c.Key(), c.Args()).isEmpty());
        EXPECT_TRUE(WaitUntil([&] { return owner.Answers == 1 && TEndJobs::Running() == 0; }));
    }
}

TEST_F(JobDoors, TheEndGivesEachUpAndItsAnswerIsDropped) {
    for (const TDoor &d : Doors()) {
        SCOPED_TRACE(d.Name);
        TOwner owner;
        d.Start(owner);
        EXPECT_EQ(TEndJobs::GiveUpAll().size(), 1);
        EXPECT_EQ(TEndJobs::Running(), 0);
        // The given-up work still returns on its worker; nothing answers.
        EXPECT_TRUE(TNetPool::Idle(20000));
        QCoreApplication::processEvents();
        EXPECT_EQ(owner.Answers, 0);
    }
    EXPECT_EQ(TEndJobs::GivenUp().size(), qsizetype(Doors().size()));
}

TEST_F(JobDoors, AListingDoesNotHoldTheEnd) {
    TOwner owner;
    bool listed = false;
    owner.Calls.List(false, [&](bool, bool, const TSongRequests &) { listed = true; });
    EXPECT_EQ(TEndJobs::Running(), 0);
    EXPECT_TRUE(WaitUntil([&] { return listed; }));
}

TEST_F(JobDoors, AnOwnerGoneDropsTheAnswersOfItsJobs) {
    int answers = 0;
    {
        TEndJobList jobs;
        TServerWrite w;
        w.Kind = TWriteKind::MakeDir;
        w.To = QStringLiteral("/Music/Neu");
        ServerWriteAsync(Refusing(), w, jobs, [&](const TServerWriteResult &) { ++answers; });
        EXPECT_TRUE(jobs.Running());
    }
    // The end still waits for the work; the answer goes nowhere.
    EXPECT_TRUE(WaitUntil([] { return TEndJobs::Running() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 0);
}
