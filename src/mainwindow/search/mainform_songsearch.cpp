// The main window's side of the file search and the song search: it creates
// the two concern objects, answers what they ask of the window and forwards
// Ctrl+F and Esc to them.
#include "mainwindow/shell/mainform.h"

#include "core/settings/standortini.h"
#include "files/fileserver.h"
#include "mainwindow/filetab/filepanels.h"
#include "mainwindow/filetab/filesearch.h"
#include "songsearch.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {
// Every call goes straight to Form when it is made and nothing is cached here, so the file search
// sees the window's present state. Form is a reference and has to outlive this object.
class TMainFileSearchHost : public IFileSearchHost {
public:
    explicit TMainFileSearchHost(TMainForm &F) : Form(F) {}
    bool FTPDoConnect() override { return Form.FTPDoConnect(); }
    void FTPConnectThen(std::function<void(bool)> Done) override { Form.FTPConnectThen(std::move(Done)); }
    TFileServerSettings BgSettings() const override { return MainFileServer().BgSettings(); }
    void ListTakenBySearch(QTreeWidget *List) override { Form.FilePanels().DropListing(List); }

private:
    TMainForm &Form;
};

class TMainSongSearchHost : public ISongSearchHost {
public:
    explicit TMainSongSearchHost(TMainForm &F) : Form(F) {}
    TTrackDbLink *Database() const override { return Form.TrackDb(); }
    QString ReadInit(const QString &Key) const override {
        // WriteInit picks its store by the same test, so a value written while there is no INI
        // file is read back from Values.
        return Form.IniDatei ? Form.IniDatei->ReadString(QStringLiteral("Init"), Key, QString()) : Values.value(Key);
    }
    void WriteInit(const QString &Key, const QString &Value) override {
        if (Form.IniDatei)
            Form.IniDatei->WriteString(QStringLiteral("Init"), Key, Value);
        else
            Values.insert(Key, Value);
    }
    QString SongDir() const override { return Form.PanelDir(TPanelKind::Song); }
    void ListSongDir() override { Form.FilePanels().FTPLoadDir(SongDir(), Form.ListSong); }
    void SongListTakenBySearch() override { Form.FilePanels().DropListing(Form.ListSong); }

private:
    TMainForm &Form;
    QHash<QString, QString> Values; // before the INI file exists (tests)
};
} // namespace

// CreateControls must have run, because the widget pointers are copied here. Each search keeps a
// reference to its host, so the host is built first, and the file search has to exist before the
// song search that uses it.
void TMainForm::InstallSongSearch() {
    TFileSearchWidgets fw;
    fw.ProgressBar = ProgressBar1;
    fw.SearchEdit = EdSongSearch;
    fw.SearchBar = PnlSearch;
    fw.Lists = {ListFTP, ListSong, ListVT, ListJingle, ListDrop, ListOpener, ListPromo, ListCont};
    FFileSearchHost = std::make_unique<TMainFileSearchHost>(*this);
    FFileSearch = std::make_unique<TFileSearch>(*FFileSearchHost, fw);

    TSongSearchWidgets sw;
    sw.PageCtrlSrc = PageCtrlSrc;
    sw.TabSong = TabSong;
    sw.ListSong = ListSong;
    sw.PnlSearch = PnlSearch;
    sw.EdSongSearch = EdSongSearch;
    sw.BtnSongSearch = BtnSongSearch;
    sw.CBSongSearchRepeatRule = CBSongSearchRepeatRule;
    sw.GBSongSearchOpts = GBSongSearchOpts;
    FSongSearchHost = std::make_unique<TMainSongSearchHost>(*this);
    FSongSearch = std::make_unique<TSongSearch>(*FSongSearchHost, *FFileSearch, sw);
    FSongSearch->RegisterHandlers(FHandlerTable);
    BindHandler(BtnSongSearch, QStringLiteral("OnClick"), QStringLiteral("BtnSongSearchClick"));
}

TFileSearch &TMainForm::FileSearch() { return *FFileSearch; }
TSongSearch &TMainForm::SongSearch() { return *FSongSearch; }

// Modifiers other than Ctrl, Alt and Shift, such as the keypad flag, are masked out, while
// Ctrl+Shift+F is not taken. The null tests let keys arrive before InstallSongSearch has run.
bool TMainForm::SongSearchShortCut(int Key, Qt::KeyboardModifiers Modifiers) {
    const Qt::KeyboardModifiers mods = Modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    // Esc is consumed only while the file search runs; otherwise, even with just a database search
    // pending, it returns false and stays free for other uses.
    if (Key == Qt::Key_Escape && mods == Qt::NoModifier && FFileSearch && FFileSearch->Running()) {
        FFileSearch->Cancel();
        return true;
    }
    if (Key == Qt::Key_F && mods == Qt::ControlModifier && FSongSearch) {
        FSongSearch->TogglePanel();
        return true;
    }
    return false;
}
