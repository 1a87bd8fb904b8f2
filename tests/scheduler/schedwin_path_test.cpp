// The scheduler windows on the demo station, driven by keys as a blind
// presenter works them: F9 opens the event list of the playout simulator,
// every row is spoken; a new event through the editor (the backup written
// before the simulator has it), edited, run now, seen as a conflict in the
// week view, deleted after its question; Escape back to the main window.
// The editor alone: every tab reached and announced, fields refused with
// their spoken reason, OK, and Escape that changes nothing.
#include "backend/curltransport.h"
#include "backend/httptransport.h"
#include "backend/radiobossbackend.h"
#include "backend/scheduler/schedevent.h"
#include "backend/scheduler/schedevents.h"
#include "backend/scheduler/schedstation.h"
#include "commands/cmdcatalogue.h"
#include "core/kvxshared.h"
#include "core/texts/texts.h"
#include "scheduler/schededitdoc.h"
#include "scheduler/ui/schededitform.h"
#include "scheduler/ui/schedform.h"
#include "scheduler/ui/schedrestoreform.h"
#include "scheduler/ui/schedweekform.h"
#include "scheduler/ui/schedlistview.h"
#include "halffilled.h"
#include "support/demostation.h"
#include "support/qtprint.h"
#include "widgets/focusannounce.h"
#include "widgets/programend.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <optional>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

class SchedWinPath : public DemoWindowTest {
protected:
    // Every copy the end kept, each as its file name and its text.
    static QString KeptCopiesText() {
        QString kept;
        for (const QFileInfo &fi : QDir(KeptCopiesDir()).entryInfoList(QDir::Files)) {
            QFile f(fi.filePath());
            if (f.open(QIODevice::ReadOnly))
                kept += fi.fileName() + QLatin1Char('\n') + QString::fromUtf8(f.readAll());
        }
        return kept;
    }
    // Then runs once, with the modal window, as soon as a modal window that
    // Match accepts is up. Armed before the key that opens it: that key
    // returns only when the window has closed again.
    void When(std::function<bool(QWidget *)> Match, std::function<void(QWidget *)> Then, int Ms = 20000) {
        auto *t = new QTimer(&F());
        t->setInterval(10);
        auto deadline = std::make_shared<QDeadlineTimer>(Ms);
        auto done = std::make_shared<bool>(false);
        QObject::connect(t, &QTimer::timeout, t, [t, deadline, done, Match, Then] {
            if (*done)
                return;
            QWidget *m = QApplication::activeModalWidget();
            if (m && m->isVisible() && Match(m)) {
                *done = true;
                t->stop();
                t->deleteLater();
                TDemoStation::TTestCode test;
                Then(m);
            } else if (deadline->hasExpired()) {
                *done = true;
                t->stop();
                t->deleteLater();
                ADD_FAILURE() << "the expected window did not come up";
            }
        });
        t->start();
    }
    static std::function<bool(QWidget *)> Named(const char *Name) {
        return [Name](QWidget *W) { return W->objectName() == QLatin1String(Name); };
    }
    static std::function<bool(QWidget *)> BoxWith(const QString &Text) {
        return [Text](QWidget *W) {
            auto *b = qobject_cast<QMessageBox *>(W);
            return b && b->text().contains(Text);
        };
    }
    // A box answered by keys: Tab to the button, then Space.
    void Answer(QWidget *Box, QMessageBox::StandardButton Which) {
        auto *b = qobject_cast<QMessageBox *>(Box);
        ASSERT_TRUE(b);
        QAbstractButton *want = b->button(Which);
        ASSERT_TRUE(want) << "the box has no such button: " << S(b->text());
        TabTo(want);
        QTest::keyClick(want, Qt::Key_Space);
    }
    // A report's information box: Enter on its OK.
    void WhenReported(const QString &Text, bool *Seen) {
        When(BoxWith(Text), [this, Seen](QWidget *Box) {
            *Seen = true;
            Demo.WaitFor([Box] { return Box->isAncestorOf(QApplication::focusWidget()); }, 5000);
            KeyOnFocus(Qt::Key_Return);
        });
    }
    // A key on the focused control, or on the window on top when none has the focus.
    static void KeyOnFocus(Qt::Key Key, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
        // A window that closed hands the activation back on its way.
        TDemoStation::WaitFor([] { return QApplication::focusWidget() != nullptr; }, 5000);
        QWidget *w = QApplication::focusWidget();
        if (!w)
            w = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
        ASSERT_TRUE(w) << "no window to take the key";
        QTest::keyClick(w, Key, Mods);
        QCoreApplication::processEvents();
    }
    // Tab (within the active window) until W has the focus.
    void TabTo(QWidget *W) {
        for (int i = 0; i < 80 && QApplication::focusWidget() != W; ++i)
            KeyOnFocus(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), W) << "Tab never reached " << S(W->objectName());
    }
    void Press(QWidget *Button) {
        TabTo(Button);
        QTest::keyClick(Button, Qt::Key_Space);
        QCoreApplication::processEvents();
    }
    // The simulator's events now.
    static TSchedEvents Listed() {
        TSchedEvents evs;
        EXPECT_TRUE(GetBackend()->Scheduler()->List(&evs, TSchedStation::Now(tgMain)));
        return evs;
    }
    static const TSchedEvent *ByName(const TSchedEvents &Evs, const QString &Task) {
        for (int i = 0; i < Evs.Count(); ++i)
            if (Evs[i]->TaskName() == Task)
                return Evs[i];
        return nullptr;
    }
    static QStringList Backups() {
        return QDir(BackupDir()).entryList({QStringLiteral("SchedBackup_*.xml")}, QDir::Files, QDir::Name);
    }
    // A backup as the playout layer writes it: News as it is live, and an
    // event the station has lost since ("Sport").
    static void WriteBackup(const QString &Name) {
        TSchedEvents backup;
        const TSchedEvents live = Listed();
        const TSchedEvent *news = ByName(live, QStringLiteral("News"));
        ASSERT_TRUE(news);
        backup.Add(new TSchedEvent)->Assign(news);
        TSchedEvent *sport = backup.Add(new TSchedEvent);
        sport->Assign(news);
        sport->Put(QStringLiteral("Id"), QStringLiteral("88"));
        sport->Put(QStringLiteral("TaskName"), QStringLiteral("Sport"));
        sport->Put(QStringLiteral("Time"), QStringLiteral("2025-01-01 18:00:00"));
        sport->Put(QStringLiteral("FileName"), QStringLiteral("D:\\Sport\\Sport.mp3"));
        ASSERT_TRUE(QDir().mkpath(BackupDir()));
        QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<items>\r\n");
        for (int i = 0; i < backup.Count(); ++i)
            text += backup[i]->ToXML() + QStringLiteral("\r\n");
        text += QStringLiteral("</items>\r\n");
        QFile f(BackupDir() + QLatin1Char('/') + Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF" + text.toUtf8());
    }
    // The chooser lists the backup folder: the file is picked from the list
    // by keys and selected with Space (its name comes into the name field);
    // Enter on the list given opens it. Null when that failed.
    QAbstractItemView *PickBackup(QWidget *Chooser, const QString &Name) {
        QAbstractItemView *view = nullptr;
        for (const char *n : {"listView", "treeView"})
            if (auto *v = Chooser->findChild<QAbstractItemView *>(QLatin1String(n)); v && v->isVisible())
                view = v;
        if (!view || !Demo.WaitFor([&] { return view->model() && view->model()->rowCount(view->rootIndex()) == 1; }, 10000))
            return nullptr;
        // Without a window manager nothing hands the new window the keys: do what one would.
        if (!Demo.WaitFor([&] { return Chooser->isAncestorOf(QApplication::focusWidget()); }, 3000))
            Chooser->activateWindow();
        if (!Demo.WaitFor([&] { return Chooser->isAncestorOf(QApplication::focusWidget()); }, 5000))
            return nullptr;
        TabTo(view);
        QTest::keyClick(view, Qt::Key_Home);
        EXPECT_EQ(S(view->currentIndex().data().toString()), S(Name));
        if (view->currentIndex().data().toString() != Name)
            return nullptr;
        QTest::keyClick(view, Qt::Key_Space);
        return view;
    }
    static QString Sel(const QString &Task, const QString &Time, const QString &Group, bool On) {
        return TransLang(QStringLiteral("Sched-Sel-Msg"),
                         {Task, Time, Tr(QStringLiteral("Sched-Days-All")),
                          TransLang(QStringLiteral("Sched-Group-Msg"), {Group}), TrBool(On, QStringLiteral("Sched-State"))});
    }
    // The row of a task in the list, selected by the arrow keys.
    void ArrowTo(QTreeWidget *List, const QString &Task) {
        TabTo(List);
        QTest::keyClick(List, Qt::Key_Home);
        for (int i = 0; i < List->topLevelItemCount() && List->currentItem() &&
                        List->currentItem()->text(0) != Task;
             ++i)
            QTest::keyClick(List, Qt::Key_Down);
        ASSERT_TRUE(List->currentItem() && List->currentItem()->text(0) == Task) << "no row " << S(Task);
    }
};
} // namespace

TEST_F(SchedWinPath, PresenterWorksTheSchedulerByKeys) {
    F().activateWindow();
    Demo.TakeSpoken();
    const QStringList backupsBefore = Backups();
    bool opened = false;
    QString failed;

    When(Named("SchedForm"), [&](QWidget *W) {
        opened = true;
        auto *form = static_cast<TSchedForm *>(W);
        QTreeWidget *list = form->List();
        // The listing said, then the rows one by one as the arrows reach them.
        ASSERT_TRUE(Demo.Spoken(TransLang(QStringLiteral("Sched-Loaded-Msg"), {3, Tr(QStringLiteral("Sched-State-1"))})));
        EXPECT_EQ(TDemoStation::Rows(list), (QStringList{QStringLiteral("News"), QStringLiteral("Morning Show"),
                                                         QStringLiteral("Ad Break & Promo")}));
        // The first row is chosen as the list comes: Home on it says the row
        // (and that the list starts there), whatever was said before.
        const QString news = Sel(QStringLiteral("News"), QStringLiteral("08:00:00"), QStringLiteral("Hourly"), true);
        const QString morning = Sel(QStringLiteral("Morning Show"), QStringLiteral("06:00:00"), QStringLiteral("Shows"), true);
        TabTo(list);
        ASSERT_TRUE(Demo.Spoken(news));
        QTest::keyClick(list, Qt::Key_Home);
        ASSERT_TRUE(Demo.Spoken(TransLang(QStringLiteral("List-Start-Row-Spk"), {news})));
        QTest::keyClick(list, Qt::Key_Down);
        ASSERT_TRUE(Demo.Spoken(morning));
        QTest::keyClick(list, Qt::Key_Home);
        ASSERT_TRUE(Demo.Spoken(news));
        QTest::keyClick(list, Qt::Key_Home);
        ASSERT_TRUE(Demo.Spoken(TransLang(QStringLiteral("List-Start-Row-Spk"), {news})));
        QTest::keyClick(list, Qt::Key_Down);
        ASSERT_TRUE(Demo.Spoken(morning));
        QTest::keyClick(list, Qt::Key_Down);
        ASSERT_TRUE(Demo.Spoken(Sel(QStringLiteral("Ad Break & Promo"), QStringLiteral("09:30:00"), QStringLiteral("Ads"), false)));

        // New: the template's values kept (No), the editor filled by keys, OK.
        bool asked = false, added = false;
        QStringList backupsAtOk;
        When(BoxWith(Tr(QStringLiteral("Sched-New-Init-Qry"))), [&](QWidget *Box) {
            asked = true;
            When(Named("SchedEditForm"), [&](QWidget *Ed) {
                auto *name = Ed->findChild<QLineEdit *>(QStringLiteral("EdName"));
                auto *memo = Ed->findChild<QPlainTextEdit *>(QStringLiteral("MemoAct"));
                auto *time = Ed->findChild<QLineEdit *>(QStringLiteral("EdTime"));
                auto *pages = Ed->findChild<QTabWidget *>(QStringLiteral("Pages"));
                ASSERT_TRUE(name && memo && time && pages);
                TabTo(name);
                QTest::keyClicks(name, QStringLiteral("Top of the Hour"));
                TabTo(memo);
                // Entered, the field says its text (the template's actions), not only its hint.
                EXPECT_TRUE(Demo.Spoken(
                    TrBool(!memo->toPlainText().isEmpty(), QStringLiteral("FEnt-Ctrl-Text"), {QString()}).trimmed()));
                memo->selectAll();
                QTest::keyClicks(memo, QStringLiteral("D:\\Jingles\\Top.mp3"));
                QTest::keyClick(memo, Qt::Key_Tab); // leaves the memo
                KeyOnFocus(Qt::Key_Tab, Qt::ControlModifier);
                ASSERT_TRUE(Demo.WaitFor([&] { return pages->currentIndex() == 1; }, 5000));
                TabTo(time);
                time->selectAll();
                QTest::keyClicks(time, QStringLiteral("08:00"));
                backupsAtOk = Backups();
                WhenReported(TransLang(QStringLiteral("Sched-Ed-Added-Msg"), {QStringLiteral("Top of the Hour")}), &added);
                Press(Ed->findChild<QPushButton *>(QStringLiteral("BtnOK")));
            });
            Answer(Box, QMessageBox::No);
        });
        Press(form->Button("BtnNew"));
        EXPECT_TRUE(asked);
        // The change goes to the playout system from a worker: its outcome comes back.
        EXPECT_TRUE(Demo.WaitFor([&] { return added && !form->State().Busy(); }, 30000));
        {
            const TSchedEvents now = Listed();
            const TSchedEvent *ev = ByName(now, QStringLiteral("Top of the Hour"));
            ASSERT_TRUE(ev) << "the simulator has no new event";
            EXPECT_EQ(ev->Get(QStringLiteral("FileName")), QStringLiteral("D:\\Jingles\\Top.mp3"));
            EXPECT_TRUE(ev->Get(QStringLiteral("Time")).endsWith(QStringLiteral(" 08:00:00"))) << S(ev->Get(QStringLiteral("Time")));
            // A backup of the list as it was before the event came in.
            const QStringList after = Backups();
            ASSERT_EQ(after.size(), backupsAtOk.size() + 1);
            QString fresh;
            for (const QString &f : after)
                if (!backupsAtOk.contains(f))
                    fresh = f;
            QFile f(BackupDir() + QLatin1Char('/') + fresh);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            EXPECT_TRUE(text.contains(QStringLiteral("Morning Show")));
            EXPECT_FALSE(text.contains(QStringLiteral("Top of the Hour")));
        }
        EXPECT_TRUE(TDemoStation::Rows(list).contains(QStringLiteral("Top of the Hour")));

        // Edit: the group typed in, OK; the simulator has the change.
        bool saved = false;
        ArrowTo(list, QStringLiteral("Top of the Hour"));
        When(Named("SchedEditForm"), [&](QWidget *Ed) {
            auto *group = Ed->findChild<QWidget *>(QStringLiteral("CbGroup"));
            ASSERT_TRUE(group);
            TabTo(group);
            QTest::keyClicks(group, QStringLiteral("Jingles"));
            WhenReported(TransLang(QStringLiteral("Sched-Ed-Saved-Msg"), {QStringLiteral("Top of the Hour")}), &saved);
            Press(Ed->findChild<QPushButton *>(QStringLiteral("BtnOK")));
        });
        Press(form->Button("BtnEdit"));
        // The change goes to the playout system from a worker: its outcome comes back.
        EXPECT_TRUE(Demo.WaitFor([&] { return saved && !form->State().Busy(); }, 30000));
        {
            const TSchedEvents now = Listed();
            const TSchedEvent *ev = ByName(now, QStringLiteral("Top of the Hour"));
            ASSERT_TRUE(ev);
            EXPECT_EQ(ev->GroupName(), QStringLiteral("Jingles"));
        }

        // Run now after its question: the simulator is asked to run it.
        bool runAsked = false, ran = false;
        ArrowTo(list, QStringLiteral("News"));
        Demo.Sim().ClearRequests();
        When(BoxWith(TransLang(QStringLiteral("Sched-Run-Qry"), {QStringLiteral("News")})), [&](QWidget *Box) {
            runAsked = true;
            WhenReported(TransLang(QStringLiteral("Sched-Run-OK-Msg"), {QStringLiteral("News")}), &ran);
            Answer(Box, QMessageBox::Yes);
        });
        Press(form->Button("BtnRun"));
        EXPECT_TRUE(runAsked);
        // The change goes to the playout system from a worker: its outcome comes back.
        EXPECT_TRUE(Demo.WaitFor([&] { return ran && !form->State().Busy(); }, 30000));
        const QString requests = Demo.Sim().Requests().join(QLatin1Char('\n'));
        EXPECT_TRUE(requests.contains(QStringLiteral("type=run")) && requests.contains(QStringLiteral("id=1")))
            << S(requests);

        // The week view: the new event and News start at 08:00 every day, a
        // conflict, and the arrows speak it so.
        bool weekSeen = false;
        When(Named("SchedWeekForm"), [&](QWidget *W) {
            weekSeen = true;
            auto *week = static_cast<TSchedWeekForm *>(W);
            ASSERT_TRUE(Demo.Spoken(TransLang(QStringLiteral("Sched-Week-Loaded-Msg"), {4 * 7, 2 * 7})));
            QTreeWidget *all = week->ListAll();
            ASSERT_TRUE(Demo.WaitFor([&] { return QApplication::focusWidget() == all; }, 5000));
            QTest::keyClick(all, Qt::Key_Home);
            QTest::keyClick(all, Qt::Key_Down); // Monday 08:00, the first of the two
            const QDate monday = week->State().Monday();
            const QString spokenRow =
                TransLang(QStringLiteral("Sched-Week-Sel-Msg"),
                          {TSchedWeekState::DayName(monday, true), QStringLiteral("08:00:00"), all->currentItem()->text(2),
                           all->currentItem()->text(2) == QStringLiteral("News")
                               ? TransLang(QStringLiteral("Sched-Group-Msg"), {QStringLiteral("Hourly")})
                               : TransLang(QStringLiteral("Sched-Group-Msg"), {QStringLiteral("Jingles")}),
                           Tr(QStringLiteral("Sched-Week-Conflict"))});
            EXPECT_TRUE(Demo.Spoken(spokenRow));
            QTest::keyClick(all, Qt::Key_Escape);
        });
        Press(form->Button("BtnWeek"));
        EXPECT_TRUE(weekSeen);
        EXPECT_TRUE(form->isVisible());

        // Delete after its question.
        bool delAsked = false, deleted = false;
        ArrowTo(list, QStringLiteral("Top of the Hour"));
        When(BoxWith(TransLang(QStringLiteral("Sched-Del-Qry"), {QStringLiteral("Top of the Hour")})), [&](QWidget *Box) {
            delAsked = true;
            WhenReported(TransLang(QStringLiteral("Sched-Del-OK-Msg"), {QStringLiteral("Top of the Hour")}), &deleted);
            Answer(Box, QMessageBox::Yes);
        });
        Press(form->Button("BtnDel"));
        EXPECT_TRUE(delAsked);
        // The change goes to the playout system from a worker: its outcome comes back.
        EXPECT_TRUE(Demo.WaitFor([&] { return deleted && !form->State().Busy(); }, 30000));
        EXPECT_FALSE(ByName(Listed(), QStringLiteral("Top of the Hour")));
        EXPECT_FALSE(TDemoStation::Rows(list).contains(QStringLiteral("Top of the Hour")));

        // Escape: back to the main window.
        TabTo(list);
        QTest::keyClick(list, Qt::Key_Escape);
    });
    Demo.Key(Qt::Key_F9);
    EXPECT_TRUE(opened) << S(failed);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(Demo.WaitFor([&] { return QApplication::activeWindow() == &F(); }, 5000));
    // The keys go to the main window again.
    EXPECT_TRUE(Demo.WaitFor([&] { return Demo.Focus() && F().isAncestorOf(Demo.Focus()); }, 5000));
    // Every change wrote a backup first: add, update, delete.
    EXPECT_EQ(Backups().size(), backupsBefore.size() + 3);
}

TEST_F(SchedWinPath, EditorByKeysEveryTabRefusedFieldsOkAndEscape) {
    F().activateWindow();
    const int eventsBefore = Listed().Count();
    bool opened = false;

    When(Named("SchedForm"), [&](QWidget *W) {
        opened = true;
        auto *form = static_cast<TSchedForm *>(W);

        // New with the built-in defaults (Yes): an empty name, no action.
        bool added = false;
        When(BoxWith(Tr(QStringLiteral("Sched-New-Init-Qry"))), [&](QWidget *Box) {
            When(Named("SchedEditForm"), [&](QWidget *Ed) {
                auto *pages = Ed->findChild<QTabWidget *>(QStringLiteral("Pages"));
                auto *name = Ed->findChild<QLineEdit *>(QStringLiteral("EdName"));
                auto *memo = Ed->findChild<QPlainTextEdit *>(QStringLiteral("MemoAct"));
                auto *time = Ed->findChild<QLineEdit *>(QStringLiteral("EdTime"));
                auto *ok = Ed->findChild<QPushButton *>(QStringLiteral("BtnOK"));
                ASSERT_TRUE(pages && name && memo && time && ok);
                EXPECT_EQ(pages->currentIndex(), 0);
                // Every tab by Ctrl+Tab, each announced by its name, and round to the first.
                TabTo(name);
                Demo.TakeSpoken();
                for (int i = 1; i <= 6; ++i) {
                    KeyOnFocus(Qt::Key_Tab, Qt::ControlModifier);
                    ASSERT_TRUE(Demo.WaitFor([&] { return pages->currentIndex() == i % 6; }, 5000)) << "tab " << i;
                    ASSERT_TRUE(Demo.Spoken(TransLang(QStringLiteral("Sched-Ed-Tab-Msg"), {pages->tabText(i % 6)})));
                }
                // From inside a field, both ways: one text with the tab and the
                // control the focus landed on, nothing else said on the way.
                for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
                    const int want = key == Qt::Key_Tab ? 1 : 0;
                    TabTo(key == Qt::Key_Tab ? static_cast<QWidget *>(name) : static_cast<QWidget *>(time));
                    const qsizetype before = Demo.Queued().size();
                    KeyOnFocus(key, key == Qt::Key_Tab ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
                    ASSERT_TRUE(Demo.WaitFor([&] { return pages->currentIndex() == want; }, 5000));
                    QWidget *landed = QApplication::focusWidget();
                    ASSERT_TRUE(landed && pages->widget(want)->isAncestorOf(landed));
                    EXPECT_EQ(Demo.Queued().mid(before),
                              QStringList{QStringLiteral("! ") +
                                          TransLang(QStringLiteral("Sched-Ed-Tab-Msg"), {pages->tabText(want)}) +
                                          QStringLiteral(", ") + DescribeControl(landed, true)});
                }
                // OK with an empty name: refused and said; the name field has the focus.
                Press(ok);
                ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Sched-Ed-NoName-Spk"))));
                EXPECT_EQ(QApplication::focusWidget(), name);
                QTest::keyClicks(name, QStringLiteral("Station ID"));
                // No action yet: the memo is named and gets the focus.
                Press(ok);
                ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Sched-Ed-NoAction-Spk"))));
                EXPECT_EQ(QApplication::focusWidget(), memo);
                QTest::keyClicks(memo, QStringLiteral("D:\\Jingles\\Station ID.mp3"));
                // A start time of four characters is refused on the time tab.
                QTest::keyClick(memo, Qt::Key_Tab);
                KeyOnFocus(Qt::Key_Tab, Qt::ControlModifier);
                ASSERT_TRUE(Demo.WaitFor([&] { return pages->currentIndex() == 1; }, 5000));
                TabTo(time);
                ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Sched-Ed-Time-Hnt"))));
                time->selectAll();
                QTest::keyClicks(time, QStringLiteral("7:30"));
                QTest::keyClick(time, Qt::Key_Tab, Qt::ControlModifier);
                ASSERT_TRUE(Demo.WaitFor([&] { return pages->currentIndex() == 2; }, 5000));
                Press(ok);
                ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Sched-Ed-BadTime-Spk"))));
                EXPECT_EQ(pages->currentIndex(), 1);
                EXPECT_EQ(QApplication::focusWidget(), time);
                time->selectAll();
                QTest::keyClicks(time, QStringLiteral("07:30"));
                WhenReported(TransLang(QStringLiteral("Sched-Ed-Added-Msg"), {QStringLiteral("Station ID")}), &added);
                Press(ok);
            });
            Answer(Box, QMessageBox::Yes);
        });
        Press(form->Button("BtnNew"));
        // The change goes to the playout system from a worker: its outcome comes back.
        EXPECT_TRUE(Demo.WaitFor([&] { return added && !form->State().Busy(); }, 30000));
        {
            const TSchedEvents now = Listed();
            const TSchedEvent *ev = ByName(now, QStringLiteral("Station ID"));
            ASSERT_TRUE(ev);
            EXPECT_TRUE(ev->Get(QStringLiteral("Time")).endsWith(QStringLiteral(" 07:30:00")));
        }

        // Escape in the editor after a change: asked first, Yes drops it;
        // nothing is added, nothing is reported, and opening it wrote
        // nothing (not the INI file, no backup).
        auto iniBytes = [this] {
            QFile f(Demo.Dir().File(QStringLiteral("Kalvora.ini")));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray iniBefore = iniBytes();
        const QStringList backupsBefore = Backups();
        Demo.Sim().ClearRequests();
        bool escaped = false, dropAsked = false;
        When(BoxWith(Tr(QStringLiteral("Sched-New-Init-Qry"))), [&](QWidget *Box) {
            When(Named("SchedEditForm"), [&](QWidget *Ed) {
                auto *name = Ed->findChild<QLineEdit *>(QStringLiteral("EdName"));
                TabTo(name);
                QTest::keyClicks(name, QStringLiteral("Never"));
                escaped = true;
                When(BoxWith(Tr(QStringLiteral("Sched-Ed-Drop-Qry"))), [&](QWidget *Q) {
                    dropAsked = true;
                    Answer(Q, QMessageBox::Yes);
                });
                QTest::keyClick(name, Qt::Key_Escape);
            });
            Answer(Box, QMessageBox::No);
        });
        Press(form->Button("BtnNew"));
        EXPECT_TRUE(escaped);
        EXPECT_TRUE(dropAsked);
        EXPECT_EQ(QApplication::activeModalWidget(), form);
        EXPECT_FALSE(Demo.Sim().Requests().join(QLatin1Char('\n')).contains(QStringLiteral("type=add")));
        EXPECT_EQ(iniBytes(), iniBefore);
        EXPECT_EQ(Backups(), backupsBefore);
        KeyOnFocus(Qt::Key_Escape);
    });
    Demo.Key(Qt::Key_F9);
    EXPECT_TRUE(opened);
    EXPECT_EQ(Listed().Count(), eventsBefore + 1);
    EXPECT_FALSE(ByName(Listed(), QStringLiteral("Never")));
}

TEST_F(SchedWinPath, RestoreFromABackupFileByKeys) {
    const QString name = QStringLiteral("SchedBackup_Demo_20250101_120000.xml");
    WriteBackup(name);
    F().activateWindow();
    bool opened = false, chosen = false, restoreShown = false, asked = false, done = false;

    When(Named("SchedForm"), [&](QWidget *W) {
        opened = true;
        auto *form = static_cast<TSchedForm *>(W);
        ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(form->List()).size() == 3; }, 20000));
        ASSERT_FALSE(TDemoStation::Rows(form->List()).contains(QStringLiteral("Sport")));
        // The file chooser opens in the backup folder; the name typed, Enter.
        When([](QWidget *M) { return qobject_cast<QFileDialog *>(M) != nullptr; }, [&](QWidget *Chooser) {
            chosen = true;
            QAbstractItemView *view = PickBackup(Chooser, name);
            ASSERT_TRUE(view);
            When(Named("SchedRestoreForm"), [&](QWidget *R) {
                restoreShown = true;
                auto *dlg = static_cast<TSchedRestoreForm *>(R);
                // Asked of the voice guide (the row's own speech on entering the list may cut it short).
                const auto queued = [this](const QString &Text) {
                    return Demo.WaitFor([&] { return Demo.Queued().join(u'\n').contains(Text); }, 10000);
                };
                ASSERT_TRUE(queued(QStringLiteral("2 Ereignisse in der Sicherung, 1 fehlt")));
                EXPECT_EQ(TDemoStation::Rows(dlg->List()), (QStringList{QStringLiteral("News"), QStringLiteral("Sport")}));
                // Restore all: asked, then the worker's steps said, then the counts reported.
                When(BoxWith(TransLang(QStringLiteral("Sched-Rest-All-Qry"), {2})), [&](QWidget *Box) {
                    asked = true;
                    WhenReported(TransLang(QStringLiteral("Sched-Rest-Done-Msg"), {2, 0, 0}), &done);
                    Answer(Box, QMessageBox::Yes);
                });
                Press(dlg->BtnAll());
                ASSERT_TRUE(Demo.WaitFor([&] { return done && !dlg->State().Running(); }, 30000));
                EXPECT_TRUE(queued(TransLang(QStringLiteral("Sched-Rest-Progress-Msg"), {2, 2, QStringLiteral("Sport")})));
                EXPECT_TRUE(dlg->DidRestore());
                KeyOnFocus(Qt::Key_Escape);
            });
            QTest::keyClick(view, Qt::Key_Return);
        });
        Press(form->Button("BtnRestore"));
        EXPECT_TRUE(chosen);
        EXPECT_TRUE(restoreShown);
        // The restore changed something: the list was read again.
        EXPECT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(form->List()).contains(QStringLiteral("Sport")); }, 20000));
        KeyOnFocus(Qt::Key_Escape);
    });
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_F9);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(done);
    const TSchedEvents now = Listed();
    EXPECT_TRUE(ByName(now, QStringLiteral("Sport")));
    EXPECT_EQ(now.Count(), 4);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(SchedWinPath, WeekViewInCalendarModeByKeys) {
    F().activateWindow();
    bool opened = false, weekSeen = false;
    auto lists = [this] {
        return Demo.Sim().Requests().filter(QStringLiteral("type=list")).size();
    };
    When(Named("SchedForm"), [&](QWidget *W) {
        opened = true;
        auto *form = static_cast<TSchedForm *>(W);
        When(Named("SchedWeekForm"), [&](QWidget *WW) {
            weekSeen = true;
            auto *week = static_cast<TSchedWeekForm *>(WW);
            // To the calendar by its button; Monday's list takes the focus.
            if (!week->Calendar())
                Press(week->Button("BtnView"));
            ASSERT_TRUE(week->Calendar());
            ASSERT_TRUE(Demo.WaitFor([&] { return QApplication::focusWidget() == week->DayList(0); }, 5000));
            const QDate monday = week->State().Monday();
            // Ctrl+Page Down: the next week, read from the playout system.
            Demo.Sim().ClearRequests();
            KeyOnFocus(Qt::Key_PageDown, Qt::ControlModifier);
            // The listing runs on a worker; the week moves at once.
            auto read = [&] { return !week->State().Busy() && week->State().Loaded(); };
            ASSERT_TRUE(Demo.WaitFor([&] { return week->State().Monday() == monday.addDays(7) && read(); }, 5000));
            EXPECT_EQ(lists(), 1);
            EXPECT_TRUE(week->Calendar());
            EXPECT_TRUE(week->DayHead(0)->text().contains(monday.addDays(7).toString(QStringLiteral("dd.MM."))))
                << S(week->DayHead(0)->text());
            // Ctrl+Page Up: back.
            KeyOnFocus(Qt::Key_PageUp, Qt::ControlModifier);
            ASSERT_TRUE(Demo.WaitFor([&] { return week->State().Monday() == monday && read(); }, 5000));
            EXPECT_EQ(lists(), 2);
            // F5 reads the week again and says so; Shift+F5 does nothing.
            Demo.TakeSpoken();
            KeyOnFocus(Qt::Key_F5);
            ASSERT_TRUE(Demo.WaitFor(read, 5000));
            ASSERT_TRUE(Demo.Spoken(week->State().LoadedMessage()));
            EXPECT_EQ(lists(), 3);
            KeyOnFocus(Qt::Key_F5, Qt::ShiftModifier);
            EXPECT_EQ(lists(), 3);
            EXPECT_EQ(week->State().Monday(), monday);
            KeyOnFocus(Qt::Key_Escape);
        });
        Press(form->Button("BtnWeek"));
        EXPECT_TRUE(form->isVisible());
        KeyOnFocus(Qt::Key_Escape);
    });
    Demo.Key(Qt::Key_F9);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(weekSeen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A log-out while the event editor holds a change: nobody is asked, the
// program ends, and the
// event as the editor held it lies in its copy in the program's folder; the
// station's event stays as it was.
TEST_F(SchedWinPath, AnEndWithNobodyToAskKeepsTheChangedEventAsACopy) {
    QDir(KeptCopiesDir()).removeRecursively();
    F().activateWindow();
    bool edited = false;
    int mark = -1;
    When(Named("SchedForm"), [&](QWidget *W) {
        auto *form = static_cast<TSchedForm *>(W);
        ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(form->List()).size() == 3; }, 20000));
        ArrowTo(form->List(), QStringLiteral("News"));
        When(Named("SchedEditForm"), [&](QWidget *Ed) {
            auto *name = Ed->findChild<QLineEdit *>(QStringLiteral("EdName"));
            ASSERT_TRUE(name);
            TabTo(name);
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("News am Abend"));
            edited = true;
            mark = int(Demo.Queued().size());
            RequestProgramEnd(TEndKind::Unattended);
        });
        Press(form->Button("BtnEdit"));
    });
    Demo.Key(Qt::Key_F9);
    ASSERT_TRUE(edited);
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().isVisible(); }, 10000)) << "the end did not come";
    // Its question is said before it is asked.
    const QStringList said = Demo.Queued().mid(mark);
    EXPECT_FALSE(said.join(u'\n').contains(Tr(QStringLiteral("Sched-Ed-Drop-Qry")))) << S(said.join(u'|'));
    const QString kept = KeptCopiesText();
    EXPECT_TRUE(kept.contains(QStringLiteral("News am Abend"))) << S(kept);
    EXPECT_TRUE(ByName(Listed(), QStringLiteral("News")));
    EXPECT_FALSE(ByName(Listed(), QStringLiteral("News am Abend")));
}

// A log-out during Restore all, the playout system answering slowly: the
// restore ends after the event in hand and its window goes, and the end is
// quiet: the event list is not read again, nothing is said after the last
// words.
TEST_F(SchedWinPath, AnEndDuringRestoreAllReadsNothingAgainAndIsQuiet) {
    const QString name = QStringLiteral("SchedBackup_Demo_20250101_120000.xml");
    WriteBackup(name);
    F().activateWindow();
    bool restoring = false;
    int mark = -1;
    When(Named("SchedForm"), [&](QWidget *W) {
        auto *form = static_cast<TSchedForm *>(W);
        ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(form->List()).size() == 3; }, 20000));
        When([](QWidget *M) { return qobject_cast<QFileDialog *>(M) != nullptr; }, [&](QWidget *Chooser) {
            QAbstractItemView *view = PickBackup(Chooser, name);
            ASSERT_TRUE(view);
            When(Named("SchedRestoreForm"), [&](QWidget *R) {
                auto *dlg = static_cast<TSchedRestoreForm *>(R);
                ASSERT_TRUE(Demo.WaitFor([&] { return Demo.Queued().join(u'\n').contains(QStringLiteral("1 fehlt")); }, 10000));
                When(BoxWith(TransLang(QStringLiteral("Sched-Rest-All-Qry"), {2})), [&](QWidget *Box) {
                    Demo.Sim().Control(QStringLiteral("delay=600"));
                    Answer(Box, QMessageBox::Yes);
                });
                Press(dlg->BtnAll());
                ASSERT_TRUE(Demo.WaitFor([&] { return dlg->State().Running(); }, 10000));
                restoring = true;
                // The end knows the restore as one of its jobs.
                EXPECT_EQ(EndJobsRunning(), 1);
                mark = int(Demo.Queued().size());
                RequestProgramEnd(TEndKind::Unattended);
            });
            QTest::keyClick(view, Qt::Key_Return);
        });
        Press(form->Button("BtnRestore"));
        // The restore's window went with the end: the list is not read again.
        EXPECT_FALSE(form->State().Busy()) << S(form->State().Waiting());
    });
    Demo.Key(Qt::Key_F9);
    ASSERT_TRUE(restoring);
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().isVisible(); }, 10000)) << "the end did not come";
    Demo.Sim().Control(QStringLiteral("delay=0"));
    const QStringList said = Demo.Queued().mid(mark);
    EXPECT_FALSE(said.join(u'\n').contains(Tr(QStringLiteral("Sched-Wait-List-Msg")))) << S(said.join(u'|'));
    // The restore's window does not say its list again as it goes.
    EXPECT_FALSE(said.join(u'\n').contains(QStringLiteral("in der Sicherung"))) << S(said.join(u'|'));
    const qsizetype last = said.lastIndexOf(Tr(QStringLiteral("App-Close-Msg")));
    if (last >= 0) {
        EXPECT_EQ(last, said.size() - 1) << S(said.join(u'|'));
    }
}

// A write the playout system refused: the editor opens again on the edit it
// did not take. That edit is still a change against the event as the station
// has it: Escape asks before it drops it, and an end with nobody to ask keeps
// it as a copy.
class SchedWinRefused : public SchedWinPath {
protected:
    // News renamed in the editor, OK, the update refused once; Then runs in
    // the editor that opened again.
    void EditRefusedThen(std::function<void(QWidget *)> Then) {
        F().activateWindow();
        bool reopened = false;
        When(Named("SchedForm"), [&](QWidget *W) {
            auto *form = static_cast<TSchedForm *>(W);
            ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(form->List()).size() == 3; }, 20000));
            ArrowTo(form->List(), QStringLiteral("News"));
            When(Named("SchedEditForm"), [&](QWidget *Ed) {
                auto *name = Ed->findChild<QLineEdit *>(QStringLiteral("EdName"));
                auto *ok = Ed->findChild<QPushButton *>(QStringLiteral("BtnOK"));
                ASSERT_TRUE(name && ok);
                TabTo(name);
                name->selectAll();
                QTest::keyClicks(name, QStringLiteral("News am Abend"));
                Demo.Sim().Control(QStringLiteral("refuse=update&times=1"));
                // The refusal's box, then the editor once more on the edit.
                When(BoxWith(Tr(QStringLiteral("Sched-Err-Msg"))), [&](QWidget *Box) {
                    When(Named("SchedEditForm"), [&](QWidget *Again) {
                        auto *n = Again->findChild<QLineEdit *>(QStringLiteral("EdName"));
                        ASSERT_TRUE(n);
                        EXPECT_EQ(S(n->text()), "News am Abend");
                        reopened = true;
                        Then(Again);
                    });
                    Demo.WaitFor([Box] { return Box->isAncestorOf(QApplication::focusWidget()); }, 5000);
                    KeyOnFocus(Qt::Key_Return);
                });
                Press(ok);
            });
            // An end may take the window on the way.
            const QPointer<TSchedForm> alive = form;
            Press(form->Button("BtnEdit"));
            EXPECT_TRUE(Demo.WaitFor([&] { return reopened || !alive; }, 30000));
            if (alive && QApplication::activeModalWidget() == alive)
                KeyOnFocus(Qt::Key_Escape);
        });
        Demo.Key(Qt::Key_F9);
        ASSERT_TRUE(reopened);
    }
};

TEST_F(SchedWinRefused, EscapeInTheEditorOpenedAgainAsksBeforeTheEditGoes) {
    bool asked = false;
    EditRefusedThen([&](QWidget *Ed) {
        When(BoxWith(Tr(QStringLiteral("Sched-Ed-Drop-Qry"))), [&](QWidget *Q) {
            asked = true;
            Answer(Q, QMessageBox::No);
        }, 5000);
        KeyOnFocus(Qt::Key_Escape);
        // No: the edit stays, said; a second Escape and Yes drop it.
        if (asked) {
            EXPECT_TRUE(Ed->isVisible());
            EXPECT_TRUE(Demo.Spoken(Tr(QStringLiteral("Sched-Ed-Kept-Msg"))));
            When(BoxWith(Tr(QStringLiteral("Sched-Ed-Drop-Qry"))), [&](QWidget *Q) { Answer(Q, QMessageBox::Yes); });
            KeyOnFocus(Qt::Key_Escape);
            EXPECT_TRUE(Demo.Spoken(Tr(QStringLiteral("Sched-Ed-Dropped-Msg"))));
        }
    });
    EXPECT_TRUE(asked) << "the edit went without a question";
    EXPECT_TRUE(ByName(Listed(), QStringLiteral("News")));
    EXPECT_FALSE(ByName(Listed(), QStringLiteral("News am Abend")));
}

TEST_F(SchedWinRefused, AnEndWithNobodyToAskKeepsTheEditTheEditorOpenedAgainOn) {
    QDir(KeptCopiesDir()).removeRecursively();
    EditRefusedThen([](QWidget *) { RequestProgramEnd(TEndKind::Unattended); });
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().isVisible(); }, 10000)) << "the end did not come";
    const QString kept = KeptCopiesText();
    EXPECT_TRUE(kept.contains(QStringLiteral("News am Abend"))) << S(kept);
    EXPECT_FALSE(ByName(Listed(), QStringLiteral("News am Abend")));
}

// A log-out while the playout system holds the write of an edit: the edit
// is not confirmed; the copy the end keeps holds it.
TEST_F(SchedWinPath, AnEndWhileTheWriteOfAnEditWaitsKeepsTheEditAsACopy) {
    QDir(KeptCopiesDir()).removeRecursively();
    F().activateWindow();
    bool waiting = false;
    When(Named("SchedForm"), [&](QWidget *W) {
        auto *form = static_cast<TSchedForm *>(W);
        ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(form->List()).size() == 3; }, 20000));
        ArrowTo(form->List(), QStringLiteral("News"));
        When(Named("SchedEditForm"), [&](QWidget *Ed) {
            auto *name = Ed->findChild<QLineEdit *>(QStringLiteral("EdName"));
            auto *ok = Ed->findChild<QPushButton *>(QStringLiteral("BtnOK"));
            ASSERT_TRUE(name && ok);
            TabTo(name);
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("News am Abend"));
            Demo.Sim().Control(QStringLiteral("stall=1"));
            Press(ok);
            ASSERT_TRUE(Demo.WaitFor([&] { return form->State().Writing(); }, 5000));
            waiting = true;
            RequestProgramEnd(TEndKind::Unattended);
        });
        Press(form->Button("BtnEdit"));
    });
    const int mark = int(Demo.Queued().size());
    Demo.Key(Qt::Key_F9);
    ASSERT_TRUE(waiting);
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().isVisible(); }, 10000)) << "the end did not come";
    Demo.Sim().Control(QStringLiteral("unstall"));
    const QString kept = KeptCopiesText();
    EXPECT_TRUE(kept.contains(QStringLiteral("News am Abend"))) << S(kept);
    // Nobody is at the keyboard: nothing said asks for a key.
    const QString said = Demo.Queued().mid(mark).join('|');
    EXPECT_FALSE(said.contains(Tr(QStringLiteral("Sched-WaitEsc-Msg")))) << S(said);
    EXPECT_FALSE(said.contains(QStringLiteral("Escape"))) << S(said);
}

// OK with RadioBOSS stalled: the editor stays open while its write waits. An
// edit made meanwhile is still a change once the write was confirmed: the
// editor stays, and Escape asks; with nothing more it closes on the answer.
TEST_F(SchedWinPath, AnEditMadeWhileTheWriteWaitsStaysAChangeAfterTheAnswer) {
    F().activateWindow();
    for (const bool more : {true, false}) {
        bool confirmed = false, asked = false;
        const QString sent = more ? QStringLiteral("News am Abend") : QStringLiteral("News spaet");
        When(Named("SchedForm"), [&](QWidget *W) {
            auto *form = static_cast<TSchedForm *>(W);
            ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(form->List()).size() == 3; }, 20000));
            ArrowTo(form->List(), more ? QStringLiteral("News") : QStringLiteral("News am Abend"));
            When(Named("SchedEditForm"), [&](QWidget *Ed) {
                auto *name = Ed->findChild<QLineEdit *>(QStringLiteral("EdName"));
                auto *ok = Ed->findChild<QPushButton *>(QStringLiteral("BtnOK"));
                ASSERT_TRUE(name && ok);
                TabTo(name);
                name->selectAll();
                QTest::keyClicks(name, sent);
                Demo.Sim().Control(QStringLiteral("stall=1"));
                Press(ok);
                ASSERT_TRUE(Demo.WaitFor([&] { return form->State().Writing(); }, 5000));
                EXPECT_TRUE(Ed->isVisible());
                if (more) {
                    TabTo(name);
                    QTest::keyClicks(name, QStringLiteral(" 2"));
                }
                WhenReported(TransLang(QStringLiteral("Sched-Ed-Saved-Msg"), {sent}), &confirmed);
                Demo.Sim().Control(QStringLiteral("unstall"));
                ASSERT_TRUE(Demo.WaitFor([&] { return confirmed && !form->State().Busy(); }, 20000));
                EXPECT_EQ(Ed->isVisible(), more);
                if (!more)
                    return;
                ASSERT_TRUE(Demo.WaitFor([&] { return QApplication::activeModalWidget() == Ed; }, 5000));
                When(BoxWith(Tr(QStringLiteral("Sched-Ed-Drop-Qry"))), [&](QWidget *Q) {
                    asked = true;
                    Answer(Q, QMessageBox::Yes);
                }, 5000);
                TabTo(name);
                KeyOnFocus(Qt::Key_Escape);
            });
            Press(form->Button("BtnEdit"));
            EXPECT_TRUE(confirmed);
            EXPECT_EQ(asked, more) << "Escape after an edit made while the write waited";
            KeyOnFocus(Qt::Key_Escape);
        });
        Demo.Key(Qt::Key_F9);
        EXPECT_TRUE(ByName(Listed(), sent)) << S(sent);
        EXPECT_FALSE(ByName(Listed(), QStringLiteral("News am Abend 2")));
    }
}

// OK with RadioBOSS stalled, then the command wizard opened and a line added
// while the write waits; RadioBOSS answers before the wizard's OK. The answer
// waits for the wizard: the line lands in the editor, the outcome is said
// after it, and what is said says that the line is not sent yet; the editor
// stays open on it and its next OK sends it.
TEST_F(SchedWinPath, ALineAddedInTheWizardWhileTheWriteWaitsIsKeptAndSentByTheNextOk) {
    F().activateWindow();
    const QString task = QStringLiteral("News am Abend");
    bool saved = false, wizard = false, sentAgain = false, openAfter = false;
    When(Named("SchedForm"), [&](QWidget *W) {
        auto *form = static_cast<TSchedForm *>(W);
        ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(form->List()).size() == 3; }, 20000));
        ArrowTo(form->List(), QStringLiteral("News"));
        When(Named("SchedEditForm"), [&](QWidget *Ed) {
            auto *name = Ed->findChild<QLineEdit *>(QStringLiteral("EdName"));
            auto *ok = Ed->findChild<QPushButton *>(QStringLiteral("BtnOK"));
            auto *memo = Ed->findChild<QPlainTextEdit *>(QStringLiteral("MemoAct"));
            auto *wizNew = Ed->findChild<QPushButton *>(QStringLiteral("BtnWizNew"));
            ASSERT_TRUE(name && ok && memo && wizNew);
            TabTo(name);
            name->selectAll();
            QTest::keyClicks(name, task);
            Demo.Sim().Control(QStringLiteral("stall=1"));
            Press(ok);
            ASSERT_TRUE(Demo.WaitFor([&] { return form->State().Writing(); }, 5000));
            // The outcome's box, whenever it comes.
            WhenReported(TransLang(QStringLiteral("Sched-Ed-Saved-Msg"), {task}), &saved);
            When(Named("CmdWizForm"), [&](QWidget *Wiz) {
                wizard = true;
                Demo.Sim().Control(QStringLiteral("unstall"));
                ASSERT_TRUE(Demo.WaitFor([&] { return !form->State().Busy(); }, 20000));
                auto *list = Wiz->findChild<QListWidget *>(QStringLiteral("WizList"));
                ASSERT_TRUE(list);
                TabTo(list);
                QTest::keyClick(list, Qt::Key_Home);
                for (int i = 0; i < CmdIndexOf(QStringLiteral("Stop")); ++i)
                    QTest::keyClick(list, Qt::Key_Down);
                QTest::keyClick(list, Qt::Key_Return);
            });
            const int mark = int(Demo.Queued().size());
            Press(wizNew);
            ASSERT_TRUE(wizard);
            ASSERT_TRUE(Demo.WaitFor([&] { return saved; }, 20000));
            openAfter = Ed->isVisible();
            ASSERT_TRUE(openAfter) << "the answer closed the editor under its wizard";
            EXPECT_TRUE(memo->toPlainText().split(u'\n').contains(QStringLiteral("stop"))) << S(memo->toPlainText());
            // The line taken, then the outcome, then that the line is not sent yet.
            ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Sched-Ed-Unsent-Msg"))));
            const QString said = Demo.Queued().mid(mark).join(u'|');
            const int lineNo = int(memo->toPlainText().split(u'\n').indexOf(QStringLiteral("stop"))) + 1;
            const qsizetype line = said.indexOf(TransLang(QStringLiteral("Sched-Ed-Wiz-OK-Msg"), {lineNo}));
            const qsizetype outcome = said.indexOf(TransLang(QStringLiteral("Sched-Ed-Saved-Msg"), {task}));
            const qsizetype unsent = said.indexOf(Tr(QStringLiteral("Sched-Ed-Unsent-Msg")));
            EXPECT_TRUE(line >= 0 && line < outcome && outcome < unsent) << S(said);
            const TSchedEvents listed = Listed();
            const TSchedEvent *now = ByName(listed, task);
            ASSERT_TRUE(now);
            EXPECT_FALSE(now->Get(QStringLiteral("FileName")).contains(QStringLiteral("stop")));
            // The next OK sends the line; its answer closes the editor.
            saved = false;
            WhenReported(TransLang(QStringLiteral("Sched-Ed-Saved-Msg"), {task}), &sentAgain);
            Press(ok);
            EXPECT_TRUE(Demo.WaitFor([&] { return sentAgain && !form->State().Busy(); }, 20000));
            EXPECT_TRUE(Demo.WaitFor([&] { return !Ed->isVisible(); }, 5000));
        });
        Press(form->Button("BtnEdit"));
        KeyOnFocus(Qt::Key_Escape);
    });
    Demo.Key(Qt::Key_F9);
    EXPECT_TRUE(openAfter);
    EXPECT_TRUE(sentAgain);
    const TSchedEvents listed = Listed();
    const TSchedEvent *ev = ByName(listed, task);
    ASSERT_TRUE(ev);
    EXPECT_TRUE(ev->Get(QStringLiteral("FileName")).split(QStringLiteral("\r\n")).contains(QStringLiteral("stop")))
        << S(ev->Get(QStringLiteral("FileName")));
}

// Return on a row of the event list opens the editor on that event, as the
// Edit button does.
TEST_F(SchedWinPath, ReturnOnARowOpensTheEditorOnItsEvent) {
    F().activateWindow();
    QString editing;
    When(Named("SchedForm"), [&](QWidget *W) {
        auto *form = static_cast<TSchedForm *>(W);
        ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(form->List()).size() == 3; }, 20000));
        ArrowTo(form->List(), QStringLiteral("Morning Show"));
        When(Named("SchedEditForm"), [&](QWidget *Ed) {
            auto *name = Ed->findChild<QLineEdit *>(QStringLiteral("EdName"));
            ASSERT_TRUE(name);
            editing = name->text();
            TabTo(name);
            KeyOnFocus(Qt::Key_Escape);
        }, 5000);
        QTest::keyClick(form->List(), Qt::Key_Return);
        KeyOnFocus(Qt::Key_Escape);
    });
    Demo.Key(Qt::Key_F9);
    EXPECT_EQ(S(editing), "Morning Show");
}

// The week view opened while RadioBOSS is slow to list: its waiting is said
// once, the list it enters is named without saying it again.
TEST_F(SchedWinPath, TheWeekViewSaysItsWaitingOnce) {
    F().activateWindow();
    bool seen = false;
    QString said;
    When(Named("SchedForm"), [&](QWidget *W) {
        auto *form = static_cast<TSchedForm *>(W);
        ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(form->List()).size() == 3; }, 20000));
        When(Named("SchedWeekForm"), [&](QWidget *Wk) {
            seen = true;
            auto *week = static_cast<TSchedWeekForm *>(Wk);
            ASSERT_TRUE(Demo.WaitFor([&] { return QApplication::focusWidget() == week->ListAll(); }, 5000));
            ASSERT_TRUE(week->State().Busy());
            Demo.Sim().Control(QStringLiteral("unstall"));
            ASSERT_TRUE(Demo.WaitFor([&] { return !week->State().Busy(); }, 20000));
            QTest::keyClick(week->ListAll(), Qt::Key_Escape);
        });
        const int mark = int(Demo.Queued().size());
        Demo.Sim().Control(QStringLiteral("stall=1"));
        Press(form->Button("BtnWeek"));
        said = Demo.Queued().mid(mark).join(u'|');
        KeyOnFocus(Qt::Key_Escape);
    });
    Demo.Key(Qt::Key_F9);
    ASSERT_TRUE(seen);
    EXPECT_EQ(said.count(Tr(QStringLiteral("Sched-Wait-List-Msg"))), 1) << S(said);
}

// What a key in the scheduler did is said before the focus line that
// follows it, and that line after it: the editor's refused start time
// before the time field it goes to; "Ereignis ... gespeichert" before the
// line of the list read again with it.
TEST_F(SchedWinPath, AnOutcomeIsSaidBeforeTheFocusLineThatFollowsIt) {
    F().activateWindow();
    bool opened = false;
    struct TSaid {
        const char *Name;
        QString Outcome;
        QStringList Follow; // lines that come only after the outcome, the first one of them at least once
        QStringList Said;
    };
    TSaid rows[2] = {{"refused start time", Tr(QStringLiteral("Sched-Ed-BadTime-Spk")), {}, {}},
                     {"event saved", TransLang(QStringLiteral("Sched-Ed-Saved-Msg"), {QStringLiteral("Morning Show")}),
                      {TransLang(QStringLiteral("Sched-Loaded-Msg"), {3, Tr(QStringLiteral("Sched-State-1"))})},
                      {}}};
    auto followed = [](const TSaid &R) {
        bool outcome = false;
        for (const QString &line : R.Said) {
            if (outcome && line.contains(R.Follow.first()))
                return true;
            outcome = outcome || line.contains(R.Outcome);
        }
        return false;
    };
    When(Named("SchedForm"), [&](QWidget *W) {
        opened = true;
        auto *form = static_cast<TSchedForm *>(W);
        QTreeWidget *list = form->List();
        ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(list).size() == 3; }, 20000));
        ArrowTo(list, QStringLiteral("Morning Show"));
        bool saved = false;
        qsizetype mark = 0;
        When(Named("SchedEditForm"), [&](QWidget *Ed) {
            auto *pages = Ed->findChild<QTabWidget *>(QStringLiteral("Pages"));
            auto *time = Ed->findChild<QLineEdit *>(QStringLiteral("EdTime"));
            auto *ok = Ed->findChild<QPushButton *>(QStringLiteral("BtnOK"));
            auto *name = Ed->findChild<QLineEdit *>(QStringLiteral("EdName"));
            ASSERT_TRUE(pages && time && ok && name);
            TabTo(name);
            KeyOnFocus(Qt::Key_Tab, Qt::ControlModifier);
            ASSERT_TRUE(Demo.WaitFor([&] { return pages->currentIndex() == 1; }, 5000));
            TabTo(time);
            time->selectAll();
            QTest::keyClicks(time, QStringLiteral("7:30"));
            QTest::keyClick(time, Qt::Key_Tab, Qt::ControlModifier);
            ASSERT_TRUE(Demo.WaitFor([&] { return pages->currentIndex() == 2; }, 5000));
            TabTo(ok);
            mark = Demo.Queued().size();
            QTest::keyClick(ok, Qt::Key_Space);
            rows[0].Follow = QStringList{DescribeControl(time, true)};
            ASSERT_TRUE(Demo.WaitFor([&] {
                rows[0].Said = Demo.Queued().mid(mark);
                return followed(rows[0]);
            }, 5000)) << S(Demo.Queued().mid(mark).join(" / "));
            time->selectAll();
            QTest::keyClicks(time, QStringLiteral("07:30"));
            WhenReported(rows[1].Outcome, &saved);
            TabTo(ok);
            mark = Demo.Queued().size();
            QTest::keyClick(ok, Qt::Key_Space);
        });
        Press(form->Button("BtnEdit"));
        EXPECT_TRUE(Demo.WaitFor([&] { return saved && !form->State().Busy(); }, 30000));
        EXPECT_TRUE(Demo.WaitFor([&] {
            rows[1].Said = Demo.Queued().mid(mark);
            return followed(rows[1]);
        }, 10000)) << S(Demo.Queued().mid(mark).join(" / "));
        KeyOnFocus(Qt::Key_Escape);
    });
    Demo.Key(Qt::Key_F9);
    ASSERT_TRUE(opened);
    for (const TSaid &r : rows) {
        SCOPED_TRACE(r.Name);
        const std::string trace = S(r.Said.join(QStringLiteral(" / ")));
        qsizetype outcome = -1;
        for (qsizetype i = 0; i < r.Said.size() && outcome < 0; ++i)
            if (r.Said[i].contains(r.Outcome))
                outcome = i;
        EXPECT_GE(outcome, 0) << trace;
        for (qsizetype i = 0; i < outcome; ++i)
            for (const QString &f : r.Follow)
                EXPECT_FALSE(r.Said[i].contains(f)) << "before the outcome: " << S(f) << " in " << trace;
    }
}

namespace {
class SchedWinHalfFilled : public SchedWinPath, public ::testing::WithParamInterface<THalfFilled> {};
} // namespace

// News renamed and one field half filled (each row of the table), then a
// log-out: the copy the end keeps, read back, is the form as the editor
// showed it, every value, and the station's event stays as it was.
TEST_P(SchedWinHalfFilled, AnEndKeepsTheFormAsThePresenterLeftIt) {
    SCOPED_TRACE(HalfFilledName(GetParam()));
    QDir(KeptCopiesDir()).removeRecursively();
    F().activateWindow();
    std::optional<TSchedEditState> shown;
    QString base;
    When(Named("SchedForm"), [&](QWidget *W) {
        auto *form = static_cast<TSchedForm *>(W);
        ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(form->List()).size() == 3; }, 20000));
        ArrowTo(form->List(), QStringLiteral("News"));
        When(Named("SchedEditForm"), [&](QWidget *Ed) {
            auto *name = Ed->findChild<QLineEdit *>(QStringLiteral("EdName"));
            ASSERT_TRUE(name);
            TabTo(name);
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("News am Abend"));
            ASSERT_TRUE(HalfFill(Ed, GetParam()));
            shown = static_cast<TSchedEditForm *>(Ed)->State();
            RequestProgramEnd(TEndKind::Unattended);
        });
        Press(form->Button("BtnEdit"));
    });
    Demo.Key(Qt::Key_F9);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().isVisible(); }, 10000)) << "the end did not come";
    const QStringList files = QDir(KeptCopiesDir()).entryList({QStringLiteral("*SchedEvent.xml")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << S(KeptCopiesText());
    QFile f(QDir(KeptCopiesDir()).filePath(files.first()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString why;
    const std::optional<TSchedKeptEdit> kept = ReadSchedKeptCopy(f.readAll(), &why);
    ASSERT_TRUE(kept) << S(why);
    EXPECT_TRUE(kept->Form == *shown) << S(KeptCopiesText());
    EXPECT_EQ(S(kept->Form.Name), "News am Abend");
    EXPECT_EQ(S(kept->Event.TaskName()), "News") << "a form its checks refuse is never half stored";
    EXPECT_TRUE(ByName(Listed(), QStringLiteral("News")));
}

namespace {
std::string HalfFilledId(const ::testing::TestParamInfo<THalfFilled> &I) {
    static const char *const ids[] = {"None", "Hourless", "Dayless", "Weekless", "BadExpiryTime", "NumberTooLarge"};
    return ids[I.param];
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Fields, SchedWinHalfFilled,
                         ::testing::Values(hfHourless, hfDayless, hfWeekless, hfBadExpiryTime, hfNumberTooLarge),
                         HalfFilledId);

// News renamed, OK with RadioBOSS answering in about 4 s with a refusal;
// Escape twice in the editor and twice in the window, both gone before the
// answer. The refusal is said, and the edit is not lost: it lies in a copy
// under "Kopien", said with the event's name; the station keeps "News".
TEST_F(SchedWinPath, AWriteRefusedAfterItsWindowClosedKeepsItsEditInACopy) {
    QDir(KeptCopiesDir()).removeRecursively();
    F().activateWindow();
    bool closed = false;
    std::optional<TSchedEditState> shown;
    When(Named("SchedForm"), [&](QWidget *W) {
        auto *form = static_cast<TSchedForm *>(W);
        ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(form->List()).size() == 3; }, 20000));
        ArrowTo(form->List(), QStringLiteral("News"));
        When(Named("SchedEditForm"), [&](QWidget *Ed) {
            auto *name = Ed->findChild<QLineEdit *>(QStringLiteral("EdName"));
            auto *ok = Ed->findChild<QPushButton *>(QStringLiteral("BtnOK"));
            ASSERT_TRUE(name && ok);
            TabTo(name);
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("News am Abend"));
            shown = static_cast<TSchedEditForm *>(Ed)->State();
            // The backup's listing and the update each answered after 2 s.
            Demo.Sim().Control(QStringLiteral("delay=2000&refuse=update&times=1"));
            Press(ok);
            ASSERT_TRUE(Demo.WaitFor([&] { return form->State().Writing(); }, 5000));
            TabTo(name);
            KeyOnFocus(Qt::Key_Escape);
            EXPECT_TRUE(Ed->isVisible());
            KeyOnFocus(Qt::Key_Escape);
            EXPECT_FALSE(Ed->isVisible());
        });
        Press(form->Button("BtnEdit"));
        ASSERT_TRUE(form->State().Writing()) << "answered before the window's Escape";
        KeyOnFocus(Qt::Key_Escape);
        EXPECT_TRUE(form->isVisible());
        KeyOnFocus(Qt::Key_Escape);
        closed = !form->isVisible();
    });
    bool refused = false;
    const int mark = int(Demo.Queued().size());
    Demo.Key(Qt::Key_F9);
    ASSERT_TRUE(closed);
    WhenReported(Tr(QStringLiteral("Sched-Err-Msg")), &refused);
    ASSERT_TRUE(Demo.WaitFor([&] { return refused && !KeptCopiesText().isEmpty(); }, 20000)) << S(KeptCopiesText());
    Demo.Sim().Control(QStringLiteral("delay=0"));
    const QStringList files = QDir(KeptCopiesDir()).entryList({QStringLiteral("*SchedEvent.xml")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << S(KeptCopiesText());
    QFile f(QDir(KeptCopiesDir()).filePath(files.first()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::optional<TSchedKeptEdit> kept = ReadSchedKeptCopy(f.readAll());
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->Form == *shown);
    const QString said = TransLang(QStringLiteral("Sched-Ed-Kept-Copy-Msg"),
                                   {QStringLiteral("News am Abend"), KeptCopySaid(f.fileName())});
    EXPECT_TRUE(Demo.Spoken(said)) << S(Demo.Queued().mid(mark).join(u'|'));
    EXPECT_TRUE(ByName(Listed(), QStringLiteral("News")));
    EXPECT_FALSE(ByName(Listed(), QStringLiteral("News am Abend")));
}

// A new event with RadioBOSS silent: that it does not answer is said, as an
// add, within a second of the write's time-out, while the list read after
// it still waits; the editor stays on the edit.
TEST_F(SchedWinPath, ANewEventWithRadioBOSSSilentSaysNoAnswerAtItsTimeOut) {
    // RadioBOSS's requests give up after 3 s here, so the test's windows
    // never wait past their guards.
    TCurlTransport quick(2000, 3000);
    SetHttpTransportForTests(&quick);
    struct TReset {
        ~TReset() { SetHttpTransportForTests(nullptr); }
    } reset;
    F().activateWindow();
    const QString task = QStringLiteral("Sport Neu");
    const QString outcome = TransLang(QStringLiteral("Sched-NoAnswer-Add-Msg"), {task});
    bool said = false, stillReading = false, dropped = false;
    qint64 after = -1;
    When(Named("SchedForm"), [&](QWidget *W) {
        auto *form = static_cast<TSchedForm *>(W);
        ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(form->List()).size() == 3; }, 20000));
        When(BoxWith(Tr(QStringLiteral("Sched-New-Init-Qry"))), [&](QWidget *Box) {
            When(Named("SchedEditForm"), [&](QWidget *Ed) {
                auto *name = Ed->findChild<QLineEdit *>(QStringLiteral("EdName"));
                auto *memo = Ed->findChild<QPlainTextEdit *>(QStringLiteral("MemoAct"));
                auto *time = Ed->findChild<QLineEdit *>(QStringLiteral("EdTime"));
                auto *ok = Ed->findChild<QPushButton *>(QStringLiteral("BtnOK"));
                ASSERT_TRUE(name && memo && time && ok);
                name->setText(task);
                memo->setPlainText(QStringLiteral("D:\\Sport\\opener.mp3"));
                time->setText(QStringLiteral("18:00:00"));
                Demo.Sim().Control(QStringLiteral("stall=100"));
                WhenReported(outcome, &said);
                QElapsedTimer t;
                t.start();
                Press(ok);
                ASSERT_TRUE(Demo.WaitFor([&] { return said; }, quick.TotalTimeoutMs() + 10000));
                after = t.elapsed();
                stillReading = form->State().Busy();
                Demo.Sim().Control(QStringLiteral("unstall"));
                ASSERT_TRUE(Demo.WaitFor([&] { return !form->State().Busy(); }, 30000));
                ASSERT_TRUE(Demo.WaitFor([&] { return QApplication::activeModalWidget() == Ed; }, 10000));
                // The edit is still the presenter's: Escape asks before it goes.
                When(BoxWith(Tr(QStringLiteral("Sched-Ed-Drop-Qry"))), [&](QWidget *Q) {
                    dropped = true;
                    Answer(Q, QMessageBox::Yes);
                }, 5000);
                TabTo(name);
                KeyOnFocus(Qt::Key_Escape);
            }, 10000);
            Answer(Box, QMessageBox::No);
        });
        Press(form->Button("BtnNew"));
        KeyOnFocus(Qt::Key_Escape);
    });
    Demo.Key(Qt::Key_F9);
    ASSERT_TRUE(said) << S(Demo.Queued().join(u'|'));
    EXPECT_LE(after, quick.TotalTimeoutMs() + 1000);
    EXPECT_TRUE(stillReading) << "said only once the list was read again";
    EXPECT_TRUE(dropped);
    EXPECT_FALSE(Demo.Queued().join(u'|').contains(TransLang(QStringLiteral("Sched-Maybe-Msg"), {task})));
}

// A presenter's end while the edit's write waits (the editor opened by
// Return on its row): the editor's copy is said, and no line of the list the
// end leaves is said on its way out.
TEST_F(SchedWinPath, AnEndWithAWriteStalledSaysNoLineOfTheListItLeaves) {
    QDir(KeptCopiesDir()).removeRecursively();
    F().activateWindow();
    int mark = -1;
    const QString newsLine = Sel(QStringLiteral("News"), QStringLiteral("08:00:00"), QStringLiteral("Hourly"), true);
    When(Named("SchedForm"), [&](QWidget *W) {
        auto *form = static_cast<TSchedForm *>(W);
        ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(form->List()).size() == 3; }, 20000));
        ArrowTo(form->List(), QStringLiteral("News"));
        When(Named("SchedEditForm"), [&](QWidget *Ed) {
            auto *name = Ed->findChild<QLineEdit *>(QStringLiteral("EdName"));
            auto *ok = Ed->findChild<QPushButton *>(QStringLiteral("BtnOK"));
            ASSERT_TRUE(name && ok);
            TabTo(name);
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("News am Abend"));
            Demo.Sim().Control(QStringLiteral("stall=100"));
            Press(ok);
            ASSERT_TRUE(Demo.WaitFor([&] { return form->State().Writing(); }, 5000));
            mark = int(Demo.Queued().size());
            F().close();
        });
        // Return on the row: the focus comes back to the list as the editor goes.
        QTest::keyClick(form->List(), Qt::Key_Return);
    });
    Demo.Key(Qt::Key_F9);
    ASSERT_GE(mark, 0);
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().isVisible(); }, 20000)) << "the end did not come";
    Demo.Sim().Control(QStringLiteral("unstall"));
    const QStringList said = Demo.Queued().mid(mark);
    EXPECT_FALSE(said.join(u'\n').contains(newsLine)) << S(said.join(u'|'));
    EXPECT_TRUE(said.join(u'\n').contains(Tr(QStringLiteral("App-Close-Msg")))) << S(said.join(u'|'));
}
