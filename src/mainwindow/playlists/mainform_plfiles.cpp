// The window's side of the playlist editor: what the editor sees of the
// window, and the window's routines of the editor by their old names.
#include "mainwindow/shell/mainform.h"

#include "core/texts/texts.h"
#include "files/listrows.h"
#include "mainwindow/presets/presettree.h"
#include "mainwindow/shell/mainstate.h"
#include "playlisteditor.h"
#include "widgets/panel.h"

#include <QTabWidget>
#include <QTreeWidget>

namespace {
// Connects the playlist editor with the main window in both directions. Through the host the
// editor shows its target, reads captions and folders, and reports changed rows, which brings the
// times and the list's tooltip up to date. The window's routines below pass loading, saving and
// queries on to FEditor. InstallPlaylistEditor makes only the host, not the editor, so several of
// them first test for one.
class TMainPlaylistEditorHost : public IPlaylistEditorHost {
public:
    explicit TMainPlaylistEditorHost(TMainForm &F) : Form(F) {}
    void ShowTarget(const QString &Target, const QString &Hint) override {
        if (!Form.PnlPlay)
            return;
        Form.PnlPlay->SetCaption(Target);
        Form.PnlPlay->setToolTip(Hint);
        // The window's title names the playlist the editor saves to.
        if (Form.Presets())
            Form.Presets()->UpdateWindowCaption();
    }
    QString OnAirCaption() const override { return Form.PnlOnAir ? Form.PnlOnAir->Caption() : QString(); }
    QString FileTabDir() const override { return Form.PanelDir(TPanelKind::FTP); }
    bool PresetLoaded() const override { return Form.PnlPreset && !Form.PnlPreset->Caption().isEmpty(); }
    // The leading :: reaches the global flag, not a member of this class.
    void SetPresetModified() override { ::PresetModified = true; }
    void RowsChanged() override {
        Form.CalcPlaylistTimes();
        Form.PlayListHint();
    }

private:
    TMainForm &Form;
};
} // namespace

void TMainForm::InstallPlaylistEditor() {
    if (!FEditorHost)
        FEditorHost = std::make_unique<TMainPlaylistEditorHost>(*this);
}

void TMainForm::PlayListHint() {
    if (!FEditor)
        return;
    QWidget *view = FEditor->View();
    const int n = FEditor->RowCount();
    const QList<int> sel = FEditor->SelectedRows();
    const int s = int(sel.size());
    // With 12 rows and one selected the text gets 12, 1 and that row's caption; with three
    // selected it gets just 12 and 3.
    if (s == 1)
        view->setToolTip(TrCounts({n, s}, QStringLiteral("PCL-PL-List-Hnt"), {n, s, FEditor->Row(sel.first()).Caption}));
    else
        view->setToolTip(TrCount(n, QStringLiteral("PCL-PL-List-Hnt"), {n, s}));
}

void TMainForm::LoadPlaylistFile(const QString &RemotePath, int Index, std::function<void(bool Added)> Done,
                                 bool Asked) {
    // With 5 rows, Index -1 opens the file, 2 inserts with a reference to row 2, and 5 or more
    // passes an empty reference. Asked matters only for opening. The editor must already exist
    // here, as in FTPSaveList.
    if (Index < 0)
        FEditor->Open(RemotePath, std::move(Done), Asked);
    else
        FEditor->Insert(RemotePath, Index < FEditor->RowCount() ? FEditor->RowRef(Index) : TEditorRowRef(),
                        std::move(Done));
}

bool TMainForm::PlaylistLoading() const { return FEditor && FEditor->Loading(); }

bool TMainForm::FTPSaveList(bool QueueWhenBusy) { return FEditor->Save(QueueWhenBusy); }

// 0 stands for no editor.
quint64 TMainForm::PlaylistOpenGen() const { return FEditor ? FEditor->Generation() : 0; }

QByteArray TMainForm::EditorPlaylistFile() const { return FEditor ? FEditor->Content() : QByteArray(); }
