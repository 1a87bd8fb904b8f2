/*
 * Puts the real main form over a station folder on disk and drives it as a user would, with keys
 * and clicks, while one shared wait loop keeps the Qt events running. SetUp builds the form with a
 * recording voice; the test then picks a station, which sets the local and server roots that the
 * file helpers build their paths from, so that choice comes before any file is made. Station
 * settings go to the global FTP variables as well as to the file server. Teardown lets running
 * work finish, drops the form and only then resets the server and root maps.
 */
#include "panelfixture.h"

#include "mainwindow/filetab/filetabactions.h"

#include "core/texts/texts.h"
#include "files/fileserver.h"
#include "files/rootmapping.h"
#include "mainwindow/filetab/filepanels.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/speech/speakthread.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

void PanelFormTest::SetUp() {
    Dir.InstallLanguageFiles();
    ResetMainState();
    LoadTransTable(QStringLiteral("de"));
    FTPHost = QStringLiteral("station"); // a set-up file server: no set-up question at start
    Form = std::make_unique<TMainForm>();
    // Ticks come only in tests that start the timer themselves, as the big folder test does with 5
    // ms.
    Form->Timer1->stop();
    // The lambda below shares ownership of the texts instead of capturing the fixture, so an
    // engine never holds a pointer to the test object.
    std::shared_ptr<TSpokenTexts> voice = Voice;
    Form->VoiceThread = new TSpeakThread(
        QString(), QString(), 90, 0, [voice] { return std::make_unique<TRecordingSpeechEngine>(voice, true); },
        [] { return std::make_unique<TSilentVoiceOutput>(); });
    Form->SetSpeechToggleOn(true);
}

void PanelFormTest::TearDown() {
    WaitFor([] { return !SendBusy && !SaveBusy; });
    // A test may already have reset the form to check what was stored, and WaitListings needs one.
    if (Form)
        WaitListings();
    Form.reset();
    MainFileServer().Configure(TFileServerSettings{});
    SetRootMaps({});
}

void PanelFormTest::UseDemoStation() {
    QProcess p;
    p.start(QStringLiteral("bash"), {qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/tools/make-demo"),
                                     Dir.File(QStringLiteral("none")), Dir.File(QStringLiteral("demo"))});
    // A failed ASSERT leaves only this method, not the test that called it.
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    UseLocalStation(Dir.File(QStringLiteral("demo/files")));
}

void PanelFormTest::UseLocalStation(const QString &Root) {
    FLocalRoot = Root.isEmpty() ? Dir.File(QStringLiteral("files")) : Root;
    // With an empty server root LocalOf cuts nothing off: /Music/a.mp3 becomes FLocalRoot +
    // /Music/a.mp3.
    FServerRoot.clear();
    QDir().mkpath(FLocalRoot + QStringLiteral("/Music"));
    QDir().mkpath(FLocalRoot + QStringLiteral("/Playlists"));
    TFileServerSettings s;
    s.Mode = fmLocal;
    s.Host = FLocalRoot;
    s.Roots = {{QStringLiteral("/"), QStringLiteral("E:\\"), FLocalRoot + QLatin1Char('/')}};
    SetRootMaps(s.Roots);
    FTPMode = fmLocal;
    FTPRoot = QStringLiteral("/");
    FTPInitial = QStringLiteral("/");
    MainFileServer().Configure(s);
}

bool PanelFormTest::UseFtpStation() {
    if (RigEnv("KV_FTP_PORT").isEmpty())
        return false;
    const QString home = RigEnv("KV_FTP_HOME");
    // The process id keeps test programs running side by side out of each other's folders; the
    // removal below clears what an earlier process with the same id left.
    FServerRoot = home + QStringLiteral("/t-panels-%1").arg(QCoreApplication::applicationPid());
    FLocalRoot = FServerRoot; // the rig's FTP user sees the machine's own paths
    QDir(FLocalRoot).removeRecursively();
    QDir().mkpath(FLocalRoot + QStringLiteral("/Music"));
    QDir().mkpath(FLocalRoot + QStringLiteral("/Playlists"));
    TFileServerSettings s;
    s.Mode = fmPassive;
    s.Host = RigEnv("KV_FTP_HOST");
    s.Port = RigEnv("KV_FTP_PORT").toInt();
    s.User = RigEnv("KV_FTP_USER");
    s.Password = RigEnv("KV_FTP_PASS");
    s.FTPRoot = FServerRoot + QLatin1Char('/');
    s.FTPInitial = FServerRoot;
    s.Roots = {{FServerRoot + QLatin1Char('/'), QStringLiteral("E:\\"), QString()}};
    SetRootMaps(s.Roots);
    FTPMode = fmPassive;
    FTPRoot = s.FTPRoot;
    FTPInitial = s.FTPInitial;
    MainFileServer().Configure(s);
    return true;
}

bool PanelFormTest::UseSftpStation() {
    if (RigEnv("KV_SFTP_PORT").isEmpty() || !UseFtpStation())
        return false;
    Dir.WriteText(QStringLiteral("sftp_known_hosts"), RigEnv("KV_SFTP_KNOWN_HOST") + QLatin1Char('\n'));
    // UseFtpStation has already filled in host, user, password and roots; only mode and port
    // differ here.
    TFileServerSettings s = MainFileServer().Settings();
    s.Mode = fmSFTP;
    s.Port = RigEnv("KV_SFTP_PORT").toInt();
    FTPMode = fmSFTP;
    MainFileServer().Configure(s);
    return true;
}

// For /Music/Old/old.mp3 the loop opens Old, then Music, and stops at FLocalRoot itself.
void PanelFormTest::PutFile(const QString &Rel, const QByteArray &Data) {
    const QString path = FLocalRoot + Rel;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The rig's FTP server runs as its own user and writes new files (a
    // save's temporary copy) beside this one: its folders are open to it.
    for (QString d = QFileInfo(path).absolutePath(); d.startsWith(FLocalRoot) && d.size() > FLocalRoot.size();
         d = QFileInfo(d).absolutePath())
        OpenToRigServers(d);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Data);
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                     QFileDevice::WriteOther | QFileDevice::ReadGroup | QFileDevice::WriteGroup);
}

QByteArray PanelFormTest::FileData(const QString &Rel) const {
    QFile f(FLocalRoot + Rel);
    // A missing file and an empty one both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void PanelFormTest::MakeDir(const QString &Rel) { QDir().mkpath(FLocalRoot + Rel); }

// Done runs at least twice, even when it holds at once, so it must bear repeated calls. The last
// check counts a condition that came true during the final round of events.
bool PanelFormTest::WaitFor(const std::function<bool()> &Done, int Ms) {
    QDeadlineTimer dl(Ms);
    while (!Done() && !dl.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return Done();
}

bool PanelFormTest::WaitListings() {
    // A write of the file tab runs on a worker and lists its folder again when done.
    const TFileTabActions *actions = Form->FilePanels().findChild<TFileTabActions *>();
    return WaitFor([this, actions] {
        // Both counts must be zero in the same check, or the listing that a finished write starts
        // could be missed.
        return (!actions || actions->WritesPending() == 0) && Form->FilePanels().PendingListings() == 0;
    });
}

QStringList PanelFormTest::Captions(const QTreeWidget *List) const {
    QStringList r;
    for (int i = 0; i < List->topLevelItemCount(); ++i)
        r << List->topLevelItem(i)->text(0);
    return r;
}

bool PanelFormTest::SpokenContains(const QString &Part) {
    // Collected across the rounds, because each round empties the recorder.
    QStringList seen;
    const bool found = WaitFor([&] {
        {
            // Taking the whole batch also uses up texts spoken after the match, so checks must
            // follow the order of speech.
            QMutexLocker l(&Voice->Lock);
            seen += Voice->Texts;
            Voice->Texts.clear();
        }
        for (const QString &t : seen)
            if (t.contains(Part))
                return true;
        return false;
    }, 5000);
    if (!found)
        ADD_FAILURE() << "not spoken: " << Part.toStdString() << "\nspoken: " << seen.join(" / ").toStdString();
    return found;
}

QMenu *PanelFormTest::OpenMenu() const { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }

bool PanelFormTest::ChooseInMenu(const QString &ActionName) {
    QMenu *m = nullptr;
    if (!WaitFor([&] { return (m = OpenMenu()) != nullptr; }, 3000))
        return false;
    // Down wraps round in a menu, so the limit ends the search for an action that is not there.
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(m, Qt::Key_Down);
        if (m->activeAction() && m->activeAction()->objectName() == ActionName) {
            QTest::keyClick(m, Qt::Key_Return);
            QCoreApplication::processEvents();
            return true;
        }
    }
    // Left open, the popup would be found by the next OpenMenu call.
    m->close();
    return false;
}

void PanelFormTest::ClickTab(QTabWidget *Tabs, QWidget *Page) {
    QTabBar *bar = Tabs->tabBar();
    const QRect r = bar->tabRect(Tabs->indexOf(Page));
    QTest::mouseClick(bar, Qt::LeftButton, {}, r.center());
    QCoreApplication::processEvents();
}

void PanelFormTest::Key(QWidget *W, int K) {
    // The key goes straight to W, whether or not it has the focus; a listing it starts still needs
    // WaitListings.
    QTest::keyClick(W, Qt::Key(K));
    QCoreApplication::processEvents();
}
