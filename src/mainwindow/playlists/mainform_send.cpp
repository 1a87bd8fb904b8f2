// Sending a playlist file of the file tab straight into the live on-air list:
// replace it, insert as the next titles or append. One worker at a time sends
// the inserts; its report comes back to the main thread.
#include "mainwindow/shell/mainform.h"

#include "backend/backendintf.h"
#include "backend/radiobossbackend.h"
#include "mainwindow/shell/bilder.h"
#include "core/dialogs.h"
#include "core/entrykinds.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/playlist/playlistformat.h"
#include "files/listrows.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/appdirs.h"
#include "playlistfiles.h"
#include "onair/sendplan.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QTreeWidget>

bool TMainForm::IsSendBusy() const { return SendBusy; }

void TMainForm::PLSendExecute(QObject *Sender) {
    if (SendBusy) {
        StatusAdd(Tr(QStringLiteral("PL-Send-Busy-Msg")), true);
        return;
    }
    const QList<QTreeWidgetItem *> sel = ListFTP->selectedItems();
    if (sel.size() != 1 || RowImage(sel.first()) != ImgPlaylist)
        return;
    const QString name = Sender ? Sender->objectName() : QString();
    TSendJob job;
    job.Replace = name == QLatin1String("PLSendRepl1");
    job.AsNext = name == QLatin1String("PLSendNext1");
    job.Local = OnAirLocal;
    const QString caption = sel.first()->text(0);
    const QString source = PanelDir(TPanelKind::FTP) + QLatin1Char('/') + caption;

    if (job.Replace) {
        StatusAdd(TransLang(OALKey(QStringLiteral("OAL-Send-Repl-Qry-Msg")), {caption}), true);
        if (Dialogs().MessageDlg(QString(), TransLang(OALKey(QStringLiteral("OAL-Send-Repl-Qry-Qry")), {caption}),
                                 mtWarning, mbYes | mbNo, mbNo) != mrYes) {
            StatusAdd(Tr(QStringLiteral("PL-Send-Abrt-Msg")), true);
            return;
        }
    }

    // The file is fetched aside; meanwhile a second send is refused as busy.
    SendBusy = true;
    QPointer<TMainForm> self = this;
    FetchServerFile(source, this, [self, job, caption](bool Loaded, const QByteArray &Data) {
        if (self)
            self->SendFetched(job, caption, Loaded, Data);
        else
            SendBusy = false;
    });
}

void TMainForm::SendFetched(const TSendJob &Sent, const QString &Caption, bool Loaded, const QByteArray &Data) {
    SendBusy = false;
    TSendJob job = Sent;
    const QString &caption = Caption;
    if (!Loaded) {
        StatusAdd(TransLang(QStringLiteral("PL-Send-Load-Err-Msg"), {caption}), true);
        return;
    }
    ReadSendEntries(DecodePlaylistText(Data), job.Entries, job.Titles);
    if (job.Entries.isEmpty()) {
        StatusAdd(TransLang(QStringLiteral("PL-Send-Empty-Msg"), {caption}), true);
        return;
    }

    SendBusy = true;
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setVisible(true);
    const int n = int(job.Entries.size());
    StatusAdd(TrCount(n, QStringLiteral("PL-Send-Beg-Msg"), {n}), true);
    QPointer<TMainForm> self = this;
    IPlayoutControlPtr ctl = GetBackend()->Playout();
    QThread *worker = QThread::create([self, job, ctl] {
        TSendReport r;
        if (ctl)
            r = RunSendJob(job, *ctl);
        else
            r.Fail = int(job.Entries.size());
        QMetaObject::invokeMethod(
            qApp,
            [self, r, local = job.Local] {
                if (self)
                    self->SendReport(r.OK, r.Fail, r.ClearFailed, local);
                else
                    SendBusy = false;
            },
            Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void TMainForm::SendReport(int OK, int Fail, bool ClearFailed, bool Local) {
    SendBusy = false;
    ProgressBar1->setVisible(false);
    ProgressBar1->setRange(0, 100);
    if (ClearFailed)
        StatusAdd(Tr(OALKey(QStringLiteral("OAL-Send-Clear-Err-Msg"))), true);
    else if (Fail > 0)
        StatusAdd(TransLang(OALKey(QStringLiteral("OAL-Send-Part-Msg")), {OK, Fail}), true);
    else
        // The count suffix comes after the instance prefix.
        StatusAdd(TrCount(OK, OALKey(QStringLiteral("OAL-Send-OK") + QStringLiteral("-Msg")), {OK}), true);
    OnAir_RefreshList(OnAirList, Local);
}
