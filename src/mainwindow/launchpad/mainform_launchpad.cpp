// The Launchpad host's view of the main window.
#include "mainform_launchpad.h"

#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/onair/onairrefresh.h"
#include "mainwindow/playlists/onairchoice.h"
#include "mainwindow/playlists/playlistentries.h"
#include "core/entrykinds.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "pads/host/launchpadhostenv.h"
#include "pads/padservices.h"
#include "widgets/focusannounce.h"

#include "core/log.h"
#include "files/bgsession.h"
#include "files/fileserver.h"
#include "files/listrows.h"
#include "files/pathnames.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>
#include <memory>

namespace {
// Columns of the on-air list: caption, folder, cast title, start, position.
constexpr int ColFolder = 1;
// The position is held as text, so StopFollowsPlaying compares strings, not numbers.
constexpr int ColIndex = 4;

} // namespace

// Befriended by the on-air list: its stop key makes an entry of the stop row.
class TMainLaunchpadEnv : public ILaunchpadHostEnv {
public:
    // Only a reference is kept, so the form must exist for as long as the host calls in here.
    explicit TMainLaunchpadEnv(TMainForm &F) : FForm(F) {}

    TStandortIni *MainIni() override { return FForm.IniDatei; }
    TIniFile *ServersIni() override { return FForm.ServersIni; }
    QString ProfileSection() override { return FForm.ProfileSection(); }
    // The leading :: is required: inside the class the bare name finds this method and not the
    // global variable. The same goes for the other globals below.
    int OnAirPos() override { return ::OnAirPos; }
    QString PlayState() override { return ::PlayState; }
    int RefreshTicks() override { return ::RefreshTicks; }
    void SetRefreshTicks(int Ticks) override { ::RefreshTicks = Ticks; }
    bool PlaybackAnswered() override { return ::PlaybackAnswered.load(); }
    // isVisible is also false when a parent is hidden, so a hidden main window counts as having no
    // header.
    bool HeaderShown() override {
        return FForm.PnlTop && FForm.PnlTop->isVisible() && FForm.PnlTopTitles && FForm.PnlTopTitles->isVisible();
    }
    // Looks up the row numbered one past the playing position and tests whether it is the stop
    // command. With OnAirPos 4 it searches for "5"; a command row there with an empty folder and
    // the caption "Stop.command" is cut to "Stop" and matches.
    bool StopFollowsPlaying() override {
        QTreeWidget *L = FForm.OnAirList;
        // At zero or below nothing counts as playing, so row 1 is never taken for a follower.
        if (!L || ::OnAirPos <= 0)
            return false;
        const QString Want = QString::number(::OnAirPos + 1);
        for (int i = 0; i < L->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *It = L->topLevelItem(i);
            if (It->text(ColIndex).trimmed() != Want)
                continue;
            // The first row with the wanted number decides: if it is no command, the search ends
            // instead of going on to later rows.
            if (RowImage(It) != ImgCommand)
                return false;
            // Folder and caption are joined before the comparison, so a command with a folder text
            // in front of "stop" does not match.
            QString Text = It->text(ColFolder) + It->text(0);
            if (Text.endsWith(QLatin1String(".command"), Qt::CaseInsensitive))
                Text.chop(8);
            return Text.trimmed().compare(QLatin1String("stop"), Qt::CaseInsensitive) == 0;
        }
        return false;
    }
    void RefreshOnAirList(std::function<void(bool Read)> Then) override {
        FForm.OnAirFeed().RequestListThen(OnAirLocal, std::move(Then));
    }
    void DeleteStopEntry(int Position, std::function<void()> Done) override {
        // The row the presenter hears as the stop entry, found again where it
        // stands when the request goes; nothing is deleted without it.
        if (const TOnAirChoice stop = TOnAirChoice::Numbered(*FForm.OnAirList, Position); !stop.IsEmpty()) {
            TLiveRequest r = TLiveRequest::DeleteOf(stop.Entry());
            r.Caption = stop.Entry().Caption();
            TLiveChange c;
            c.Kind = TLiveChange::Delete;
            c.Local = OnAirLocal;
            c.Requests = {r};
            // The callback captures the form and not this object, so it still works if
            // InstallLaunchpadHost has replaced the environment before the answer comes. The form
            // itself must still exist then.
            TMainForm *F = &FForm;
            // The answer's content is ignored: after a refusal too, the list is read again, and
            // Done follows that reading.
            F->Entries()->SendChange(c, [F, Done](const TLiveAnswer &) { ReadAgainThen(*F, Done); });
            return;
        }
        // No request went out, so there is no answer to wait for; Done is called directly, or the
        // caller would wait for good.
        StatusAdd(TransLang(QStringLiteral("OAL-Entry-Gone-Msg"), {QStringLiteral("stop")}), true);
        if (Done)
            Done();
    }
    void InsertStopEntry(std::function<void()> Done) override {
        TMainForm *F = &FForm;
        // Done has two ways to run: through the callback after the list is read again, or directly
        // when BOSS_InsCommand returns false. This relies on false meaning that the callback will
        // not come; otherwise Done would run twice.
        if (!F->BOSS_InsCommand(TLiveTarget::NextToPlay(), QStringLiteral("stop"), OnAirLocal,
                                [F, Done](bool) { ReadAgainThen(*F, Done); }) &&
            Done)
            Done();
    }
    void MoveMark(int Dir, bool Speak) override { FForm.MoveMark(Dir, Speak); }
    void SpeakPending() override { FForm.SpeakPending(); }
    bool StartMarkedEntry() override { return FForm.StartMarkedEntry(); }
    void FieldEnter(QObject *Control, const QString &Description) override {
        auto *W = qobject_cast<QWidget *>(Control);
        if (!W)
            return;
        // The description stands in the hint while it is said.
        const QString Old = W->toolTip();
        W->setToolTip(Description);
        // The destructor puts the old hint back when FieldEnter is left, thus after FormFieldEnter
        // has run. W must still exist at that point.
        struct TRestore {
            QWidget *W;
            QString Old;
            ~TRestore() { W->setToolTip(Old); }
        } Restore{W, Old};
        FormFieldEnter(W);
    }

    // pad window
    // Only the drag is started here: the lists where such a row could land
    // refuse what is not theirs.
    void AllowFileListDrag() override { FForm.ListFTP->setDragEnabled(true); }
    bool IsSourceList(QObject *Control) override { return SourceIndex(Control) >= 0; }
    bool SourceEntry(QObject *Source, QString &Origin, QString &SourceName) override;
    TDownload SourceDownloader() override {
        // The settings are copied into the returned function, which uses neither this object nor
        // the form. Each call opens a session of its own and closes it after the transfer.
        const TFileServerSettings Settings = MainFileServer().BgSettings();
        return [Settings](const QString &Origin, const QString &LocalPath) {
            TBgSession Bg;
            if (!BgOpen(Bg, Settings)) {
                WriteLog(false, QStringLiteral("LaunchpadHost"), QStringLiteral("SourceFetch"),
                         QStringLiteral("no connection to the file server"), Origin);
                return false;
            }
            // A reported success is not enough: the file must also be there under LocalPath.
            const bool Ok = Bg.Session->Download(Origin, LocalPath, nullptr) && QFileInfo(LocalPath).isFile();
            if (!Ok)
                WriteLog(false, QStringLiteral("LaunchpadHost"), QStringLiteral("SourceFetch"),
                         QStringLiteral("download failed: ") + Bg.Session->LastError(), Origin);
            // Closed only now because the log line above still reads LastError from the session.
            BgClose(Bg);
            return Ok;
        };
    }

private:
    // Done once the list was read again after a change (what it holds now decides the next press).
    static void ReadAgainThen(TMainForm &Form, std::function<void()> Done) {
        // The read flag is dropped, so Done runs whatever the reading's result was.
        Form.OnAirFeed().RequestListThen(OnAirLocal, [Done](bool) {
            if (Done)
                Done();
        });
    }
    struct TSource {
        QTreeWidget *List;
        const char *Kind;
        TPanelKind Panel;
    };
    // The source lists in the order they are searched.
    QList<TSource> Sources() const {
        // The order is the priority in SourceEntry: with a selection in both the song and the FTP
        // list, the song list wins. SourceIndex returns positions in this same order, so both must
        // use this one table.
        return {{FForm.ListSong, "Song", TPanelKind::Song},       {FForm.ListVT, "VT", TPanelKind::VT},
                {FForm.ListJingle, "Jingle", TPanelKind::Jingle}, {FForm.ListDrop, "Drop", TPanelKind::Drop},
                {FForm.ListOpener, "Opener", TPanelKind::Opener}, {FForm.ListPromo, "Promo", TPanelKind::Promo},
                {FForm.ListCont, "Contrib", TPanelKind::Cont},    {FForm.ListFTP, "FTP", TPanelKind::FTP}};
    }
    // A list's viewport counts as the list, since mouse and drag events arrive there. The test for
    // a null Control keeps it from matching a list pointer that is null itself.
    int SourceIndex(QObject *Control) const {
        const QList<TSource> All = Sources();
        for (int I = 0; I < All.size(); ++I)
            if (Control && (All[I].List == Control || (All[I].List && All[I].List->viewport() == Control)))
                return I;
        return -1;
    }
    TMainForm &FForm;
};

// Picks a list (the given one, else the focused one, else the first usable), then its first
// selected sound row, then the folder. Origin is written only on success, but SourceName may
// already be set when false is returned.
bool TMainLaunchpadEnv::SourceEntry(QObject *Source, QString &Origin, QString &SourceName) {
    const QString Unit = QStringLiteral("LaunchpadHost"), Routine = QStringLiteral("SourceFetch");
    const QList<TSource> All = Sources();
    auto usable = [](QTreeWidget *L) { return L && L->isVisible() && !L->selectedItems().isEmpty(); };
    QTreeWidget *List = qobject_cast<QTreeWidget *>(Source);
    // A viewport is no QTreeWidget, so the cast above gives null for it; it is mapped to its list
    // here.
    if (!List && Source && SourceIndex(Source) >= 0)
        List = All[SourceIndex(Source)].List;
    if (!List) {
        const int Focused = SourceIndex(QApplication::focusWidget());
        if (Focused >= 0 && usable(All[Focused].List))
            List = All[Focused].List;
    }
    for (int I = 0; !List && I < All.size(); ++I)
        if (usable(All[I].List))
            List = All[I].List;
    if (!List) {
        WriteLog(true, Unit, Routine, QStringLiteral("no source list with a selection"));
        return false;
    }
    // A tree widget passed as Source that is none of the source lists gets this far and is refused
    // here.
    const int Index = SourceIndex(List);
    if (Index < 0)
        return false;
    const TSource &Src = All[Index];
    SourceName = QString::fromLatin1(Src.Kind);
    QString Folder = FForm.PanelDir(Src.Panel);
    QTreeWidgetItem *Row = nullptr;
    // Selected rows with other images are skipped; of several sound rows only the first is used.
    for (QTreeWidgetItem *It : List->selectedItems()) {
        const int Img = RowImage(It);
        if (Img == ImgSong || Img == ImgJingle) {
            Row = It;
            break;
        }
    }
    if (!Row) {
        WriteLog(true, Unit, Routine, QStringLiteral("no sound file selected in ") + SourceName,
                 QStringLiteral("Selected: %1").arg(List->selectedItems().size()));
        return false;
    }
    // Search results name their folder in their one sub item.
    if (Src.Panel == TPanelKind::Song && Row->columnCount() == 2)
        Folder = Row->text(1);
    // Without this check an empty folder would give an Origin like "/a.mp3", pointing at the root.
    if (Folder.trimmed().isEmpty()) {
        WriteLog(true, Unit, Routine, QStringLiteral("no folder known for ") + SourceName);
        return false;
    }
    // A name from the server's listing becomes a local file name: only a
    // plain name may, never a path.
    const QString Caption = Row->text(0);
    if (!IsSafeEntryName(Caption)) {
        WriteLog(true, Unit, Routine, QStringLiteral("not a plain file name: ") + Caption);
        return false;
    }
    // Folder "Pop/New" and caption "a.mp3" give "Pop/New/a.mp3".
    Origin = Folder + QLatin1Char('/') + Caption;
    return true;
}

namespace {
// Owns the environment; the host is handed only the bare pointer, so the object has to stay here
// while the host uses it.
std::unique_ptr<TMainLaunchpadEnv> gEnv;
} // namespace

void InstallLaunchpadHost(TMainForm &Form) {
    gEnv = std::make_unique<TMainLaunchpadEnv>(Form);
    SetLaunchpadHostEnv(gEnv.get());
}
