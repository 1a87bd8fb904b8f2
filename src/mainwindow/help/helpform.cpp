/*
 * Builds the help window and drives it from the tree: picking a node puts its title in the top
 * label, loads its chapter file into the text box and decides whether the web page button is
 * enabled. LoadIndex fills the tree and selects the first node, and that selection loads the first
 * chapter through the same signal a click would use. FCurrentFile is the shared state: it names
 * the selected node's chapter, is empty for a heading, and both the browser button and the page
 * address come from it. An event filter on the controls announces focus and lets keys in the tree
 * start reading aloud.
 */
#include "helpform.h"

#include "core/log.h"
#include "widgets/focusannounce.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/help/rules/helpindex.h"
#include "widgets/layouthelpers.h"
#include "mainwindow/help/rules/webaccess.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStringDecoder>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kUnit = QStringLiteral("HelpFrm");
// Does not own the window. A QPointer turns null when its object is destroyed, so HelpForm() then
// returns nullptr and not a dangling address.
QPointer<THelpForm> gHelpForm;

// Recurses through the entries; a null Parent means top level. The file name travels in the node's
// UserRole data, where an empty one marks a heading, and NodeSelected and OpenChapter read it from
// there.
void AddNodes(QTreeWidgetItem *Parent, QTreeWidget *Tree, const QList<THelpIndexEntry> &Entries) {
    for (const THelpIndexEntry &e : Entries) {
        auto *n = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(Tree);
        n->setText(0, e.Title);
        n->setData(0, Qt::UserRole, e.File);
        AddNodes(n, Tree, e.Children);
    }
}

// Error is written only when the file cannot be opened, so it must be empty on entry. An empty
// file also returns an empty string; callers tell the two apart by Error.
QString ReadUtf8(const QString &Path, QString &Error) {
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly)) {
        Error = f.errorString();
        return QString();
    }
    QByteArray data = f.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    return QString::fromUtf8(data);
}
} // namespace

THelpForm *HelpForm() { return gHelpForm; }
void SetHelpForm(THelpForm *Form) { gHelpForm = Form; }

THelpForm::THelpForm(const THelpFormEnv &Env, QWidget *Parent) : QDialog(Parent), FEnv(Env) {
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(Tr(QStringLiteral("Help-Caption")));
    setModal(false);
    resize(860, 560);
    // Centres the window by its top left corner. On an available area of 1920 x 1040 the centre is
    // (959, 519); minus the window's own (429, 279) this gives (530, 240). Without a screen the
    // position is left alone.
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    FPnlTop = new QWidget(this);
    FPnlTop->setObjectName(QStringLiteral("FPnlTop"));
    FPnlTop->setFixedHeight(30);
    auto *top = new QHBoxLayout(FPnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    FLblTitle = new QLabel(Tr(QStringLiteral("Help-Caption")), FPnlTop);
    FLblTitle->setObjectName(QStringLiteral("FLblTitle"));
    // Titles come from index.txt, so characters such as "<" must show as they are and not be taken
    // for rich text.
    FLblTitle->setTextFormat(Qt::PlainText);
    FLblTitle->setAlignment(Qt::AlignCenter);
    QFont bold = FLblTitle->font();
    bold.setBold(true);
    FLblTitle->setFont(bold);
    top->addWidget(FLblTitle);
    root->addWidget(FPnlTop);

    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->setObjectName(QStringLiteral("FSplitter"));
    FSplitter->setHandleWidth(4);
    FTreeView = new QTreeWidget(FSplitter);
    FTreeView->setObjectName(QStringLiteral("FTreeView"));
    FTreeView->setAccessibleName(Tr(QStringLiteral("Help-Tree-Name")));
    FTreeView->setHeaderHidden(true);
    FTreeView->setColumnCount(1);
    FTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The selected node keeps its active colours while the window is inactive, so the place in the
    // tree stays visible.
    QPalette p = FTreeView->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    FTreeView->setPalette(p);
    FMemo = new QPlainTextEdit(FSplitter);
    FMemo->setObjectName(QStringLiteral("FMemo"));
    FMemo->setReadOnly(true);
    // Keyboard selection lets the read-only text be walked through and copied without a mouse;
    // StrongFocus below lets Tab and a click reach it.
    FMemo->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    FMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemo->setFocusPolicy(Qt::StrongFocus);
    FMemo->setToolTip(Tr(QStringLiteral("Help-Memo-Hnt")));
    FSplitter->addWidget(FTreeView);
    FSplitter->addWidget(FMemo);
    FSplitter->setSizes({220, 640});
    FSplitter->setStretchFactor(1, 1);
    root->addWidget(FSplitter, 1);

    FPnlBottom = new QWidget(this);
    FPnlBottom->setObjectName(QStringLiteral("FPnlBottom"));
    FPnlBottom->setFixedHeight(48);
    auto *bottom = new QHBoxLayout(FPnlBottom);
    bottom->setContentsMargins(8, 8, 8, 8);
    bottom->setSpacing(8);
    auto button = [this](const char *Name, const char *Key) {
        auto *b = new QPushButton(Tr(QLatin1String(Key)), FPnlBottom);
        b->setObjectName(QLatin1String(Name));
        b->setFixedHeight(32);
        b->setToolTip(PlainCaption(b->text()));
        // Push buttons in a QDialog are auto-default otherwise, and Enter pressed in another
        // control could then click one of them.
        b->setAutoDefault(false);
        return b;
    };
    FBtnSpeak = button("FBtnSpeak", "Help-BtnSpeak");
    FBtnBrowser = button("FBtnBrowser", "Help-BtnBrowser");
    FBtnClose = button("FBtnClose", "Help-BtnClose");
    FBtnSpeak->setEnabled(FEnv.SpeechExists);
    FBtnBrowser->setEnabled(false);
    FitButtonWidth(FBtnSpeak, 130, 400);
    FitButtonWidth(FBtnClose, 130, 400);
    // The other two buttons must be sized first, because their widths are subtracted here along
    // with the margins and gaps. With both at 130 the limit is 860 - 260 - 32 = 568; with both at
    // 400 only 28 would remain, so qMax keeps it at 180.
    FitButtonWidth(FBtnBrowser, 180, qMax(180, 860 - 8 - FBtnSpeak->width() - 8 - 8 - FBtnClose->width() - 8));
    for (QPushButton *b : {FBtnSpeak, FBtnBrowser, FBtnClose})
        b->setFixedWidth(b->width());
    bottom->addWidget(FBtnSpeak);
    bottom->addWidget(FBtnBrowser);
    bottom->addStretch(1);
    bottom->addWidget(FBtnClose);
    root->addWidget(FPnlBottom);
    setTabOrder(FTreeView, FMemo);
    setTabOrder(FMemo, FBtnSpeak);
    setTabOrder(FBtnSpeak, FBtnBrowser);
    setTabOrder(FBtnBrowser, FBtnClose);

    connect(FTreeView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *Cur, QTreeWidgetItem *) { NodeSelected(Cur); });
    connect(FTreeView, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem *N) {
        StatusAdd(TransLang(QStringLiteral("Help-Node-Expanded"), {N->text(0)}), false);
    });
    connect(FTreeView, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem *N) {
        StatusAdd(TransLang(QStringLiteral("Help-Node-Collapsed"), {N->text(0)}), false);
    });
    connect(FBtnSpeak, &QPushButton::clicked, this, [this] { SpeakMemo(); });
    connect(FBtnBrowser, &QPushButton::clicked, this, [this] { BrowserClick(); });
    connect(FBtnClose, &QPushButton::clicked, this, [this] { hide(); });
    for (QWidget *w : std::initializer_list<QWidget *>{FTreeView, FMemo, FBtnSpeak, FBtnBrowser, FBtnClose})
        w->installEventFilter(this);

    // Has to come last: it selects the first node, and only the connection made above turns that
    // selection into a loaded chapter.
    LoadIndex();
}

// Clears the global pointer only if it names this window, so destroying a second one leaves the
// registered one in place.
THelpForm::~THelpForm() {
    if (gHelpForm == this)
        gHelpForm = nullptr;
}

// Only stores the values. The tree and the chapter on view change with the next LoadIndex.
void THelpForm::SetEnv(const QString &LangId, const QString &Host) {
    FEnv.LangId = LangId;
    FEnv.Host = Host;
}

void THelpForm::LoadIndex() {
    // Clearing and filling the tree can change the current item. While the flag is set
    // NodeSelected ignores that, so nothing is announced or loaded halfway through.
    FLoading = true;
    FTreeView->setUpdatesEnabled(false);
    FTreeView->clear();
    FMemo->clear();
    FCurrentFile.clear();
    QString path = HelpLangDir(FEnv.ProgramDir, FEnv.LangId) + QStringLiteral("/index.txt");
    // The German index steps in only when the language has none. An index that exists but cannot
    // be opened leads to the notice below instead.
    if (!QFileInfo(path).isFile())
        path = HelpLangDir(FEnv.ProgramDir, QStringLiteral("de")) + QStringLiteral("/index.txt");
    QString error;
    const bool exists = QFileInfo(path).isFile();
    const QString text = exists ? ReadUtf8(path, error) : QString();
    if (!exists || !error.isEmpty()) {
        WriteLog(false, kUnit, QStringLiteral("LoadIndex"),
                 (exists ? QStringLiteral("index.txt not readable: ") : QStringLiteral("index.txt not found: ")) + path,
                 error);
        FMemo->setPlainText(Tr(QStringLiteral("Help-NoIndex")));
    } else {
        AddNodes(nullptr, FTreeView, ParseHelpIndex(text.split(QLatin1Char('\n'))));
    }
    FTreeView->setUpdatesEnabled(true);
    // Must be reset before the first node is selected, or its chapter would not load. The button
    // update covers an empty tree, where no selection follows to disable it.
    FLoading = false;
    UpdateBrowserButton();
    if (FTreeView->topLevelItemCount() > 0)
        FTreeView->setCurrentItem(FTreeView->topLevelItem(0));
}

QString THelpForm::SpokenName(QTreeWidgetItem *Node) const {
    if (!Node)
        return QString();
    return Node->childCount() > 0 ? TransLang(QStringLiteral("Help-Node-HasChildren"), {Node->text(0)}) : Node->text(0);
}

void THelpForm::NodeSelected(QTreeWidgetItem *Node) {
    if (!Node || FLoading)
        return;
    StatusAdd(SpokenName(Node), false);
    FLblTitle->setText(Node->text(0));
    const QString file = Node->data(0, Qt::UserRole).toString();
    if (!file.isEmpty()) {
        LoadChapter(file);
    } else {
        // A heading has no chapter: the old text goes, and the empty FCurrentFile disables the
        // browser button.
        FMemo->clear();
        FCurrentFile.clear();
        UpdateBrowserButton();
    }
}

// FCurrentFile is set before the file is looked for, so a chapter missing on disk can still be
// opened as a web page. A missing file shows a notice; one that cannot be opened is logged and
// leaves the text empty.
void THelpForm::LoadChapter(const QString &File) {
    FCurrentFile = File;
    FMemo->clear();
    const QString path = HelpChapterPath(FEnv.ProgramDir, FEnv.LangId, File);
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        QString error;
        const QString text = ReadUtf8(path, error);
        if (!error.isEmpty())
            WriteLog(false, kUnit, QStringLiteral("LoadChapter"), path, error);
        else
            FMemo->setPlainText(text);
    } else {
        FMemo->setPlainText(Tr(QStringLiteral("Help-NoChapter")));
    }
    FMemo->moveCursor(QTextCursor::Start);
    UpdateBrowserButton();
}

void THelpForm::UpdateBrowserButton() {
    // Index names and web pages differ in their extension: "cue_editor.txt" is looked up as
    // "cue_editor.html". Without a page list the button stays disabled.
    const bool online = !FCurrentFile.isEmpty() && FEnv.Online &&
                        FEnv.Online->Has(HelpChapterName(FCurrentFile) + QStringLiteral(".html"));
    FBtnBrowser->setEnabled(online);
}

void THelpForm::OpenChapter(const QString &ChapterKey) {
    if (!ChapterKey.isEmpty()) {
        for (QTreeWidgetItemIterator it(FTreeView); *it; ++it) {
            QTreeWidgetItem *n = *it;
            const QString file = n->data(0, Qt::UserRole).toString();
            if (!file.isEmpty() && HelpChapterName(file).compare(ChapterKey, Qt::CaseInsensitive) == 0) {
                // Expanding one level is enough, since the index parser makes no deeper tree than
                // headings with children. Setting the current item then loads the chapter through
                // NodeSelected.
                if (n->parent())
                    n->parent()->setExpanded(true);
                FTreeView->setCurrentItem(n);
                FTreeView->scrollToItem(n);
                break;
            }
        }
    }
    FTreeView->setFocus(Qt::OtherFocusReason);
}

// Reads whatever the text box holds, so a notice about a missing chapter is spoken too; blank text
// is skipped.
void THelpForm::SpeakMemo() {
    const QString text = FMemo->toPlainText();
    if (!text.trimmed().isEmpty())
        StatusSpeakAlways(text, false, false);
}

void THelpForm::BrowserClick() {
    if (FCurrentFile.isEmpty())
        return;
    OpenInBrowser(OnlineHelpPageURL(FEnv.Host, FEnv.LangId, FCurrentFile));
}

bool THelpForm::eventFilter(QObject *Watched, QEvent *Event) {
    if (Watched == FTreeView) {
        if (Event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(Event);
            // Enter on the number pad carries KeypadModifier and would not count as a plain key if
            // that bit were kept. Returning true below keeps the tree from handling the key as
            // well.
            const bool plain = (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            if (plain && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Space)) {
                SpeakMemo();
                return true;
            }
        } else if (Event->type() == QEvent::FocusIn) {
            StatusNew(SpokenName(FTreeView->currentItem()));
        }
    } else if (Event->type() == QEvent::FocusIn) {
        if (auto *w = qobject_cast<QWidget *>(Watched))
            FormFieldEnter(w);
    }
    return QDialog::eventFilter(Watched, Event);
}
