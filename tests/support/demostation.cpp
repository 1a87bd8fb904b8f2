#include "demostation.h"

#include "core/netpool.h"

#include "backend/requests/songrequest.h"
#include "core/db/dbconnection.h"
#include "core/db/trackdblink.h"
#include "core/netpool.h"

#include "core/threadwatch.h"
#include "files/ftptypes.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/inifile.h"
#include "platform/speech/speakthread.h"
#include "widgets/widgetdialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {
const QString kProfile = QStringLiteral("Server:Standard");

void WriteValues(const QString &Path, const TIniValues &Values) {
    TIniFile ini(Path, false);
    for (auto s = Values.cbegin(); s != Values.cend(); ++s)
        for (auto k = s.value().cbegin(); k != s.value().cend(); ++k)
            ini.WriteString(s.key(), k.key(), k.value());
    ini.UpdateFile();
}

// Closes a modal window that stayed open too long, so that a question no
// test answered fails the test instead of hanging the suite.
class TModalGuard : public QObject {
public:
    // The timer also fires inside a modal window's own event loop, which is where the check is
    // needed while the test itself is blocked in there.
    explicit TModalGuard(QObject *Parent) : QObject(Parent) {
        auto *t = new QTimer(this);
        t->setInterval(500);
        connect(t, &QTimer::timeout, this, [this] { Check(); });
        t->start();
    }

private:
    // The clock restarts whenever the active modal window changes, so the limit counts per window,
    // not for a chain of them. With a look every 500 ms and a limit of 30000 ms, a window goes at
    // the first look after its 30 seconds.
    void Check() {
        QWidget *m = QApplication::activeModalWidget();
        if (m != FSeen) {
            FSeen = m;
            FSince.start();
            return;
        }
        // With no modal window open both pointers are null and the clock runs on, hence the test
        // of m.
        if (m && FSince.elapsed() > TDemoStation::kModalGuardMs) {
            ADD_FAILURE() << "a modal window was left open: " << m->windowTitle().toStdString() << " / "
                          << TDemoStation::BoxText(m).toStdString();
            m->close();
            // Forgetting the window gives one that refuses to close a new period at the next look,
            // instead of a failure every 500 ms.
            FSeen = nullptr;
        }
    }
    // Becomes null when the window is deleted, so a later window at the same address still counts
    // as a new one.
    QPointer<QWidget> FSeen;
    QElapsedTimer FSince;
};
} // namespace

// While the fixture drives the program (its keys, its waits), the thread
// guard is on: a call that waits on a peer on the window's thread fails the
// test. The test's own code between them may ask peers directly.
class TDemoStation::TDriving {
public:
    // Keeps the state found instead of assuming "off", so that scopes nest: WaitFor inside
    // ChooseInMenu puts back "on", and only the outer scope puts back what the test had.
    TDriving() : FWas(ThreadGuardOn()) { SetThreadGuard(true); }
    ~TDriving() { SetThreadGuard(FWas); }

private:
    bool FWas;
};

// The mirror of TDriving. A handler runs while the key that opened its window is still being
// delivered with the guard on; this turns it off for the handler, and the destructor puts it back
// before that key's own scope ends.
TDemoStation::TTestCode::TTestCode() : FWas(ThreadGuardOn()) { SetThreadGuard(false); }

TDemoStation::TTestCode::~TTestCode() { SetThreadGuard(FWas); }

TDemoStation::TDemoStation() = default;

// Runs after an explicit Stop too; what is already gone is then passed over.
TDemoStation::~TDemoStation() { Stop(); }

bool TDemoStation::Start(const TDemoOptions &Options) {
    // A start as a new process begins it: an end an earlier test ran gave
    // its transfers up for good (as the program's end does), none runs now.
    SetNetAborting(false);
    StartEndBudget(-1);
    if (Options.WithSimulator) {
        // The simulator has to run before the folder is made, because its port is passed to
        // make-demo below.
        FSim = std::make_unique<TPlayoutSim>(QStringLiteral("demo"), QStringLiteral("demo"));
        if (!FSim->Running()) {
            ADD_FAILURE() << "the playout simulator did not start";
            return false;
        }
    }
    // The folder exactly as tools/make-demo lays it out for tools/run.
    QProcess p;
    p.start(QStringLiteral("bash"),
            {qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/tools/make-demo"),
             qEnvironmentVariable("KV_PROGRAM_DIR"), FDir.Dir(),
             QString::number(FSim ? FSim->Port() : 9 /* discard: nobody answers */)});
    // Two minutes at most; a bash that cannot be started also ends up here, as waitForFinished
    // then returns false.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "tools/make-demo failed: " << p.readAllStandardError().toStdString();
        return false;
    }
    // The voice guide on, as a station with a blind presenter has it.
    TIniValues main = Options.MainIni;
    // The voice defaults fill only the keys the test left out: a test that sets VoiceGuide to 0 in
    // [Init] keeps its 0 and still gets the other three.
    QMap<QString, QString> &init = main[QStringLiteral("Init")];
    for (const auto &[k, v] : {std::pair{"VoiceGuide", "1"}, {"VoiceEnabled", "1"}, {"VoiceOut", "Voice"},
                               {"VoiceName", "de"}})
        if (!init.contains(QLatin1String(k)))
            init.insert(QLatin1String(k), QLatin1String(v));
    // Written after make-demo, which makes the folder, and before the main window is constructed,
    // which reads the file.
    WriteValues(FDir.File(QStringLiteral("Kalvora.ini")), main);
    if (!Options.Servers.isEmpty())
        WriteValues(FDir.File(QStringLiteral("Servers.ini")), Options.Servers);

    // The speech trace, to see what cuts off what.
    qputenv("KV_SPEECH_TRACE", FDir.File(QStringLiteral("speech.txt")).toLocal8Bit());
    // The factory holds its own share of the record and not this object, so an engine can still
    // write to it whatever becomes of the station.
    std::shared_ptr<TSpokenTexts> voice = Voice;
    SetSpeechFactoriesForTests([voice] { return std::make_unique<TRecordingSpeechEngine>(voice, true); },
                               [] { return std::make_unique<TSilentVoiceOutput>(); });
    // The service is registered as a plain pointer while FDialogs owns it, so Stop has to
    // unregister it before deleting it.
    FDialogs = std::make_unique<TWidgetDialogs>();
    SetDialogService(FDialogs.get());
    SetThreadGuardHandler([](const QString &Message) { ADD_FAILURE() << Message.toStdString(); });
    ResetMainState();
    // A program start: no request is handled yet (the simulator numbers its
    // requests from the start again, so a mark of a start before would hold one).
    ForgetHandledRequestsForTests();
    // Nor is anything given up yet: an end before in this process (whose
    // given-up upload left the network work given up) is over.
    SetNetAborting(false);
    StartEndBudget(-1);
    // From here on, the window's constructor and its first events are under the guard. The wait
    // for make-demo above lies outside it on purpose of order: the handler that reports a breach
    // is set only just before.
    TDriving driving;
    FForm = std::make_unique<TMainForm>();
    // Owned by the form as its child, so it ends with the window.
    FGuard = new TModalGuard(FForm.get());
    FForm->show();
    FForm->activateWindow();
    // Without an active window the application has no focus widget, and keys would miss the
    // control the presenter is on.
    if (!QTest::qWaitForWindowActive(FForm.get())) {
        ADD_FAILURE() << "the main window did not become active";
        return false;
    }
    return true;
}

// Start's supports are undone with the window first, since its destruction may still use speech,
// dialogs and the simulator.
void TDemoStation::Stop() {
    if (FForm) {
        // Lets a running send or save finish, up to WaitFor's default of 20 seconds; the teardown
        // goes on either way.
        WaitFor([] { return !SendBusy && !SaveBusy; });
        // Modal windows can be stacked; each round closes the one on top.
        while (QWidget *m = QApplication::activeModalWidget())
            m->close();
        // Deleted, not closed: no close event reaches the form, so it cannot ask about unsaved
        // work.
        FForm.reset();
    }
    SetSpeechFactoriesForTests({}, {});
    SetThreadGuardHandler({});
    qunsetenv("KV_SPEECH_TRACE");
    if (FDialogs) {
        SetDialogService(nullptr);
        FDialogs.reset();
    }
    FSim.reset();
}

QString TDemoStation::Files() const { return FDir.File(QStringLiteral("files")); }

QString TDemoStation::File(const QString &Rel) const { return Files() + QLatin1Char('/') + Rel; }

// With "A", "B", "C" recorded, Spoken("B") uses up "A" and "B" and leaves "C" for the next call.
// When nothing matches, everything heard during the wait is used up and appears in the failure.
bool TDemoStation::Spoken(const QString &Part, int Ms) {
    QStringList seen;
    bool found = false;
    WaitFor(
        [&] {
            QStringList now;
            {
                // The list is taken out whole under the lock and searched without it, so that the
                // recording engine is not held up.
                QMutexLocker l(&Voice->Lock);
                now = Voice->Texts;
                Voice->Texts.clear();
            }
            for (int i = 0; i < now.size(); ++i) {
                seen << now[i];
                if (now[i].contains(Part)) {
                    // What came after the text stays for the next call.
                    QMutexLocker l(&Voice->Lock);
                    // Texts recorded since the list was taken are newer than the rest of it, so
                    // the rest goes in front to keep the spoken order.
                    Voice->Texts = now.mid(i + 1) + Voice->Texts;
                    found = true;
                    return true;
                }
            }
            return false;
        },
        Ms);
    if (!found)
        ADD_FAILURE() << "not spoken: " << Part.toStdString() << "\nspoken: " << seen.join(" / ").toStdString();
    return found;
}

// Reads the trace file afresh each time and uses nothing up, unlike Spoken; the list is empty
// while the file cannot be opened.
QStringList TDemoStation::Queued() const {
    QFile f(FDir.File(QStringLiteral("speech.txt")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList TDemoStation::TakeSpoken() {
    // Copy and clear share one lock, otherwise a text recorded between them would be lost.
    QMutexLocker l(&Voice->Lock);
    QStringList r = Voice->Texts;
    Voice->Texts.clear();
    return r;
}

// Done is evaluated with the guard on as well, so a condition that waits on a peer from this
// thread fails the test.
bool TDemoStation::WaitFor(const std::function<bool()> &Done, int Ms) {
    TDriving driving;
    return WaitUntil(Done, Ms);
}

QWidget *TDemoStation::Focus() const { return QApplication::focusWidget(); }

void TDemoStation::Key(int K, Qt::KeyboardModifiers Mods) {
    QWidget *w = Focus();
    // With no focused control the key goes to the main window.
    Key(w ? w : FForm.get(), K, Mods);
}

void TDemoStation::Key(QWidget *W, int K, Qt::KeyboardModifiers Mods) {
    TDriving driving;
    QTest::keyClick(W, Qt::Key(K), Mods);
    QCoreApplication::processEvents();
}

void TDemoStation::ClickTab(QTabWidget *Tabs, QWidget *Page) {
    TDriving driving;
    QTabBar *bar = Tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(Tabs->indexOf(Page)).center());
    QCoreApplication::processEvents();
}

// Null also when the open popup is something other than a menu, such as a combo box's list.
QMenu *TDemoStation::OpenMenu() { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }

// Items are matched by object name, not by their visible text, so wording and language do not
// matter.
bool TDemoStation::ChooseInMenu(const QString &ActionName) {
    TDriving driving;
    QMenu *m = nullptr;
    if (!WaitFor([&] { return (m = OpenMenu()) != nullptr; }, 5000)) {
        ADD_FAILURE() << "no menu opened for " << ActionName.toStdString();
        return false;
    }
    // The selection wraps round at the end of a menu, so the walk needs a bound; an item more than
    // 80 steps down is not found.
    for (int i = 0; i < 80; ++i) {
        QTest::keyClick(m, Qt::Key_Down);
        if (m->activeAction() && m->activeAction()->objectName() == ActionName) {
            QTest::keyClick(m, Qt::Key_Return);
            QCoreApplication::processEvents();
            return true;
        }
    }
    // An open popup would take the keys of the steps that follow.
    m->close();
    ADD_FAILURE() << "the open menu has no enabled item " << ActionName.toStdString();
    return false;
}

// Returns at once; the waiting is done by a timer that also runs in nested event loops. Ms counts
// from this call, not from the key that opens the window.
void TDemoStation::OnNextModal(const std::function<void(QWidget *)> &Then, int Ms) {
    // A modal window already open is not the next one, which lets a handler arrange the answer to
    // a box opened from its own dialog.
    QPointer<QWidget> before = QApplication::activeModalWidget();
    // As a child of the form, a wait still pending when the station stops ends with the window.
    auto *t = new QTimer(FForm.get());
    t->setInterval(10);
    auto deadline = std::make_shared<QDeadlineTimer>(Ms);
    QObject::connect(t, &QTimer::timeout, t, [t, before, deadline, Then] {
        QWidget *m = QApplication::activeModalWidget();
        if (m && m != before && m->isVisible()) {
            // Stopped before Then runs: Then may run the event loop itself, and the next tick 10
            // ms later would call it a second time.
            t->stop();
            t->deleteLater();
            TTestCode test;
            Then(m);
        } else if (deadline->hasExpired()) {
            t->stop();
            t->deleteLater();
            ADD_FAILURE() << "no modal window came up";
        }
    });
    t->start();
}

// Asked is filled later, from the timer, so the caller's string has to live until the box has been
// answered.
void TDemoStation::EscapeNextBox(QString &Asked, int Ms) {
    OnNextModal(
        [&Asked](QWidget *Box) {
            Asked = BoxText(Box);
            // Escape goes to whatever has the focus, so the focus must first have moved into the
            // box.
            WaitFor([&] { return QApplication::focusWidget() && Box->isAncestorOf(QApplication::focusWidget()); }, 5000);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        },
        Ms);
}

bool TDemoStation::ConnectTrackDb(const QString &Host, const QString &Port, const QString &Database,
                                  const QString &User, const QString &Password) {
    bool ok = false;
    // RunAndWait returns only after the function has run on the database's thread, which is what
    // makes capturing the locals by reference possible.
    FForm->TrackDb()->RunAndWait([&](TDBConnection &C) { ok = DBConnect(C, Host, Port, Database, User, Password); });
    return ok;
}

// Works on Qt's own widget dialog, whose inner controls carry the object names looked up here; a
// native file box has none of them.
bool TDemoStation::ChooseFile(QWidget *Box, const QString &Path) {
    auto *box = qobject_cast<QFileDialog *>(Box);
    if (!box) {
        ADD_FAILURE() << "no file box: " << (Box ? Box->metaObject()->className() : "nothing");
        return false;
    }
    auto *name = box->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *buttons = box->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    if (!name || !buttons) {
        ADD_FAILURE() << "the file box has no name field or no buttons";
        return false;
    }
    name->setText(Path);
    QAbstractButton *take = nullptr;
    // Looked up by role, since Open and Save both have AcceptRole and their labels depend on the
    // language.
    for (QAbstractButton *b : buttons->buttons())
        if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
            take = b;
    if (!take || !take->isEnabled()) {
        ADD_FAILURE() << "the file box does not take " << Path.toStdString();
        return false;
    }
    TDriving driving;
    take->click();
    // The click is handled before it returns, so a box still visible now has refused the path.
    if (box->isVisible()) {
        ADD_FAILURE() << "the file box stayed open with " << Path.toStdString();
        return false;
    }
    return true;
}

// A missing file and an empty one give the same result.
QByteArray FileBytes(const QString &Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Null gives an empty text too, as qobject_cast passes null through.
QString TDemoStation::BoxText(QWidget *Modal) {
    if (auto *b = qobject_cast<QMessageBox *>(Modal))
        return b->text();
    return QString();
}

// Top-level items only; children of an expanded item are not listed.
QStringList TDemoStation::Rows(const QTreeWidget *List) {
    QStringList r;
    for (int i = 0; i < List->topLevelItemCount(); ++i)
        r << List->topLevelItem(i)->text(0);
    return r;
}

// A failed start is fatal here, so the test body is skipped, while gtest still calls TearDown.
void DemoWindowTest::SetUp() { ASSERT_TRUE(Demo.Start(Options())); }

void DemoWindowTest::TearDown() { Demo.Stop(); }

// Adds to the profile's section or replaces keys in it, leaving its other keys alone. With Root
// "/srv/t-a-7", FTP-Root and Root1-Ftp become "/srv/t-a-7/", while FTP-Initial stays without the
// slash.
void UseRigFtp(TDemoOptions &Options, int Mode, const QString &Port, const QString &Root) {
    QMap<QString, QString> &p = Options.Servers[QStringLiteral("Server:Standard")];
    p[QStringLiteral("FTP-Passive")] = QString::number(Mode);
    p[QStringLiteral("FTP-Host")] = RigEnv("KV_FTP_HOST");
    p[QStringLiteral("FTP-Port")] = Port;
    p[QStringLiteral("FTP-User")] = RigEnv("KV_FTP_USER");
    p[QStringLiteral("FTP-Pass")] = RigEnv("KV_FTP_PASS");
    p[QStringLiteral("FTP-Root")] = Root + QLatin1Char('/');
    p[QStringLiteral("FTP-Initial")] = Root;
    p[QStringLiteral("Root1-Ftp")] = Root + QLatin1Char('/');
    p[QStringLiteral("Root1-Local")] = QString();
    p[QStringLiteral("Preset")] = QString();
}

// Tag "show" in process 4711 gives the folder "t-show-4711", so test processes running side by
// side do not share one.
QString RigFtpShowFolder(const QString &Tag) {
    const QString root =
        RigEnv("KV_FTP_HOME") + QStringLiteral("/t-%1-%2").arg(Tag).arg(QCoreApplication::applicationPid());
    // Process numbers come round again, so a folder left by an earlier run may have this name.
    QDir(root).removeRecursively();
    const QString lists = root + QStringLiteral("/Playlists");
    if (!QDir().mkpath(lists)) {
        ADD_FAILURE() << "cannot make " << lists.toStdString();
        return QString();
    }
    for (const QString &d : {root, lists})
        OpenToRigServers(d);
    QFile f(lists + QStringLiteral("/Show.m3u8"));
    if (!f.open(QIODevice::WriteOnly) ||
        f.write("\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:200,A - B\r\nE:\\Music\\Noon.mp3\r\n") < 0) {
        ADD_FAILURE() << "cannot write " << f.fileName().toStdString();
        return QString();
    }
    f.close();
    // Read and write for others as well, so that a server running as another user can read and
    // replace the file.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                     QFileDevice::WriteOther);
    return root;
}

// Root and Relay must exist before the base SetUp, which calls Options() and there reads both.
void DemoOnRigFtp::SetUp() {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    Root = RigFtpShowFolder(FTag);
    ASSERT_FALSE(Root.isEmpty());
    Relay = std::make_unique<TStallProxy>(RigEnv("KV_FTP_PORT").toInt(), FGated);
    DemoWindowTest::SetUp();
}

// The station stops first, while the relay its connections run through still exists; the folder
// goes last.
void DemoOnRigFtp::TearDown() {
    DemoWindowTest::TearDown();
    Relay.reset();
    // An empty Root means the folder was not made, and QDir takes an empty path for the current
    // folder, which must not be removed.
    if (!Root.isEmpty())
        QDir(Root).removeRecursively();
}

TDemoOptions DemoOnRigFtp::Options() const {
    TDemoOptions o;
    // The profile gets the relay's port, not the server's, so the program's connections pass
    // through the relay.
    UseRigFtp(o, fmPassive, QString::number(Relay->Port), Root);
    return o;
}
