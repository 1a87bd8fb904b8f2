// Sending a playlist file of the file tab straight into the live on-air list:
// replace it, insert as the next titles or append, as one change of the
// on-air list. One send at a time.
#include "mainwindow/shell/mainform.h"

#include "mainwindow/shell/bilder.h"
#include "core/dialogs.h"
#include "core/entrykinds.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/playlist/playlistformat.h"
#include "files/listrows.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/appdirs.h"
#include "playlistentries.h"
#include "playlistfiles.h"
#include "onair/sendplan.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProgressBar>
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
    // Through the on-air list's one change routine: in order with the
    // presenter's other changes, off the window's thread; the outcome is
    // said and the list read again once the playout answered.
    QPointer<TMainForm> self = this;
    Entries()->SendChange(LiveSendChange(job, caption), [self](const TLiveAnswer &) {
        SendBusy = false;
        if (self)
            self->SendDone();
    });
}

void TMainForm::SendDone() {
    ProgressBar1->setVisible(false);
    ProgressBar1->setRange(0, 100);
}
