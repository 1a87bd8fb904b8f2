// The presenter's way to a playlist-generator line at the demo station: the
// demo playlist into the editor, the row menu's "insert command", the command
// wizard's Generator button, the generator's wizard by keys (rows added,
// stored, deleted; the start options; OK with the numbering question), the
// line in the editor, and Ctrl+S writing it into the playlist file.
#include "commands/cmdcatalogue.h"
#include "mainwindow/playlists/playlisteditor.h"
#include "support/editorlist.h"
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
    // A window that just came up, or that a box closed over, takes the keys
    // once it has the focus (the offscreen desktop has no window manager:
    // the wizards take the keys back themselves).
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
    // Keys go to the control with the focus, as the keyboard's do.
    static void Type(const QString &Text) {
        if (QWidget *f = QApplication::focusWidget())
            QTest::keyClicks(f, Text);
        else
            ADD_FAILURE() << "no control has the focus for: " << S(Text);
    }
    static void Press(int Key) {
        if (QWidget *f = QApplication::focusWidget())
            QTest::keyClick(f, Qt::Key(Key));
        else
            ADD_FAILURE() << "no control has the focus for the key " << Key;
    }
    // The demo playlist from the file tab into the editor, the focus on its first row.
    void OpenDemoPlaylist() {
        QTreeWidget *ftp = F().ListFTP, *pl = EditorList(F());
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
    }
    // The next message box: its text into Text; once Heard was said (the
    // presenter waits to hear the question), the key of Button.
    void AnswerBox(QString *Text, const QString &Heard, QMessageBox::StandardButton Button) {
        Demo.OnNextModal([this, Text, Heard, Button](QWidget *M) {
            auto *box = qobject_cast<QMessageBox *>(M);
            if (!box) {
                ADD_FAILURE() << "not a message box: " << S(M->windowTitle());
                M->close();
                return;
            }
            *Text = box->text();
            EXPECT_TRUE(Ready(box));
            EXPECT_TRUE(Demo.Spoken(Heard));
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
    OpenDemoPlaylist();
    QTreeWidget *pl = EditorList(F());

    const QString unnumbered = "run DarizozuZoriduzodOdu.exe \"-preset=Night Mix|Morning\" -n=3|1 "
                               "-out=E:\\Playlists\\night.m3u8| -starttime=06:00:00 -startday=1";
    const QString line = "run DarizozuZoriduzodOdu.exe \"-preset=Night Mix|Morning\" -n=3|1 "
                         "-out=E:\\Playlists\\night_%n.m3u8| -starttime=06:00:00 -startday=1";
    QString cmdCaption, opened, presetsOffered, storeAsked, okAsked, result;
    bool genDone = false, cmdDone = false;
    // The command wizard: the row "Generate", then its Generator button.
    Demo.OnNextModal([&](QWidget *M) {
        auto *cw = qobject_cast<TCmdWizForm *>(M);
        if (!cw) {
            ADD_FAILURE() << "no command wizard";
            M->close();
            return;
        }
        cmdCaption = cw->windowTitle();
        ASSERT_TRUE(TabTo(cw->List()));
        Press(Qt::Key_Home);
        for (int i = 0; i < CmdIndexOf("Generate"); ++i)
            Press(Qt::Key_Down);
        ASSERT_TRUE(cw->BtnGen()->isEnabled());
        ASSERT_TRUE(TabTo(cw->BtnGen()));
        // The generator's wizard, by keys.
        Demo.OnNextModal([&](QWidget *G) {
            auto *w = qobject_cast<TGenWizForm *>(G);
            if (!w) {
                ADD_FAILURE() << "no generator wizard";
                G->close();
                return;
            }
            ASSERT_TRUE(Ready(w));
            // The presets come from the playout system on a worker.
            ASSERT_TRUE(Demo.WaitFor([&] { return !w->PresetsLoading(); }, 10000));
            opened = w->Preview()->text();
            for (int i = 0; i < w->EdPreset()->count(); ++i)
                presetsOffered += w->EdPreset()->itemText(i) + "|";
            // "generate" opens in play mode: Down to save mode, and that is said.
            EXPECT_TRUE(w->RbPlay()->isChecked());
            ASSERT_TRUE(TabTo(w->RbPlay()));
            Press(Qt::Key_Down);
            EXPECT_TRUE(w->RbSave()->isChecked());
            EXPECT_TRUE(Demo.Spoken(TrBool(true, "Gen-Mode-Msg")));
            // Row 1: three playlists of "Night Mix" into one name.
            ASSERT_TRUE(TabTo(w->EdPreset()));
            Type("Night Mix");
            ASSERT_TRUE(TabTo(w->EdCount()));
            Type("3");
            ASSERT_TRUE(TabTo(w->EdOut()));
            Type("E:\\Playlists\\night.m3u8");
            // Store; the question about the placeholder is heard; No.
            ASSERT_TRUE(TabTo(w->BtnUpd()));
            AnswerBox(&storeAsked, TransLang("Gen-Mod-Row-Qry", {3}), QMessageBox::No);
            Press(Qt::Key_Space);
            EXPECT_TRUE(Demo.Spoken(TransLang("Gen-Upd-Msg", {"Night Mix"})));
            EXPECT_EQ(S(w->List()->topLevelItem(0)->text(3)), "E:\\Playlists\\night.m3u8");
            // Rows 2 and 3 added and stored; row 3 deleted again.
            for (const char *preset : {"Morning", "Evening"}) {
                ASSERT_TRUE(TabTo(w->BtnAdd()));
                Press(Qt::Key_Space);
                EXPECT_EQ(QApplication::focusWidget(), w->EdPreset());
                EXPECT_TRUE(Demo.Spoken(Tr("Gen-Add-Msg")));
                Type(preset);
                ASSERT_TRUE(TabTo(w->BtnUpd()));
                // The store is said first, before the control the focus lands on.
                const qsizetype mark = Demo.Queued().size();
                Press(Qt::Key_Space);
                EXPECT_TRUE(Demo.Spoken(TransLang("Gen-Upd-Msg", {preset})));
                const QStringList said = Demo.Queued().mid(mark);
                EXPECT_TRUE(!said.isEmpty() && said.first().contains(TransLang("Gen-Upd-Msg", {preset})))
                    << S(said.join(" / "));
            }
            EXPECT_EQ(TDemoStation::Rows(w->List()), (QStringList{"Night Mix", "Morning", "Evening"}));
            ASSERT_TRUE(TabTo(w->BtnDel()));
            Press(Qt::Key_Space);
            EXPECT_TRUE(Demo.Spoken(TransLang("Gen-Del-Msg", {"Evening"})));
            EXPECT_EQ(TDemoStation::Rows(w->List()), (QStringList{"Night Mix", "Morning"}));
            // The start time and day: Monday, two steps down from "no start day".
            ASSERT_TRUE(TabTo(w->EdTime()));
            Type("06:00:00");
            ASSERT_TRUE(TabTo(w->CbDay()));
            Press(Qt::Key_Down);
            Press(Qt::Key_Down);
            EXPECT_EQ(S(w->Preview()->text()), S(unnumbered));
            EXPECT_EQ(S(w->Warning()->text()), S(TransLang("Gen-Warn-Mod", {"Night Mix"})));
            // The preview as the presenter hears it on entering it.
            ASSERT_TRUE(TabTo(w->Preview()));
            EXPECT_TRUE(Demo.Spoken(TransLang("Wiz-Prev-Msg", {unnumbered})));
            // OK (Return, the default button): the numbering question is
            // heard, Return takes its default Yes.
            Demo.OnNextModal([&](QWidget *B) {
                okAsked = TDemoStation::BoxText(B);
                EXPECT_TRUE(Ready(B));
                EXPECT_TRUE(Demo.Spoken(TransLang("Gen-Mod-Qry", {"Night Mix"})));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            });
            Press(Qt::Key_Return);
            genDone = true;
        });
        Press(Qt::Key_Space);
        ASSERT_TRUE(genDone);
        // Back in the command wizard: what the generator's OK did is heard.
        EXPECT_TRUE(Demo.Spoken(Tr("Gen-Mod-Added-Msg")));
        result = cw->Preview()->text();
        // The command wizard says the new line; Tab to its OK, Return.
        EXPECT_TRUE(Demo.Spoken(TransLang("Wiz-Prev-Msg", {line})));
        ASSERT_TRUE(TabTo(cw->BtnOk()));
        Press(Qt::Key_Return);
        cmdDone = true;
    });
    Demo.Key(pl, Qt::Key_Return);
    ASSERT_TRUE(Demo.Spoken("Morning.mp3"));
    ASSERT_TRUE(Demo.ChooseInMenu("PLInsComm1"));
    ASSERT_TRUE(cmdDone);
    Demo.WaitFor([] { return false; }, 1500);
    for (const QString &l : Demo.Queued()) fprintf(stderr, "Q: %s\n", qPrintable(l));

    EXPECT_EQ(S(cmdCaption), S(Tr("Wiz-Caption")));
    EXPECT_EQ(S(opened), "generate");
    // The presets are the playout system's own.
    EXPECT_EQ(S(presetsOffered), "Morning|Evening|Night Mix|");
    EXPECT_EQ(S(storeAsked), S(TransLang("Gen-Mod-Row-Qry", {3})));
    EXPECT_TRUE(okAsked.startsWith(TransLang("Gen-Mod-Qry", {"Night Mix"}))) << S(okAsked);
    EXPECT_EQ(S(result), S(line));

    // The line after the chosen row, selected; the playlist changed.
    ASSERT_EQ(TDemoStation::Rows(pl),
              (QStringList{"Morning.mp3", line + ".command", "Noon.mp3", "Evening.mp3"}));
    EXPECT_TRUE(pl->topLevelItem(1)->isSelected());
    EXPECT_TRUE(F().PlaylistEditor().Document().Changed());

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
    // Named by its presets, a title without an artist part.
    EXPECT_EQ(S(lines[at - 1]), "#EXTINF:0,Night Mix, Morning");
    EXPECT_EQ(lines.value(at - 2), "E:\\Music\\Morning.mp3");
    EXPECT_EQ(lines.value(at + 2), "E:\\Music\\Noon.mp3");
}

// Esc leaves either wizard with the line as it was, and says so before the
// focus that comes back: the generator's over the command wizard, then the
// command wizard's over the editor.
TEST_F(GeneratorAtTheDemoStation, EscFromEitherWizardIsSaid) {
    OpenDemoPlaylist();
    QTreeWidget *pl = EditorList(F());
    bool genLeft = false, cmdLeft = false;
    Demo.OnNextModal([&](QWidget *M) {
        auto *cw = qobject_cast<TCmdWizForm *>(M);
        if (!cw) {
            ADD_FAILURE() << "no command wizard";
            M->close();
            return;
        }
        ASSERT_TRUE(TabTo(cw->List()));
        Press(Qt::Key_Home);
        for (int i = 0; i < CmdIndexOf("Generate"); ++i)
            Press(Qt::Key_Down);
        ASSERT_TRUE(TabTo(cw->BtnGen()));
        Demo.OnNextModal([&](QWidget *G) {
            ASSERT_TRUE(Ready(G));
            Press(Qt::Key_Escape);
            genLeft = true;
        });
        Press(Qt::Key_Space);
        ASSERT_TRUE(genLeft);
        ASSERT_TRUE(Demo.Spoken(Tr("Gen-Cancel-Msg")));
        ASSERT_TRUE(Ready(cw));
        Press(Qt::Key_Escape);
        cmdLeft = true;
    });
    const qsizetype mark = Demo.Queued().size();
    Demo.Key(pl, Qt::Key_Return);
    ASSERT_TRUE(Demo.ChooseInMenu("PLInsComm1"));
    ASSERT_TRUE(cmdLeft);
    ASSERT_TRUE(Demo.Spoken(Tr("Wiz-Cancel-Msg")));
    EXPECT_EQ(TDemoStation::Rows(pl), QStringList({"Morning.mp3", "Noon.mp3", "Evening.mp3"}));
    // Said once each.
    EXPECT_EQ(Demo.Queued().mid(mark).filter(Tr("Wiz-Cancel-Msg")).size(), 1);
    EXPECT_EQ(Demo.Queued().mid(mark).filter(Tr("Gen-Cancel-Msg")).size(), 1);
}
