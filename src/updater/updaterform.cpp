#include "updaterform.h"

#include "manifest/updhandover.h"
#include "manifest/updinstall.h"
#include "manifest/updmanifest.h"
#include "manifest/updrelease.h"
#include "manifest/updstart.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
#ifdef KV_UPDATER_TEST_SEAMS
// Test builds only: a file that takes the place of the ".neu" file once it has
// been verified, and renames that fail, to drive the refusal and give-up paths.
void TestSwapNeu(const QString &Neu) {
    static bool swapped = false;
    const QString with = qEnvironmentVariable("KV_UPDATE_TEST_SWAP_NEU");
    if (with.isEmpty() || std::exchange(swapped, true))
        return;
    QFile::remove(Neu);
    QFile::copy(with, Neu);
}
UpdManifest::TRenameFn TestRename() {
    if (qEnvironmentVariableIntValue("KV_UPDATE_TEST_FAIL_RENAME") != 1)
        return {};
    return [](const char *, const char *) {
        errno = EIO;
        return -1;
    };
}
#else
void TestSwapNeu(const QString &) {}
UpdManifest::TRenameFn TestRename() { return {}; }
#endif

// The text of the program's log line (Update shares the log of the program it replaces).
QString Printable(QString Text) {
    for (QChar &c : Text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    return Text;
}
} // namespace

TUpdaterForm::TUpdaterForm(const QStringList &Args, const QString &Dir, QWidget *Parent)
    : QWidget(Parent, Qt::Tool), FDir(Dir.endsWith(QLatin1Char('/')) ? Dir : Dir + QLatin1Char('/')) {
    setWindowTitle(QStringLiteral("Softwareupdate"));
    setFixedSize(530, 45);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    setPalette(pal);
    setAutoFillBackground(true);
    Label1 = new QLabel(QStringLiteral("Bitte kurz warten !!!"), this);
    Label1->setGeometry(4, 4, 521, 37);
    Label1->setAlignment(Qt::AlignCenter);
    QFont f = Label1->font();
    f.setPixelSize(24);
    Label1->setFont(f);
    if (const QScreen *s = QApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    // The test build shortens the waits; the steps stay the same.
    FFast = qEnvironmentVariableIntValue("KV_UPDATE_FAST") == 1;
    QStringList a = Args;
    for (;;) {
        if (a.size() >= 2 && a[0] == QLatin1String("--pid")) {
            bool ok = false;
            FWaitPid = a[1].toLongLong(&ok);
            if (!ok || FWaitPid <= 0)
                FArgsOk = false;
        } else if (a.size() >= 2 && a[0] == QLatin1String("--confirm-fd")) {
            bool ok = false;
            FConfirmFd = a[1].toInt(&ok);
            if (!ok || FConfirmFd < 0) {
                FConfirmFd = -1;
                FArgsOk = false;
            }
        } else if (a.size() >= 2 && a[0] == QLatin1String("--release")) {
            if (!UpdManifest::ParseRelease(a[1], FHandedOver) || FHandedOver == 0)
                FArgsOk = false;
        } else if (a.size() >= 2 && a[0] == QLatin1String("--installed")) {
            // What the program says it runs: counts only for a program file
            // without its release line (built before it carried one).
            if (!UpdManifest::ParseRelease(a[1], FInstalledArg) || FInstalledArg == 0)
                FArgsOk = false;
        } else {
            break;
        }
        a = a.mid(2);
    }
    FTarget = a.isEmpty() ? QStringLiteral("Kalvora") : a[0];
    FRest = a.mid(1);
    // The program that handed over waits for the word that this process
    // takes over before it ends: said once the checks have passed (the
    // first tick), so that a refusal leaves the program running.

    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, &TUpdaterForm::Timer1Timer);
    Timer1.start(Interval(2500));
}

int TUpdaterForm::Interval(int Ms) const { return FFast ? Ms / 50 : Ms; }

void TUpdaterForm::Show(const QString &Text) {
    Label1->setText(Text);
    std::fprintf(stderr, "%s\n", qPrintable(Text));
    std::fflush(stderr);
}

// Why the update did not happen goes to the program's own log ("<target>.log").
void TUpdaterForm::Log(const QString &Message) {
    std::fprintf(stderr, "%s\n", qPrintable(Message));
    std::fflush(stderr);
    // Appended to the log file itself, never through a link planted under
    // its name; a named pipe there is not waited on (and refused below).
    const int fd = ::open(QFile::encodeName(FDir + FTarget + QStringLiteral(".log")).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return;
    const QByteArray line = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                             QStringLiteral(" [ERROR] Update.Timer1Timer: ") + Printable(Message) + QStringLiteral("\r\n"))
                                .toUtf8();
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::write(fd, line.constData(), size_t(line.size())) < 0)
        std::fprintf(stderr, "cannot write the log\n");
    ::close(fd);
}

void TUpdaterForm::Finish(int Code, int DelayMs) {
    FExitCode = Code;
    FClosing = true;
    Timer1.start(Interval(DelayMs));
}

void TUpdaterForm::Refuse(int Code, int DelayMs, const QString &Why) {
    // The program still runs: it puts back the files the mirror kept and
    // records why itself; nothing here touches them.
    FDone = true;
    UpdManifest::RefuseTakeOver(std::exchange(FConfirmFd, -1), Why);
    Log(Why + QStringLiteral("; the program keeps its release"));
    Finish(Code, DelayMs);
}

void TUpdaterForm::GiveUp(int Code, int DelayMs, const QString &Why) {
    if (AwaitingConfirm())
        return Refuse(Code, DelayMs, Why);
    // The old program may still be ending: the restart waits for that.
    if (OldProcessRuns() && FEndWaits < MaxEndWaits) {
        ++FEndWaits;
        FGiveUpWhy = Why;
        FGiveUpCode = Code;
        FGiveUpDelay = DelayMs;
        Timer1.start(Interval(2000));
        return;
    }
    const QString why = Why;   // may be FGiveUpWhy itself
    FGiveUpWhy.clear();
    RestartOld(why);
    Finish(Code, DelayMs);
}

// The station must not be left without its program: the old one starts again
// (without "UPDATED") unless an instance of it still runs.
void TUpdaterForm::RestartOld(const QString &Why) {
    FDone = true;
    const QString exe = FDir + FTarget;
    // The release's companion files came with the program that is not
    // installed: the old ones go back, the new ones go.
    QString undoError;
    if (UpdManifest::HasKeptInstall(FDir) && !UpdManifest::UndoKeptInstall(FDir, undoError))
        Log(QStringLiteral("the old files could not all be put back: ") + undoError);
    // The program reads this at its next start and does not hand the same
    // release over again.
    UpdManifest::AddHandOverReason(FDir, Why);
    if (InstanceRuns())
        return Log(Why + QStringLiteral("; ") + FTarget + QStringLiteral(" still runs and is not started again"));
    if (!QFileInfo(exe).isFile())
        return Log(Why + QStringLiteral("; ") + exe + QStringLiteral(" not found, nothing started"));
    if (QProcess::startDetached(exe, FRest, FDir))
        Log(Why + QStringLiteral("; the old program was started again"));
    else
        Log(Why + QStringLiteral("; the old program could not be started"));
}

void TUpdaterForm::closeEvent(QCloseEvent *Event) {
    if (!FDone && AwaitingConfirm())
        Refuse(8, 0, QStringLiteral("Update was closed before it took over"));
    else if (!FDone && UpdManifest::SafeName(FTarget))
        RestartOld(QStringLiteral("Update was closed before it installed"));
    QWidget::closeEvent(Event);
}

// The process that started us, while it still runs the target: a zombie has
// ended, and an id the system has given to another program is not ours.
bool TUpdaterForm::OldProcessRuns() const {
    if (FWaitPid <= 0)
        return false;
    const QString proc = QStringLiteral("/proc/") + QString::number(FWaitPid);
    QFile stat(proc + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) S ...": the name may hold blanks and parentheses; the state follows the last ")".
    const QByteArray line = stat.read(4096);
    const qsizetype close = line.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < line.size() ? line[close + 2] : 'X';
    if (state == 'Z' || state == 'X' || state == 'x')
        return false;
    return ExeIsTarget(proc);
}

// /proc/<pid>/exe names the target (also after the file was replaced).
bool TUpdaterForm::ExeIsTarget(const QString &Proc) const {
    const QString exe = QFileInfo(FDir + FTarget).canonicalFilePath();
    if (exe.isEmpty())
        return false;
    char buf[4096];
    const ssize_t n = ::readlink(QFile::encodeName(Proc + QStringLiteral("/exe")).constData(), buf, sizeof buf - 1);
    if (n <= 0)
        return false;
    QString target = QFile::decodeName(QByteArray(buf, n));
    if (target.endsWith(QLatin1String(" (deleted)")))
        target.chop(10);
    return target == exe;
}

// The old process, or any process (of this user) running the target file.
bool TUpdaterForm::InstanceRuns() const {
    if (OldProcessRuns())
        return true;
    const QByteArray own = QByteArray::number(qint64(::getpid()));
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        pid.toLongLong(&isPid);
        if (isPid && pid.toLatin1() != own && ExeIsTarget(QStringLiteral("/proc/") + pid))
            return true;
    }
    return false;
}

bool TUpdaterForm::Verify(QString &Error) {
    const QByteArray key = UpdManifest::BuiltInPublicKey();
    if (key.isEmpty()) {
        Error = QStringLiteral("this build has no update key");
        return false;
    }
    UpdManifest::TManifest m;
    if (!UpdManifest::LoadVerified(FDir + UpdManifest::ManifestName(), FDir + UpdManifest::SignatureName(), key, m,
                                   Error))
        return false;
    // Never a downgrade, never the same release again; format 1 names no release.
    if (m.Release == 0) {
        Error = QStringLiteral("a manifest of format 1 names no release");
        return false;
    }
    // What is installed is what the program in the folder carries, not what
    // the command line says; only a program built before it carried its
    // release line is taken at the command line's word.
    quint64 installed = 0;
    if (!UpdManifest::ProgramRelease(FDir + FTarget, installed) || installed == 0)
        installed = FInstalledArg;
    if (installed == 0) {
        Error = QStringLiteral("the installed release cannot be read from ") + FTarget;
        return false;
    }
    if (m.Release <= installed) {
        Error = QStringLiteral("release %1 is not newer than the installed %2")
                    .arg(UpdManifest::ReleaseText(m.Release), UpdManifest::ReleaseText(installed));
        return false;
    }
    const UpdManifest::TEntry *e = m.Find(FTarget);
    if (!e) {
        Error = FTarget + QStringLiteral(" is not in the manifest");
        return false;
    }
    if (!UpdManifest::FileMatches(FDir + FTarget + QStringLiteral(".neu"), *e, Error))
        return false;
    FSha256 = e->Sha256;
    FSize = e->Size;
    return true;
}

// The ".neu" file may change after it was verified: what is put in place is
// the copy whose own bytes matched the manifest, renamed over the target.
TUpdaterForm::TInstall TUpdaterForm::Install(QString &Error) {
    const QString neu = FDir + FTarget + QStringLiteral(".neu");
    const QString tmp = FDir + QLatin1Char('.') + FTarget + QStringLiteral(".upd-tmp");
    TestSwapNeu(neu);
    UpdManifest::TEntry e;
    e.Path = FTarget;
    e.Size = FSize;
    e.Sha256 = FSha256;
    switch (UpdManifest::CopyVerified(neu, tmp, e, Error)) {
    case UpdManifest::TCopyResult::Mismatch: return TInstall::Refused;
    case UpdManifest::TCopyResult::Failed: return TInstall::Retry;
    case UpdManifest::TCopyResult::Copied: break;
    }
    if (!UpdManifest::InstallAll({{tmp, FDir + FTarget, true}}, Error, TestRename())) {
        QFile::remove(tmp);
        return TInstall::Retry;
    }
    return TInstall::Done;
}

void TUpdaterForm::Timer1Timer() {
    Timer1.stop();
    if (FClosing) {
        QApplication::exit(FExitCode);
        return;
    }
    if (!FGiveUpWhy.isEmpty())
        return GiveUp(FGiveUpCode, FGiveUpDelay, FGiveUpWhy);
    // The target is a bare name in this folder; anything else is neither
    // installed nor started.
    if (!UpdManifest::SafeName(FTarget)) {
        Show(QStringLiteral("Parameter 1 ungültig"));
        if (AwaitingConfirm())
            return Refuse(3, 2000, QStringLiteral("the target is no plain name in Update's folder"));
        FDone = true;
        return Finish(3, 2000);
    }
    if (!FArgsOk) {
        Show(QStringLiteral("Parameter 1 ungültig"));
        return GiveUp(3, 2000, QStringLiteral("the command line is not valid"));
    }
    const QString neu = FDir + FTarget + QStringLiteral(".neu");
    if (!QFile::exists(neu)) {
        Show(FTarget + QStringLiteral(".neu nicht gefunden"));
        return GiveUp(4, 5000, FTarget + QStringLiteral(".neu not found"));
    }
    if (!FVerified) {
        QString err;
        if (!Verify(err)) {
            Show(QStringLiteral("Update nicht echt - abgebrochen"));
            return GiveUp(5, 5000, QStringLiteral("update refused: ") + err);
        }
        FVerified = true;
    }
    if (AwaitingConfirm()) {
        // Every check passed and the install is next: from this word on the
        // program ends, and this process installs the release or puts the
        // old files back and starts the old program again.
        if (!UpdManifest::ConfirmTakenOver(std::exchange(FConfirmFd, -1), FHandedOver)) {
            // The program no longer waited: it keeps its release and runs on.
            FDone = true;
            Log(QStringLiteral("the program did not wait for Update to take over; nothing done"));
            return Finish(7, 0);
        }
    }
    Show(QStringLiteral("Versionsupdate ") + FTarget + QStringLiteral("..."));
    QString err;
    if (OldProcessRuns()) {
        err = QStringLiteral("the old program still runs");
    } else {
        switch (Install(err)) {
        case TInstall::Done:
            FDone = true;
            // The release stands: the old files kept for its undo go.
            UpdManifest::DropKeptInstall(FDir);
            QProcess::startDetached(FDir + FTarget, FRest + QStringList{QStringLiteral("UPDATED")}, FDir);
            QFile::remove(neu);
            Show(QStringLiteral("Update OK"));
            return Finish(0, 1000);
        case TInstall::Refused:
            Show(QStringLiteral("Update nicht echt - abgebrochen"));
            return GiveUp(5, 5000, QStringLiteral("update refused: ") + err);
        case TInstall::Retry:
            std::fprintf(stderr, "%s\n", qPrintable(err));
            break;
        }
    }
    if (++FTries >= MaxTries) {
        Show(QStringLiteral("Update abgebrochen"));
        return GiveUp(6, 5000, QStringLiteral("update given up after %1 tries: ").arg(MaxTries) + err);
    }
    Show(QStringLiteral("Alle ") + FTarget + QStringLiteral(" Instanzen zu?"));
    Timer1.start(Interval(2000));
}
