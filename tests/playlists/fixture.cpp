/*
 * Runs playlist tests on a real main window whose file servers live in memory. Each fake transfer
 * opens a fresh session on the server that OnSecond picks at that moment. The upload jobs and info
 * readers mix values copied when they are made with members read when they run, so a test sets its
 * switches before the step that uses them, and the fake must outlive the jobs. The window steps
 * need the form that SetUp builds, and they pump the event loop through WaitFor until the shared
 * busy flags or the pending refreshes show that the work is over.
 */
#include "fixture.h"
#include "mainwindow/playlists/playlisteditor.h"
#include "support/editorlist.h"

#include <QFileInfo>

#include "backend/bossinstances.h"
#include "core/entrykinds.h"
#include "core/netpool.h"
#include "files/listrows.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/mainstate.h"
#include "widgets/programend.h"

#include <QCoreApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QMimeData>
#include <QFile>
#include <QUrl>

std::unique_ptr<TMemFileSession> TFakeFiles::Session() {
    // Read once, so that the files and the host name below belong to the same server even if a
    // test switches OnSecond from another thread meanwhile.
    const bool second = OnSecond;
    auto s = std::make_unique<TMemFileSession>(second ? Second : Server);
    s->Server.Host = second ? QStringLiteral("zwei.example") : QStringLiteral("eins.example");
    s->Server.Port = 21;
    s->Server.User = QStringLiteral("studio");
    return s;
}

bool TFakeFiles::Download(const QString &Remote, const QString &LocalFile) {
    return Session()->Download(Remote, LocalFile, nullptr);
}

bool TFakeFiles::DownloadDocument(const QString &Remote, const QString &LocalFile, TServerOrigin &Origin) {
    // The wait comes before the session is opened: whatever the test changes while holding the
    // gate, the file's bytes or the server in use, is what the fetch then sees.
    if (QSemaphore *gate = DocumentGate)
        gate->acquire();
    const std::unique_ptr<TMemFileSession> s = Session();
    const std::optional<TServerOrigin> fetched = ServerFetch(*s, Remote, LocalFile);
    Origin = fetched.value_or(TServerOrigin());
    // Counted after Origin is set, and for a failed fetch too, so the count tells that an answer
    // exists, not that it was a good one.
    DocumentsRead.fetchAndAddOrdered(1);
    return fetched.has_value();
}

IPlaylistFiles::TUploadJob TFakeFiles::MakeUploadJob() {
    TUploadJob job;
    job.Routine = QStringLiteral("FTPSaveList");
    // WriteThrough wins over the other switches: with it set, neither FailUploads nor UploadGate
    // has any effect.
    if (WriteThrough) {
        job.Run = WriteThrough;
        return job;
    }
    // Copied now, so a later change of FailUploads leaves this job as it is. The server is still
    // chosen when the job runs.
    const bool fail = FailUploads;
    QSemaphore *gate = UploadGate;
    job.Run = [this, fail, gate](const TServerWrite &W) {
        TServerWriteResult r;
        if (gate)
            gate->acquire();
        if (fail) {
            r.Error = QStringLiteral("refused");
            return r;
        }
        return ServerWrite(*Session(), W);
    };
    return job;
}

IPlaylistFiles::TInfoReader TFakeFiles::MakeInfoReader() {
    TInfoReader r;
    // The reader keeps its own copy of the times: an entry added to Times later is seen only by a
    // reader made after it. A path without an entry yields an invalid time and false.
    QHash<QString, QDateTime> times = Times;
    r.FileTime = [times](const QString &ServerPath, QDateTime &LocalTime) {
        LocalTime = times.value(ServerPath);
        return LocalTime.isValid();
    };
    QSemaphore *gate = FetchGate;
    r.LocalCopy = [this, gate](const QString &ServerPath, const QString &Temp) -> QString {
        if (gate)
            gate->acquire();
        Fetches.fetchAndAddOrdered(1);
        // In local mode nothing is copied: the result is the file itself under LocalRoot and Temp
        // stays untouched, so a caller must not take the returned path for a temporary file.
        if (LocalMode)
            return QFileInfo(LocalRoot + ServerPath).isFile() ? LocalRoot + ServerPath : QString();
        return Download(ServerPath, Temp) ? Temp : QString();
    };
    return r;
}

QString TFakeFiles::FtpToDrive(const QString &ServerPath) {
    if (!ServerPath.startsWith(QLatin1Char('/')))
        return QString();
    // "/music/a.mp3" becomes "E:\music\a.mp3"; a path without the leading slash gives an empty
    // string.
    return QStringLiteral("E:") + QString(ServerPath).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QString TFakeFiles::DriveToFtp(const QString &DrivePath) {
    if (!DrivePath.startsWith(QLatin1String("E:"), Qt::CaseInsensitive))
        return QString();
    return DrivePath.mid(2).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QByteArray TFakeFiles::File(const QString &Remote) const { return Server.Get(Remote); }

void TFakeFiles::Put(const QString &Remote, const QByteArray &Data) { Server.Put(Remote, Data); }

void PlaylistFormTest::SetUp() {
    Dir.InstallLanguageFiles();
    ResetMainState();
    // An end an earlier test ran gave its transfers up for good (a save's
    // give-up does, as the program ends): this test's transfers start afresh.
    SetNetAborting(false);
    StartEndBudget(-1);
    // The main timer is stopped here, so appended status texts never age:
    // every test starts with a status line of its own.
    SetStatusAcc(0);
    LoadTransTable(QStringLiteral("de"));
    Form = std::make_unique<TMainForm>();
    Form->Timer1->stop();
    Form->SetTabOnAirPLVisible(true);
}

void PlaylistFormTest::TearDown() {
    // Let workers report before the window goes.
    WaitFor([] { return !SendBusy && !SaveBusy; });
    // Asks the form for its pending refreshes, so it has to come before the form is destroyed.
    // Both waits are bounded and their results ignored: teardown goes on after a timeout.
    WaitIdle();
    Form.reset();
    SetBossInstance(false, {});
    Sim.reset();
    SetStatusAcc(0);
    // Answers of workers that came after the window went are dropped here,
    // not in the next test.
    QCoreApplication::processEvents();
}

bool PlaylistFormTest::StartSim() {
    Sim = std::make_unique<TPlayoutSim>();
    // On failure Sim stays set but is not installed as the main instance.
    if (!Sim->Running())
        return false;
    Sim->Install(false);
    return true;
}

bool PlaylistFormTest::WaitFor(const std::function<bool()> &Done, int Ms) {
    QDeadlineTimer dl(Ms);
    while (!Done() && !dl.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition met by the last round of events counts even past the
    // deadline. Done is called repeatedly and must bear that.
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
    // The tree takes ownership; the returned pointer is valid only while the row exists.
    EditorList(*Form)->addTopLevelItem(it);
    return it;
}

void PlaylistFormTest::EditorSaved() {
    static int serial = 0;
    // Under the playlist's own name where it has one (a yes to replacing a
    // file of that name), else under a name of its own.
    QString path = Form->PlaylistEditor().Target();
    if (path.isEmpty())
        path = QStringLiteral("/lists/held-%1.m3u8").arg(++serial);
    const bool failing = Files.FailUploads;
    // Cleared before SaveTo, because an upload job copies the flag when it is made; the test's
    // setting returns after the save.
    Files.FailUploads = false;
    // A save the test's steps started (a question's yes) goes first.
    ASSERT_TRUE(WaitFor([] { return !SaveBusy; }));
    // Checked only after the earlier save has ended, since that save may have created the file.
    // The yes goes in front of answers the test has already queued.
    if (Files.Server.Has(path))
        Dialogs.Answers.prepend(mrYes);
    ASSERT_TRUE(Form->PlaylistEditor().SaveTo(path)) << StatusPanelText().toStdString() << (SaveBusy ? " (a save runs)" : "");
    ASSERT_TRUE(WaitFor([] { return !SaveBusy; }));
    Files.FailUploads = failing;
    ASSERT_FALSE(Form->PlaylistEditor().Document().Unsaved());
}

void PlaylistFormTest::EditorNew() {
    if (Form->PanelDir(TPanelKind::FTP).isEmpty())
        Form->SetPanelDir(QStringLiteral("PnlFTP"), QStringLiteral("/lists"));
    // Queued only when there is work to let go; otherwise the no would be left over for some later
    // question.
    if (Form->PlaylistEditor().Document().HoldsWork())
        Dialogs.Answers.prepend(mrNo);
    Dialogs.InputAnswers.prepend(QString());
    Form->PlaylistEditor().MakeNew();
}

QStringList PlaylistFormTest::EditorCaptions() const {
    QStringList r;
    for (int i = 0; i < EditorList(*Form)->topLevelItemCount(); ++i)
        r << EditorList(*Form)->topLevelItem(i)->text(0);
    return r;
}

QStringList PlaylistFormTest::Commands() const {
    QStringList r;
    for (const QString &req : Sim->Requests()) {
        if (req.contains(QLatin1String("getplaylist")) || req.contains(QLatin1String("playbackinfo")))
            continue;
        // Only the command part: what follows the password.
        const qsizetype at = req.indexOf(QLatin1String("&pass=pw&"));
        // The marker is 9 characters long, so "x&pass=pw&a%20b" gives "a b". A request without the
        // marker is decoded whole.
        r << QUrl::fromPercentEncoding((at >= 0 ? req.mid(at + 9) : req).toUtf8());
    }
    return r;
}

bool PlaylistFormTest::Drag(QWidget *Target, QEvent::Type Type, const QPoint &At) {
    QMimeData mime;
    mime.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray());
    bool accepted = false;
    // Every drag starts with its enter event: it picks the widget the
    // rest of the drag goes to.
    QDragEnterEvent enter(At, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Target, &enter);
    if (Type == QEvent::DragMove) {
        QDragMoveEvent e(At, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Starts as refused, so acceptance afterwards can only come from the target's handling.
        e.ignore();
        QCoreApplication::sendEvent(Target, &e);
        accepted = e.isAccepted();
    } else {
        QDropEvent e(QPointF(At), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        e.ignore();
        QCoreApplication::sendEvent(Target, &e);
        // A drop counts as taken only if it also ends as a copy; one accepted as a move returns
        // false.
        accepted = e.isAccepted() && e.dropAction() == Qt::CopyAction;
    }
    return accepted;
}

QByteArray FileText(const QString &Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString KeptCopyNamed() {
    const QString text = StatusPanelText();
    const QString lead = TransLang(QStringLiteral("PL-Save-Kept-Msg"), {QString()}).trimmed();
    const qsizetype at = text.lastIndexOf(lead);
    // An empty lead would match at any position, so it counts as nothing found.
    if (lead.isEmpty() || at < 0)
        return QString();
    // With the lead "Kept:", the status "Kept: a.m3u8. | Done" gives "a.m3u8": cut at the
    // separator, trimmed, one final dot removed.
    QString said = text.mid(at + lead.size()).section(QStringLiteral(" | "), 0, 0).trimmed();
    if (said.endsWith(QLatin1Char('.')))
        said.chop(1);
    return QFileInfo(said).isAbsolute() ? said : QDir(KeptCopiesDir()).filePath(QFileInfo(said).fileName());
}
