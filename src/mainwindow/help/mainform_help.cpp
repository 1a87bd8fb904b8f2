// Help, version history and the update reminder: the main window's openers,
// their menu, and the starts of the online help index fetch and the update
// reminder. Their keys (F1, F11, F12) are in the window's key tables.
#include "mainwindow/shell/mainform.h"

#include "core/kvxshared.h"
#include "core/log.h"
#include "core/settings/standortini.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "helpform.h"
#include "mainwindow/help/rules/helpindex.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/appdirs.h"
#include "updatereminder.h"
#include "verinfoform.h"
#include "mainwindow/help/rules/webaccess.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>

namespace {
// The online index is a list of page names; anything bigger is not one.
constexpr qsizetype MaxHelpIndexReply = 1024 * 1024;
} // namespace

// The German captions hold only until ApplyHelpTexts replaces them. It finds the menu and actions
// by the object names set here, so the names must match in both methods.
void TMainForm::InstallHelp() {
    QMenu *menu = menuBar()->addMenu(QStringLiteral("&Hilfe"));
    menu->setObjectName(QStringLiteral("MenuHelp"));
    QAction *help = menu->addAction(QStringLiteral("Hilfe F1"));
    help->setObjectName(QStringLiteral("HelpShow1"));
    SetHandler(QStringLiteral("HelpShow1Execute"), [this] { ShowHelpWindow(HelpContextChapter()); });
    BindHandler(help, QStringLiteral("OnExecute"), QStringLiteral("HelpShow1Execute"));
    QAction *history = menu->addAction(QStringLiteral("Versionsgeschichte F12"));
    history->setObjectName(QStringLiteral("VerInfoShow1"));
    SetHandler(QStringLiteral("VerInfoShow1Execute"), [this] { OpenVersionHistory(); });
    BindHandler(history, QStringLiteral("OnExecute"), QStringLiteral("VerInfoShow1Execute"));
    // The help window lives until the program ends.
    connect(this, &QObject::destroyed, [] { delete HelpForm(); });
}

// An entry that is not found is skipped, so a call before InstallHelp does no harm. The key names
// are appended as plain text and assign no shortcut.
void TMainForm::ApplyHelpTexts() {
    if (auto *menu = findChild<QMenu *>(QStringLiteral("MenuHelp")))
        menu->setTitle(Tr(QStringLiteral("Menu-Help-Capt")));
    if (auto *a = findChild<QAction *>(QStringLiteral("HelpShow1")))
        a->setText(Tr(QStringLiteral("Menu-Help-Show-Capt")) + QStringLiteral(" F1"));
    if (auto *a = findChild<QAction *>(QStringLiteral("VerInfoShow1")))
        a->setText(Tr(QStringLiteral("Menu-Help-VerInfo-Capt")) + QStringLiteral(" F12"));
}

QString TMainForm::MakerHost() const {
    if (!IniDatei)
        return QLatin1String(WebServerDefault);
    return IniDatei->ReadString(QStringLiteral("Init"), QLatin1String(WebServerKey), QLatin1String(WebServerDefault));
}

// The order is the priority: an open panel wins over the page behind it, so with PnlTags shown
// above the playlist the result is "cue_editor". The page is tested for null first, because a null
// page would otherwise equal a tab pointer that is null too.
QString TMainForm::HelpContextChapter() const {
    if (PnlTags && !PnlTags->isHidden())
        return QStringLiteral("cue_editor");
    if (PnlSearch && !PnlSearch->isHidden())
        return QStringLiteral("song_search");
    QWidget *page = PageCtrlLeft ? PageCtrlLeft->currentWidget() : nullptr;
    if (page && page == TabOnAirPL)
        return QStringLiteral("onair");
    if (page && page == TabFTP)
        return QStringLiteral("ftp");
    if (page && page == TabPlay)
        return QStringLiteral("playlist");
    if (page && page == TabPreset)
        return QStringLiteral("presets");
    return QStringLiteral("first_steps");
}

// The window is built on first use and then reused with its tree and selection. The environment is
// filled only at that point; later changes of language or host reach it through ReloadHelpIndex.
// An empty key keeps the current chapter.
void TMainForm::ShowHelpWindow(const QString &ChapterKey) {
    THelpForm *f = HelpForm();
    if (!f) {
        THelpFormEnv env;
        env.ProgramDir = AppDirs::ProgramDir();
        env.LangId = LangId;
        env.Host = MakerHost();
        env.SpeechExists = StatusSink().SpeechExists();
        env.Online = &OnlineHelpPages();
        f = new THelpForm(env);
        SetHelpForm(f);
    }
    f->show();
    f->raise();
    f->activateWindow();
    if (!ChapterKey.isEmpty())
        f->OpenChapter(ChapterKey);
}

// SetEnv has to run first, since LoadIndex takes the language folder from it. With no window there
// is nothing to do: ShowHelpWindow reads the current values when it creates one.
void TMainForm::ReloadHelpIndex() {
    if (THelpForm *f = HelpForm()) {
        f->SetEnv(LangId, MakerHost());
        f->LoadIndex();
    }
}

void TMainForm::StartHelpIndexFetch() {
    if (!WebGetInstalled())
        return;
    const QString url = OnlineHelpIndexURL(MakerHost(), LangId);
    if (url.isEmpty()) {
        WriteLog(false, QStringLiteral("HelpFrm"), QStringLiteral("FetchHelpOnlineChapters"),
                 QStringLiteral("web server setting is not a host name: ") + MakerHost());
        return;
    }
    // The number is taken before the request starts and travels with the callback, so that Answer
    // can tell a late reply from a newer one.
    const quint64 gen = OnlineHelpPages().StartFetch();
    WebGetAsync(this, url, MaxHelpIndexReply, [gen](const TWebReply &R) {
        if (!R.Ok)
            WriteLog(false, QStringLiteral("HelpFrm"), QStringLiteral("FetchHelpOnlineChapters"), R.Error);
        // Answer stands first so that the list is updated even when no help window exists. The
        // window is looked up at this moment because it may have been created or deleted since the
        // request.
        if (OnlineHelpPages().Answer(gen, R.Ok, R.Body) && HelpForm())
            HelpForm()->UpdateBrowserButton();
    });
}

// The skipped version is read from the same "Init" key that StoreSkipped writes, so the two names
// must stay equal for a skip to be remembered at the next start.
void TMainForm::StartUpdateReminder() {
    if (!WebGetInstalled())
        return;
    TUpdateReminderEnv env;
    env.Host = MakerHost();
    env.Local = OwnVersion();
    env.Skipped = IniDatei->ReadString(QStringLiteral("Init"), QStringLiteral("SkipUpdateVersion"), QString()).trimmed();
    env.LangId = LangId;
    env.StoreSkipped = [this](const QString &Version) {
        if (!IniDatei)
            return;
        IniDatei->WriteString(QStringLiteral("Init"), QStringLiteral("SkipUpdateVersion"), Version);
        IniDatei->UpdateFile();
    };
    StartUpdateReminderCheck(this, env);
}

void TMainForm::OpenVersionHistory() {
    ShowVersionHistory(AppDirs::ProgramDir(), LangId, StatusSink().SpeechExists(), this);
}
