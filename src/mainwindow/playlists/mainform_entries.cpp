// The main window's side of the playlist entries: what the entries see of
// the window, and the routines other parts call by their old names.
#include "mainwindow/shell/mainform.h"
#include "mainwindow/onair/onairrefresh.h"
#include "mainwindow/shell/mainhandlerhost.h"

#include "files/listrows.h"
#include "mainform_commands.h"
#include "mainwindow/shell/mainstate.h"
#include "playlisteditor.h"
#include "playlistentries.h"
#include "widgets/panel.h"

#include <QFrame>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>
#include <array>
#include <utility>

namespace {
// Lets the playlist entries work on the main window through an interface instead of the window
// itself. The host keeps no copies: lists, pages and captions are read from the form at the moment
// of the call, and refreshes go on to the window or its on-air feed. InstallEntries makes the
// host, builds the entries on it and installs them. The window's routines at the end hand over to
// those entries and do nothing while there are none.
class TMainEntriesHost : public TMainHandlerHost<IPlaylistEntriesHost> {
public:
    using TMainHandlerHost::TMainHandlerHost;
    QWidget &Window() override { return Form; }
    TPlaylistEditor &PlaylistEditor() const override { return Form.PlaylistEditor(); }
    QTreeWidget *OnAirList() const override { return Form.OnAirList; }
    TEntriesPage LeftPage() const override {
        const QWidget *w = Form.PageCtrlLeft->currentWidget();
        if (w == Form.TabPlay)
            return TEntriesPage::Editor;
        if (w == Form.TabOnAirPL)
            return TEntriesPage::Live;
        return TEntriesPage::Other;
    }
    bool IsFolderList(const QTreeWidget *List) const override {
        for (const auto &k : FolderLists())
            if (List && k.first == List)
                return true;
        return false;
    }
    QString ListFolder(const QTreeWidget *List) const override {
        for (const auto &k : FolderLists())
            if (List && k.first == List)
                return Form.PanelDir(k.second);
        return QString();
    }
    QTreeWidget *SongList() const override { return Form.ListSong; }
    // isHidden looks at the panel's own hide state, so a search panel that was not hidden still
    // counts as shown while its tab is in the background; isVisible would say no there.
    bool SongSearchShown() const override { return Form.PnlSearch && !Form.PnlSearch->isHidden(); }
    QTreeWidget *CommandList() const override { return Form.ListBoss; }
    QTreeWidget *ShownSourceList() const override {
        const QWidget *page = Form.PageCtrlSrc->currentWidget();
        // Pairs the source tabs with their lists. ListBoss is here but not in FolderLists, so the
        // list returned may be one for which IsFolderList is false and ListFolder is empty.
        const std::pair<const QWidget *, QTreeWidget *> pages[] = {
            {Form.TabSong, Form.ListSong},     {Form.TabVT, Form.ListVT},         {Form.TabJingle, Form.ListJingle},
            {Form.TabDrop, Form.ListDrop},     {Form.TabOpener, Form.ListOpener}, {Form.TabPromo, Form.ListPromo},
            {Form.TabCont, Form.ListCont},     {Form.TabBoss, Form.ListBoss}};
        for (const auto &p : pages)
            if (p.first == page)
                return p.second;
        return nullptr;
    }
    QAction *Action(const QString &Name) const override { return Form.Action(Name); }
    QString OnAirCaption() const override { return Form.PnlOnAir->Caption(); }
    TCommandEnv CommandEnv() const override { return CommandEnvOf(Form); }
    QString CurrentTitle() const override { return Form.LblTopCurr->text(); }
    QTreeWidgetItem *List_AddCommand(int Index, const QString &Command) override {
        return Form.List_AddCommand(Index, Command);
    }
    void RefreshOnAir(bool Local) override { Form.OnAir_RefreshList(Form.OnAirList, Local); }
    void RefreshOnAirThen(bool Local, std::function<void(bool Read)> Then) override {
        Form.OnAirFeed().RequestListThen(Local, std::move(Then));
    }
    void RefreshPlaybackThen(bool Local, std::function<void(bool Read)> Then) override {
        Form.OnAirFeed().RequestPlaybackThen(Local, std::move(Then));
    }
    void OnAirEntryMoved(const TLiveSilent &Move, bool Made) override {
        // value(0, -1) passes -1 as the row when Move.Rows is empty, where at(0) would be out of
        // range.
        Form.CarryMarkAlong(Move.Before, Move.Rows.value(0, -1), Move.MadeRow, Made);
    }
    void PlayListHint() override { Form.PlayListHint(); }
    void FieldEnter(QWidget *Control) override { Form.FieldEnter(Control); }

private:
    // The one table behind IsFolderList and ListFolder, so both agree on which lists have a
    // folder: ListVT, for example, leads through TPanelKind::VT to that panel's directory. It is
    // built anew per call from the form's current pointers.
    std::array<std::pair<const QTreeWidget *, TPanelKind>, 7> FolderLists() const {
        return {{{Form.ListSong, TPanelKind::Song},
                 {Form.ListVT, TPanelKind::VT},
                 {Form.ListJingle, TPanelKind::Jingle},
                 {Form.ListDrop, TPanelKind::Drop},
                 {Form.ListOpener, TPanelKind::Opener},
                 {Form.ListPromo, TPanelKind::Promo},
                 {Form.ListCont, TPanelKind::Cont}}};
    }
};
} // namespace

void TMainForm::InstallEntries() {
    // The host must exist before the next step, which dereferences it; one already made is kept.
    if (!FEntriesHost)
        FEntriesHost = std::make_unique<TMainEntriesHost>(*this);
    FEntries = new TPlaylistEntries(*FEntriesHost);
    FEntries->Install();
}

void TMainForm::CalcPlaylistTimes() {
    if (FEntries)
        FEntries->CalcPlaylistTimes();
}

// Without entries the && stops before the call and the answer is false, the same as a refused
// move.
bool TMainForm::PlayListMove(int PosAlt, int PosNeu) { return FEntries && FEntries->PlayListMove(PosAlt, PosNeu); }
