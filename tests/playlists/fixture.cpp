#include "fixture.h"

#include "backend/bossinstances.h"
#include "core/entrykinds.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/mainstate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QUrl>

bool TFakeFiles::Download(const QString &Remote, const QString &LocalFile) {
    QMutexLocker l(&FLock);
    if (!FFiles.contains(Remote))
        return false;
    QFile f(LocalFile);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(FFiles.value(Remote)) >= 0;
}

IPlaylistFiles::TUploadJob TFakeFiles::MakeUploadJob() {
    TUploadJob job;
    job.Routine = QStringLiteral("FTPSaveList");
    const bool fail = FailUploads;
    QSemaphore *gate = UploadGate;
    job.Run = [this, fail, gate](const QString &LocalFile, const QString &Remote, QString &Error) {
        if (gate)
            gate->acquire();
        if (fail) {
            Error = QStringLiteral("refused");
            return false;
        }
        QFile f(LocalFile);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        Put(Remote, f.readAll());
        return true;
    };
    return job;
}

QString TFakeFiles::FtpToDrive(const QString &ServerPath) {
    if (!ServerPath.startsWith(QLatin1Char('/')))
        return QString();
    return QStringLiteral("E:") + QString(ServerPath).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QString TFakeFiles::DriveToFtp(const QString &DrivePath) {
    if (!DrivePath.startsWith(QLatin1String("E:"), Qt::CaseInsensitive))
        return QString();
    return DrivePath.mid(2).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QByteArray TFakeFiles::File(const QString &Remote) const {
    QMutexLocker l(&FLock);
    return FFiles.value(Remote);
}

void TFakeFiles::Put(const QString &Remote, const QByteArray &Data) {
    QMutexLocker l(&FLock);
    FFiles.insert(Remote, Data);
}

void PlaylistFormTest::SetUp() {
    Dir.InstallLanguageFiles();
    ResetMainState();
    LoadTransTable(QStringLiteral("de"));
    Form = std::make_unique<TMainForm>();
    Form->Timer1->stop();
    Form->SetTabOnAirPLVisible(true);
}

void PlaylistFormTest::TearDown() {
    // Let workers report before the window goes.
    WaitFor([] { return !SendBusy && !SaveBusy; });
    WaitIdle();
    Form.reset();
    SetBossInstance(false, {});
    Sim.reset();
}

bool PlaylistFormTest::StartSim() {
    Sim = std::make_unique<TPlayoutSim>();
    if (!Sim->Running())
        return false;
    Sim->Install(false);
    return true;
}

bool PlaylistFormTest::WaitFor(const std::function<bool()> &Done, int Ms) {
    QDeadlineTimer dl(Ms);
    while (!Done() && !dl.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return Done();
}

void PlaylistFormTest::ReadOnAir() {
    Form->OnAir_RefreshPlaybackInfo(false);
    ASSERT_TRUE(WaitIdle());
    Form->OnAir_RefreshList(Form->OnAirList, false);
    ASSERT_TRUE(WaitIdle());
}

QTreeWidgetItem *PlaylistFormTest::AddEditorRow(const QString &Caption, const QString &Folder, const QString &ExtInf) {
    auto *it = new QTreeWidgetItem({Caption, Folder, ExtInf});
    Form->PlayList->addTopLevelItem(it);
    return it;
}

QStringList PlaylistFormTest::EditorCaptions() const {
    QStringList r;
    for (int i = 0; i < Form->PlayList->topLevelItemCount(); ++i)
        r << Form->PlayList->topLevelItem(i)->text(0);
    return r;
}

QStringList PlaylistFormTest::Commands() const {
    QStringList r;
    for (const QString &req : Sim->Requests()) {
        if (req.contains(QLatin1String("getplaylist")) || req.contains(QLatin1String("playbackinfo")))
            continue;
        // Only the command part: what follows the password.
        const qsizetype at = req.indexOf(QLatin1String("&pass=pw&"));
        r << QUrl::fromPercentEncoding((at >= 0 ? req.mid(at + 9) : req).toUtf8());
    }
    return r;
}
