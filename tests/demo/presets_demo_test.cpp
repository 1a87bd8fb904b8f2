// The preset tab of the demo station as a new user reaches it: the program
// started from the demo's folder loads its "Demo" preset, the tree is worked
// by keys and its pop-up menu, input boxes and questions are the real ones.
#include "support/demostation.h"
#include "mainwindow/playlists/playlisteditor.h"
#include "support/editorlist.h"

#include "core/texts/texts.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/inifile.h"
#include "widgets/panel.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {
class DemoPresets : public DemoWindowTest {
protected:
    QTreeWidget *Tree() { return F().PreTree; }
    // What the presets file holds: its tree lines and every preset with its values.
    QStringList PresetsIni() const {
        TIniFile f(Demo.Dir().File(QStringLiteral("Presets.ini")), false);
        QStringList r = f.ReadSectionValues(QStringLiteral("Tree"));
        for (const QString &p : f.ReadSection(QStringLiteral("Presets")))
            r << QStringLiteral("[") + p + QStringLiteral("] ") + f.ReadSectionValues(QStringLiteral("Preset_") + p).join(QLatin1Char(';'));
        return r;
    }

    // The preset tab, and the row of that caption selected by the arrow keys.
    void KeysTo(const QString &Caption) {
        if (F().PageCtrlLeft->currentWidget() != F().TabPreset)
            Demo.ClickTab(F().PageCtrlLeft, F().TabPreset);
        Tree()->setFocus();
        Tree()->expandAll();
        Demo.Key(Tree(), Qt::Key_Home);
        for (int i = 0; i < 40 && Tree()->currentItem() && Tree()->currentItem()->text(0) != Caption; ++i)
            Demo.Key(Tree(), Qt::Key_Down);
        ASSERT_TRUE(Tree()->currentItem());
        ASSERT_EQ(Tree()->currentItem()->text(0), Caption);
    }
    // Enter opens the tree's menu; the item is chosen by the arrow keys.
    void Menu(const char *Action) {
        Demo.Key(Tree(), Qt::Key_Return);
        ASSERT_TRUE(Demo.ChooseInMenu(QLatin1String(Action)));
    }
    // Types the answer into an input box and confirms it with Enter.
    static void Type(QWidget *Box, const QString &Text) {
        auto *in = qobject_cast<QInputDialog *>(Box);
        ASSERT_TRUE(in) << "no input box";
        auto *edit = in->findChild<QLineEdit *>();
        ASSERT_TRUE(edit);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, Text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // The box has the keyboard focus (bounded wait).
    static bool Focused(QWidget *Box) {
        return TDemoStation::WaitFor(
            [Box] { return QApplication::focusWidget() && Box->isAncestorOf(QApplication::focusWidget()); }, 5000);
    }
    // Enter on a box: its default button.
    static void Enter(QWidget *Box) {
        ASSERT_TRUE(Focused(Box));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // Tab to the button, then Space, as a presenter answers a box.
    static void Press(QWidget *Box, QMessageBox::StandardButton Button) {
        auto *b = qobject_cast<QMessageBox *>(Box);
        ASSERT_TRUE(b) << "no message box";
        ASSERT_TRUE(Focused(Box));
        QAbstractButton *target = b->button(Button);
        ASSERT_TRUE(target);
        for (int i = 0; i < 10 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_Space);
    }
    QStringList Captions() {
        QStringList r;
        for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
            r << (*it)->text(0);
        return r;
    }
};
} // namespace

// At start the profile's preset is loaded and the source page showing (the
// music list) lists its folder at once; loading it again from the tree with
// the jingle page showing lists the jingles.
TEST_F(DemoPresets, TheLoadedPresetListsTheSourcePageShowing) {
    EXPECT_EQ(F().PnlPreset->text(), QStringLiteral("Demo"));
    ASSERT_EQ(F().PageCtrlSrc->currentWidget(), F().TabSong);
    ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(F().ListSong).contains(QStringLiteral("Morning.mp3")); }))
        << TDemoStation::Rows(F().ListSong).join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(TDemoStation::Rows(F().ListSong).contains(QStringLiteral("Evening.mp3")));

    Demo.ClickTab(F().PageCtrlSrc, F().TabJingle);
    ASSERT_TRUE(Demo.WaitFor([&] { return !TDemoStation::Rows(F().ListJingle).isEmpty(); }));
    F().SetPanelDir(QStringLiteral("PnlJingle"), QString());
    ASSERT_TRUE(TDemoStation::Rows(F().ListJingle).isEmpty());
    ASSERT_FALSE(PresetModified);
    KeysTo(QStringLiteral("Demo-Sendung"));
    Menu("PreLoad1");
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Demo geladen")));
    ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(F().ListJingle).contains(QStringLiteral("Sweeper.mp3")); }))
        << TDemoStation::Rows(F().ListJingle).join(QStringLiteral(" / ")).toStdString();
}

// Names with "|", "=" or a control character would break the tree's link
// or the [Presets] key: refused where they are typed, with a clear message,
// and the file stays as it was.
TEST_F(DemoPresets, NamesTheFileCannotHoldAreRefused) {
    const QString refused = Tr(QStringLiteral("Pres-Name-Chr-Msg"));
    ASSERT_FALSE(refused.startsWith(QStringLiteral("Pres-")));
    // A category of its own, for a new preset.
    KeysTo(QStringLiteral("Demo"));
    Demo.OnNextModal([](QWidget *Box) { Type(Box, QStringLiteral("Neu")); });
    Menu("PreCatNewU1");
    const QStringList before = PresetsIni();

    struct Case {
        const char *Row, *Action;
        QString Name;
    } cases[] = {
        {"Demo-Sendung", "PreRen1", QStringLiteral("Demo|Abend")},
        {"Neu", "PreNew1", QStringLiteral("Frueh=Spaet")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Action);
        KeysTo(QString::fromUtf8(c.Row));
        QString shown;
        Demo.OnNextModal([&](QWidget *Box) {
            Demo.OnNextModal([&](QWidget *Error) {
                shown = TDemoStation::BoxText(Error);
                Enter(Error);
            });
            Type(Box, c.Name);
        });
        Menu(c.Action);
        EXPECT_EQ(shown, refused);
        ASSERT_TRUE(Demo.Spoken(refused));
        EXPECT_EQ(PresetsIni(), before);
    }

    // A clone under a name with a control character (pasted, it cannot be typed).
    KeysTo(QStringLiteral("Demo-Sendung"));
    Menu("PreClone1");
    KeysTo(QStringLiteral("Neu"));
    QString shown;
    Demo.OnNextModal([&](QWidget *Caption) {
        Demo.OnNextModal([&](QWidget *Name) {
            Demo.OnNextModal([&](QWidget *Error) {
                shown = TDemoStation::BoxText(Error);
                Enter(Error);
            });
            auto *in = qobject_cast<QInputDialog *>(Name);
            ASSERT_TRUE(in);
            in->setTextValue(QStringLiteral("Demo\tKopie"));
            QTest::keyClick(in->findChild<QLineEdit *>(), Qt::Key_Return);
        });
        Type(Caption, QStringLiteral("Kopie"));
    });
    Menu("PreAddU1");
    EXPECT_EQ(shown, refused);
    EXPECT_EQ(PresetsIni(), before);
    EXPECT_FALSE(Captions().contains(QStringLiteral("Kopie")));
}

// Cut an entry and "add under" on that same entry: refused with a word, the
// entry stays. Delete on the root removes nothing and says so.
TEST_F(DemoPresets, NoPasteIntoItselfAndNothingDeletedOnTheRoot) {
    const QStringList before = PresetsIni();
    KeysTo(QStringLiteral("Demo-Sendung"));
    const QStringList shape = Captions();
    Menu("PreCut1");
    Demo.TakeSpoken();
    Menu("PreAddU1");
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Pres-Paste-Self-Msg"))));
    EXPECT_EQ(Captions(), shape);
    EXPECT_EQ(PresetsIni(), before);
    EXPECT_TRUE(TIniFile(Demo.Dir().File(QStringLiteral("Presets.ini")), false).SectionExists(QStringLiteral("Preset_Demo")));

    const QString root = Tree()->topLevelItem(0)->text(0);
    KeysTo(root);
    Demo.OnNextModal([](QWidget *Box) { Press(Box, QMessageBox::Yes); });
    Demo.Key(Tree(), Qt::Key_Delete);
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Pres-Del-Conf-Msg-0"))));
    EXPECT_EQ(Captions(), shape);
    EXPECT_EQ(PresetsIni(), before);
}

// Closing the preset while the editor's playlist has unsaved edits: Yes asks
// for a save; when it cannot start (another save is running) the editor keeps
// the playlist and the presenter hears why.
TEST_F(DemoPresets, ClosingKeepsTheEditorWhenTheSaveIsRefused) {
    ASSERT_TRUE(Reported([&](auto Done) { F().LoadPlaylistFile(QStringLiteral("/Playlists/Demo.m3u8"), -1, Done); }));
    const int rows = EditorList(F())->topLevelItemCount();
    ASSERT_EQ(rows, 3);
    EditorTouched(F());
    SaveBusy = true; // an upload started before is still on its way
    KeysTo(QStringLiteral("Demo-Sendung"));
    QString refusedBox;
    bool busySaid = false;
    Demo.OnNextModal([&](QWidget *Save) {
        Demo.OnNextModal([&](QWidget *Refused) {
            refusedBox = TDemoStation::BoxText(Refused);
            // Heard before the presenter answers the box (a key cuts off
            // what is still being said).
            busySaid = Demo.Spoken(Tr(QStringLiteral("FTP-Busy-Msg")));
            Demo.OnNextModal([](QWidget *Preset) { Press(Preset, QMessageBox::No); });
            Enter(Refused);
        });
        Press(Save, QMessageBox::Yes);
    });
    Menu("PreClose1");
    SaveBusy = false;
    EXPECT_TRUE(refusedBox.contains(QStringLiteral("Demo.m3u8"))) << refusedBox.toStdString();
    ASSERT_TRUE(busySaid);
    EXPECT_EQ(EditorList(F())->topLevelItemCount(), rows);
    EXPECT_EQ(F().PnlPlay->Caption(), QStringLiteral("/Playlists/Demo.m3u8"));
    EXPECT_TRUE(F().PlaylistEditor().Document().Changed());
    // The preset itself is closed, as after Cancel.
    EXPECT_TRUE(F().PnlPreset->text().isEmpty());
    F().PlaylistEditor().Empty();
}
