// The presenter's way to a playlist-generator line at the demo station: the
// demo playlist into the editor, the row menu's "insert command", the command
// wizard's Generator button, the generator's wizard by keys (rows added,
// stored, deleted; the start options; OK with the numbering question), the
// line in the editor, and Ctrl+S writing it into the playlist file.
#include "commands/cmdcatalogue.h"
#include "commands/ui/cmdwizform.h"
#include "commands/ui/genwizform.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/mainstate.h"
#include "support/demostation.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

QTabWidget *TabsOf(QWidget *Page) {
    for (QWidget *p = Page ? Page->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto *t = qobject_cast<QTabWidget *>(p))
            return t;
    return nullptr;
}

class GeneratorAtTheDemoStation : public DemoWindowTest {
protected:
    void DoubleClickRow(QTreeWidget *L, const QString &Caption) {
        const int row = int(TDemoStation::Rows(L).indexOf(Caption));
        ASSERT_GE(row, 0) << S(Caption);
        QTreeWidgetItem *it = L->topLevelItem(row);
        L->scrollToItem(it);
        const QPoint at = L->visualItemRect(it).center();
        QTest::mouseClick(L->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(L->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }
    // A window that just came up takes the keys once it has the focus.
    static bool Ready(QWidget *M) {
        return TDemoStation::WaitFor([M] { return M->isAncestorOf(QApplication::focusWidget()); }, 5000);
    }
    // Tab until W has the focus (at most Steps presses); a box that just
    // closed gives the focus back to W's window first.
    static bool TabTo(QWidget *W, int Steps = 30) {
        if (!Ready(W->window()))
            return false;
        for (int i = 0; i < Steps && QApplication::focusWidget() != W; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget() == W;
    }
    static void Type(const QString &Text) { QTest::keyClicks(QApplication::focusWidget(), Text); }
    static void Press(int Key) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(Key)); }
    // The message box that Then answers: its text, and the button whose key is pressed.
    void AnswerBox(QString *Text, QMessageBox::StandardButton Button) {
        Demo.OnNextModal([Text, Button](QWidget *M) {
            auto *box = qobject_cast<QMessageBox *>(M);
            if (!box) {
                ADD_FAILURE() << "not a message box: " << S(M->windowTitle());
                M->close();
                return;
            }
            *Text = box->text();
            EXPECT_TRUE(Ready(box));
            QAbstractButton *b = box->button(Button);
            // By keys: Tab to the button, Space presses it.
            for (int i = 0; i < 6 && QApplication::focusWidget() != b; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), b);
            QTest::keyClick(b, Qt::Key_Space);
        });
    }
};
} // namespace

TEST_F(GeneratorAtTheDemoStation, InsertCommandGeneratorOkAndSave) {
    // The demo playlist from the file tab into the editor.
    QTreeWidget *ftp = F().ListFTP, *pl = F().PlayList;
    Demo.ClickTab(TabsOf(F().TabFTP), F().TabFTP);
    ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(ftp).contains("Playlists"); }));
    DoubleClickRow(ftp, "Playlists");
    ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(ftp) == QStringList({"..", "Demo.m3u8"}); }));
    DoubleClickRow(ftp, "Demo.m3u8");
    ASSERT_TRUE(Demo.WaitFor(
        [&] { return TDemoStation::Rows(pl) == QStringList({"Morning.mp3", "Noon.mp3", "Evening.mp3"}); }));
    Demo.ClickTab(F().PageCtrlLeft, F().TabPlay);
    pl->setFocus();
    Demo.Key(pl, Qt::Key_End);
    Demo.Key(pl, Qt::Key_Home);
    ASSERT_TRUE(Demo.Spoken("Morning.mp3"));

    QString cmdCaption, presetsOffered, storeAsked, okAsked, genPreview, result;
    QStringList genRows;
    // The command wizard: the row "Generate", then its Generator button.
    Demo.OnNextModal([&](QWidget *M) {
        auto *cw = qobject_cast<TCmdWizForm *>(M);
        if (!cw) {
            ADD_FAILURE() << "no command wizard";
            M->close();
            return;
        }
        cmdCaption = cw->windowTitle();
        EXPECT_TRUE(Ready(cw));
        cw->List()->setFocus();
        QTest::keyClick(cw->List(), Qt::Key_Home);
        for (int i = 0; i < CmdIndexOf("Generate"); ++i)
            QTest::keyClick(cw->List(), Qt::Key_Down);
        EXPECT_TRUE(cw->BtnGen()->isEnabled());
        // The generator's wizard, by keys.
        Demo.OnNextModal([&](QWidget *G) {
            auto *w = qobject_cast<TGenWizForm *>(G);
            if (!w) {
                ADD_FAILURE() << "no generator wizard";
                G->close();
                return;
            }
            EXPECT_TRUE(Ready(w));
            for (int i = 0; i < w->EdPreset()->count(); ++i)
                presetsOffered += w->EdPreset()->itemText(i) + "|";
            // "generate" opens in play mode: Down to save mode.
            EXPECT_TRUE(w->RbPlay()->isChecked());
            w->RbPlay()->setFocus();
            Press(Qt::Key_Down);
            EXPECT_TRUE(w->RbSave()->isChecked());
            // Row 1: "Night Mix" from the box, three playlists into one name.
            EXPECT_TRUE(TabTo(w->EdPreset()));
            Type("Night Mix");
            EXPECT_TRUE(TabTo(w->EdCount()));
            Type("3");
            EXPECT_TRUE(TabTo(w->EdOut()));
            Type("E:\\Playlists\\night.m3u8");
            // Store; the question about the placeholder: No.
            EXPECT_TRUE(TabTo(w->BtnUpd()));
            AnswerBox(&storeAsked, QMessageBox::No);
            Press(Qt::Key_Space);
            // Row 2 added and stored; row 3 added, stored and deleted.
            for (const char *preset : {"Morning", "Evening"}) {
                EXPECT_TRUE(TabTo(w->BtnAdd()));
                Press(Qt::Key_Space);
                EXPECT_EQ(QApplication::focusWidget(), w->EdPreset());
                Type(preset);
                EXPECT_TRUE(TabTo(w->BtnUpd()));
                Press(Qt::Key_Space);
            }
            EXPECT_TRUE(TabTo(w->BtnDel()));
            Press(Qt::Key_Space);
            // The start time and day: Monday.
            EXPECT_TRUE(TabTo(w->EdTime()));
            Type("06:00:00");
            EXPECT_TRUE(TabTo(w->CbDay()));
            Press(Qt::Key_Down);
            Press(Qt::Key_Down);
            for (int i = 0; i < w->List()->topLevelItemCount(); ++i)
                genRows << w->List()->topLevelItem(i)->text(0);
            genPreview = w->Preview()->text();
            // OK: the numbering question, Yes (the box's default, Return).
            Demo.OnNextModal([&](QWidget *B) {
                okAsked = TDemoStation::BoxText(B);
                EXPECT_TRUE(Ready(B));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            });
            Press(Qt::Key_Return);
        });
        QTest::keyClick(cw->BtnGen(), Qt::Key_Space);
        result = cw->Preview()->text();
        // OK of the command wizard: Return.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    Demo.Key(pl, Qt::Key_Return);
    ASSERT_TRUE(Demo.Spoken("Morning.mp3"));
    ASSERT_TRUE(Demo.ChooseInMenu("PLInsComm1"));

    EXPECT_EQ(S(cmdCaption), S(Tr("Wiz-Caption")));
    EXPECT_EQ(S(presetsOffered), "Morning|Evening|Night Mix|");
    EXPECT_EQ(S(storeAsked), S(TransLang("Gen-Mod-Row-Qry", {3})));
    EXPECT_EQ(genRows, (QStringList{"Night Mix", "Morning"}));
    const QString unnumbered = "run DarizozuZoriduzodOdu.exe \"-preset=Night Mix|Morning\" -n=3|1 "
                               "-out=E:\\Playlists\\night.m3u8| -starttime=06:00:00 -startday=1";
    EXPECT_EQ(S(genPreview), S(unnumbered));
    EXPECT_TRUE(okAsked.startsWith(TransLang("Gen-Mod-Qry", {"Night Mix"}))) << S(okAsked);
    const QString line = "run DarizozuZoriduzodOdu.exe \"-preset=Night Mix|Morning\" -n=3|1 "
                         "-out=E:\\Playlists\\night_%n.m3u8| -starttime=06:00:00 -startday=1";
    EXPECT_EQ(S(result), S(line));

    // Heard on the way: the wizard opening, the rows, the numbering, the line.
    for (const QString &t : {Tr("Gen-Open-Msg"), TrBool(true, "Gen-Mode-Msg"), TransLang("Gen-Upd-Msg", {"Night Mix"}),
                             Tr("Gen-Add-Msg"), TransLang("Gen-Upd-Msg", {"Morning"}),
                             TransLang("Gen-Del-Msg", {"Evening"}), Tr("Gen-Mod-Added-Msg"),
                             TransLang("Wiz-Prev-Msg", {line})})
        EXPECT_TRUE(Demo.Spoken(t)) << S(t);

    // The line after the chosen row, selected; the playlist changed.
    ASSERT_EQ(TDemoStation::Rows(pl),
              (QStringList{"Morning.mp3", line + ".command", "Noon.mp3", "Evening.mp3"}));
    EXPECT_TRUE(pl->topLevelItem(1)->isSelected());
    EXPECT_TRUE(PLModified);

    // Ctrl+S asks; Return says yes; the file on the demo's server holds the line.
    QString saveAsked;
    Demo.OnNextModal([&](QWidget *B) {
        saveAsked = TDemoStation::BoxText(B);
        EXPECT_TRUE(Ready(B));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    pl->setFocus();
    Demo.Key(pl, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(saveAsked.contains("speichern")) << S(saveAsked);
    const QString path = Demo.File("Playlists/Demo.m3u8");
    QString text;
    EXPECT_TRUE(Demo.WaitFor([&] {
        QFile f(path);
        text = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        return text.contains(line);
    })) << S(text);
    const QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
    const int at = int(lines.indexOf(line + ".command"));
    ASSERT_GE(at, 1) << S(text);
    EXPECT_TRUE(lines[at - 1].startsWith("#EXTINF:0,")) << S(lines[at - 1]);
    EXPECT_EQ(lines.value(at - 2), "E:\\Music\\Morning.mp3");
    EXPECT_EQ(lines.value(at + 2), "E:\\Music\\Noon.mp3");
}
