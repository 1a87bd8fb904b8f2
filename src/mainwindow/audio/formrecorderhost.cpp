#include "formrecorderhost.h"

#include "core/dialogs.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/fileserver.h"
#include "library/previewplayer.h"
#include "mainwindow/filetab/filepanels.h"
#include "mainwindow/player/mainplayer.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/tags/tagspanel.h"
#include "platform/appdirs.h"
#include "widgets/panel.h"
#include "widgets/styles.h"

#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

TRecordSetup TFormRecorderHost::Setup() {
    TRecordSetup s;
    s.Format = ::RecFormat;
    s.Volume = ::RecVolume;
    s.Input = ::RecDevice;
    s.StationID = ::StationID;
    s.TempDir = AppDirs::KalvoraTempDir();
    return s;
}

QString TFormRecorderHost::VTDir() { return FForm.PanelDir(TPanelKind::VT); }

TFileServerSettings TFormRecorderHost::ServerSettings() { return MainFileServer().BgSettings(); }

void TFormRecorderHost::FreePlayer() {
    // Also a pre-listen still on its way: it must not start playing during
    // the recording.
    FForm.MainPlayer().Player().FreeStream();
}

bool TFormRecorderHost::LoadIntoPlayer(const QString &File, const QString &Title) {
    return FForm.MainPlayer().Player().LoadTake(File, Title);
}

bool TFormRecorderHost::MayFreePlayer(TPlayerFreedFor For) {
    return FForm.TagsPanel().MayLeaveFile({}, For == TPlayerFreedFor::Recording ? QStringLiteral("Cue-Chg-Rec-Qry")
                                                                                 : QStringLiteral("Cue-Chg-Load-Qry"));
}

bool TFormRecorderHost::PlayerHolds(const QString &File) {
    TPreviewPlayer &p = FForm.MainPlayer().Player();
    return p.HasStream() && p.Holding().LocalFile == File;
}

void TFormRecorderHost::TakeOnServer(const QString &File, const QString &ServerFile, const QString &LocalFile,
                                     const TServerOrigin &Written) {
    FForm.MainPlayer().Player().TakeUploaded(File, ServerFile, LocalFile, Written);
}

void TFormRecorderHost::ShowRecording(TRecState State) {
    const bool On = State != TRecState::Idle;
    ::Recording = On;
    if (FForm.PnlRec) {
        const bool dark = IsDarkStyle(FForm.StyleName());
        // Red only once the encoder takes the recording; amber while it starts.
        const QColor face = ColorFromName(dark ? QStringLiteral("#502020") : QStringLiteral("clBtnFace"));
        QPalette pal = FForm.PnlRec->palette();
        pal.setColor(QPalette::Window, State == TRecState::Recording ? QColor(Qt::red)
                                       : State == TRecState::Starting ? QColor(0xC0, 0x80, 0x00)
                                                                      : face);
        FForm.PnlRec->setAutoFillBackground(true);
        FForm.PnlRec->setPalette(pal);
    }
    if (FForm.bRecord) {
        // Caption and hint alike: the hint is what the presenter hears on it.
        const QString said = Tr(On ? QStringLiteral("Rec-Btn-Stp-Capt") : QStringLiteral("Rec-Btn-Rec-Capt"));
        FForm.bRecord->setText(said);
        FForm.bRecord->setToolTip(said);
        // A running or starting recording can always be stopped by its button.
        if (On)
            FForm.bRecord->setEnabled(true);
    }
    if (!On && FForm.stStatus)
        FForm.stStatus->clear();
}

void TFormRecorderHost::ShowRecorded(qint64 Bytes) {
    if (FForm.stStatus)
        FForm.stStatus->setText(LanguageLocale().toString(Bytes));
}

void TFormRecorderHost::Report(const QString &Text, bool Box) { StatusMsg(Text, true, Box); }

void TFormRecorderHost::ShowUploaded(const QString &VTDir, const QString &Name) {
    QTreeWidget *list = FForm.ListVT;
    if (!list)
        return;
    QPointer<TMainForm> form = &FForm;
    FForm.FilePanels().FTPLoadDir(VTDir, list, [form, list, Name](bool Ok) {
        if (!form || !Ok)
            return;
        // The file tab follows when it shows the same folder.
        form->RunHandler(QStringLiteral("FTPUpdChildDir"), list);
        QTreeWidgetItem *first = nullptr;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *it = list->topLevelItem(i);
            const bool match = it->text(0) == Name;
            it->setSelected(match);
            if (match && !first)
                first = it;
        }
        // The take stands current for the presenter's next visit; the focus
        // stays where they work (the upload was said, the list is read in the
        // background).
        if (first)
            list->setCurrentItem(first);
    });
}
