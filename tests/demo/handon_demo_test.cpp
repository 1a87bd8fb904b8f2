// What a key did is said before the focus line that follows it, and that
// line is read after it, as the control stands then: on the demo station,
// for the changes that wait on the playout system (the on-air start and a
// refused delete, each after its question; an insert from the music list's
// row menu; an admin tool that cannot run, from the admin menu). The focus
// that comes back meanwhile (the question's close, the menu's) waits for
// the outcome; the on-air row is said with the number it has once the list
// was read again, never with the one it had before.
#include "backend/httptransport.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/shell/mainstate.h"
#include "support/demostation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <functional>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

class DemoHandOn : public DemoWindowTest {
protected:
    QTreeWidget *OnAir() { return F().OnAirList; }

    // The current and only selected row of a list becomes Row, by keys.
    void KeyToRow(QTreeWidget *List, int Row) {
        List->setFocus();
        Demo.Key(List, Qt::Key_End);
        Demo.Key(List, Qt::Key_Home);
        for (int i = 0; i < Row; ++i)
            Demo.Key(List, Qt::Key_Down);
        ASSERT_EQ(List->selectedItems().size(), 1);
        ASSERT_EQ(List->indexOfTopLevelItem(List->selectedItems().first()), Row);
    }
    // The next box answered Yes by keys, once it has the focus; what is
    // said from then on is the answer's (Mark).
    void YesToNextBox() {
        Demo.OnNextModal([this](QWidget *Box) {
            auto *b = qobject_cast<QMessageBox *>(Box);
            ASSERT_TRUE(b) << "no box came up";
            QAbstractButton *yes = b->button(QMessageBox::Yes);
            ASSERT_TRUE(yes);
            TDemoStation::WaitFor([b] { return b->isAncestorOf(QApplication::focusWidget()); }, 5000);
            yes->setFocus(Qt::TabFocusReason);
            Mark = Demo.Queued().size();
            QTest::keyClick(yes, Qt::Key_Space);
        });
    }
    // Another hand (a studio) puts File in at playout position Pos: the
    // on-air list shown does not know it yet.
    void OtherHandInserts(int Pos, const QString &File) {
        TDemoStation::TTestCode test;
        const QString url = Demo.Sim().Site() + QStringLiteral("/?user=") + Demo.Sim().User() +
                            QStringLiteral("&pass=") + Demo.Sim().Password() +
                            QStringLiteral("&action=inserttrack&pos=%1&filename=").arg(Pos) +
                            QString::fromUtf8(QUrl::toPercentEncoding(File));
        const THttpResult r = HttpTransport().Get(url.toUtf8());
        ASSERT_TRUE(r.Ok) << S(r.Error);
    }
    // The on-air row showing Caption as it stands now: its focus line.
    QRegularExpression OnAirLineOf(const QString &Caption) {
        for (int i = 0; i < OnAir()->topLevelItemCount(); ++i)
            if (OnAir()->topLevelItem(i)->text(0) == Caption)
                return QRegularExpression(QStringLiteral(": ") + OnAir()->topLevelItem(i)->text(4) +
                                          QStringLiteral(", ") + QRegularExpression::escape(Caption));
        return QRegularExpression(QStringLiteral("(?!)"));
    }

    // Where the speech of the key that makes the change begins.
    qsizetype Mark = 0;
};

// One change the presenter makes: the keys (the last one sets the mark), the
// outcome said, and the focus line that must follow it (as the control
// stands once it is said).
struct TChange {
    const char *Name;
    std::function<void()> Act;
    QString Outcome;
    std::function<QRegularExpression()> Focus;
    // Lines that name the control before the outcome: the stale focus.
    QRegularExpression Stale;
};

} // namespace

TEST_F(DemoHandOn, TheOutcomeOfAChangeComesBeforeTheFocusLineThatFollowsIt) {
    QTreeWidget *onair = OnAir();
    Demo.ClickTab(F().PageCtrlLeft, F().TabOnAirPL);
    ASSERT_TRUE(Demo.WaitFor([&] { return onair->topLevelItemCount() == 7; })) << "the on-air list did not fill";
    ASSERT_TRUE(Demo.WaitFor([&] { return RowImage(onair->topLevelItem(0)) == ImgPlaying; }));
    const QString started = onair->topLevelItem(2)->text(0), deleted = onair->topLevelItem(3)->text(0),
                  first = onair->topLevelItem(0)->text(0);
    QTreeWidget *songs = F().ListSong;
    Demo.ClickTab(F().PageCtrlSrc, F().TabSong);
    ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(songs).contains(QStringLiteral("Noon.mp3")); }));

    const QString anyNumber = QStringLiteral(": \\d+, ");
    const TChange rows[] = {
        {"on-air start after its question, the list changed by another hand meanwhile",
         [&] {
             KeyToRow(onair, 2);
             OtherHandInserts(1, QStringLiteral("D:\\Jingles\\Station ID.mp3"));
             YesToNextBox();
             Demo.Key(onair, Qt::Key_Return);
             ASSERT_TRUE(Demo.ChooseInMenu(QStringLiteral("PLStart1")));
         },
         TransLang(QStringLiteral("OAL-Start-Done-Msg"), {started, 4}), [&] { return OnAirLineOf(started); },
         QRegularExpression(anyNumber + QRegularExpression::escape(started))},
        {"on-air delete refused after its question",
         [&] {
             KeyToRow(onair, int(TDemoStation::Rows(onair).indexOf(deleted)));
             Demo.Sim().Control(QStringLiteral("refuse=delete&times=1&text=Error%3A+playlist+locked"));
             YesToNextBox();
             Demo.Key(onair, Qt::Key_Delete);
         },
         TransLang(QStringLiteral("OAL-Del-Refused-Msg"), {deleted, QStringLiteral("Error: playlist locked")}),
         [&] { return OnAirLineOf(deleted); }, QRegularExpression(anyNumber + QRegularExpression::escape(deleted))},
        {"insert from the music list's row menu",
         [&] {
             KeyToRow(songs, int(TDemoStation::Rows(songs).indexOf(QStringLiteral("Noon.mp3"))));
             Demo.Key(songs, Qt::Key_Return);
             Mark = Demo.Queued().size();
             ASSERT_TRUE(Demo.ChooseInMenu(QStringLiteral("TrkAddNext1")));
         },
         TransLang(QStringLiteral("OAL-Ins-Next-Msg-1"), {QStringLiteral("Noon.mp3")}),
         [] { return QRegularExpression(QStringLiteral("^[!+] Noon\\.mp3(, .*)?$")); },
         QRegularExpression(QStringLiteral("^[!+] Noon\\.mp3(, .*)?$"))},
        {"an admin tool refused with its reason, from the admin menu",
         [&] {
             KeyToRow(onair, int(TDemoStation::Rows(onair).indexOf(first)));
             Demo.Key(onair, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
             ASSERT_TRUE(TDemoStation::WaitFor([] { return TDemoStation::OpenMenu() != nullptr; }, 5000));
             Mark = Demo.Queued().size();
             ASSERT_TRUE(Demo.ChooseInMenu(QStringLiteral("AdmFuncOrphan1")));
         },
         QStringLiteral("Keine Verbindung zur Titeldatenbank"), [&] { return OnAirLineOf(first); },
         QRegularExpression(anyNumber + QRegularExpression::escape(first))},
    };
    for (const TChange &r : rows) {
        SCOPED_TRACE(r.Name);
        Mark = Demo.Queued().size();
        r.Act();
        if (HasFatalFailure())
            return;
        const qsizetype mark = Mark;
        auto saidAt = [&](const std::function<bool(const QString &)> &Is) {
            const QStringList said = Demo.Queued().mid(mark);
            for (qsizetype i = 0; i < said.size(); ++i)
                if (Is(said[i]))
                    return i;
            return qsizetype(-1);
        };
        const auto isOutcome = [&](const QString &L) { return L.contains(r.Outcome); };
        if (!Demo.WaitFor([&] { return saidAt(isOutcome) >= 0; })) {
            ADD_FAILURE() << "the outcome was not said: " << S(Demo.Queued().mid(mark).join(" / "));
            continue;
        }
        const qsizetype outcome = saidAt(isOutcome);
        // The focus line follows, once the control stands as it will.
        EXPECT_TRUE(Demo.WaitFor([&] {
            const QStringList said = Demo.Queued().mid(mark);
            const QRegularExpression focus = r.Focus();
            for (qsizetype i = outcome + 1; i < said.size(); ++i)
                if (focus.match(said[i]).hasMatch())
                    return true;
            return false;
        })) << S(Demo.Queued().mid(mark).join(" / ")) << " / the row: " << S(r.Focus().pattern());
        const QStringList said = Demo.Queued().mid(mark);
        const std::string trace = S(said.join(QStringLiteral(" / ")));
        for (qsizetype i = 0; i < outcome; ++i)
            EXPECT_FALSE(r.Stale.match(said[i]).hasMatch()) << "a focus line before the outcome: " << trace;
        qsizetype lines = 0;
        for (qsizetype i = outcome + 1; i < said.size(); ++i) {
            lines += r.Stale.match(said[i]).hasMatch() ? 1 : 0;
            // Nothing cuts the outcome off: what follows is queued behind it.
            EXPECT_FALSE(said[i].startsWith(QStringLiteral("! "))) << trace;
        }
        EXPECT_EQ(lines, 1) << trace;
    }
}
