// The program-wide window policy (installed by the tests' main, as by the
// program at its start) on plain dialogs: a closed dialog hands the keyboard
// back to its opener and what is said meanwhile is queued, not cut off; a
// question box says what its opener has not said; a list chooses its first
// row as Tab enters it, and a jump key that lands on its unchosen current
// row chooses that row; a control without a name takes its label's; a value
// change nobody spoke of is said; a toggle button says its state; Tab
// leaves a date field and never lands on a tab bar's scroll arrows; a line
// is said once for its control until the next key, a window says its title
// as it opens; a combo box is named by its label on the accessibility bus and
// its first step takes its first item; Qt's file chooser says each file the
// arrows reach; a multi-line field says its text and each line reached.
#include "core/dialogs.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "support/testsupport.h"
#include "widgets/focusannounce.h"
#include "widgets/widgetdialogs.h"
#include "widgets/windowpolicy.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
bool WaitFor(const std::function<bool()> &Done, int Ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!Done()) {
        if (t.elapsed() > Ms)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// The voice guide as the trace writes it: "! " cuts off, "+ " is queued.
class TSpeechSink : public IStatusSink {
public:
    TSpeechSink() { SetStatusSink(this); }
    ~TSpeechSink() override { SetStatusSink(nullptr); }
    QString PanelText() const override { return Panel; }
    void SetPanelText(const QString &Text) override { Panel = Text; }
    bool SpeechToggleOn() const override { return true; }
    bool SpeechExists() const override { return true; }
    void Speak(const QString &Text, bool Purge) override { Said << (Purge ? "! " : "+ ") + Text; }
    bool OnAirLocal() const override { return false; }
    bool Heard(const QString &Part) const {
        for (const QString &s : Said)
            if (s.contains(Part))
                return true;
        return false;
    }
    QString Panel;
    QStringList Said;
};

// The program's German texts for one test, dropped after it.
struct TGermanTexts {
    TGermanTexts() {
        Prog.InstallLanguageFiles();
        Loaded = LoadTransTable(QStringLiteral("de"));
    }
    ~TGermanTexts() { ResetTextsForTests(); }
    TProgramDir Prog;
    bool Loaded = false;
};

void Activate(QWidget *W) {
    W->show();
    W->activateWindow();
    QApplication::setActiveWindow(W);
    ASSERT_TRUE(QTest::qWaitForWindowActive(W));
}
} // namespace

TEST(WindowPolicy, AClosedDialogHandsTheKeyboardBackAndItsOutcomeIsHeardWhole) {
    TSpeechSink sink;
    QDialog opener;
    auto *lay = new QVBoxLayout(&opener);
    auto *field = new QPushButton(QStringLiteral("Öffnen"), &opener);
    lay->addWidget(field);
    Activate(&opener);
    field->setFocus();
    ASSERT_TRUE(WaitFor([&] { return field->hasFocus(); }));

    QDialog child(&opener);
    new QPushButton(QStringLiteral("Schließen"), &child);
    child.show();
    child.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &child; }));
    QTest::keyClick(&child, Qt::Key_Escape); // the presenter's key; it closes the dialog
    StatusNew(QStringLiteral("Nichts geändert"));
    // The opener is active again with its focus, also without a window manager.
    EXPECT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &opener && field->hasFocus(); }));
    // What the close said is not cut off by what follows it.
    FormFieldEnter(field);
    ASSERT_TRUE(sink.Heard(QStringLiteral("Nichts geändert")));
    EXPECT_EQ(sink.Said.last(), QStringLiteral("+ Öffnen")) << sink.Said.join(QStringLiteral(" / ")).toStdString();
    // The next key is the presenter's again: it may cut off.
    QTest::keyClick(field, Qt::Key_Shift);
    FormFieldEnter(field);
    EXPECT_EQ(sink.Said.last(), QStringLiteral("! Öffnen"));
}

TEST(WindowPolicy, AQuestionBoxSaysTheQuestionAfterItsStatementAndEachButton) {
    TSpeechSink sink;
    TWidgetDialogs dialogs;
    QDialog owner;
    Activate(&owner);
    StatusAdd(QStringLiteral("Die Playlist Demo wurde geändert."), true);
    QString label;
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        label = box->text();
        ASSERT_TRUE(WaitFor([&] { return box->isAncestorOf(QApplication::focusWidget()); }));
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            buttons << sink.Said.last();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    dialogs.MessageDlg(QString(), QStringLiteral("Die Playlist Demo wurde geändert.\r\nVor dem Beenden speichern?"),
                       mtWarning, mbYes | mbNo | mbCancel, mbYes);
    EXPECT_FALSE(label.contains(QLatin1Char('\r')));
    // The statement once, then the question; each button as Tab reaches it.
    EXPECT_EQ(sink.Said.filter(QStringLiteral("wurde geändert")).size(), 1) << sink.Said.join(" / ").toStdString();
    EXPECT_TRUE(sink.Heard(QStringLiteral("Vor dem Beenden speichern?")));
    ASSERT_EQ(buttons.size(), 3);
    for (const QString &b : buttons)
        EXPECT_FALSE(b.mid(2).trimmed().isEmpty()) << buttons.join(" / ").toStdString();
}

// An input box's field is said by its prompt and its value: a prompt that
// ends in a colon is not said with a second one ("Name der Playlist:: Demo.m3u8").
TEST(WindowPolicy, AnInputBoxFieldIsSaidWithOneColon) {
    TGermanTexts texts;
    ASSERT_TRUE(texts.Loaded);
    TSpeechSink sink;
    TWidgetDialogs dialogs;
    QDialog owner;
    Activate(&owner);
    QString said;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (box && WaitFor([&] { return box->isAncestorOf(QApplication::focusWidget()); }))
            said = DescribeControl(QApplication::focusWidget(), true);
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    QString value = QStringLiteral("Demo.m3u8");
    dialogs.InputQuery(QStringLiteral("Demo.m3u8 speichern unter"), QStringLiteral("Name der Playlist:"), value);
    EXPECT_TRUE(said.contains(QStringLiteral("Name der Playlist: Demo.m3u8"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("::"))) << said.toStdString();
}

TEST(WindowPolicy, ListsNamesValuesAndToggles) {
    TSpeechSink sink;
    QDialog dlg;
    auto *lay = new QVBoxLayout(&dlg);
    auto *start = new QPushButton(QStringLiteral("Start"), &dlg);
    auto *list = new QTreeWidget(&dlg);
    for (const char *r : {"Erste", "Zweite", "Dritte"})
        new QTreeWidgetItem(list, {QLatin1String(r)});
    auto *lbl = new QLabel(QStringLiteral("Startta&g:"), &dlg);
    auto *combo = new QComboBox(&dlg);
    combo->addItems({QStringLiteral("Montag"), QStringLiteral("Dienstag")});
    lbl->setBuddy(combo);
    auto *toggle = new QPushButton(QStringLiteral("Farben"), &dlg);
    toggle->setCheckable(true);
    toggle->setChecked(true);
    for (QWidget *w : {static_cast<QWidget *>(start), static_cast<QWidget *>(list), static_cast<QWidget *>(lbl),
                       static_cast<QWidget *>(combo), static_cast<QWidget *>(toggle)})
        lay->addWidget(w);
    Activate(&dlg);
    start->setFocus();
    ASSERT_TRUE(WaitFor([&] { return start->hasFocus(); }));

    // Tab into a list without a chosen row chooses the first; Down goes to the second.
    QTest::keyClick(start, Qt::Key_Tab);
    ASSERT_TRUE(WaitFor([&] { return list->hasFocus(); }));
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().first()->text(0), QStringLiteral("Erste"));
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentItem()->text(0), QStringLiteral("Zweite"));

    // A combo box is named by its label, not by its value; its change is said.
    QTest::keyClick(list, Qt::Key_Tab);
    ASSERT_TRUE(WaitFor([&] { return combo->hasFocus(); }));
    EXPECT_EQ(combo->accessibleName(), QStringLiteral("Starttag"));
    ASSERT_TRUE(WaitFor([&] { return sink.Heard(QStringLiteral("Starttag")); })) << sink.Said.join(" / ").toStdString();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_TRUE(WaitFor([&] { return sink.Heard(QStringLiteral("Dienstag")); })) << sink.Said.join(" / ").toStdString();

    // A toggle button says what it switches and its state; a plain button its caption.
    EXPECT_EQ(DescribeControl(start, true), QStringLiteral("Start"));
    EXPECT_TRUE(DescribeControl(toggle, true).startsWith(QStringLiteral("Farben")));
    EXPECT_NE(DescribeControl(toggle, true), QStringLiteral("Farben"));
}

TEST(WindowPolicy, TabLeavesADateFieldAndSkipsThePageArrows) {
    TSpeechSink sink;
    QDialog dlg;
    dlg.resize(220, 200);
    auto *lay = new QVBoxLayout(&dlg);
    auto *before = new QPushButton(QStringLiteral("Vorher"), &dlg);
    auto *date = new QDateEdit(QDate(2025, 1, 1), &dlg);
    date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    auto *after = new QPushButton(QStringLiteral("Nachher"), &dlg);
    // More pages than the narrow window shows: the tab bar gets its scroll arrows.
    auto *pages = new QTabWidget(&dlg);
    pages->setUsesScrollButtons(true);
    for (int i = 1; i <= 8; ++i) {
        auto *page = new QWidget;
        new QPushButton(QStringLiteral("Feld %1").arg(i), page);
        pages->addTab(page, QStringLiteral("Seite mit langem Namen %1").arg(i));
    }
    for (QWidget *w : {static_cast<QWidget *>(before), static_cast<QWidget *>(date), static_cast<QWidget *>(after),
                       static_cast<QWidget *>(pages)})
        lay->addWidget(w);
    Activate(&dlg);
    date->setFocus();
    ASSERT_TRUE(WaitFor([&] { return date->hasFocus(); }));

    // Tab goes on to the next control, Shift+Tab back; the field's parts are the arrows' business.
    QTest::keyClick(date, Qt::Key_Tab);
    EXPECT_TRUE(WaitFor([&] { return after->hasFocus(); })) << "Tab stayed in the date field";
    date->setFocus();
    ASSERT_TRUE(WaitFor([&] { return date->hasFocus(); }));
    QTest::keyClick(date, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(WaitFor([&] { return before->hasFocus(); })) << "Shift+Tab stayed in the date field";

    // From the tab bar Tab goes into the page, not to an arrow that says nothing.
    auto *bar = pages->findChild<QTabBar *>();
    ASSERT_TRUE(bar);
    QList<QToolButton *> arrows;
    for (QToolButton *b : bar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        if (b->isVisible())
            arrows << b;
    ASSERT_FALSE(arrows.isEmpty()) << "the tab bar shows no scroll arrows";
    bar->setFocus();
    ASSERT_TRUE(WaitFor([&] { return bar->hasFocus(); }));
    QTest::keyClick(bar, Qt::Key_Tab);
    ASSERT_TRUE(WaitFor([&] { return !bar->hasFocus(); }));
    EXPECT_FALSE(arrows.contains(qobject_cast<QToolButton *>(QApplication::focusWidget())))
        << "Tab landed on a scroll arrow of the tab bar";
}

// A list with no chosen row and its current row where the key would go:
// Home, End, Page Up and Page Down choose that row (Qt would leave it
// unchosen and say nothing); from elsewhere they move there and choose it,
// as Qt does.
TEST(WindowPolicy, AJumpKeyInAListWithoutAChosenRowChoosesTheRowItLandsOn) {
    struct TCase {
        const char *Name;
        int Key;
        int Current;  // the unchosen current row before the key
        int Expected; // the row chosen after it
    };
    const TCase cases[] = {
        {"Home on the first row", Qt::Key_Home, 0, 0},   {"End on the last row", Qt::Key_End, 3, 3},
        {"Page Up on the first row", Qt::Key_PageUp, 0, 0}, {"Page Down on the last row", Qt::Key_PageDown, 3, 3},
        {"Home from the third row", Qt::Key_Home, 2, 0}, {"End from the first row", Qt::Key_End, 0, 3},
        // No current row at all (a list the presenter has not stepped in yet):
        // End goes to the end, Home to the start.
        {"End without a current row", Qt::Key_End, -1, 3}, {"Home without a current row", Qt::Key_Home, -1, 0},
    };
    const QStringList rows = {QStringLiteral("Erste"), QStringLiteral("Zweite"), QStringLiteral("Dritte"),
                              QStringLiteral("Vierte")};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QDialog dlg;
        auto *lay = new QVBoxLayout(&dlg);
        auto *list = new QTreeWidget(&dlg);
        for (const QString &r : rows)
            new QTreeWidgetItem(list, {r});
        lay->addWidget(list);
        Activate(&dlg);
        list->setFocus();
        ASSERT_TRUE(WaitFor([&] { return list->hasFocus(); }));
        // The presenter's row unchosen (Ctrl+Space), the current row kept.
        list->selectionModel()->setCurrentIndex(c.Current >= 0 ? list->model()->index(c.Current, 0) : QModelIndex(),
                                                QItemSelectionModel::NoUpdate);
        list->clearSelection();
        ASSERT_TRUE(list->selectedItems().isEmpty());
        QTest::keyClick(list, Qt::Key(c.Key));
        if (list->selectedItems().size() != 1) {
            ADD_FAILURE() << list->selectedItems().size() << " rows chosen";
            continue;
        }
        EXPECT_EQ(list->selectedItems().first()->text(0), rows[c.Expected]);
        EXPECT_EQ(list->currentItem(), list->selectedItems().first());
    }
}

// No line twice in a row for the same control: what two parts of the
// program both say for one moment is heard once; the presenter's next key
// lets it be said again. A window says its title once as it opens, then its
// focus.
TEST(WindowPolicy, ALineIsSaidOnceForItsControlUntilTheNextKeyAndAWindowSaysItsTitleFirst) {
    TSpeechSink sink;
    QDialog dlg;
    dlg.setWindowTitle(QStringLiteral("Einstellungen"));
    auto *lay = new QVBoxLayout(&dlg);
    auto *first = new QPushButton(QStringLiteral("Erste Seite"), &dlg);
    lay->addWidget(first);
    dlg.show();
    dlg.activateWindow();
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    ASSERT_TRUE(WaitFor([&] { return first->hasFocus(); }));
    ASSERT_TRUE(WaitFor([&] { return sink.Heard(QStringLiteral("Erste Seite")); }))
        << sink.Said.join(" / ").toStdString();
    ASSERT_FALSE(sink.Said.isEmpty());
    EXPECT_EQ(sink.Said.first().mid(2), QStringLiteral("Einstellungen")) << sink.Said.join(" / ").toStdString();
    EXPECT_EQ(sink.Said.filter(QStringLiteral("Einstellungen")).size(), 1) << sink.Said.join(" / ").toStdString();

    // The presenter's key, then two parts speaking for the same moment.
    QTest::keyClick(first, Qt::Key_Shift);
    sink.Said.clear();
    FormFieldEnter(first);
    FormFieldEnter(first);
    StatusNew(QStringLiteral("Gespeichert"));
    StatusNew(QStringLiteral("Gespeichert"));
    ASSERT_EQ(sink.Said.size(), 2) << sink.Said.join(" / ").toStdString();
    EXPECT_EQ(sink.Said[0].mid(2), QStringLiteral("Erste Seite"));
    EXPECT_EQ(sink.Said[1].mid(2), QStringLiteral("Gespeichert"));
    // The presenter's key: the same line may come again.
    QTest::keyClick(first, Qt::Key_Shift);
    StatusNew(QStringLiteral("Gespeichert"));
    EXPECT_EQ(sink.Said.size(), 3) << sink.Said.join(" / ").toStdString();
}

// A combo box is named by its label on the accessibility bus (a screen
// reader reads the box's name), its value stays its value; spin boxes and
// sliders the same.
TEST(WindowPolicy, ComboSpinAndSliderAreNamedByTheirLabelOnTheAccessibilityBus) {
    QDialog dlg;
    auto *form = new QFormLayout(&dlg);
    auto *group = new QComboBox(&dlg);
    group->addItems({QStringLiteral("Shows"), QStringLiteral("Werbung")});
    auto *count = new QSpinBox(&dlg);
    count->setValue(3);
    auto *gain = new QSlider(Qt::Horizontal, &dlg);
    form->addRow(QStringLiteral("Gruppe des &Ereignisses:"), group);
    form->addRow(QStringLiteral("Anzahl:"), count);
    form->addRow(QStringLiteral("Verstärkung:"), gain);
    Activate(&dlg);
    struct TCase {
        QWidget *W;
        QString Name, Value;
    };
    for (const TCase &c : {TCase{group, QStringLiteral("Gruppe des Ereignisses"), QStringLiteral("Shows")},
                           TCase{count, QStringLiteral("Anzahl"), QStringLiteral("3")},
                           TCase{gain, QStringLiteral("Verstärkung"), QString()}}) {
        QAccessibleInterface *i = QAccessible::queryAccessibleInterface(c.W);
        ASSERT_TRUE(i);
        EXPECT_EQ(i->text(QAccessible::Name), c.Name);
        if (!c.Value.isEmpty()) {
            EXPECT_EQ(i->text(QAccessible::Value), c.Value) << c.Name.toStdString();
        }
    }
    QAccessibleInterface *combo = QAccessible::queryAccessibleInterface(group);
    EXPECT_EQ(combo->role(), QAccessible::ComboBox);
    ASSERT_GE(combo->childCount(), 1);
    EXPECT_EQ(combo->child(0)->object(), group->view());
}

// An editable combo box left empty stands on its first item unseen: the
// first Down takes that item (said), not the second.
TEST(WindowPolicy, TheFirstStepInAComboBoxThatShowsNoItemTakesTheFirstItem) {
    TSpeechSink sink;
    QDialog dlg;
    auto *lay = new QVBoxLayout(&dlg);
    auto *preset = new QComboBox(&dlg);
    preset->setEditable(true);
    preset->setInsertPolicy(QComboBox::NoInsert);
    preset->addItems({QStringLiteral("Morning"), QStringLiteral("Evening"), QStringLiteral("Night")});
    preset->setEditText(QString());
    preset->setToolTip(QStringLiteral("Preset"));
    lay->addWidget(preset);
    Activate(&dlg);
    preset->setFocus();
    ASSERT_TRUE(WaitFor([&] { return preset->hasFocus(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(preset->currentText(), QStringLiteral("Morning"));
    EXPECT_TRUE(WaitFor([&] { return !sink.Said.isEmpty() && sink.Said.last().endsWith(QStringLiteral("Morning")); }))
        << sink.Said.join(" / ").toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(preset->currentText(), QStringLiteral("Evening"));
    EXPECT_TRUE(WaitFor([&] { return sink.Said.last().endsWith(QStringLiteral("Evening")); }))
        << sink.Said.join(" / ").toStdString();
}

// Qt's own file chooser: Down, Up and Home over the files say each name.
TEST(WindowPolicy, QtsFileChooserSaysEachFileTheArrowsReach) {
    TSpeechSink sink;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList files = {QStringLiteral("Sicherung_1.xml"), QStringLiteral("Sicherung_2.xml"),
                               QStringLiteral("Sicherung_3.xml")};
    for (const QString &f : files) {
        QFile file(QDir(dir.path()).filePath(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QFileDialog dlg(nullptr, QStringLiteral("Sicherung öffnen"), dir.path(), QStringLiteral("*.xml"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setViewMode(QFileDialog::List);
    Activate(&dlg);
    auto *list = dlg.findChild<QListView *>(QStringLiteral("listView"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(WaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 3; }));
    const qsizetype before = sink.Said.size();
    list->setFocus(Qt::TabFocusReason);
    // The list's own description first, as the focus reaches it.
    ASSERT_TRUE(WaitFor([&] { return list->hasFocus() && sink.Said.size() > before; }));
    const struct {
        Qt::Key Key;
        int Row;
    } steps[] = {{Qt::Key_Down, 0}, {Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}, {Qt::Key_Home, 0}};
    for (const auto &st : steps) {
        QTest::keyClick(list, st.Key);
        EXPECT_TRUE(WaitFor([&] { return !sink.Said.isEmpty() && sink.Said.last().endsWith(files[st.Row]); }))
            << "after key " << st.Key << ": " << sink.Said.join(" / ").toStdString();
    }
}

// Qt's file chooser keeps the folders it saw (its last folder, its history)
// in Qt's own settings of the user; a test process keeps them in a folder of
// its own, so that no test meets what another one left there.
TEST(WindowPolicy, QtsFileChooserLeavesNothingInTheUsersSettings) {
    const QString config = qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")
                               ? QDir::homePath() + QStringLiteral("/.config")
                               : qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString users = config + QStringLiteral("/QtProject.conf");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFileDialog dlg(nullptr, QStringLiteral("Sicherung öffnen"), dir.path(), QStringLiteral("*.xml"));
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        Activate(&dlg);
    }
    QFile f(users);
    const QByteArray kept = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    EXPECT_FALSE(kept.contains(QFile::encodeName(dir.path()))) << kept.constData();
    // What the chooser keeps stays within this process's own settings.
    EXPECT_NE(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName().toStdString(), users.toStdString());
}

// A multi-line field says its text as it gets the focus, and the line the
// arrows reach (a blank line as such).
TEST(WindowPolicy, AMultiLineFieldSaysItsTextAndTheLineReached) {
    TGermanTexts texts;
    ASSERT_TRUE(texts.Loaded);
    TSpeechSink sink;
    QDialog dlg;
    auto *lay = new QVBoxLayout(&dlg);
    auto *start = new QPushButton(QStringLiteral("Start"), &dlg);
    auto *memo = new QPlainTextEdit(&dlg);
    memo->setToolTip(QStringLiteral("Aktionen des Ereignisses"));
    memo->setPlainText(QStringLiteral("Erste Zeile\n\nDritte Zeile"));
    lay->addWidget(start);
    lay->addWidget(memo);
    Activate(&dlg);
    start->setFocus();
    ASSERT_TRUE(WaitFor([&] { return start->hasFocus(); }));
    QTest::keyClick(start, Qt::Key_Tab);
    ASSERT_TRUE(WaitFor([&] { return memo->hasFocus(); }));
    EXPECT_TRUE(WaitFor([&] { return sink.Heard(QStringLiteral("Dritte Zeile")); })) << sink.Said.join(" / ").toStdString();
    QTextCursor c = memo->textCursor();
    c.movePosition(QTextCursor::Start);
    memo->setTextCursor(c);
    QTest::keyClick(memo, Qt::Key_Down);
    EXPECT_TRUE(WaitFor([&] { return sink.Said.last().endsWith(QStringLiteral("Leerzeile")); }))
        << sink.Said.join(" / ").toStdString();
    QTest::keyClick(memo, Qt::Key_Down);
    EXPECT_TRUE(WaitFor([&] { return sink.Said.last().endsWith(QStringLiteral("Dritte Zeile")); }))
        << sink.Said.join(" / ").toStdString();
}

// A key that moves nowhere at a list's edge says the row it stays on and
// that the list ends there (Qt says nothing): Down, End and Page Down on the
// last row, Up, Home and Page Up on the first. The row is said as its window
// says it, else by its cells.
TEST(WindowPolicy, AKeyAtTheEdgeOfAListSaysTheRowAndThatTheListEndsThere) {
    TGermanTexts texts;
    ASSERT_TRUE(texts.Loaded);
    const struct {
        const char *Name;
        Qt::Key Key;
        int Row;
        bool OwnLine; // the window says its rows with a line of its own
        const char *Said;
    } cases[] = {{"Down on the last row", Qt::Key_Down, 2, false, "Dritte, 3, Ende der Liste"},
                 {"End on the last row", Qt::Key_End, 2, false, "Dritte, 3, Ende der Liste"},
                 {"Page Down on the last row", Qt::Key_PageDown, 2, false, "Dritte, 3, Ende der Liste"},
                 {"Up on the first row", Qt::Key_Up, 0, false, "Erste, 1, Anfang der Liste"},
                 {"Home on the first row", Qt::Key_Home, 0, false, "Erste, 1, Anfang der Liste"},
                 {"Page Up on the first row", Qt::Key_PageUp, 0, false, "Erste, 1, Anfang der Liste"},
                 {"Home on the first row, said as the window says it", Qt::Key_Home, 0, true,
                  "Ereignis Erste um 1, Anfang der Liste"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TSpeechSink sink;
        QDialog dlg;
        auto *lay = new QVBoxLayout(&dlg);
        auto *list = new QTreeWidget(&dlg);
        list->setColumnCount(3);
        int n = 0;
        for (const char *r : {"Erste", "Zweite", "Dritte"})
            new QTreeWidgetItem(list, {QLatin1String(r), QString::number(++n), QString()});
        if (c.OwnLine)
            SetRowSpeech(list, [](const QModelIndex &Row) {
                return QStringLiteral("Ereignis %1 um %2")
                    .arg(Row.siblingAtColumn(0).data().toString(), Row.siblingAtColumn(1).data().toString());
            });
        lay->addWidget(list);
        Activate(&dlg);
        list->setFocus();
        ASSERT_TRUE(WaitFor([&] { return list->hasFocus(); }));
        list->setCurrentItem(list->topLevelItem(c.Row));
        ASSERT_EQ(list->selectedItems().size(), 1);
        sink.Said.clear();
        QTest::keyClick(list, c.Key);
        EXPECT_EQ(list->currentItem(), list->topLevelItem(c.Row));
        EXPECT_TRUE(WaitFor([&] { return sink.Heard(QLatin1String(c.Said)); })) << sink.Said.join(" / ").toStdString();
        EXPECT_EQ(sink.Said.size(), 1) << sink.Said.join(" / ").toStdString();
    }
}

// A menu says how many items the keys reach in it (hidden, disabled and
// separator items are passed over); in a menu with one such item, Down and
// Up stay on it and say it again.
TEST(WindowPolicy, AMenuCountsWhatTheKeysReachAndItsOnlyItemAnswersDown) {
    TProgramDir prog;
    prog.InstallLanguageFiles();
    ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
    struct TReset {
        ~TReset() { ResetTextsForTests(); }
    } reset;
    const struct {
        const char *Name;
        QList<std::pair<const char *, bool>> Items; // caption, enabled
        const char *Opened;
        const char *Only; // the one item the keys reach
    } cases[] = {{"two of four", {{"Kopieren", true}, {"Einfügen", false}, {"Löschen", false}, {"Umbenennen", true}},
                  "Menü mit 2 Einträgen", nullptr},
                 {"one of two", {{"Einfügen", false}, {"Ausschneiden", true}}, "Menü mit einem Eintrag", "Ausschneiden"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TSpeechSink sink;
        QDialog dlg;
        auto *lay = new QVBoxLayout(&dlg);
        auto *btn = new QPushButton(QStringLiteral("Knopf"), &dlg);
        lay->addWidget(btn);
        Activate(&dlg);
        btn->setFocus();
        ASSERT_TRUE(WaitFor([&] { return btn->hasFocus() && sink.Heard(QStringLiteral("Knopf")); }));
        QMenu menu(&dlg);
        for (const auto &[cap, on] : c.Items)
            menu.addAction(QString::fromUtf8(cap))->setEnabled(on);
        sink.Said.clear();
        QTest::keyClick(btn, Qt::Key_Shift); // the presenter's key opens it
        menu.popup(btn->mapToGlobal(QPoint(0, 0)));
        ASSERT_TRUE(WaitFor([&] { return menu.isVisible(); }));
        EXPECT_TRUE(WaitFor([&] { return sink.Heard(QString::fromUtf8(c.Opened)); })) << sink.Said.join(" / ").toStdString();
        if (c.Only) {
            for (int i = 0; i < 3; ++i) {
                sink.Said.clear();
                QTest::keyClick(&menu, i == 2 ? Qt::Key_Up : Qt::Key_Down);
                EXPECT_TRUE(WaitFor([&] { return sink.Heard(QString::fromUtf8(c.Only)); }))
                    << "step " << i << ": " << sink.Said.join(" / ").toStdString();
            }
        }
        menu.hide();
    }
}

// Qt's own file chooser: its sidebar of places (which Down, Up and Home
// would switch to "Computer" unheard) is left out; entering a folder from the
// list says the folder.
TEST(WindowPolicy, QtsFileChooserLeavesOutItsSidebarAndSaysTheFolderEntered) {
    TProgramDir prog;
    prog.InstallLanguageFiles();
    ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
    struct TReset {
        ~TReset() { ResetTextsForTests(); }
    } reset;
    TSpeechSink sink;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Sicherungen")));
    QFileDialog dlg(nullptr, QStringLiteral("Sicherung öffnen"), dir.path(), QStringLiteral("*.xml"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setViewMode(QFileDialog::List);
    Activate(&dlg);
    auto *side = dlg.findChild<QWidget *>(QStringLiteral("sidebar"));
    ASSERT_TRUE(side);
    EXPECT_FALSE(side->isVisible());
    EXPECT_EQ(side->focusPolicy(), Qt::NoFocus);
    auto *list = dlg.findChild<QListView *>(QStringLiteral("listView"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(WaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 1; }));
    const qsizetype before = sink.Said.size();
    list->setFocus(Qt::TabFocusReason);
    // The list's own description first, as the focus reaches it.
    ASSERT_TRUE(WaitFor([&] { return list->hasFocus() && sink.Said.size() > before; }));
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_TRUE(WaitFor([&] { return !sink.Said.isEmpty() && sink.Said.last().endsWith(QStringLiteral("Sicherungen")); }))
        << sink.Said.join(" / ").toStdString();
    sink.Said.clear();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(WaitFor([&] { return sink.Heard(QStringLiteral("Ordner ")) && sink.Heard(QStringLiteral("Sicherungen")); }))
        << sink.Said.join(" / ").toStdString();
}

// A key taken by an application-wide key filter installed after the policy
// (the main window's key table is one) is still the presenter's key: the
// line it makes the program say may come again for the next such key.
TEST(WindowPolicy, AKeyTakenByAnotherKeyFilterIsStillTheNextKey) {
    TSpeechSink sink;
    struct TTaker : QObject {
        bool eventFilter(QObject *, QEvent *Ev) override {
            const bool over = Ev->type() == QEvent::ShortcutOverride;
            if ((!over && Ev->type() != QEvent::KeyPress) || static_cast<QKeyEvent *>(Ev)->key() != Qt::Key_F7)
                return false;
            // It takes the key whole, as the main window's key table does.
            Ev->accept();
            if (!over)
                StatusNew(QStringLiteral("Pause"));
            return true;
        }
    } taker;
    InstallKeyFilter(&taker);
    QDialog dlg;
    auto *lay = new QVBoxLayout(&dlg);
    auto *b = new QPushButton(QStringLiteral("Knopf"), &dlg);
    lay->addWidget(b);
    Activate(&dlg);
    b->setFocus();
    ASSERT_TRUE(WaitFor([&] { return b->hasFocus(); }));
    QTest::keyClick(b, Qt::Key_Shift); // a key the policy hears
    sink.Said.clear();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(b, Qt::Key_F7);
    EXPECT_EQ(sink.Said.filter(QStringLiteral("Pause")).size(), 3) << sink.Said.join(" / ").toStdString();
}
