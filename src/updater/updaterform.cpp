#include "updaterform.h"

#include "manifest/updmanifest.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    if (a.size() >= 2 && a[0] == QLatin1String("--pid")) {
        bool ok = false;
        FWaitPid = a[1].toLongLong(&ok);
        if (!ok || FWaitPid <= 0)
            FArgsOk = false;
        a = a.mid(2);
    }
    FTarget = a.isEmpty() ? QStringLiteral("Kalvora") : a[0];
    FRest = a.mid(1);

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

void TUpdaterForm::Finish(int Code, int DelayMs) {
    FExitCode = Code;
    FClosing = true;
    Timer1.start(Interval(DelayMs));
}

bool TUpdaterForm::OldProcessRuns() const {
    if (FWaitPid <= 0)
        return false;
    return ::kill(pid_t(FWaitPid), 0) == 0 || errno == EPERM;
}

bool TUpdaterForm::Verify(QString &Error) const {
    UpdManifest::TManifest m;
    if (!UpdManifest::LoadVerified(FDir + UpdManifest::ManifestName(), FDir + UpdManifest::SignatureName(),
                                   UpdManifest::BuiltInPublicKey(), m, Error))
        return false;
    const UpdManifest::TEntry *e = m.Find(FTarget);
    if (!e) {
        Error = FTarget + QStringLiteral(" is not in the manifest");
        return false;
    }
    return UpdManifest::FileMatches(FDir + FTarget + QStringLiteral(".neu"), *e, Error);
}

// Copies the new file beside the target, syncs it, sets the mode and renames
// it over the target, so the target is always either the old or the whole new file.
bool TUpdaterForm::Install(QString &Error) const {
    const QByteArray target = QFile::encodeName(FDir + FTarget);
    const QByteArray tmp = QFile::encodeName(FDir + QLatin1Char('.') + FTarget + QStringLiteral(".upd-tmp"));
    QFile src(FDir + FTarget + QStringLiteral(".neu"));
    if (!src.open(QIODevice::ReadOnly)) {
        Error = src.errorString();
        return false;
    }
    ::unlink(tmp.constData());
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
    if (fd < 0) {
        Error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    bool ok = true;
    QByteArray buf(1 << 16, '\0');
    for (;;) {
        const qint64 n = src.read(buf.data(), buf.size());
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        for (qint64 done = 0; done < n;) {
            const ssize_t w = ::write(fd, buf.constData() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    struct stat old {};
    const mode_t mode = ::stat(target.constData(), &old) == 0 ? ((old.st_mode & 0777) | S_IXUSR) : 0755;
    ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(tmp.constData(), target.constData()) == 0) {
        const int dfd = ::open(QFile::encodeName(FDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
        return true;
    }
    Error = QString::fromLocal8Bit(strerror(errno));
    ::unlink(tmp.constData());
    return false;
}

void TUpdaterForm::Timer1Timer() {
    Timer1.stop();
    if (FClosing) {
        QApplication::exit(FExitCode);
        return;
    }
    // The target is a bare name in this folder.
    if (!FArgsOk || !UpdManifest::SafeName(FTarget)) {
        Show(QStringLiteral("Parameter 1 ungültig"));
        return Finish(3, 2000);
    }
    const QString neu = FDir + FTarget + QStringLiteral(".neu");
    if (!QFile::exists(neu)) {
        Show(FTarget + QStringLiteral(".neu nicht gefunden"));
        return Finish(4, 5000);
    }
    if (!FVerified) {
        QString err;
        if (!Verify(err)) {
            std::fprintf(stderr, "%s\n", qPrintable(err));
            Show(QStringLiteral("Update nicht echt - abgebrochen"));
            return Finish(5, 5000);
        }
        FVerified = true;
    }
    Show(QStringLiteral("Versionsupdate ") + FTarget + QStringLiteral("..."));
    QString err;
    if (!OldProcessRuns() && Install(err)) {
        QProcess::startDetached(FDir + FTarget, FRest + QStringList{QStringLiteral("UPDATED")}, FDir);
        QFile::remove(neu);
        Show(QStringLiteral("Update OK"));
        return Finish(0, 1000);
    }
    if (!err.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(err));
    if (++FTries >= MaxTries) {
        Show(QStringLiteral("Update abgebrochen"));
        return Finish(6, 5000);
    }
    Show(QStringLiteral("Alle ") + FTarget + QStringLiteral(" Instanzen zu?"));
    Timer1.start(Interval(2000));
}
