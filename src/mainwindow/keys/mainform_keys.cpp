// The window's keys and the files dropped onto it or pasted: each is a
// concern object of its own; the window keeps the entry points others call.
#include "mainwindow/shell/mainform.h"

#include "mainwindow/filetab/filedrop.h"
#include "mainwindow/filetab/filepanels.h"
#include "mainwindow/shell/mainstate.h"
#include "keycontrol.h"
#include "mainwindow/tags/tagspanel.h"
#include "widgets/panel.h"

#include <QTabWidget>

namespace {
class TMainFileDropHost : public IFileDropHost {
public:
    explicit TMainFileDropHost(TMainForm &F) : Form(F) {}
    QWidget &Window() override { return Form; }
    QWidget *LeftPage() const override { return Form.PageCtrlLeft->currentWidget(); }
    QWidget *FileTabPage() const override { return Form.TabFTP; }
    QWidget *OnAirPage() const override { return Form.TabOnAirPL; }
    QWidget *EditorPage() const override { return Form.TabPlay; }
    QTreeWidget *OnAirList() const override { return Form.OnAirList; }
    QTreeWidget *PlayList() const override { return Form.PlayList; }
    bool FTPDoConnect() override { return Form.FTPDoConnect(); }
    bool PlayoutLoginSet() const override { return !Form.BOSS_Site.isEmpty() && !Form.BOSS_Pass.isEmpty(); }
    QString FileTabDir() const override { return Form.PanelDir(TPanelKind::FTP); }
    void ReloadFileTab(const QString &Dir) override { Form.FilePanels().FTPLoadDir(Dir, Form.ListFTP); }
    void TrackInfo(const QString &LocalFile, QString &ExtInf, int &ImgIdx) override {
        Form.TrkGetInfo(LocalFile, ExtInf, ImgIdx, QString());
    }
    void RefreshOnAir(bool Local) override { Form.OnAir_RefreshList(Form.OnAirList, Local); }
    void CalcPlaylistTimes() override { Form.CalcPlaylistTimes(); }
    QString EditorCaption() const override { return Form.PnlPlay->Caption(); }

private:
    TMainForm &Form;
};
} // namespace

void TMainForm::InstallShortCuts() {
    FKeys = new TKeyControl(this);
    if (!FFileDropHost)
        FFileDropHost = std::make_unique<TMainFileDropHost>(*this);
    FDrops = new TFileDrop(*FFileDropHost);
}

bool TMainForm::FormShortCut(int Key, Qt::KeyboardModifiers Modifiers) { return FKeys->FormShortCut(Key, Modifiers); }

void TMainForm::FormKeyDown(QObject *, int &Key, Qt::KeyboardModifiers Shift) { FKeys->FormKeyDown(Key, Shift); }

bool TMainForm::WMDropFiles(const QStringList &Files, const QPoint &Pt) { return FDrops->WMDropFiles(Files, Pt); }

bool TMainForm::FileFromClipbrd(QObject *) { return FDrops->FileFromClipbrd(); }

bool TMainForm::TagsShortCut(int Key, Qt::KeyboardModifiers Modifiers) {
    return FTagsPanel && FTagsPanel->ShortCut(Key, Modifiers);
}
