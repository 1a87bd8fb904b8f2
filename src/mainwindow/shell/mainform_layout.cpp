// The main window's controls: every control with its object name, nesting,
// size, default caption and hint; the actions and pop-up menus.
#include "mainform.h"
#include "mainwindow/playlists/playlisteditor.h"

#include "bilder.h"
#include "core/texts/texts.h"
#include "mainstate.h"
#include "widgets/columnfit.h"
#include "widgets/panel.h"
#include "widgets/paintbox.h"
#include "widgets/splitterbar.h"
#include "widgets/statusbar.h"
#include "widgets/trackbar.h"
#include "widgets/windowpolicy.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// One column for MakeList. The caption is UTF-8, as umlauts occur in it, and is decoded with
// fromUtf8.
struct TColDef {
    const char *Caption;
    int Width; // 0: the list decides
};

// Shared by the clock and the three title labels. The size is in pixels, to go with the fixed
// pixel sizes of the header around it.
QFont TitleFont() {
    QFont f(QStringLiteral("Arial Rounded MT Bold"));
    f.setPixelSize(16);
    return f;
}

// Strips margins and spacing so that nested areas sit flush. It returns the same layout, which
// lets a new one be wrapped and stored in a single expression.
QBoxLayout *Bare(QBoxLayout *L) {
    L->setContentsMargins(0, 0, 0, 0);
    L->setSpacing(0);
    return L;
}

// Creates a panel owned by Parent. Name becomes the object name that BindHandler files its
// bindings under, so it has to be plain Latin-1 and differ from the other controls' names.
TPanel *MakePanel(QWidget *Parent, const char *Name, const QString &Caption = QString()) {
    auto *p = new TPanel(Parent);
    p->setObjectName(QLatin1String(Name));
    p->SetCaption(Caption);
    // A long caption (a playlist's or folder's name) is cut off; it never
    // makes the window wider than its screen.
    p->setMinimumWidth(1);
    return p;
}

// Every list view: read-only report view, whole-row selection, no column
// clicks, selection kept visible without focus, small images.
QTreeWidget *MakeList(QWidget *Parent, const char *Name, std::initializer_list<TColDef> Cols, bool Multi) {
    auto *l = new QTreeWidget(Parent);
    l->setObjectName(QLatin1String(Name));
    // Without root decoration and expansion the tree widget behaves as a flat table, one top-level
    // item for each row.
    l->setRootIsDecorated(false);
    // Equal heights let Qt measure a single row instead of all of them, which matters for long
    // folders.
    l->setUniformRowHeights(true);
    l->setItemsExpandable(false);
    l->setAllColumnsShowFocus(true);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setSelectionMode(Multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l->setSortingEnabled(false);
    l->setIconSize(QSize(16, 16));
    // With this policy a right click only emits customContextMenuRequested; CreateControls
    // connects that signal to the list's pop-up menu.
    l->setContextMenuPolicy(Qt::CustomContextMenu);
    QStringList caps;
    for (const TColDef &c : Cols)
        caps << QString::fromUtf8(c.Caption);
    l->setColumnCount(int(caps.size()));
    l->setHeaderLabels(caps);
    l->header()->setSectionsClickable(false);
    // Off by default so that the given widths hold. Lists whose last column is to fill the room
    // switch it on again after this call.
    l->header()->setStretchLastSection(false);
    int i = 0;
    for (const TColDef &c : Cols) {
        // A width of 0 starts out at 160 pixels: {"Start", 70} gets 70, {"Titel", 0} gets 160.
        // FitColumnsToView or a stretched last section may change that afterwards.
        l->setColumnWidth(i, c.Width > 0 ? c.Width : 160);
        ++i;
    }
    // Keep the selection visible while another control has the focus.
    QPalette p = l->palette();
    // Qt paints a list without focus in the Inactive colours, so these are given the Active
    // highlight and its text colour.
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    l->setPalette(p);
    return l;
}

// Lets rows be dragged out of the list and, with Target, also dropped into it. The playlist and
// the on-air list are targets; the source lists and ListBoss only give rows away.
void DragSource(QTreeWidget *L, bool Target) {
    L->setDragEnabled(true);
    if (Target) {
        L->setAcceptDrops(true);
        L->setDropIndicatorShown(true);
        L->setDragDropMode(QAbstractItemView::DragDrop);
    } else {
        L->setDragDropMode(QAbstractItemView::DragOnly);
    }
}

// One row of the action table. Handler is a name for the handler table, not a function, and
// several rows may share it: PLSendRepl1, PLSendNext1 and PLSendApd1 all run PLSendExecute, which
// can tell them apart by the call's sender. Image is the number handed to BilderIcon.
struct TActionDef {
    const char *Name, *Category, *Caption, *Hint, *Handler;
    int Image;
};

// Default German captions and hints; the language file replaces them by
// object name at start.
const TActionDef kActions[] = {
    {"FileExit1", "Datei", "&Beenden", "Programm beenden", "FileExit1Execute", 43},
    {"PLNeu1", "Datei", "Neue Playlist", "Neue Playlist anlegen", "PLNeu1Execute", 10},
    {"PLSpUnt1", "Datei", "Playlist speichern unter", "Playlist unter neuem Namen speichern", "PLSpUnt1Execute", 7},
    {"PLSpeich1", "Datei", "Playlist speichern", "Playlist speichern", "PLSave", 7},
    {"PLOpen1", "Datei", "Playlist öffnen", "Playlist im Editor öffnen", "ListFTPDblClick", 10},
    {"PLUp1", "Datei", "Eintrag nach oben", "Eintrag eine Zeile nach oben schieben", "PLUp1Execute", 30},
    {"PLDown1", "Datei", "Eintrag nach unten", "Eintrag eine Zeile nach unten schieben", "PLDown1Execute", 31},
    {"PLDel1", "Datei", "Eintrag löschen", "Gewählte Einträge löschen", "PLDel1Execute", 67},
    {"PLPlay1", "Datei", "Vorhören", "Eintrag vorhören", "PLPlay1Execute", 51},
    {"Settings1", "Datei", "Einstellungen", "Einstellungen bearbeiten", "Settings1Execute", 20},
    {"PLStart1", "Datei", "Jetzt starten", "Eintrag sofort in RadioBoss starten", "PLStart1Execute", 51},
    {"PLFTPJmp1", "Datei", "Zum Ordner springen", "Ordner des Eintrags im FTP-Reiter zeigen", "PLFTPNavJmpExecute", 78},
    {"PLFTPNav1", "Datei", "Ordner der Playlist", "Ordner der Playlist im FTP-Reiter zeigen", "PLFTPNavJmpExecute", 77},
    {"PLStopOL1", "Datei", "Overlays stoppen", "Laufende Overlays in RadioBoss anhalten", "PLStopOL1Execute", 44},
    {"PLIns1", "Datei", "Playlist einfügen", "Playlist vor der Markierung einfügen", "ListFTPDblClick", 10},
    {"PLApd1", "Datei", "Playlist anhängen", "Playlist ans Ende anhängen", "ListFTPDblClick", 10},
    {"PLRepl1", "Datei", "Playlist ersetzen", "Offene Playlist durch diese ersetzen", "PLRepl1Execute", 10},
    {"PLSendRepl1", "Datei", "An OnAir: ersetzen", "OnAir-Liste durch diese Playlist ersetzen", "PLSendExecute", 62},
    {"PLSendNext1", "Datei", "An OnAir: als Nächstes", "Playlist nach dem laufenden Titel einfügen", "PLSendExecute", 62},
    {"PLSendApd1", "Datei", "An OnAir: anhängen", "Playlist ans Ende der OnAir-Liste anhängen", "PLSendExecute", 62},
    {"PLEditComm1", "Datei", "Kommando bearbeiten", "Kommando-Eintrag bearbeiten", "PLEditComm1Execute", 74},
    {"PLInsComm1", "Datei", "Kommando einfügen", "Neuen Kommando-Eintrag einfügen", "PLInsComm1Execute", 74},
    {"FTPOpnFldr1", "FTP", "Ordner öffnen", "Gewählten Ordner öffnen", "ListFTPDblClick", 77},
    {"FTPzuSong1", "FTP", "Als Song-Ordner", "Ordner im Reiter Song zeigen", "FTPtoTrack", 52},
    {"FTPzuVT1", "FTP", "Als VoiceTrack-Ordner", "Ordner im Reiter VoiceTrack zeigen", "FTPtoTrack", 52},
    {"FTPzuJingle1", "FTP", "Als Jingle-Ordner", "Ordner im Reiter Jingle zeigen", "FTPtoTrack", 80},
    {"FTPzuDrop1", "FTP", "Als Drop-Ordner", "Ordner im Reiter Drop zeigen", "FTPtoTrack", 80},
    {"FTPzuOpnr1", "FTP", "Als Opener-Ordner", "Ordner im Reiter Opener zeigen", "FTPtoTrack", 80},
    {"FTPzuPromo1", "FTP", "Als Promo-Ordner", "Ordner im Reiter Promo zeigen", "FTPtoTrack", 80},
    {"FTPzuCont1", "FTP", "Als Beitrags-Ordner", "Ordner im Reiter Beiträge zeigen", "FTPtoTrack", 52},
    {"FTPzuUserUL1", "FTP", "Als Upload-Ordner", "Ordner als eigenen Upload-Ordner wählen", "FTPtoTrack", 78},
    {"FTPMkDir1", "FTP", "Neuer Ordner", "Neuen Ordner anlegen", "FTPMkDir1Execute", 78},
    {"FTPRenDir1", "FTP", "Umbenennen", "Ordner oder Datei umbenennen", "FTPRenDir1Execute", 59},
    {"FTPDel1", "FTP", "Löschen", "Ordner oder Datei löschen", "FTPDel1Execute", 67},
    {"FTPUpload1", "FTP", "Hochladen", "Dateien auf den Server laden", "FTPUpload1Execute", 62},
    {"FTPDnLoad1", "FTP", "Herunterladen", "Datei vom Server laden", "FTPDnLoad1Execute", 63},
    {"FTPEdit1", "FTP", "Bearbeiten", "Textdatei bearbeiten", "FTPEdit1Execute", 107},
    {"TrkPlay1", "Track", "Vorhören", "Datei vorhören", "TrkPlay1Execute", 51},
    {"TrkAddBef1", "Track", "Davor einfügen", "Vor der Markierung in die Playlist einfügen", "TrkAddExecute", 52},
    {"TrkAddAft1", "Track", "Danach einfügen", "Nach der Markierung in die Playlist einfügen", "TrkAddExecute", 52},
    {"TrkAppend1", "Track", "Anhängen", "Ans Ende der Playlist anhängen", "TrkAddExecute", 52},
    {"TrkAddNext1", "Track", "Als Nächstes", "Nach dem laufenden Titel einfügen", "TrkAddExecute", 52},
    {"TrkDel1", "Track", "Löschen", "Datei auf dem Server löschen", "TrkDel1Execute", 67},
    {"TrkRen1", "Track", "Umbenennen", "Datei umbenennen", "FTPRenDir1Execute", 59},
    {"TrkEdit1", "Track", "Tags bearbeiten", "Cues und Tags bearbeiten", "TrkEdit1Execute", 59},
    {"TrkFTPNav1", "Track", "Im FTP-Reiter zeigen", "Ordner im FTP-Reiter zeigen", "TrkFTPNav1Execute", 77},
    {"TrkSend1", "Track", "An RadioBoss senden", "Datei direkt an RadioBoss senden", "TrkSend1Execute", 62},
    {"TrkSendLocal1", "Track", "An lokales RadioBoss senden", "Datei an das lokale RadioBoss senden", "TrkSend1Execute", 62},
    {"PreNew1", "Preset", "Neues Preset", "Neues Preset anlegen", "PreNewRen1Execute", 9},
    {"PreRen1", "Preset", "Preset umbenennen", "Preset umbenennen", "PreNewRen1Execute", 59},
    {"PreSave1", "Preset", "Preset speichern", "Preset speichern", "PresetSave", 7},
    {"PreDel1", "Preset", "Preset löschen", "Preset löschen", "PreDel1Execute", 67},
    {"PreLoad1", "Preset", "Preset laden", "Preset laden", "PresetLoad", 23},
    {"PreClose1", "Preset", "Preset schließen", "Preset schließen", "PreClose1Execute", 43},
    {"PreUp1", "Preset", "Nach oben", "Eintrag nach oben schieben", "PreCutCopyCloneUpDnExecute", 30},
    {"PreDn1", "Preset", "Nach unten", "Eintrag nach unten schieben", "PreCutCopyCloneUpDnExecute", 31},
    {"PreCut1", "Preset", "Ausschneiden", "Eintrag ausschneiden", "PreCutCopyCloneUpDnExecute", 64},
    {"PreCopy1", "Preset", "Kopieren", "Eintrag kopieren", "PreCutCopyCloneUpDnExecute", 65},
    {"PreClone1", "Preset", "Klonen", "Eintrag mit Preset klonen", "PreCutCopyCloneUpDnExecute", 66},
    {"PreCatNew1", "Preset", "Neue Kategorie", "Neue Kategorie anlegen", "PreCatNewRenExecute", 9},
    {"PreCatNewU1", "Preset", "Neue Unterkategorie", "Neue Unterkategorie anlegen", "PreCatNewRenExecute", 9},
    {"PreCatRen1", "Preset", "Kategorie umbenennen", "Kategorie umbenennen", "PreCatNewRenExecute", 59},
    {"PreCatDel1", "Preset", "Kategorie löschen", "Kategorie löschen", "PreCatDel1Execute", 67},
    {"PreIns1", "Preset", "Einfügen davor", "Eintrag davor einfügen", "PreInsAddLinkExecute", 68},
    {"PreAdd1", "Preset", "Einfügen danach", "Eintrag danach einfügen", "PreInsAddLinkExecute", 68},
    {"PreAddU1", "Preset", "Einfügen darunter", "Eintrag als Unterpunkt einfügen", "PreInsAddLinkExecute", 68},
    {"PreLink1", "Preset", "Preset verknüpfen", "Preset mit dem Eintrag verknüpfen", "PreInsAddLinkExecute", 69},
    {"PreUnLink1", "Preset", "Verknüpfung lösen", "Verknüpfung des Eintrags lösen", "PreUnLink1Execute", 70},
    {"TagsBeg1", "TagsTransport", "Anfang", "Zum Anfang", "TagsNav", 33},
    {"TagsFRew1", "TagsTransport", "Weit zurück", "Weit zurückspulen", "TagsNav", 34},
    {"TagsRew1", "TagsTransport", "Zurück", "Zurückspulen", "TagsNav", 35},
    {"TagsPre1", "TagsTransport", "Vorhören", "Vor dem Cue vorhören", "TagsNav", 36},
    {"TagsPlay1", "TagsTransport", "Abspielen", "Abspielen oder Pause", "TagsNav", 51},
    {"TagsFor1", "TagsTransport", "Vor", "Vorspulen", "TagsNav", 37},
    {"TagsFFor1", "TagsTransport", "Weit vor", "Weit vorspulen", "TagsNav", 38},
    {"TagsEnd1", "TagsTransport", "Ende", "Zum Ende", "TagsNav", 41},
    {"TagsSet1", "TagsTransport", "Cue setzen", "Cue an dieser Stelle setzen", "TagsNav", 42},
    {"TagsUndo1", "TagsTransport", "Rückgängig", "Cue zurücksetzen", "TagsNav", 45},
    {"TagsSave1", "TagsTransport", "Speichern", "Cues und Tags speichern", "TagsNav", 7},
    {"TagsQuit1", "TagsTransport", "Schließen", "Tag-Editor schließen", "TagsNav", 43},
    {"TagsTrimVT1", "TagsTransport", "VoiceTrack kürzen", "Stille am Anfang und Ende des VoiceTracks entfernen",
     "TagsTrimVT1Execute", 46},
    // The same texts as the German language file's "Adm-*" keys.
    {"AdmFuncFillTags1", "Admin", "Tags aus lokalen Dateien füllen (Titel ohne Tags)",
     "Bei Titeln, deren Tags in der Datenbank ganz leer sind, Titel, Interpret, Album, Genre und Jahr aus den "
     "lokalen Musikdateien eintragen",
     "AdmFuncFillTags1Execute", 59},
    {"AdmFuncGranTags1", "Admin", "Leere Tag-Felder aus lokalen Dateien ergänzen",
     "Bei allen Titeln nur die leeren Tag-Felder aus den lokalen Musikdateien ergänzen; vorhandene Werte bleiben",
     "AdmFuncGranTags1Execute", 59},
    {"AdmFuncOrphan1", "Admin", "Verwaiste Titel suchen und markieren",
     "Titel der Datenbank suchen, deren Datei auf dem Dateiserver fehlt, einen Bericht schreiben und sie nach "
     "Rückfrage als ungültig markieren",
     "AdmFuncOrphan1Execute", 50},
    {"AdmFuncOrphDel1", "Admin", "Markierte Titel prüfen und löschen",
     "Die als verwaist markierten Titel erneut prüfen und die weiterhin fehlenden endgültig aus der Datenbank "
     "löschen",
     "AdmFuncOrphDel1Execute", 67},
    {"AdmFuncOrphBack1", "Admin", "Markierte Titel wiederherstellen",
     "In einem Ordner des Dateiservers die als verwaist markierten, nicht gelöschten Titel, deren Datei wieder da "
     "ist, wieder gültig machen",
     "AdmFuncOrphBack1Execute", 45},
};

// One row of ListBoss: the caption goes into the first column, the hint into the second, and the
// image number to SetRowImage.
struct TBossRow {
    const char *Caption, *Hint;
    int Image;
};
// The rows appear in the list in this order, since each new item is appended.
const TBossRow kBossRows[] = {
    {"Stop", "Hält die Wiedergabe an dieser Stelle an", 44},
    {"Relaystop", "Beendet das Relaying eines Moderatoren-Streams", 40},
    {"Relaystart", "Startet das Relaying eines zu wählenden Moderators", 39},
    {"Getrandomplaylist", "Spielt eine beliebige Playliste aus dem im Reiter FTP gewählten Verzeichnis", 21},
    {"ClearPlaylist Up", "Playlisteneinträge überhalb dieser Zeile löschen", 67},
    {"setsendung", "Homepage-Trigger senden", 8},
    {"setcasttitle", "Text für Titelanzeige ändern", 59},
    {"dummytrack", "Dummy-Track (teil#.mp3) verlinken", 12},
    {"connect", "Broadcasting einschalten", 94},
    {"disconnect", "Broadcasting ausschalten", 95},
};

// One pop-up menu: its object name, the handler run before it shows, and its entries by action
// name, with "-" for a separator. An initializer_list only points at its elements, so a definition
// has to be used within the function that builds it; a copy kept for later would point at nothing.
struct TPopDef {
    const char *Name, *Handler;
    std::initializer_list<const char *> Items;
};
} // namespace

// Gives null for a name that is not in FActions, and the map stays empty until CreateControls has
// run through kActions. The lookups in CreateControls use the result without a test, so renaming
// an action means changing its name in the menus and the direct lookups as well.
QAction *TMainForm::Action(const QString &Name) const { return FActions.value(Name); }

// Builds the window from top to bottom and then wires it up. The order counts: the editor needs
// its list, the menus need the actions, the context menus need the finished menus, and the events
// need controls that already carry their names. The timer starts last. Controls belong to their Qt
// parents, so nothing here has to be deleted by hand.
void TMainForm::CreateControls() {
    resize(1024, 720);
    // Child widgets inherit this font unless they set their own, as the clock and the titles do.
    QFont formFont(QStringLiteral("Segoe UI"));
    formFont.setPixelSize(12);
    setFont(formFont);

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("Central"));
    // Stacks header, middle and player in the order they are added. Only the middle gets a stretch
    // factor, so it takes up any change of the window's height.
    auto *outer = Bare(new QVBoxLayout(central));

    // --- Header: clock, the three titles, speech switch.
    PnlTop = new QFrame(central);
    PnlTop->setObjectName(QStringLiteral("PnlTop"));
    PnlTop->setFixedHeight(55);
    auto *topL = Bare(new QHBoxLayout(PnlTop));
    PnlTopClock = MakePanel(PnlTop, "PnlTopClock", QStringLiteral("00:00:00"));
    PnlTopClock->setFixedWidth(90);
    PnlTopClock->setAlignment(Qt::AlignCenter);
    PnlTopClock->setFont(TitleFont());
    {
        // palette() returns a copy, so the changed colours must be set back on the panel to take
        // effect.
        QPalette p = PnlTopClock->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        p.setColor(QPalette::Window, QColor(0x69, 0x69, 0x69));
        PnlTopClock->setPalette(p);
    }
    // Groups the three titles into one widget, which stretches between the clock and the speech
    // panel, both of fixed width.
    PnlTopTitles = new QWidget(PnlTop);
    PnlTopTitles->setObjectName(QStringLiteral("PnlTopTitles"));
    auto *titlesL = Bare(new QHBoxLayout(PnlTopTitles));
    PnlTopPrev = MakePanel(PnlTopTitles, "PnlTopPrev");
    // Previous and next title have the same fixed width, and the current one gets the rest. As
    // laid out here, a header 1024 wide with the speech panel hidden leaves 1024 - 90 - 2 * 264 =
    // 406 pixels for it.
    PnlTopPrev->setFixedWidth(264);
    auto *prevL = Bare(new QVBoxLayout(PnlTopPrev));
    LblTopPrev = new QLabel(QStringLiteral("prev"), PnlTopPrev);
    LblTopPrev->setObjectName(QStringLiteral("LblTopPrev"));
    prevL->addWidget(LblTopPrev);
    PnlTopCurr = MakePanel(PnlTopTitles, "PnlTopCurr");
    auto *currL = Bare(new QVBoxLayout(PnlTopCurr));
    PnlTopCurTop = new QWidget(PnlTopCurr);
    PnlTopCurTop->setObjectName(QStringLiteral("PnlTopCurTop"));
    // Of the header's 55 pixels this row takes 21, which leaves 34 for the current title below it.
    PnlTopCurTop->setFixedHeight(21);
    auto *curTopL = Bare(new QHBoxLayout(PnlTopCurTop));
    PnlTopCurDur = MakePanel(PnlTopCurTop, "PnlTopCurDur", QStringLiteral("0:00:00"));
    PnlTopCurDur->setFixedWidth(65);
    PnlTopCurDur->setAlignment(Qt::AlignCenter);
    TrackProg = new TTrackBar(PnlTopCurTop);
    TrackProg->setObjectName(QStringLiteral("TrackProg"));
    // Disabled, so the bar only displays a position and cannot be moved by the user.
    TrackProg->setEnabled(false);
    TrackProg->setMaximum(100000);
    TrackProg->setPageStep(5000);
    // Ticks 5000 apart divide a range of 0 to 100000 into 20 parts, and the page step has the same
    // size.
    TrackProg->setTickInterval(5000);
    curTopL->addWidget(PnlTopCurDur);
    curTopL->addWidget(TrackProg, 1);
    LblTopCurr = new QLabel(QStringLiteral("curr"), PnlTopCurr);
    LblTopCurr->setObjectName(QStringLiteral("LblTopCurr"));
    // A label leaves its background unpainted by default; with this on, a background colour set in
    // its palette becomes visible.
    LblTopCurr->setAutoFillBackground(true);
    currL->addWidget(PnlTopCurTop);
    currL->addWidget(LblTopCurr, 1);
    PnlTopNext = MakePanel(PnlTopTitles, "PnlTopNext");
    PnlTopNext->setFixedWidth(264);
    auto *nextL = Bare(new QVBoxLayout(PnlTopNext));
    LblTopNext = new QLabel(QStringLiteral("next"), PnlTopNext);
    LblTopNext->setObjectName(QStringLiteral("LblTopNext"));
    nextL->addWidget(LblTopNext);
    // The three titles share font, centring and wrapping. Wrapping lets a long title run over
    // several lines instead of asking for more width.
    for (QLabel *l : {LblTopPrev, LblTopCurr, LblTopNext}) {
        // Titles come from the playout system: never rich text.
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        l->setFont(TitleFont());
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(p);
    }
    titlesL->addWidget(PnlTopPrev);
    titlesL->addWidget(PnlTopCurr, 1);
    titlesL->addWidget(PnlTopNext);
    PnlTopSpeak = MakePanel(PnlTop, "PnlTopSpeak");
    PnlTopSpeak->setFixedWidth(32);
    PnlTopSpeak->SetColor(Qt::red);
    // Hidden at the start. A hidden widget takes no room in the layout, so the titles spread over
    // its 32 pixels until it is shown.
    PnlTopSpeak->setVisible(false);
    topL->addWidget(PnlTopClock);
    topL->addWidget(PnlTopTitles, 1);
    topL->addWidget(PnlTopSpeak);
    // The whole header starts hidden, and the middle area uses its 55 pixels meanwhile.
    PnlTop->setVisible(false);
    outer->addWidget(PnlTop);

    // --- Middle: working area, splitter, sources, transfer progress.
    PnlMid = new QWidget(central);
    PnlMid->setObjectName(QStringLiteral("PnlMid"));
    // The vertical layout holds the working row and, below it, the transfer bar. The row's own
    // layout is created without a parent and belongs to this one once addLayout has taken it.
    auto *midV = Bare(new QVBoxLayout(PnlMid));
    auto *midH = Bare(new QHBoxLayout());
    PnlLeft = new QWidget(PnlMid);
    PnlLeft->setObjectName(QStringLiteral("PnlLeft"));
    auto *leftL = Bare(new QVBoxLayout(PnlLeft));
    // Tabs are added in the order playlist, FTP, preset, on air, which gives them the indexes 0 to
    // 3.
    PageCtrlLeft = new QTabWidget(PnlLeft);
    PageCtrlLeft->setObjectName(QStringLiteral("PageCtrlLeft"));

    TabPlay = new QWidget(PageCtrlLeft);
    TabPlay->setObjectName(QStringLiteral("TabPlay"));
    {
        auto *l = Bare(new QVBoxLayout(TabPlay));
        PnlPlay = MakePanel(TabPlay, "PnlPlay");
        PnlPlay->setFixedHeight(25);
        PnlPlay->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Kept in a local variable only: once the editor exists, the code below reaches the
        // playlist through FEditor->View().
        QTreeWidget *playList =
            MakeList(TabPlay, "PlayList", {{"Titel", 0}, {"Pfad", 0}, {"Tag", 0}, {"Start", 70}}, true);
        DragSource(playList, true);
        // Title, folder and cast title share the room; the start shows whole.
        FitColumnsToView(playList, {{60, 50}, {60, 30}, {60, 20}, {70, 0}});
        l->addWidget(PnlPlay);
        l->addWidget(playList, 1);
        // The editor's document owns the rows from here on.
        InstallPlaylistEditor();
        // The editor takes a reference to the host object, so FEditorHost must be set by now; this
        // line cannot move above the install call.
        FEditor = new TPlaylistEditor(*FEditorHost, playList, this);
    }
    PageCtrlLeft->addTab(TabPlay, QStringLiteral("Playlist"));

    TabFTP = new QWidget(PageCtrlLeft);
    TabFTP->setObjectName(QStringLiteral("TabFTP"));
    {
        auto *l = Bare(new QVBoxLayout(TabFTP));
        PnlFTP = MakePanel(TabFTP, "PnlFTP");
        PnlFTP->setFixedHeight(25);
        ListFTP = MakeList(TabFTP, "ListFTP", {{"Datei / Verzeichnis", 0}, {"Größe", 80}, {"Geändert", 120}}, true);
        // One pair for each column, in column order. 80 and 120 repeat the widths given to
        // MakeList, and only the name column has a second number other than 0. A change to the
        // columns has to be made in both places.
        FitColumnsToView(ListFTP, {{100, 1}, {80, 0}, {120, 0}});
        l->addWidget(PnlFTP);
        l->addWidget(ListFTP, 1);
    }
    PageCtrlLeft->addTab(TabFTP, QStringLiteral("FTP"));

    TabPreset = new QWidget(PageCtrlLeft);
    TabPreset->setObjectName(QStringLiteral("TabPreset"));
    {
        auto *l = Bare(new QVBoxLayout(TabPreset));
        PnlPreset = MakePanel(TabPreset, "PnlPreset");
        PnlPreset->setFixedHeight(25);
        // Built by hand and not with MakeList, because presets form a real tree: its nodes must
        // expand and show their branches, which MakeList switches off.
        PreTree = new QTreeWidget(TabPreset);
        PreTree->setObjectName(QStringLiteral("PreTree"));
        PreTree->setHeaderHidden(true);
        // Keeps a double click from opening an editor in the row, as the double click is bound to
        // a handler below.
        PreTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // MakeList would have set this; without it the tree would not emit the signal that opens
        // PopPreTree.
        PreTree->setContextMenuPolicy(Qt::CustomContextMenu);
        l->addWidget(PnlPreset);
        l->addWidget(PreTree, 1);
    }
    PageCtrlLeft->addTab(TabPreset, QStringLiteral("Preset"));

    TabOnAirPL = new QWidget(PageCtrlLeft);
    TabOnAirPL->setObjectName(QStringLiteral("TabOnAirPL"));
    {
        auto *l = Bare(new QVBoxLayout(TabOnAirPL));
        PnlOnAir = MakePanel(TabOnAirPL, "PnlOnAir");
        PnlOnAir->setFixedHeight(25);
        auto *pl = Bare(new QHBoxLayout(PnlOnAir));
        // The stretch comes first and pushes the check box to the right edge of the panel.
        pl->addStretch(1);
        ChkBossLocal = new QCheckBox(QStringLiteral("Intern"), PnlOnAir);
        ChkBossLocal->setObjectName(QStringLiteral("ChkBossLocal"));
        ChkBossLocal->setFixedWidth(72);
        // Starts hidden and has its click handler bound below regardless, so showing it later
        // needs no further wiring.
        ChkBossLocal->setVisible(false);
        pl->addWidget(ChkBossLocal);
        // This list is not passed to FitColumnsToView, so the columns start at the widths from
        // MakeList: 160, 160, 160, 65 and 30, together 575 pixels.
        OnAirList = MakeList(TabOnAirPL, "OnAirList",
                             {{"Titel", 0}, {"Pfad", 0}, {"Tag", 0}, {"Start", 65}, {"#", 30}}, true);
        DragSource(OnAirList, true);
        l->addWidget(PnlOnAir);
        l->addWidget(OnAirList, 1);
    }
    PageCtrlLeft->addTab(TabOnAirPL, QStringLiteral("OnAir"));
    // Hiding keeps the page and its index 3 in place, unlike removing it. The index is looked up
    // by widget, so the line still holds if tabs are added or moved.
    PageCtrlLeft->setTabVisible(PageCtrlLeft->indexOf(TabOnAirPL), false);
    leftL->addWidget(PageCtrlLeft, 1);

    PnlTags = new QFrame(PnlLeft);
    PnlTags->setObjectName(QStringLiteral("PnlTags"));
    // When shown, the panel takes 344 pixels from the tabs above it, as only those have a stretch
    // factor.
    PnlTags->setFixedHeight(344);
    // The tags panel object (tagspanel.cpp) fills it with the cue and tag editor.
    PnlTags->setVisible(false);
    leftL->addWidget(PnlTags);

    Splitter1 = new TSplitterBar(PnlMid);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setFixedWidth(6);

    PageCtrlSrc = new QTabWidget(PnlMid);
    PageCtrlSrc->setObjectName(QStringLiteral("PageCtrlSrc"));
    PageCtrlSrc->setMinimumWidth(454);
    // A fixed width sets minimum and maximum at once, so the layout cannot resize the source tabs
    // by itself. In a window 1024 wide the left side gets 1024 - 6 - 454 = 564 pixels.
    PageCtrlSrc->setFixedWidth(454);
    // Needs the source tabs to exist, hence the call here and not where the splitter is made. The
    // 454 matches the width set just above, so change them together.
    Splitter1->SetTarget(PageCtrlSrc, 454);

    // Describes one source tab. The three double pointers are addresses of form members, which the
    // loop fills in, so a row must name the members that belong to its own tab.
    struct TSrcDef {
        const char *Tab, *Caption, *Panel, *List;
        bool Multi;
        QWidget **TabPtr;
        TPanel **PnlPtr;
        QTreeWidget **ListPtr;
    };
    // The order of the rows is the order of the tabs. Song and voice track allow several rows to
    // be selected, the other lists a single one.
    const TSrcDef srcs[] = {
        {"TabSong", "Song", "PnlSong", "ListSong", true, &TabSong, &PnlSong, &ListSong},
        {"TabVT", "VoiceTrack", "PnlVT", "ListVT", true, &TabVT, &PnlVT, &ListVT},
        {"TabJingle", "Jingle", "PnlJingle", "ListJingle", false, &TabJingle, &PnlJingle, &ListJingle},
        {"TabDrop", "Drop", "PnlDrop", "ListDrop", false, &TabDrop, &PnlDrop, &ListDrop},
        {"TabOpener", "Opener", "PnlOpener", "ListOpener", false, &TabOpener, &PnlOpener, &ListOpener},
        {"TabPromo", "Promo", "PnlPromo", "ListPromo", false, &TabPromo, &PnlPromo, &ListPromo},
        {"TabCont", "Beiträge", "PnlCont", "ListCont", false, &TabCont, &PnlCont, &ListCont},
    };
    // Builds each source tab the same way: heading panel, list, and for two of the tabs an extra
    // area. Those two are recognised by object name, so renaming TabVT or TabSong in the table
    // would drop their extras.
    for (const TSrcDef &s : srcs) {
        auto *tab = new QWidget(PageCtrlSrc);
        tab->setObjectName(QLatin1String(s.Tab));
        auto *l = Bare(new QVBoxLayout(tab));
        TPanel *pnl = MakePanel(tab, s.Panel);
        pnl->setFixedHeight(25);
        pnl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->addWidget(pnl);
        // Added between heading and list, so the recorder controls sit above the voice track
        // files.
        if (tab->objectName() == QLatin1String("TabVT")) {
            PnlRec = MakePanel(tab, "PnlRec");
            PnlRec->setFixedHeight(84);
            // Not passed through Bare, so the button and the meter keep the style's usual margins
            // and spacing.
            auto *rl = new QHBoxLayout(PnlRec);
            bRecord = new QPushButton(QStringLiteral("Record"), PnlRec);
            bRecord->setObjectName(QStringLiteral("bRecord"));
            auto *meterCol = Bare(new QVBoxLayout());
            ProgressBarVT = new TPaintBox(PnlRec);
            ProgressBarVT->setObjectName(QStringLiteral("ProgressBarVT"));
            ProgressBarVT->setMinimumHeight(21);
            stStatus = new QLabel(PnlRec);
            stStatus->setObjectName(QStringLiteral("stStatus"));
            // The status is shown literally; characters such as "<" in it are not read as markup.
            stStatus->setTextFormat(Qt::PlainText);
            meterCol->addWidget(ProgressBarVT, 1);
            meterCol->addWidget(stStatus);
            rl->addWidget(bRecord);
            rl->addLayout(meterCol, 1);
            l->addWidget(PnlRec);
        }
        QTreeWidget *list = MakeList(tab, s.List, {{"Datei / Verzeichnis", 0}}, s.Multi);
        // Overrides the setting from MakeList. The only column then fills the whole list and does
        // not stay at 160 pixels.
        list->header()->setStretchLastSection(true);
        DragSource(list, false);
        l->addWidget(list, 1);
        // The search area is added after the list and therefore appears below it.
        if (tab->objectName() == QLatin1String("TabSong")) {
            PnlSearch = new QFrame(tab);
            PnlSearch->setObjectName(QStringLiteral("PnlSearch"));
            auto *sl = new QVBoxLayout(PnlSearch);
            auto *row = Bare(new QHBoxLayout());
            EdSongSearch = new QLineEdit(PnlSearch);
            EdSongSearch->setObjectName(QStringLiteral("EdSongSearch"));
            BtnSongSearch = new QPushButton(QStringLiteral("Suchen"), PnlSearch);
            BtnSongSearch->setObjectName(QStringLiteral("BtnSongSearch"));
            CBSongSearchRepeatRule = new QCheckBox(QStringLiteral("Wiederholregel"), PnlSearch);
            CBSongSearchRepeatRule->setObjectName(QStringLiteral("CBSongSearchRepeatRule"));
            CBSongSearchRepeatRule->setChecked(true);
            row->addWidget(EdSongSearch, 1);
            row->addWidget(BtnSongSearch);
            row->addWidget(CBSongSearchRepeatRule);
            sl->addLayout(row);
            GBSongSearchOpts = new QGroupBox(QStringLiteral("Suche in"), PnlSearch);
            GBSongSearchOpts->setObjectName(QStringLiteral("GBSongSearchOpts"));
            auto *gl = new QGridLayout(GBSongSearchOpts);
            // Pairs of object name and caption, in the order in which the grid is filled. The
            // first one is checked at the start, so moving another pair to the top changes the
            // default search mode.
            const char *const rbs[][2] = {{"RBSongSearchFile", "Dateien"},     {"RBSongSearchDBArtTit", "Interpret + Titel"},
                                          {"RBSongSearchDBAll", "Alle Felder"}, {"RBSongSearchDBArtist", "Interpret"},
                                          {"RBSongSearchDBTitle", "Titel"},     {"RBSongSearchDBGenre", "Genre"},
                                          {"RBSongSearchDBFile", "Dateiname"},  {"RBSongSearchDBAllFn", "Alles + Dateiname"}};
            int i = 0;
            for (const auto &r : rbs) {
                auto *rb = new QRadioButton(QString::fromUtf8(r[1]), GBSongSearchOpts);
                rb->setObjectName(QLatin1String(r[0]));
                if (i == 0)
                    rb->setChecked(true);
                // Four buttons to a row: number 5, RBSongSearchDBGenre, lands in row 5 / 4 = 1 and
                // column 5 % 4 = 1. The eight buttons fill two rows exactly.
                gl->addWidget(rb, i / 4, i % 4);
                ++i;
            }
            sl->addWidget(GBSongSearchOpts);
            // The Song list has the tab to itself until the search area is shown.
            PnlSearch->setVisible(false);
            l->addWidget(PnlSearch);
        }
        // After adding the tab, the widgets are stored through the table's pointers. Until its
        // turn in the loop has passed, a member such as ListSong is not to be used.
        PageCtrlSrc->addTab(tab, QString::fromUtf8(s.Caption));
        *s.TabPtr = tab;
        *s.PnlPtr = pnl;
        *s.ListPtr = list;
    }
    TabBoss = new QWidget(PageCtrlSrc);
    TabBoss->setObjectName(QStringLiteral("TabBoss"));
    {
        auto *l = Bare(new QVBoxLayout(TabBoss));
        // The command column starts at 150 pixels, and the hint column takes the rest through the
        // stretched last section. Set apart from the table above because this tab has no heading
        // panel.
        ListBoss = MakeList(TabBoss, "ListBoss", {{"Kommando an RadioBoss", 150}, {"Hinweis", 0}}, false);
        ListBoss->header()->setStretchLastSection(true);
        // Its rows are dragged into the playlist lists.
        DragSource(ListBoss, false);
        for (const TBossRow &r : kBossRows) {
            // Passing the list as parent appends the item and makes the list its owner.
            auto *it = new QTreeWidgetItem(ListBoss);
            it->setText(0, QString::fromUtf8(r.Caption));
            it->setText(1, QString::fromUtf8(r.Hint));
            SetRowImage(it, r.Image);
        }
        l->addWidget(ListBoss, 1);
    }
    PageCtrlSrc->addTab(TabBoss, QStringLiteral("RadioBoss"));

    // Only the left side has a stretch factor, so it takes what the splitter and the source tabs
    // leave over.
    midH->addWidget(PnlLeft, 1);
    midH->addWidget(Splitter1);
    midH->addWidget(PageCtrlSrc);
    midV->addLayout(midH, 1);
    ProgressBar1 = new QProgressBar(PnlMid);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // Takes no room until it is shown, and then pushes in below the working row.
    ProgressBar1->setVisible(false);
    midV->addWidget(ProgressBar1);
    outer->addWidget(PnlMid, 1);

    // --- Bottom: the pre-listening player.
    PnlBot = new QFrame(central);
    PnlBot->setObjectName(QStringLiteral("PnlBot"));
    PnlBot->setFixedHeight(44);
    {
        auto *l = new QHBoxLayout(PnlBot);
        LblPlayerTag = new QLabel(QStringLiteral("-"), PnlBot);
        LblPlayerTag->setObjectName(QStringLiteral("LblPlayerTag"));
        LblPlayerTag->setTextFormat(Qt::PlainText);
        // A long tag is cut off; it never makes the window wider.
        LblPlayerTag->setMinimumWidth(1);
        TrackPlayPos = new QSlider(Qt::Horizontal, PnlBot);
        TrackPlayPos->setObjectName(QStringLiteral("TrackPlayPos"));
        // Disabled at the start, like the buttons beside it, so the position cannot be dragged
        // before some other code enables it.
        TrackPlayPos->setEnabled(false);
        // Tag and slider share the free width in the ratio 2 to 3: of 500 spare pixels about 200
        // go to the tag and 300 to the slider.
        l->addWidget(LblPlayerTag, 2);
        l->addWidget(TrackPlayPos, 3);
        const char *const btns[][2] = {{"BitBtnPlay", "Play"},
                                       {"BitBtnPause", "Pause"},
                                       {"BitBtnStop", "Stop"},
                                       {"BitBtnTags", "Tags"},
                                       {"BitBtnLive", "Live"}};
        // Runs parallel to btns: the entry at each index receives the button of the same index. A
        // new button needs an entry in both arrays and a higher loop limit, as the 5 is written
        // out.
        QPushButton **ptrs[] = {&BitBtnPlay, &BitBtnPause, &BitBtnStop, &BitBtnTags, &BitBtnLive};
        for (int i = 0; i < 5; ++i) {
            auto *b = new QPushButton(QLatin1String(btns[i][1]), PnlBot);
            b->setObjectName(QLatin1String(btns[i][0]));
            b->setEnabled(false);
            l->addWidget(b);
            *ptrs[i] = b;
        }
        // Starts both disabled and hidden, so it needs two switches before it can be used.
        BitBtnLive->setVisible(false);
    }
    outer->addWidget(PnlBot);
    setCentralWidget(central);

    // --- Status bar: spoken text and connection state.
    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // Panels are told apart by the order they are added: first the wide one for text, then the one
    // for the connection state.
    StatusBar1->AddPanel(800);
    StatusBar1->AddPanel(225)->setText(QStringLiteral("-"));
    setStatusBar(StatusBar1);

    // --- Non-visual components.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Five ticks a second. The timer is only set up here and started at the very end of this
    // method.
    Timer1->setInterval(200);
    CueTimer = new QTimer(this);
    CueTimer->setObjectName(QStringLiteral("CueTimer"));
    // A hundred ticks a second while it runs. Unlike Timer1 it is not started in this method.
    CueTimer->setInterval(10);

    // --- Actions.
    for (const TActionDef &d : kActions) {
        auto *a = new QAction(QString::fromUtf8(d.Caption), this);
        // Must come before BindHandler and the insert into FActions, because both use the object
        // name as their key.
        a->setObjectName(QLatin1String(d.Name));
        a->setToolTip(QString::fromUtf8(d.Hint));
        a->setStatusTip(QString::fromUtf8(d.Hint));
        // The category and the handler's name stay readable on the action itself as dynamic
        // properties.
        a->setProperty("category", QLatin1String(d.Category));
        a->setProperty("handler", QLatin1String(d.Handler));
        a->setIcon(BilderIcon(d.Image));
        // The handler need not exist yet, as the name is looked up when the action triggers.
        // Triggering covers menu clicks and shortcuts alike.
        BindHandler(a, QStringLiteral("OnExecute"), QLatin1String(d.Handler));
        FActions.insert(a->objectName(), a);
    }
    // A disabled action ignores its shortcut too, so Ctrl+B does nothing until the action is
    // enabled.
    Action(QStringLiteral("TagsTrimVT1"))->setEnabled(false);
    Action(QStringLiteral("TagsTrimVT1"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    // A shortcut works only while its action is attached to a widget. This one is in none of the
    // menus below, so it is added to the form itself.
    addAction(Action(QStringLiteral("TagsTrimVT1")));
    // It stays in PopTracks but is not displayed there until it is made visible.
    Action(QStringLiteral("TrkAddNext1"))->setVisible(false);
    // Closes the window and does not quit the program directly, so a close event can still be
    // refused.
    SetHandler(QStringLiteral("FileExit1Execute"), [this] { close(); });

    // --- Pop-up menus.
    const TPopDef pops[] = {
        {"PopFTP", "PopFTPPopup",
         {"FTPOpnFldr1", "PLOpen1", "PLNeu1", "PLIns1", "PLApd1", "PLRepl1", "-", "PLSendNext1", "PLSendApd1",
          "PLSendRepl1", "-", "FTPzuSong1", "FTPzuVT1", "FTPzuJingle1", "FTPzuDrop1", "FTPzuOpnr1", "FTPzuPromo1",
          "FTPzuCont1", "FTPzuUserUL1", "-", "FTPMkDir1", "FTPRenDir1", "FTPDel1", "-", "FTPDnLoad1", "FTPEdit1",
          "FTPUpload1"}},
        {"PopPlay", "PopPlayPopup",
         {"PLUp1", "PLDown1", "PLPlay1", "-", "PLEditComm1", "PLInsComm1", "PLDel1", "PLFTPJmp1", "-", "PLSpeich1",
          "PLSpUnt1", "PLFTPNav1"}},
        {"PopTracks", "PopTracksPopup",
         {"TrkAppend1", "TrkAddBef1", "TrkAddAft1", "TrkAddNext1", "TrkSend1", "TrkSendLocal1", "-", "TrkPlay1", "-",
          "TrkDel1", "TrkRen1", "TrkEdit1", "TrkFTPNav1"}},
        {"PopOnAir", "PopOnAirPopup",
         {"PLUp1", "PLDown1", "PLPlay1", "-", "PLEditComm1", "PLInsComm1", "PLDel1", "-", "PLStart1", "PLFTPJmp1", "-",
          "PLStopOL1", "PLFTPNav1"}},
        {"PopPreTree", "PopPreTreePopup",
         {"PreLoad1", "PreSave1", "PreRen1", "PreNew1", "PreDel1", "PreClose1", "-", "PreCut1", "PreCopy1",
          "PreClone1", "PreIns1", "PreAdd1", "PreAddU1", "PreLink1", "PreUnLink1", "-", "PreCatNew1", "PreCatNewU1",
          "PreCatRen1", "PreCatDel1", "PreUp1", "PreDn1"}},
        {"PopAdmin", "",
         {"AdmFuncFillTags1", "AdmFuncGranTags1", "AdmFuncOrphan1", "AdmFuncOrphDel1", "AdmFuncOrphBack1"}},
    };
    // Matches pops entry by entry, six in each. The loop pairs them by position alone, so a menu
    // inserted in one list must go to the same place in the other.
    QMenu **popPtrs[] = {&PopFTP, &PopPlay, &PopTracks, &PopOnAir, &PopPreTree, &PopAdmin};
    int pi = 0;
    for (const TPopDef &d : pops) {
        auto *m = new QMenu(this);
        m->setObjectName(QLatin1String(d.Name));
        for (const char *item : d.Items) {
            // Entries are the shared actions themselves, not copies. PLUp1 appears in PopPlay and
            // in PopOnAir, and disabling it greys it out in both.
            if (qstrcmp(item, "-") == 0)
                m->addSeparator();
            else
                m->addAction(Action(QLatin1String(item)));
        }
        // The empty handler name of PopAdmin makes BindHandler return at once, so that menu opens
        // without a preparing call.
        BindHandler(m, QStringLiteral("OnPopup"), QLatin1String(d.Handler));
        *popPtrs[pi++] = m;
    }
    // Copies the menu pointers, so it has to follow the loop that fills them. The song, voice
    // track, jingle and other source lists share PopTracks, as does ListBoss. PopAdmin is tied to
    // no list here.
    const std::pair<QAbstractItemView *, QMenu *> listPops[] = {
        {FEditor->View(), PopPlay},   {ListFTP, PopFTP},     {PreTree, PopPreTree}, {OnAirList, PopOnAir},
        {ListSong, PopTracks}, {ListVT, PopTracks},   {ListJingle, PopTracks}, {ListDrop, PopTracks},
        {ListOpener, PopTracks}, {ListPromo, PopTracks}, {ListCont, PopTracks}, {ListBoss, PopTracks},
    };
    for (const auto &lp : listPops) {
        // Plain copies for the lambda to capture by value; lp is gone long before the signal
        // arrives.
        QAbstractItemView *list = lp.first;
        QMenu *menu = lp.second;
        // Item views report the click in viewport coordinates, so the viewport does the mapping.
        // Mapping from the list itself would place the menu too high by the height of the header.
        connect(list, &QWidget::customContextMenuRequested, this, [list, menu](const QPoint &P) {
            menu->popup(list->viewport()->mapToGlobal(P));
        });
    }

    // --- The program menu: the settings item (F10), which has no system menu
    // to live in on Linux desktops, and the exit action.
    QMenu *prog = menuBar()->addMenu(QStringLiteral("&Datei"));
    prog->setObjectName(QStringLiteral("MenuProgram"));
    // A separate action from Settings1 in the table, but bound to the same handler name, so both
    // open the settings the same way.
    QAction *settingsItem = prog->addAction(QStringLiteral("Einstellungen"));
    settingsItem->setObjectName(QStringLiteral("SysMenuSettings"));
    settingsItem->setShortcut(QKeySequence(Qt::Key_F10));
    // The key works wherever the focus is inside this window, but not while another window of the
    // program is active.
    settingsItem->setShortcutContext(Qt::WindowShortcut);
    SetHandler(QStringLiteral("Settings1Execute"), [this] { Settings1Execute(); });
    BindHandler(settingsItem, QStringLiteral("OnExecute"), QStringLiteral("Settings1Execute"));
    // The exit entry reuses the action from kActions and so brings its icon, hint and handler
    // along.
    prog->addSeparator();
    prog->addAction(Action(QStringLiteral("FileExit1")));

    // --- Events of the controls, each by its handler's name.
    SetHandler(QStringLiteral("PnlTopClockDblClick"), [this] { PnlTopClockDblClick(); });
    SetHandler(QStringLiteral("PnlOnAirDblClick"), [this] { PnlOnAirDblClick(); });
    SetHandler(QStringLiteral("PageCtrlLeftChange"), [this] { PageCtrlLeftChange(); });
    SetHandler(QStringLiteral("PnlTopResize"), [this] { PnlTopResize(); });
    const QString onClick = QStringLiteral("OnClick"), onDblClick = QStringLiteral("OnDblClick"),
                  onKey = QStringLiteral("OnKeyPress"), onSelect = QStringLiteral("OnSelectItem");
    BindHandler(PnlTopClock, onDblClick, QStringLiteral("PnlTopClockDblClick"));
    BindHandler(PnlTopSpeak, onClick, QStringLiteral("PnlTopSpeakClick"));
    // Bound only after the tabs were added. Adding the first page makes it current and emits
    // currentChanged, and with an earlier binding the handler would have run on a half-built
    // window.
    BindHandler(PageCtrlLeft, QStringLiteral("OnChange"), QStringLiteral("PageCtrlLeftChange"));
    BindHandler(PageCtrlSrc, QStringLiteral("OnChange"), QStringLiteral("PageCtrlSrcChange"));
    BindHandler(PnlPlay, onDblClick, QStringLiteral("PnlTrackDblClick"));
    // The double click reports only when it hits a row; a click on the empty area below the rows
    // does not run the handler.
    BindHandler(FEditor->View(), onDblClick, QStringLiteral("PlayListDblClick"));
    // Dropping and dragging over are two bindings with a filter each. The drag-over handler can
    // answer while the mouse still moves; the drop handler gets the release.
    BindHandler(FEditor->View(), QStringLiteral("OnDragDrop"), QStringLiteral("PlayListDragDrop"));
    BindHandler(FEditor->View(), QStringLiteral("OnDragOver"), QStringLiteral("PlayListDragOver"));
    BindHandler(FEditor->View(), onKey, QStringLiteral("ListKeyPress"));
    BindHandler(FEditor->View(), onSelect, QStringLiteral("PlayListSelectItem"));
    BindHandler(ListFTP, onDblClick, QStringLiteral("ListFTPDblClick"));
    // ListKeyPress serves the playlist, the FTP list, the on-air list and the source lists. The
    // sender in the call says which one the key came from.
    BindHandler(ListFTP, onKey, QStringLiteral("ListKeyPress"));
    BindHandler(ListFTP, onSelect, QStringLiteral("ListFTPSelectItem"));
    // Runs for changes made by the program as well, for instance when the tree is refilled and its
    // current node goes away.
    BindHandler(PreTree, QStringLiteral("OnChange"), QStringLiteral("PreTreeChange"));
    BindHandler(PreTree, QStringLiteral("OnCollapsed"), QStringLiteral("PreTreeCollapsed"));
    BindHandler(PreTree, onDblClick, QStringLiteral("PreTreeDblClick"));
    BindHandler(PreTree, QStringLiteral("OnExpanded"), QStringLiteral("PreTreeExpanded"));
    BindHandler(PreTree, onKey, QStringLiteral("PreTreeKeyPress"));
    BindHandler(PnlOnAir, onDblClick, QStringLiteral("PnlOnAirDblClick"));
    BindHandler(ChkBossLocal, onClick, QStringLiteral("ChkBossLocalClick"));
    BindHandler(OnAirList, onDblClick, QStringLiteral("OnAirListDblClick"));
    BindHandler(OnAirList, QStringLiteral("OnDragDrop"), QStringLiteral("OnAirListDragDrop"));
    BindHandler(OnAirList, QStringLiteral("OnDragOver"), QStringLiteral("OnAirListDragOver"));
    BindHandler(OnAirList, onKey, QStringLiteral("ListKeyPress"));
    BindHandler(OnAirList, onSelect, QStringLiteral("OnAirListSelectItem"));
    // The same handler as for PnlPlay above, with the panel as the sender.
    for (TPanel *p : {PnlSong, PnlVT, PnlJingle, PnlDrop, PnlOpener, PnlPromo, PnlCont})
        BindHandler(p, onDblClick, QStringLiteral("PnlTrackDblClick"));
    // ListBoss joins the file lists here, although it was built outside their table, so its rows
    // react to double click, keys and selection through the same handlers.
    for (QTreeWidget *l : {ListSong, ListVT, ListJingle, ListDrop, ListOpener, ListPromo, ListCont, ListBoss}) {
        BindHandler(l, onDblClick, QStringLiteral("TrackDblClick"));
        BindHandler(l, onKey, QStringLiteral("ListKeyPress"));
        BindHandler(l, onSelect, QStringLiteral("ListTrackSelectItem"));
    }
    // The filter sees a key before the edit field does. A key the handler marks as handled, such
    // as Enter with code 13, never reaches the field.
    BindHandler(EdSongSearch, onKey, QStringLiteral("EdSongSearchKeyPress"));
    // Collects the buttons from the group box, so a new row in rbs is bound without a change here.
    // The buttons must exist by this point.
    for (QRadioButton *rb : GBSongSearchOpts->findChildren<QRadioButton *>())
        BindHandler(rb, onClick, QStringLiteral("RBSongSearchModeClick"));
    // A frame has no signal for being resized, and BindHandler has no branch for it, so this only
    // records the name. The resize events themselves reach the form through the event filters
    // installed below.
    FHandlerTable.Bind(PnlTop->objectName(), QStringLiteral("OnResize"), QStringLiteral("PnlTopResize"));
    // The form's resize also lays out the tags panel.
    FHandlerTable.Bind(objectName(), QStringLiteral("OnResize"), QStringLiteral("FormResizeTags"));
    PnlTop->installEventFilter(this);
    // The form also filters its own events, so its resizes and those of the header pass through
    // the same eventFilter method.
    installEventFilter(this);
    // The connection ends with the form, which is named as its context, so no tick can reach a
    // destroyed window.
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(StatusBar1, &TStatusBar::MouseDown, this,
            [this](Qt::MouseButton B, int X, int Y) { StatusBarMouseDown(B, X, Y); });
    // Keys, focus return and box speech for every window of the program.
    InstallWindowPolicy(this);
    InstallFocusSpeech();
    InstallMissingConfigReaction();
    // Started last, so that a tick finds the controls, the actions and the bindings in place. The
    // first one comes about 200 ms later, once the event loop is running.
    Timer1->start();
}
