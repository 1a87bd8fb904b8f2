// A temporary file of a write that the write could not take away again is
// noted in the program's settings file with its server, and the next
// connect to that server deletes it; nothing else the notes name is touched.
#include "files/bgsession.h"
#include "files/lefttemps.h"
#include "library/msgwatch/msgtrim.h"
#include "files/serverwrite.h"
#include "platform/inifile.h"
#include "support/memfileserver.h"
#include "support/testsupport.h"

#include <QFile>
#include <type_traits>
#include <gtest/gtest.h>

// A mark is one write's own: it is neither copied nor carried elsewhere, so
// that no two writes end the same mark.
static_assert(!std::is_copy_constructible_v<TLeftTemps::TMark> && !std::is_move_constructible_v<TLeftTemps::TMark>);
static_assert(!std::is_default_constructible_v<TLeftTemps>);

namespace {
const QString Password = QStringLiteral("Kvx-Secret-9");

TFileServerId Station(int Port = 2121, const QString &User = QStringLiteral("kvxtest")) {
    TFileServerId id;
    id.Host = QStringLiteral("127.0.0.1");
    id.Port = Port;
    id.User = User;
    return id;
}

// A sweep's steps on S, all on this thread (the program runs the delete on
// a background session of its own).
void Sweep(IFileSession &S) {
    const TFileServerId server = S.ServerId();
    TLeftTemps::Cleared(server, TLeftTemps::Remove(S, TLeftTemps::Noted(server)));
}

// The notes as the settings file holds them on disk.
QStringList NotesOnDisk(const QString &IniFile) {
    TIniFile ini(IniFile);
    QStringList notes;
    for (const QString &key : ini.ReadSection(TLeftTemps::Section()))
        notes << ini.ReadString(TLeftTemps::Section(), key, QString());
    return notes;
}

// The settings file of the notes for the test's length.
class TKept {
public:
    explicit TKept(TIniFile &Ini) { TLeftTemps::Keep(&Ini); }
    ~TKept() { TLeftTemps::Keep(nullptr); }
    TKept(const TKept &) = delete;
    TKept &operator=(const TKept &) = delete;
};

QStringList TempsOn(const TMemServer &Server) {
    QStringList temps;
    for (const QString &p : Server.Files().keys())
        if (p.contains(QStringLiteral("kvx-")))
            temps << p;
    return temps;
}

// A session on the memory server that goes as a write may meet it.
class TWaySession : public TMemFileSession {
public:
    enum class TWay {
        Fine,            // everything answers
        FallsSilent,     // the upload's bytes arrived, then nothing answers (and no connect)
        RefusesToTidy,   // the server refuses the temporary file's rename and its delete
        EndDuringUpload, // the program's end while the upload runs, then nothing answers
    };
    TWaySession(TMemServer &Server, TWay Way) : TMemFileSession(Server), FWay(Way) {}
    bool Connect() override { return !FSilent; }
    bool IsConnected() const override { return !FSilent; }
    bool LastFailureDropped() const override { return FSilent; }
    QString LastPeerReason() const override { return FReason; }
    bool List(const QString &Dir, TRemoteEntries &Entries) override {
        return !FSilent && TMemFileSession::List(Dir, Entries);
    }
    bool FileSize(const QString &Path, qint64 &Size) override {
        return !FSilent && TMemFileSession::FileSize(Path, Size);
    }
    bool Upload(const QString &LocalFile, const QString &Remote, ITransferObserver *Observer) override {
        if (FSilent || !TMemFileSession::Upload(LocalFile, Remote, Observer))
            return false;
        if (FWay == TWay::EndDuringUpload)
            TLeftTemps::Keep(nullptr);
        FSilent = FWay == TWay::FallsSilent || FWay == TWay::EndDuringUpload;
        return !FSilent;
    }
    bool Rename(const QString &From, const QString &To) override {
        if (FSilent)
            return false;
        if (FWay == TWay::RefusesToTidy)
            return Refuse();
        return TMemFileSession::Rename(From, To);
    }
    bool DeleteFile(const QString &Path) override {
        if (FSilent)
            return false;
        if (FWay == TWay::RefusesToTidy)
            return Refuse();
        return TMemFileSession::DeleteFile(Path);
    }

private:
    bool Refuse() {
        FReason = QStringLiteral("550 Permission denied");
        return false;
    }
    TWay FWay;
    bool FSilent = false;
    QString FReason;
};

// A session whose deletes the server refuses.
class TNoDeleteSession : public TMemFileSession {
public:
    using TMemFileSession::TMemFileSession;
    bool DeleteFile(const QString &) override { return false; }
    QString LastPeerReason() const override { return QStringLiteral("550 Permission denied"); }
};
} // namespace

// Whatever a write met, its temporary file is on the server only while a
// note in the settings file names it with its server (host, port, user;
// never the password).
TEST(LeftTemps, ATemporaryFileTheWriteCannotTakeAwayIsNotedWithItsServer) {
    using TWay = TWaySession::TWay;
    const struct {
        const char *What;
        TWay Way;
        bool Reopens; // a session opened anew answers
        bool Left;
    } cases[] = {
        {"every call answers", TWay::Fine, false, false},
        {"silent after the upload's bytes, no session anew", TWay::FallsSilent, false, true},
        {"silent after the upload's bytes, a session anew takes it away", TWay::FallsSilent, true, false},
        {"the server refuses its rename and its delete", TWay::RefusesToTidy, false, true},
        {"the program ends while the upload runs", TWay::EndDuringUpload, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TProgramDir dir;
        const QString iniFile = dir.File(QStringLiteral("Kalvora.ini"));
        TIniFile ini(iniFile);
        TKept kept(ini);
        TMemServer server;
        server.MakeDir(QStringLiteral("/show"));
        const QString local = dir.File(QStringLiteral("Show.m3u8"));
        ASSERT_TRUE(QFile(local).open(QIODevice::WriteOnly));
        TWaySession session(server, c.Way);
        session.Server = Station();
        TServerWrite w;
        w.From = local;
        w.To = QStringLiteral("/show/Show.m3u8");
        const TServerWriteResult r = ServerWrite(session, w, nullptr, [&]() -> std::unique_ptr<IFileSession> {
            if (!c.Reopens)
                return nullptr;
            auto s = std::make_unique<TMemFileSession>(server);
            s->Server = Station();
            return s;
        });
        EXPECT_EQ(r.Ok(), c.Way == TWay::Fine);
        TLeftTemps::Flush();
        const QStringList temps = TempsOn(server);
        const QStringList notes = NotesOnDisk(iniFile);
        ASSERT_EQ(temps.size(), c.Left ? 1 : 0) << temps.join('|').toStdString();
        ASSERT_EQ(notes.size(), temps.size()) << notes.join('|').toStdString();
        if (!c.Left)
            continue;
        EXPECT_TRUE(TLeftTemps::IsOurTemp(temps.first())) << temps.first().toStdString();
        EXPECT_EQ(notes.first().toStdString(), ("kvxtest@127.0.0.1:2121" + temps.first()).toStdString());
        EXPECT_FALSE(ini.ReadSectionValues(TLeftTemps::Section()).join('|').contains(Password));
    }
}

// The next connect to the server: each noted file of our own pattern goes
// and its note with it (also when the file is gone already); one the server
// refuses stays noted; a note of another server stays as it is; a note that
// names anything else is dropped, and its file is never touched.
TEST(LeftTemps, TheNextConnectTakesAwayOnlyItsServersOwnTemporaryFiles) {
    const QString temp = QStringLiteral("/show/Show.m3u8.kvx-1f2e3d4c.part");
    const struct {
        const char *What;
        QString Note;  // as the settings file holds it
        QString File;  // on the server before; empty: none
        bool Refuses;  // the server refuses deletes
        bool NoteStays, FileStays;
    } cases[] = {
        {"our temporary file", "kvxtest@127.0.0.1:2121" + temp, temp, false, false, false},
        {"our temporary file, gone already", "kvxtest@127.0.0.1:2121" + temp, QString(), false, false, false},
        {"the server refuses its delete", "kvxtest@127.0.0.1:2121" + temp, temp, true, true, true},
        {"another port's server", "kvxtest@127.0.0.1:2122" + temp, temp, false, true, true},
        {"another user's files", "other@127.0.0.1:2121" + temp, temp, false, true, true},
        {"another host's files", "kvxtest@127.0.0.2:2121" + temp, temp, false, true, true},
        {"a message trim's", "kvxtest@127.0.0.1:2121/msg/kvx-trim-0a1b2c3d.part", "/msg/kvx-trim-0a1b2c3d.part",
         false, false, false},
        {"a message trim's name cut short", "kvxtest@127.0.0.1:2121/msg/kvx-trim-0a1b.part", "/msg/kvx-trim-0a1b.part",
         false, false, true},
        {"the target itself", "kvxtest@127.0.0.1:2121/show/Show.m3u8", "/show/Show.m3u8", false, false, true},
        {"an old file stepped aside", "kvxtest@127.0.0.1:2121/show/Show.m3u8.kvx-1f2e3d4c.old",
         "/show/Show.m3u8.kvx-1f2e3d4c.old", false, false, true},
        {"no hex number", "kvxtest@127.0.0.1:2121/show/Show.m3u8.kvx-1g.part", "/show/Show.m3u8.kvx-1g.part", false,
         false, true},
        {"more after the pattern", "kvxtest@127.0.0.1:2121" + temp + ".bak", temp + ".bak", false, false, true},
        {"no name before it", "kvxtest@127.0.0.1:2121/show/.kvx-1f.part", "/show/.kvx-1f.part", false, false, true},
        {"the pattern on a folder", "kvxtest@127.0.0.1:2121/show/a.kvx-1f.part/Show.m3u8",
         "/show/a.kvx-1f.part/Show.m3u8", false, false, true},
        {"no server", "/show/Show.m3u8.kvx-1f2e3d4c.part", temp, false, false, true},
        {"a line that is no note", "rubbish", QString(), false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TProgramDir dir;
        const QString iniFile = dir.File(QStringLiteral("Kalvora.ini"));
        {
            TIniFile user(iniFile);
            user.WriteString(TLeftTemps::Section(), QStringLiteral("1"), c.Note);
        }
        TIniFile ini(iniFile);
        TKept kept(ini);
        TMemServer server;
        server.MakeDir(QStringLiteral("/show"));
        if (!c.File.isEmpty())
            server.Put(c.File, "bytes");
        std::unique_ptr<TMemFileSession> session = c.Refuses ? std::make_unique<TNoDeleteSession>(server)
                                                             : std::make_unique<TMemFileSession>(server);
        session->Server = Station();
        Sweep(*session);
        EXPECT_EQ(NotesOnDisk(iniFile).join('|').toStdString(), c.NoteStays ? c.Note.toStdString() : std::string());
        if (!c.File.isEmpty()) {
            EXPECT_EQ(server.Has(c.File), c.FileStays);
        }
    }
}

// Notes of several writes gather; the sweep of one server leaves the others'.
TEST(LeftTemps, NotesGatherAndASweepTakesOnlyItsOwn) {
    TProgramDir dir;
    const QString iniFile = dir.File(QStringLiteral("Kalvora.ini"));
    TIniFile ini(iniFile);
    TKept kept(ini);
    TMemServer here, there;
    const QString a = QStringLiteral("/show/A.m3u8.kvx-a1.part"), b = QStringLiteral("/show/B.m3u8.kvx-b2.part");
    for (auto [server, id, path] : {std::tuple{&here, Station(), a}, std::tuple{&there, Station(22), b}}) {
        server->Put(path, "bytes");
        TLeftTemps::TMark(id, path).Left();
    }
    TLeftTemps::Flush();
    EXPECT_EQ(NotesOnDisk(iniFile).size(), 2);
    TMemFileSession session(here);
    session.Server = Station();
    Sweep(session);
    EXPECT_FALSE(here.Has(a));
    EXPECT_TRUE(there.Has(b));
    EXPECT_EQ(NotesOnDisk(iniFile).join('|').toStdString(), ("kvxtest@127.0.0.1:22" + b).toStdString());
}

// The message trim's own temporary file beside the message: a trimmed file
// that cannot take the message's place and that the server will not let go
// is noted as well, and goes at the next connect.
TEST(LeftTemps, AMessageTrimsTemporaryFileTheServerKeepsIsNotedAndGoesNextTime) {
    class TStubbornSession : public TMemFileSession {
    public:
        using TMemFileSession::TMemFileSession;
        bool Rename(const QString &From, const QString &To) override {
            // The trimmed file may not take the message's place.
            if (From.contains(QStringLiteral("kvx-trim")) && To == QStringLiteral("/msg/Anruf.mp3"))
                return false;
            return TMemFileSession::Rename(From, To);
        }
        bool DeleteFile(const QString &Path) override { return Let && TMemFileSession::DeleteFile(Path); }
        QString LastPeerReason() const override { return QStringLiteral("550 Permission denied"); }
        bool Let = false;
    };
    TProgramDir dir;
    const QString iniFile = dir.File(QStringLiteral("Kalvora.ini"));
    TIniFile ini(iniFile);
    TKept kept(ini);
    TMemServer server;
    server.Put(QStringLiteral("/msg/Anruf.mp3"), "original");
    server.MakeDir(QStringLiteral("/msg/Original"));
    auto owned = std::make_unique<TStubbornSession>(server);
    TStubbornSession *session = owned.get();
    session->Server = Station();
    TBgSession bg;
    bg.Mode = fmPassive;
    bg.Session = std::move(owned);
    TMsgTrimJob job;
    job.WorkFile = dir.File(QStringLiteral("trimmed.mp3"));
    {
        QFile f(job.WorkFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("trimmed");
    }
    job.Target = QStringLiteral("/msg/Anruf.mp3");
    job.Move.From = job.Target;
    job.Move.ToDir = QStringLiteral("/msg/Original");
    job.Move.Name = QStringLiteral("Anruf.mp3");
    const TMsgTrimResult r = MsgTrimOnSession(bg, job, {});
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(server.Get(job.Target), "original");
    TLeftTemps::Flush();
    const QStringList temps = TempsOn(server);
    ASSERT_EQ(temps.size(), 1) << temps.join('|').toStdString();
    EXPECT_EQ(NotesOnDisk(iniFile).join('|').toStdString(), ("kvxtest@127.0.0.1:2121" + temps.first()).toStdString());
    session->Let = true;
    Sweep(*session);
    EXPECT_TRUE(TempsOn(server).isEmpty());
    EXPECT_TRUE(NotesOnDisk(iniFile).isEmpty());
    EXPECT_EQ(server.Get(job.Target), "original");
}
