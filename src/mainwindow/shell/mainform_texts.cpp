// UI texts and the voice guide of the main window: the captions and hints
// from the text table, the speech thread, the speech toggle and the status
// panel that the status messages write.
#include "mainform.h"
#include "mainwindow/onair/onairrefresh.h"
#include "mainwindow/player/mainplayer.h"
#include "mainwindow/tags/tagspanel.h"

#include "core/log.h"
#include "core/settings/standortini.h"
#include "widgets/accessibletexts.h"
#include "widgets/popupaccessible.h"
#include "widgets/focusannounce.h"
#include "widgets/layouthelpers.h"
#include "widgets/qttexts.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/listrows.h"
#include "mainstate.h"
#include "platform/speech/speakthread.h"
#include "platform/speech/voiceoutput.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include "widgets/panel.h"
#include "widgets/statusbar.h"

#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <exception>
#include <stdexcept>

namespace {
const QString kUnit = QStringLiteral("VoiceGuideFunctions");
// The toggle has no field in TMainForm: its state is this dynamic property on the PnlTopSpeak
// widget, written by SetSpeechToggleOn and read by SpeechToggleOn. Both must use the same name, or
// the toggle would read as off.
const char *const kSpeechOnProperty = "SpeechOn";

// Panel 0 of the status bar and the voice of the main window.
class TMainStatusSink : public IStatusSink {
public:
    // The sink is a static object and outlives the window. QPointer turns null when the form is
    // destroyed, which is why the methods here test Form before they use it.
    QPointer<TMainForm> Form;

    // While the status bar exists, its own text counts, because FormShow also writes panel 0
    // directly and FText does not learn of that. FText answers only while there is no window or no
    // bar.
    QString PanelText() const override {
        return (Form && Form->StatusBar1) ? Form->StatusBar1->PanelText(0) : FText;
    }
    // The copy is kept first and in every case, so a text set while there is no status bar can
    // still be read back through PanelText.
    void SetPanelText(const QString &Text) override {
        FText = Text;
        if (Form && Form->StatusBar1)
            Form->StatusBar1->SetPanelText(0, Text);
    }
    bool SpeechToggleOn() const override { return Form && Form->SpeechToggleOn(); }
    // VoiceThread is null before InitVoice, after a failed InitVoice and after StopSpeech. An
    // engine that failed later leaves the object in place, so Dead() has to be asked as well.
    bool SpeechExists() const override { return Form && Form->VoiceThread && !Form->VoiceThread->Dead(); }
    // Without a live voice the text is dropped, not kept for later. The toggle is not asked here:
    // a caller that wants to respect it has to ask SpeechToggleOn itself.
    void Speak(const QString &Text, bool Purge) override {
        if (SpeechExists())
            Form->VoiceThread->QueueSpeak(Text, Purge);
    }
    // The leading :: is needed: inside the class the bare name means this method, not the global
    // flag.
    bool OnAirLocal() const override { return ::OnAirLocal; }
    void Input() override {
        if (SpeechExists())
            Form->VoiceThread->TraceInput();
    }

private:
    QString FText;
};

TMainStatusSink &MainSink() {
    // Made at the first call and kept until the program ends, so the pointer LoadTrans hands to
    // SetStatusSink stays valid after the window is gone.
    static TMainStatusSink s;
    return s;
}

// Name is the Qt object name that ApplyTexts searches for; Caption and Hint are keys of the text
// table, not texts. A nullptr key leaves that text of the control as it is, so another place may
// set it, as with the hint of ChkBossLocal.
struct TFixedText {
    const char *Name, *Caption, *Hint;
};

// Controls and actions with their caption and hint keys (nullptr: none).
const TFixedText kFixed[] = {
    {"Settings1", "Menu-Main-Set-Capt", "Menu-Main-Set-Hint"},
    {"FileExit1", "Menu-Main-Exit-Capt", "Menu-Main-Exit-Hint"},
    {"SchedForm1", "Menu-Main-Sched-Capt", "Menu-Main-Sched-Hint"},
    {"FTPOpnFldr1", "Menu-FTP-OFld-Capt", nullptr},
    {"FTPzuSong1", "Menu-FTP-ToSong-Capt", nullptr},
    {"FTPzuVT1", "Menu-FTP-ToVT-Capt", nullptr},
    {"FTPzuJingle1", "Menu-FTP-ToJing-Capt", nullptr},
    {"FTPzuDrop1", "Menu-FTP-ToDrop-Capt", nullptr},
    {"FTPzuOpnr1", "Menu-FTP-ToOpnr-Capt", nullptr},
    {"FTPzuPromo1", "Menu-FTP-ToProm-Capt", nullptr},
    {"FTPzuCont1", "Menu-FTP-ToCont-Capt", nullptr},
    {"FTPzuUserUL1", "Menu-FTP-ToUsUL-Capt", nullptr},
    {"FTPMkDir1", "Menu-FTP-MkDir-Capt", nullptr},
    {"FTPRenDir1", "Menu-FTP-RnDir-Capt", nullptr},
    {"FTPDel1", "Menu-FTP-Del-Capt", nullptr},
    {"FTPUpload1", "Menu-FTP-UpLd-Capt", nullptr},
    {"FTPDnLoad1", "Menu-FTP-DnLd-Capt", nullptr},
    {"FTPEdit1", "Menu-FTP-Edit-Capt", nullptr},
    {"PLNeu1", "Menu-File-NewPL-Capt", nullptr},
    {"PLSpUnt1", "Menu-File-SPLAs-Capt", nullptr},
    {"PLSpeich1", "Menu-File-SavPL-Capt", nullptr},
    {"PLOpen1", "Menu-File-OpnPL-Capt", nullptr},
    {"PLIns1", "Menu-File-InsPL-Capt", nullptr},
    {"PLApd1", "Menu-File-ApdPL-Capt", nullptr},
    {"PLRepl1", "Menu-File-ReplPL-Capt", nullptr},
    {"PLSendRepl1", "Menu-File-SendRepl-Capt", nullptr},
    {"PLSendNext1", "Menu-File-SendNext-Capt", nullptr},
    {"PLSendApd1", "Menu-File-SendApd-Capt", nullptr},
    {"PLUp1", "Menu-File-PLUp-Capt", nullptr},
    {"PLDown1", "Menu-File-PLDn-Capt", nullptr},
    {"PLEditComm1", "Menu-File-Kvxd-Capt", nullptr},
    {"PLInsComm1", "Menu-File-PLIns-Capt", nullptr},
    {"PLDel1", "Menu-File-PLDel-Capt", nullptr},
    {"PLPlay1", "Menu-File-PLPla-Capt", nullptr},
    {"PLStart1", "Menu-File-PLSta-Capt", nullptr},
    {"PLStopOL1", "Menu-File-PLStO-Capt", nullptr},
    {"PLFTPNav1", "Menu-File-PLNav-Capt", nullptr},
    {"PLFTPJmp1", "Menu-File-ENav-Capt", nullptr},
    {"PreNew1", "Menu-Pres-New-Capt", nullptr},
    {"PreSave1", "Menu-Pres-Sav-Capt", nullptr},
    {"PreDel1", "Menu-Pres-Del-Capt", nullptr},
    {"PreRen1", "Menu-Pres-Ren-Capt", nullptr},
    {"PreLoad1", "Menu-Pres-Loa-Capt", nullptr},
    {"PreClose1", "Menu-Pres-Cls-Capt", nullptr},
    {"PreUp1", "Menu-Pres-Up-Capt", nullptr},
    {"PreDn1", "Menu-Pres-Dn-Capt", nullptr},
    {"PreCatNew1", "Menu-PCat-New-Capt", nullptr},
    {"PreCatNewU1", "Menu-PCat-NewU-Capt", nullptr},
    {"PreCatRen1", "Menu-PCat-Ren-Capt", nullptr},
    {"PreCatDel1", "Menu-PCat-Del-Capt", nullptr},
    {"PreCut1", "Menu-Pres-Cut-Capt", nullptr},
    {"PreCopy1", "Menu-Pres-Copy-Capt", nullptr},
    {"PreClone1", "Menu-Pres-Clon-Capt", nullptr},
    {"PreIns1", "Menu-Pres-Ins-Capt", nullptr},
    {"PreAdd1", "Menu-Pres-Add-Capt", nullptr},
    {"PreAddU1", "Menu-Pres-AddU-Capt", nullptr},
    {"PreLink1", "Menu-Pres-Link-Capt", nullptr},
    {"PreUnLink1", "Menu-Pres-ULnk-Capt", nullptr},
    {"TrkPlay1", "Menu-Trk-Play-Capt", nullptr},
    {"TrkAddBef1", "Menu-Trk-AddB-Capt", nullptr},
    {"TrkAddAft1", "Menu-Trk-AddA-Capt", nullptr},
    {"TrkAppend1", "Menu-Trk-Apnd-Capt", nullptr},
    {"TrkAddNext1", "Menu-Trk-AddN-Capt", nullptr},
    {"TrkSend1", "Menu-Trk-Send-Capt", nullptr},
    {"TrkSendLocal1", "Menu-Trk-SLoc-Capt", nullptr},
    {"TrkDel1", "Menu-Trk-Del-Capt", nullptr},
    {"TrkRen1", "Menu-Trk-Ren-Capt", nullptr},
    {"TrkEdit1", "Menu-Trk-Edit-Capt", nullptr},
    {"TrkFTPNav1", "Menu-Trk-Nav-Capt", nullptr},
    {"PnlTop", nullptr, "Pnl-Top-Top-Hnt"},
    {"PnlTopClock", nullptr, "Pnl-Top-Time-Hnt"},
    {"PnlTopPrev", nullptr, "Pnl-Top-Prev-Hnt"},
    {"PnlTopCurr", nullptr, "Pnl-Top-Curr-Hnt"},
    {"PnlTopNext", nullptr, "Pnl-Top-Next-Hnt"},
    {"PnlTopSpeak", nullptr, "Pnl-Top-Speak-Hnt"},
    {"PnlBot", nullptr, "Pnl-Bot-Bot-Hnt"},
    {"BitBtnPlay", "Play-Btn-Play-Capt", "Play-Btn-Play-Hnt"},
    {"BitBtnPause", "Play-Btn-Pau-Capt", "Play-Btn-Pau-Hnt"},
    {"BitBtnStop", "Play-Btn-Stop-Capt", "Play-Btn-Stop-Hnt"},
    {"BitBtnTags", "Play-Btn-Tags-Capt", "Play-Btn-Tags-Hnt"},
    {"BitBtnLive", "Play-Btn-Live-Capt", "Play-Btn-Live-Hnt"},
    {"TrackPlayPos", nullptr, "Pnl-Bot-Trk-Hnt"},
    {"LblPlayerTag", nullptr, "Pnl-Bot-Lbl-Hnt"},
    {"PageCtrlLeft", nullptr, "PCL-Pag-Ctrl-Hnt"},
    {"TabPlay", "PCL-PL-Tab-Capt", "PCL-PL-Tab-Hnt"},
    {"TabFTP", "PCL-FTP-Tab-Capt", "PCL-FTP-Tab-Hnt"},
    {"TabPreset", "PCL-Pre-Tab-Capt", "PCL-Pre-Tab-Hnt"},
    {"ChkBossLocal", "PCL-OAL-ChkL-Capt", nullptr},
    {"PageCtrlSrc", nullptr, "PCS-Pag-Ctrl-Hnt"},
    {"TabSong", "PCS-Song-Tab-Capt", "PCS-Song-Tab-Hnt"},
    {"EdSongSearch", nullptr, "PCS-Song-Srch-Hnt"},
    {"BtnSongSearch", nullptr, "PCS-Song-Srch-Btn-Hnt"},
    {"GBSongSearchOpts", nullptr, "PCS-Song-SrchOpt-GB-Hnt"},
    {"RBSongSearchFile", "PCS-Song-SrchOpt-File-Cap", "PCS-Song-SrchOpt-File-Hnt"},
    {"RBSongSearchDBArtTit", "PCS-Song-SrchOpt-DBArtTit-Cap", "PCS-Song-SrchOpt-DBArtTit-Hnt"},
    {"RBSongSearchDBAll", "PCS-Song-SrchOpt-DBAll-Cap", "PCS-Song-SrchOpt-DBAll-Hnt"},
    {"RBSongSearchDBArtist", "PCS-Song-SrchOpt-DBArtist-Cap", "PCS-Song-SrchOpt-DBArtist-Hnt"},
    {"RBSongSearchDBTitle", "PCS-Song-SrchOpt-DBTitle-Cap", "PCS-Song-SrchOpt-DBTitle-Hnt"},
    {"RBSongSearchDBGenre", "PCS-Song-SrchOpt-DBGenre-Cap", "PCS-Song-SrchOpt-DBGenre-Hnt"},
    {"RBSongSearchDBFile", "PCS-Song-SrchOpt-DBFile-Cap", "PCS-Song-SrchOpt-DBFile-Hnt"},
    {"RBSongSearchDBAllFn", "PCS-Song-SrchOpt-DBAllFn-Cap", "PCS-Song-SrchOpt-DBAllFn-Hnt"},
    {"CBSongSearchRepeatRule", "PCS-Song-SrchOpt-Repeat-Cap", "PCS-Song-SrchOpt-Repeat-Hnt"},
    {"AdmFuncFillTags1", "Adm-FillTags-Cap", "Adm-FillTags-Hnt"},
    {"AdmFuncGranTags1", "Adm-GranTags-Cap", "Adm-GranTags-Hnt"},
    {"AdmFuncOrphan1", "Adm-Orph-Cap", "Adm-Orph-Hnt"},
    {"AdmFuncOrphDel1", "Adm-OrphDel-Cap", "Adm-OrphDel-Hnt"},
    {"AdmFuncOrphBack1", "Adm-OrphBack-Cap", "Adm-OrphBack-Hnt"},
    {"BtnSetGain", "Tags-SetGain-Capt", "Tags-SetGain-Hnt"},
    {"BitBtnCalcBPM", "Tags-CalcBPM-Capt", "Tags-CalcBPM-Hnt"},
    {"BitBtnFetchTags", "Tags-FetchTags-Capt", "Tags-FetchTags-Hnt"},
    {"BitBtnFetchYear", "Tags-FetchYear-Capt", "Tags-FetchYear-Hnt"},
    {"TagsTrimVT1", "Cue-Trim-Btn-Cap", "Cue-Trim-Btn-Hnt"},
    {"LblGain", nullptr, "Tags-LblGain-Hnt"},
    {"SpinEditTargetLufs", nullptr, "Tags-Lufs-Hnt"},
    {"TrackGain", nullptr, "Tags-Gain-Trk-Hnt"},
    {"TrackProg", nullptr, "Play-Prog-Hnt"},
    {"PnlSearch", nullptr, "PCS-Song-Srch-Pnl-Hnt"},
    {"TabVT", "PCS-VT-Tab-Capt", "PCS-VT-Tab-Hnt"},
    {"PnlRec", nullptr, "PCS-VTR-Pnl-Hnt"},
    {"bRecord", "Rec-Btn-Rec-Capt", "Rec-Btn-Rec-Capt"},
    {"stStatus", nullptr, "PCS-VTR-Lbl-Hnt"},
    {"ProgressBarVT", nullptr, "PCS-VTR-Pgr-Hnt"},
    {"TabJingle", "PCS-Jing-Tab-Capt", "PCS-Jing-Tab-Hnt"},
    {"TabDrop", "PCS-Drop-Tab-Capt", "PCS-Drop-Tab-Hnt"},
    {"TabOpener", "PCS-Opnr-Tab-Capt", "PCS-Opnr-Tab-Hnt"},
    {"TabPromo", "PCS-Prom-Tab-Capt", "PCS-Prom-Tab-Hnt"},
    {"TabCont", "PCS-Cont-Tab-Capt", "PCS-Cont-Tab-Hnt"},
    {"TabBoss", "PCS-Boss-Tab-Capt", "PCS-Boss-Tab-Hnt"},
    {"ListBoss", nullptr, "PCS-Boss-List-Hnt"},
    {"ProgressBar1", nullptr, "Pnl-Mid-Prg-Hnt"},
    {"Splitter1", nullptr, "Pnl-Mid-Spl-Hnt"},
};

// The position of a key in Keys is the column number it belongs to: the second key names column 1.
// Keys beyond the columns a list really has are ignored by SetHeader.
struct TColumns {
    const char *Name;
    QStringList Keys;
};

// The tab widget that shows Page as one of its tabs, or nullptr.
QTabWidget *TabOwner(QWidget *Page, int &Index) {
    // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the grandparent
    // of a page, not its parent.
    QWidget *stack = Page ? Page->parentWidget() : nullptr;
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    // The family tree alone is not enough: a page taken out with removeTab keeps the stack as its
    // parent. indexOf gives -1 for it, and the result is nullptr. Index may be used only when the
    // result is not null.
    Index = tabs ? tabs->indexOf(Page) : -1;
    return Index >= 0 ? tabs : nullptr;
}

// An action is not a widget and is handled first. For a widget the tab is tried before the class,
// since the caption of a page stands on its tab. Objects of other kinds are left unchanged without
// a message.
void SetCaption(QObject *O, const QString &Text) {
    if (auto *a = qobject_cast<QAction *>(O)) {
        a->setText(Text);
        return;
    }
    auto *w = qobject_cast<QWidget *>(O);
    if (!w)
        return;
    int idx;
    if (QTabWidget *tabs = TabOwner(w, idx))
        tabs->setTabText(idx, Text);
    else if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->setText(Text);
    else if (auto *l = qobject_cast<QLabel *>(w))
        l->setText(Text);
    else if (auto *g = qobject_cast<QGroupBox *>(w))
        g->setTitle(Text);
}

// A tab page gets its hint twice: on the page itself, where other code can read it with toolTip(),
// and on its tab, where the mouse finds it. An action also gets it as status tip.
void SetHint(QObject *O, const QString &Text) {
    if (auto *a = qobject_cast<QAction *>(O)) {
        a->setToolTip(Text);
        a->setStatusTip(Text);
        return;
    }
    auto *w = qobject_cast<QWidget *>(O);
    if (!w)
        return;
    w->setToolTip(Text);
    int idx;
    if (QTabWidget *tabs = TabOwner(w, idx))
        tabs->setTabToolTip(idx, Text);
}

// QTreeWidget and QTableWidget are item views too, so they must be tested before the general
// QAbstractItemView branch, which goes through the model. A column the list does not have is
// skipped.
void SetHeader(QWidget *List, int Col, const QString &Text) {
    if (auto *t = qobject_cast<QTreeWidget *>(List)) {
        if (Col < t->columnCount())
            t->headerItem()->setText(Col, Text);
    } else if (auto *tw = qobject_cast<QTableWidget *>(List)) {
        if (Col < tw->columnCount()) {
            // A QTableWidget has no header item for a column until one is set, and
            // horizontalHeaderItem returns null until then. The table takes ownership of the new
            // item.
            if (!tw->horizontalHeaderItem(Col))
                tw->setHorizontalHeaderItem(Col, new QTableWidgetItem());
            tw->horizontalHeaderItem(Col)->setText(Text);
        }
    } else if (auto *v = qobject_cast<QAbstractItemView *>(List)) {
        if (v->model() && Col < v->model()->columnCount())
            v->model()->setHeaderData(Col, Qt::Horizontal, Text);
    }
}

// Rows, selected rows and the caption of the first selected row of a list.
void ListCounts(QWidget *List, bool NoUp, int &N, int &S, QString &Caption) {
    // The results are cleared before the checks, so a null list, or one without a model, yields 0
    // rows, 0 selected and an empty caption.
    N = S = 0;
    Caption.clear();
    auto *v = qobject_cast<QAbstractItemView *>(List);
    if (!v || !v->model())
        return;
    QAbstractItemModel *m = v->model();
    N = m->rowCount();
    // With NoUp a leading \"..\" row is not counted: the rows \"..\", \"a\" and \"b\" give N = 2.
    // Only the first row is looked at, and only its first column.
    if (NoUp && N > 0 && m->index(0, 0).data().toString() == QLatin1String(".."))
        --N;
    if (QItemSelectionModel *sel = v->selectionModel()) {
        // selectedRows() returns one index in column 0 for each row that is selected across all
        // its columns. S therefore counts rows and not cells, and Caption is the text of the first
        // column.
        const QModelIndexList rows = sel->selectedRows();
        S = int(rows.size());
        if (!rows.isEmpty())
            Caption = rows.first().data().toString();
    }
}

// A screen reader names each list by the caption of its page and reads the
// hint the voice guide speaks for it; the hint follows every change.
void ApplyAccessibleTexts(QWidget *Form) {
    // Its open menus, too, for a screen reader that walks the tree.
    ListPopupsAsChildren(Form);
    // These are object names; a list that is not found is skipped. ApplyTexts calls this last,
    // when the tab captions and the hints are already in the new language.
    for (const char *name : {"PlayList", "ListFTP", "PreTree", "OnAirList", "ListSong", "ListVT", "ListJingle",
                             "ListDrop", "ListOpener", "ListPromo", "ListCont", "ListBoss"}) {
        QWidget *list = Form->findChild<QWidget *>(QLatin1String(name));
        if (!list)
            continue;
        QPointer<QWidget> at = list;
        MirrorAccessibleTexts(list, [at] {
            // Climbs from the list through its parents to the first one that is a tab page, so
            // with nested tab widgets the innermost tab names the list. The caption is read at
            // each call and follows a language change. If the list has been deleted, the loop does
            // not run and the name is empty.
            for (QWidget *w = at; w; w = w->parentWidget()) {
                int idx;
                if (QTabWidget *tabs = TabOwner(w, idx))
                    return PlainCaption(tabs->tabText(idx));
            }
            return QString();
        });
    }
}

// Exactly one selected row has a wording of its own that can name the row. With 12 rows and one
// selected, TrCounts gets the counts 12 and 1 and the values 12, 1 and the caption; with 3
// selected, TrCount chooses by 12 alone and gets the values 12 and 3.
void SetCountHint(QWidget *List, const QString &Key, bool NoUp) {
    if (!List)
        return;
    int n, s;
    QString caption;
    ListCounts(List, NoUp, n, s, caption);
    if (s == 1)
        List->setToolTip(TrCounts({n, s}, Key, {n, s, caption}));
    else
        List->setToolTip(TrCount(n, Key, {n, s}));
}
} // namespace

// Loads the texts for LangId and puts them on the window. FormCreate must have read LangId and
// filled CuePoints before, because ApplyTexts writes captions into the entries it finds there.
// InitVoice comes after it, as its start message needs both the texts and the status sink.
void TMainForm::LoadTrans() {
    // The sink is registered once per window; a later call, for instance after a change of
    // language, skips this. It stands before the loading so that the sink is already in place for
    // whatever the following steps report.
    if (MainSink().Form != this) {
        MainSink().Form = this;
        SetStatusSink(&MainSink());
    }
    if (IniDatei)
        SetSpellLevel(IniDatei->ReadInteger(QStringLiteral("Init"), QStringLiteral("Spell-Level"), 0));
    // If the table cannot be loaded, ApplyTexts is left out and the controls keep the texts they
    // have. The steps after it run in both cases.
    const bool loaded = LoadTransTable(LangId);
    if (loaded)
        ApplyTexts();
    // The buttons of question and input boxes are Qt's own ("Yes", "Cancel"):
    // they speak the language the texts came in (English without a file).
    LoadQtTexts(loaded ? LangId : QStringLiteral("en"));
    // Goes over all top-level windows of the program, not only this form, so that dialogs already
    // made follow the language too. It needs the Qt texts loaded just before.
    for (QWidget *w : QApplication::topLevelWidgets())
        RetranslateQtControls(w);
    StandortMenuCaptions();
    ApplyHelpTexts();
    StartHelpIndexFetch();
}

// Sets every text from the present state: selection, folders, recording and the on-air flag. It
// can therefore run again at a later time. The fixed table comes first and the texts that depend
// on a state follow, since they overwrite some of its entries.
void TMainForm::ApplyTexts() {
    // Two searches are needed: find also returns actions, which are no widgets, while widget
    // returns only what can carry a tool tip or a header. Both give null for an unknown name, and
    // the users below test for it.
    auto find = [this](const char *Name) { return findChild<QObject *>(QLatin1String(Name)); };
    auto widget = [this](const char *Name) { return findChild<QWidget *>(QLatin1String(Name)); };
    for (const TFixedText &t : kFixed) {
        QObject *o = find(t.Name);
        if (!o)
            continue;
        if (t.Caption)
            SetCaption(o, Tr(QLatin1String(t.Caption)));
        if (t.Hint)
            SetHint(o, Tr(QLatin1String(t.Hint)));
    }
    // The table gives the toggles their idle texts; a toggle that is on says
    // what it does now (the player's buttons follow below).
    if (QObject *rec = find("bRecord"); rec && ::Recording) {
        // While a recording runs, the table loop above has just put the idle caption back on the
        // button; this replaces it. Caption and hint share one key, as they do in the table entry
        // for the idle state.
        SetCaption(rec, Tr(QStringLiteral("Rec-Btn-Stp-Capt")));
        SetHint(rec, Tr(QStringLiteral("Rec-Btn-Stp-Capt")));
    }

    const TColumns columns[] = {
        {"PlayList", {"PCL-PL-List-Cap0", "PCL-PL-List-Cap1", "PCL-PL-List-Cap2", "PCL-PL-List-Cap3"}},
        {"ListFTP", {"PCL-FTP-List-Cap0", "PCL-FTP-List-Cap1", "PCL-FTP-List-Cap2"}},
        {"OnAirList", {"PCL-OAL-List-Cap0", "PCL-OAL-List-Cap1", "PCL-OAL-List-Cap2", "PCL-OAL-List-Cap3",
                       "PCL-OAL-List-Cap4"}},
        {"ListSong", {"PCS-Trk-List-Cap0"}},   {"ListVT", {"PCS-Trk-List-Cap0"}},
        {"ListJingle", {"PCS-Trk-List-Cap0"}}, {"ListDrop", {"PCS-Trk-List-Cap0"}},
        {"ListOpener", {"PCS-Trk-List-Cap0"}}, {"ListPromo", {"PCS-Trk-List-Cap0"}},
        {"ListCont", {"PCS-Trk-List-Cap0"}},   {"ListBoss", {"PCS-Boss-List-Cap0", "PCS-Boss-List-Cap1"}},
    };
    for (const TColumns &c : columns)
        if (QWidget *list = widget(c.Name))
            for (int i = 0; i < c.Keys.size(); ++i)
                SetHeader(list, i, Tr(c.Keys[i]));

    // Folder hints: the key with the list's folder, or "no folder".
    const QString none = Tr(QStringLiteral("App-Entr-NA-Err"));
    // Puts Dir into the text of Key; an empty Dir is replaced by the text in none, so the hint
    // never ends in a gap. PnlFTP is written out below because it uses another text for a missing
    // folder.
    auto folderHint = [&](const char *Panel, const char *Key, const QString &Dir) {
        if (QWidget *p = widget(Panel))
            p->setToolTip(TransLang(QLatin1String(Key), {Dir.isEmpty() ? none : Dir}));
    };
    folderHint("PnlPlay", "PCL-PL-Pnl-Hnt", PnlPlay ? PnlPlay->text() : QString());
    if (QWidget *p = widget("PnlFTP"))
        p->setToolTip(TransLang(QStringLiteral("PCL-FTP-Pnl-Hnt"),
                                {PanelDir(TPanelKind::FTP).isEmpty() ? Tr(QStringLiteral("App-Dir-NF-Err"))
                                                                     : PanelDir(TPanelKind::FTP)}));
    folderHint("PnlSong", "PCS-Song-Pnl-Hnt", PanelDir(TPanelKind::Song));
    folderHint("PnlVT", "PCS-VT-Pnl-Hnt", PanelDir(TPanelKind::VT));
    folderHint("PnlJingle", "PCS-Jing-Pnl-Hnt", PanelDir(TPanelKind::Jingle));
    folderHint("PnlDrop", "PCS-Drop-Pnl-Hnt", PanelDir(TPanelKind::Drop));
    folderHint("PnlOpener", "PCS-Opnr-Pnl-Hnt", PanelDir(TPanelKind::Opener));
    folderHint("PnlPromo", "PCS-Prom-Pnl-Hnt", PanelDir(TPanelKind::Promo));
    folderHint("PnlCont", "PCS-Cont-Pnl-Hnt", PanelDir(TPanelKind::Cont));
    // TrBool picks the wording by whether the panel shows a text at all, and the text itself is
    // passed as the value.
    if (PnlPreset)
        PnlPreset->setToolTip(TrBool(!PnlPreset->text().isEmpty(), QStringLiteral("PCL-Pre-Pnl-Hnt"), {PnlPreset->text()}));

    // Count hints of the lists.
    SetCountHint(widget("PlayList"), QStringLiteral("PCL-PL-List-Hnt"), false);
    // The on-air list does not use SetCountHint: its hint also depends on whether the list has
    // been read for the source that OnAirLocal selects.
    ShowOnAirCount(OnAirList, OnAirFeed().ListRead(OnAirLocal));
    // From here on the lists may begin with a \"..\" row, hence true: it is not counted as an
    // entry. The playlist above passes false, so all its rows count.
    SetCountHint(widget("ListFTP"), QStringLiteral("PCL-FTP-List-Hnt"), true);
    SetCountHint(widget("ListVT"), QStringLiteral("PCS-VT-List-Hnt"), true);
    SetCountHint(widget("ListJingle"), QStringLiteral("PCS-Jing-List-Hnt"), true);
    SetCountHint(widget("ListDrop"), QStringLiteral("PCS-Drop-List-Hnt"), true);
    SetCountHint(widget("ListOpener"), QStringLiteral("PCS-Opnr-List-Hnt"), true);
    SetCountHint(widget("ListPromo"), QStringLiteral("PCS-Prom-List-Hnt"), true);
    SetCountHint(widget("ListCont"), QStringLiteral("PCS-Cont-List-Hnt"), true);
    {
        // isHidden() is true only if the panel itself was hidden. isVisible() would also be false
        // while the window is not shown yet, as during FormCreate, or while another tab is in
        // front, and the list would then get the wrong one of the two hints.
        QWidget *search = widget("PnlSearch");
        SetCountHint(widget("ListSong"),
                     search && !search->isHidden() ? QStringLiteral("PCS-Song-SLst-Hnt") : QStringLiteral("PCS-Song-List-Hnt"),
                     true);
    }
    if (auto *tree = qobject_cast<QTreeWidget *>(widget("PreTree"))) {
        // The iterator visits every node on all levels, also collapsed ones: 2 top nodes with 3
        // children each give 8. The model's rowCount(), which ListCounts uses, would give only the
        // 2 top nodes.
        int nodes = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            ++nodes;
        const QList<QTreeWidgetItem *> sel = tree->selectedItems();
        const int s = int(sel.size());
        // For a single selected node the second count is not the number selected, as it is in
        // SetCountHint, but 1 for a node with children and 0 for one without. The key can so hold
        // different wordings for the two; a node whose children are all gone counts as 0.
        if (s == 1)
            tree->setToolTip(TrCounts({nodes, sel.first()->childCount() > 0 ? 1 : 0}, QStringLiteral("PCL-Pre-Tree-Hnt"),
                                      {nodes, s, sel.first()->text(0)}));
        else
            tree->setToolTip(TrCount(nodes, QStringLiteral("PCL-Pre-Tree-Hnt"), {nodes, s}));
    }

    // On-air texts by the "Intern" flag.
    if (TabOnAirPL) {
        int idx;
        // The fixed table has no entry for this page, so its tab gets caption and hint only here.
        // When the page is not among the tabs, TabOwner returns null and the tab texts are
        // skipped.
        if (QTabWidget *tabs = TabOwner(TabOnAirPL, idx)) {
            tabs->setTabText(idx, TrBool(OnAirLocal, QStringLiteral("PCL-OAL-Tab-Capt")));
            tabs->setTabToolTip(idx, TrBool(OnAirLocal, QStringLiteral("PCL-OAL-Tab-Hnt")));
        }
        // Set even when the page has no tab: FormShow reads this tool tip and shows it in panel 0
        // when the program starts on the on-air tab.
        TabOnAirPL->setToolTip(TrBool(OnAirLocal, QStringLiteral("PCL-OAL-Tab-Hnt")));
    }
    if (QWidget *p = widget("PnlOnAir"))
        p->setToolTip(TrBool(OnAirLocal, QStringLiteral("PCL-OAL-Pnl-Hnt")));
    if (QWidget *c = widget("ChkBossLocal"))
        c->setToolTip(TrBool(OnAirLocal, QStringLiteral("PCL-OAL-ChkL-Hnt")));

    // Cue rows.
    for (int i = 0; i < CuePoints.size() && i < 10; ++i) {
        // Two digits, counted from 1: i = 0 gives \"01\" and so Cue-01-Capt, Cue-01-Hint and the
        // control Cue01Radio; i = 9 gives \"10\". FormCreate fills the other fields of the same
        // entries later and leaves Caption and Hint alone.
        const QString nn = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        CuePoints[i].Caption = Tr(QStringLiteral("Cue-") + nn + QStringLiteral("-Capt"));
        CuePoints[i].Hint = Tr(QStringLiteral("Cue-") + nn + QStringLiteral("-Hint"));
        if (auto *radio = findChild<QAbstractButton *>(QStringLiteral("Cue") + nn + QStringLiteral("Radio"))) {
            radio->setText(CuePoints[i].Caption);
            radio->setToolTip(CuePoints[i].Hint);
        }
    }

    // The relay field is wide enough for the clock and both relay words.
    if (QWidget *f = widget("PnlTopCurDur")) {
        const QFontMetrics fm(f->font());
        int w = qMax(fm.horizontalAdvance(QStringLiteral("0:00:00")),
                     qMax(fm.horizontalAdvance(Tr(QStringLiteral("Relay-On"))),
                          fm.horizontalAdvance(Tr(QStringLiteral("Relay-Active")))));
        // At least 53 pixels for the text, plus 12 on top: a widest text of 40 pixels gives 65,
        // one of 70 gives 82. The width is measured in the field's own font, so a change of font
        // needs a new run.
        f->setFixedWidth(qMax(w, 53) + 12);
    }

    // The first rows of the playout list.
    if (auto *boss = qobject_cast<QTreeWidget *>(widget("ListBoss"))) {
        // Waiting events are handled here, before the rows are counted, so rows that such an event
        // adds still get their text. It also means that other slots and timers can run in the
        // middle of ApplyTexts.
        QCoreApplication::processEvents();
        // The texts go by position: row 0 gets the key with ENT0, row 9 the one with ENT9, each in
        // column 1. These rows must therefore stay at the top and in this order; later rows are
        // not touched.
        for (int r = 0; r < 10 && r < boss->topLevelItemCount(); ++r)
            boss->topLevelItem(r)->setText(1, Tr(QStringLiteral("PCS-Boss-ENT%1-Capt").arg(r)));
    }

    // The player buttons and the cue rows fit their new captions.
    if (FMainPlayer)
        FMainPlayer->LayoutPlayerButtons();
    // Null is allowed: FormCreate loads the texts well before it calls StartUp of the tags panel.
    if (FTagsPanel)
        FTagsPanel->ApplyTexts();
    // Must stay at the end, since the accessible names come from the tab captions and the
    // accessible hints from the tool tips set above.
    ApplyAccessibleTexts(this);
}

// Stores the state and shows it as green or red. It neither starts nor stops the speech thread and
// does not write the INI. Without the PnlTopSpeak widget the state has no place to go and the call
// does nothing.
void TMainForm::SetSpeechToggleOn(bool On) {
    auto *t = findChild<QWidget *>(QStringLiteral("PnlTopSpeak"));
    if (!t)
        return;
    t->setProperty(kSpeechOnProperty, On);
    QPalette pal = t->palette();
    // Window and Button are both set because it depends on the kind of widget which of the two
    // roles paints its background.
    pal.setColor(QPalette::Window, On ? QColor(Qt::green) : QColor(Qt::red));
    pal.setColor(QPalette::Button, On ? QColor(Qt::green) : QColor(Qt::red));
    t->setPalette(pal);
    // Without this a plain widget would not fill its background from the palette, and the colour
    // would not show.
    t->setAutoFillBackground(true);
}

// On needs three things: the widget, a speech thread and the stored property. A property that was
// never set reads as false. After StopSpeech the answer is false even if the property still says
// on.
bool TMainForm::SpeechToggleOn() const {
    auto *t = findChild<QWidget *>(QStringLiteral("PnlTopSpeak"));
    return t && VoiceThread && t->property(kSpeechOnProperty).toBool();
}

// Changes only what is seen; the stored on or off state stays. InitVoice uses it at its end, and
// again when the thread reports Died.
void TMainForm::SetSpeechToggleVisible(bool Visible) {
    if (auto *t = findChild<QWidget *>(QStringLiteral("PnlTopSpeak")))
        t->setVisible(Visible);
}

// Does nothing while a thread exists, so a repeated call is harmless; after StopSpeech it builds a
// new one. A failure ends in the log with VoiceThread null and the toggle hidden, and the program
// start goes on without speech.
void TMainForm::InitVoice() {
    if (VoiceThread)
        return;
    try {
        const QString init = QStringLiteral("Init");
        QString out = IniDatei->ReadString(init, QStringLiteral("VoiceOut"), QString());
        QString voice = IniDatei->ReadString(init, QStringLiteral("VoiceName"), QString());
        const int vol = IniDatei->ReadInteger(init, QStringLiteral("VoiceVol"), 90);
        const int spd = IniDatei->ReadInteger(init, QStringLiteral("VoiceSpd"), 3);
        // The default output is written back at once, so the next start reads a name here and does
        // not ask for the default again.
        if (out.isEmpty()) {
            out = DefaultVoiceOutputName();
            IniDatei->WriteString(init, QStringLiteral("VoiceOut"), out);
        }
        // Without a chosen voice the speech thread takes its engine's first of
        // the station's language (listing the voices takes a while, never on
        // this thread); the choice is kept for the next start.
        VoiceThread = new TSpeakThread(out, voice, vol, spd, nullptr, nullptr, LangId);
        if (voice.isEmpty()) {
            // Writes the volume and speed captured at this start together with the voice. On a
            // first start the defaults 90 and 3 thus become real entries in the INI.
            auto keep = [this, vol, spd](const QString &Chosen) {
                const QString section = QStringLiteral("Init");
                IniDatei->WriteString(section, QStringLiteral("VoiceName"), Chosen);
                IniDatei->WriteInteger(section, QStringLiteral("VoiceVol"), vol);
                IniDatei->WriteInteger(section, QStringLiteral("VoiceSpd"), spd);
            };
            // The queued connection with this as receiver lets keep run in the window's thread, so
            // the speech thread never writes to IniDatei. It also ends by itself when the window
            // is destroyed.
            connect(VoiceThread, &TSpeakThread::VoiceChosen, this, keep, Qt::QueuedConnection);
            // The thread runs from its making: a choice made before the
            // connection is read back here (kept twice at worst, the same name).
            if (!VoiceThread->VoiceName().isEmpty())
                keep(VoiceThread->VoiceName());
        }
        // An engine that fails later takes the toggle away; the window never waits on it.
        connect(VoiceThread, &TSpeakThread::Died, this, [this] { SetSpeechToggleVisible(false); },
                Qt::QueuedConnection);
        StatusAdd(Tr(QStringLiteral("Spk-Init-OK-Msg")), true);
        // A running voice and a switched-on toggle are separate settings: VoiceGuide made
        // FormCreate call this method, while VoiceEnabled sets the toggle. Without an entry the
        // toggle starts off and red.
        SetSpeechToggleOn(IniDatei->ReadBool(init, QStringLiteral("VoiceEnabled"), false));
    } catch (const std::exception &e) {
        WriteLog(false, kUnit, QStringLiteral("InitVoice"), QString::fromUtf8(e.what()));
        // If the constructor threw, VoiceThread is still null and delete does nothing; if a later
        // step threw, the finished object goes here. Setting it to null lets a later call try
        // again.
        delete VoiceThread;
        VoiceThread = nullptr;
    }
    // Reached after success and after a failure. Dead() is asked directly because a Died signal
    // sent before the connection above was made would not arrive.
    SetSpeechToggleVisible(VoiceThread && !VoiceThread->Dead());
}

// Blocks until the speech thread has ended, and only then deletes the object, which the thread may
// use up to that point. The null pointer makes a second call harmless and tells the status sink
// that there is no voice.
void TMainForm::StopSpeech() {
    if (!VoiceThread)
        return;
    VoiceThread->StopAndWait();
    delete VoiceThread;
    VoiceThread = nullptr;
}
