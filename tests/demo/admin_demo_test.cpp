// A presenter's way through the admin tools of the real main window by keys:
// Ctrl+Alt+Shift+A opens the admin menu, the orphan search runs against the
// rig's MariaDB and the demo's file server, its question is answered, the
// missing track is marked; once its file is back the review window restores it.
// The restore item asks for the server folder first, in the file picker
// driven by keys: Esc there cancels, a folder chosen limits the review to it.
#include "../admin/adminfixture.h"
#include "core/db/dbconnection.h"
#include "files/ui/ftppickform.h"
#include "library/libraryservices.h"
#include "support/demostation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {
class AdminDemoTest : public DemoWindowTest {
protected:
    void AdminMenu(const QString &Action) {
        QWidget *w = QApplication::focusWidget() ? QApplication::focusWidget() : &F();
        Demo.Key(w, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        ASSERT_TRUE(TDemoStation::WaitFor([] { return TDemoStation::OpenMenu() != nullptr; }, 5000));
        ASSERT_TRUE(Demo.ChooseInMenu(Action));
    }
    // The rig's database with Values in tracks2, as the window's connection.
    bool UseDb(const QString &Values) {
        if (!Db.Create() || !Db.Exec(QStringLiteral("INSERT INTO tracks2 (track_id, fn, valid) VALUES ") + Values))
            return false;
        const TAdminDbParams p = Db.Params();
        if (!Demo.ConnectTrackDb(p.Server, p.Port, p.Database, p.User, p.Password))
            return false;
        return true;
    }
    void Put(const QString &Rel) {
        QDir().mkpath(QFileInfo(Demo.File(Rel)).absolutePath());
        QFile f(Demo.File(Rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // In the review: from the list, Tab to "All", Space ticks every row,
    // then Space on "Keep" restores the ticked tracks.
    void TickAllAndKeep(QWidget *form, QTreeWidget *list) {
        form->activateWindow();
        list->setFocus();
        ASSERT_TRUE(TDemoStation::WaitFor([&] { return QApplication::focusWidget() == list; }, 5000));
        auto *keep = form->findChild<QWidget *>(QStringLiteral("BtnKeep"));
        ASSERT_TRUE(keep);
        Demo.Key(list, Qt::Key_Tab); // All
        ASSERT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("BtnAll"));
        Demo.Key(QApplication::focusWidget(), Qt::Key_Space);
        ASSERT_TRUE(TDemoStation::WaitFor([&] { return keep->isEnabled(); }, 5000));
        keep->setFocus();
        Demo.Key(keep, Qt::Key_Space);
    }
    TAdminDb Db;
};
} // namespace

TEST_F(AdminDemoTest, OrphanSearchQuestionMarkingAndReviewByKeys) {
    KV_REQUIRE_RIG("KV_MYSQL_HOST");
    ASSERT_TRUE(Db.Create());
    // Nine tracks whose files are on the demo's file server, one without.
    QDir().mkpath(Demo.File(QStringLiteral("Admin")));
    QString values;
    for (int i = 1; i <= 9; ++i) {
        QFile f(Demo.File(QStringLiteral("Admin/t%1.mp3").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        values += QStringLiteral("(%1, 'E:\\\\Admin\\\\t%1.mp3', '1'),").arg(i);
    }
    values += QStringLiteral("(10, 'E:\\\\Admin\\\\gone.mp3', '1')");
    ASSERT_TRUE(Db.Exec(QStringLiteral("INSERT INTO tracks2 (track_id, fn, valid) VALUES ") + values));
    const TAdminDbParams p = Db.Params();
    ASSERT_TRUE(Demo.ConnectTrackDb(p.Server, p.Port, p.Database, p.User, p.Password));
    Demo.TakeSpoken();

    // The search: its start is said, then the question, answered Yes by Return.
    QString asked;
    Demo.OnNextModal([&](QWidget *Box) {
        asked = TDemoStation::BoxText(Box);
        TDemoStation::WaitFor([&] { return QApplication::focusWidget() && Box->isAncestorOf(QApplication::focusWidget()); },
                              5000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    AdminMenu(QStringLiteral("AdmFuncOrphan1"));
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("Suche nach verwaisten Titeln läuft")));
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("1 Titel als ungültig markiert"), 20000));
    EXPECT_TRUE(asked.contains(QStringLiteral("1 von 10 Titeln fehlt auf dem Dateiserver"))) << asked.toStdString();
    EXPECT_EQ(Db.Column(QStringLiteral("SELECT track_id FROM tracks2 WHERE valid = '0'")), QVariantList{10});
    ASSERT_TRUE(TDemoStation::WaitFor([] { return !AdminRunning; }, 10000));

    // The file is back: the review window lists the marked track as found,
    // and All, then Keep, by keys makes it valid again; Esc closes the window.
    {
        QFile f(Demo.File(QStringLiteral("Admin/gone.mp3")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    AdminMenu(QStringLiteral("AdmFuncOrphDel1"));
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("Die markierten Titel werden geprüft")));
    QWidget *form = nullptr;
    ASSERT_TRUE(TDemoStation::WaitFor([&] {
        form = F().findChild<QWidget *>(QStringLiteral("OrphanForm"));
        return form && form->isVisible();
    }));
    auto *list = form->findChild<QTreeWidget *>(QStringLiteral("OrphanList"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(TDemoStation::WaitFor([&] { return list->topLevelItemCount() == 1; }));
    ASSERT_NO_FATAL_FAILURE(TickAllAndKeep(form, list));
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("1 Titel wiederhergestellt"), 20000));
    ASSERT_TRUE(TDemoStation::WaitFor([&] {
        return Db.Count(QStringLiteral("SELECT COUNT(*) FROM tracks2 WHERE valid = '0'")) == 0;
    }));
    Demo.Key(QApplication::focusWidget() ? QApplication::focusWidget() : form, Qt::Key_Escape);
    ASSERT_TRUE(TDemoStation::WaitFor([] { return !AdminRunning; }, 10000));
    EXPECT_EQ(Db.Count(QStringLiteral("SELECT COUNT(*) FROM tracks2")), 10);
}

TEST_F(AdminDemoTest, RestoreAsksForTheServerFolderByKeysAndEscCancels) {
    KV_REQUIRE_RIG("KV_MYSQL_HOST");
    // Marked tracks whose files are back, in two folders; one track was
    // never marked.
    for (const char *f : {"Admin/a1.mp3", "Admin/a2.mp3", "Other/o1.mp3", "Admin/ok.mp3"})
        Put(QLatin1String(f));
    ASSERT_TRUE(UseDb(QStringLiteral("(1, 'E:\\\\Admin\\\\a1.mp3', '0'), (2, 'E:\\\\Admin\\\\a2.mp3', '0'), "
                                     "(3, 'E:\\\\Other\\\\o1.mp3', '0'), (4, 'E:\\\\Admin\\\\ok.mp3', '1')")));
    ASSERT_EQ(Db.Count(QStringLiteral("SELECT COUNT(*) FROM tracks2 WHERE valid = '0'")), 3);

    // Esc in the folder picker: nothing runs, nothing changes.
    bool escaped = false;
    const qsizetype opened = Demo.Queued().size();
    Demo.OnNextModal([&](QWidget *W) {
        auto *picker = qobject_cast<TFTPPickForm *>(W);
        ASSERT_TRUE(picker) << "the restore item asked for no folder";
        ASSERT_TRUE(TDemoStation::WaitFor([&] { return QApplication::focusWidget() == picker->List(); }, 5000));
        ASSERT_TRUE(TDemoStation::WaitFor([&] { return picker->List()->topLevelItemCount() > 0; }, 5000));
        // The folder it opened in is said once: by the list's line when the
        // list is entered after the folder was read, else when it is read.
        const QStringList said = Demo.Queued().mid(opened).filter(QStringLiteral("Ordner /, "));
        EXPECT_EQ(said.size(), 1) << said.join(QStringLiteral(" | ")).toStdString();
        Demo.Key(picker->List(), Qt::Key_Escape);
        escaped = true;
    });
    AdminMenu(QStringLiteral("AdmFuncOrphBack1"));
    ASSERT_TRUE(TDemoStation::WaitFor([&] { return escaped && !QApplication::activeModalWidget(); }, 10000));
    EXPECT_FALSE(AdminRunning);
    EXPECT_EQ(F().findChild<QWidget *>(QStringLiteral("OrphanForm")), nullptr);
    EXPECT_EQ(Db.Count(QStringLiteral("SELECT COUNT(*) FROM tracks2 WHERE valid = '0'")), 3);
    // The picker never names a folder it has not read yet.
    for (const QString &s : Demo.Queued())
        EXPECT_FALSE(s.contains(QStringLiteral("Ordner , "))) << s.toStdString();

    // Again: into "Admin" by the arrow keys and Return, then Tab to the
    // picker's OK and Space. The review lists only that folder's marked tracks.
    QString chosen;
    Demo.OnNextModal([&](QWidget *W) {
        auto *picker = qobject_cast<TFTPPickForm *>(W);
        ASSERT_TRUE(picker);
        QTreeWidget *l = picker->List();
        ASSERT_TRUE(TDemoStation::WaitFor([&] { return QApplication::focusWidget() == l; }, 5000));
        // Backspace goes up to the server's top folder.
        for (int i = 0; i < 8 && picker->Dir() != QLatin1String("/"); ++i)
            Demo.Key(l, Qt::Key_Backspace);
        ASSERT_EQ(picker->Dir(), QStringLiteral("/"));
        ASSERT_TRUE(TDemoStation::WaitFor([&] { return l->topLevelItemCount() > 0; }, 5000));
        Demo.Key(l, Qt::Key_Home);
        for (int i = 0; i < l->topLevelItemCount() && l->currentItem() && l->currentItem()->text(0) != QLatin1String("Admin"); ++i)
            Demo.Key(l, Qt::Key_Down);
        ASSERT_EQ(l->currentItem()->text(0), QStringLiteral("Admin"));
        Demo.Key(l, Qt::Key_Return);
        ASSERT_TRUE(TDemoStation::WaitFor([&] { return picker->Dir() == QLatin1String("/Admin"); }, 5000))
            << picker->Dir().toStdString();
        chosen = picker->Dir();
        QWidget *at = l;
        for (int i = 0; i < 5 && at != picker->BtnOk(); ++i) {
            Demo.Key(at, Qt::Key_Tab);
            at = QApplication::focusWidget();
        }
        ASSERT_EQ(at, static_cast<QWidget *>(picker->BtnOk()));
        Demo.Key(at, Qt::Key_Space);
    });
    AdminMenu(QStringLiteral("AdmFuncOrphBack1"));
    EXPECT_EQ(chosen, QStringLiteral("/Admin"));
    QWidget *form = nullptr;
    ASSERT_TRUE(TDemoStation::WaitFor([&] {
        form = F().findChild<QWidget *>(QStringLiteral("OrphanForm"));
        return form && form->isVisible();
    }));
    EXPECT_TRUE(form->windowTitle().contains(QStringLiteral("/Admin"))) << form->windowTitle().toStdString();
    auto *list = form->findChild<QTreeWidget *>(QStringLiteral("OrphanList"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(TDemoStation::WaitFor([&] { return list->topLevelItemCount() == 2; }));
    EXPECT_EQ(TDemoStation::Rows(list), QStringList({QStringLiteral("a1.mp3"), QStringLiteral("a2.mp3")}));
    ASSERT_NO_FATAL_FAILURE(TickAllAndKeep(form, list));
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("2 Titel wiederhergestellt"), 20000));
    ASSERT_TRUE(TDemoStation::WaitFor([&] {
        return Db.Count(QStringLiteral("SELECT COUNT(*) FROM tracks2 WHERE valid = '0'")) == 1;
    }));
    // The other folder's track stays marked.
    EXPECT_EQ(Db.Column(QStringLiteral("SELECT track_id FROM tracks2 WHERE valid = '0'")), QVariantList{3});
    Demo.Key(QApplication::focusWidget() ? QApplication::focusWidget() : form, Qt::Key_Escape);
    ASSERT_TRUE(TDemoStation::WaitFor([] { return !AdminRunning; }, 10000));
}

TEST_F(AdminDemoTest, WithoutATrackDatabaseTheToolsSayThatNoneIsSet) {
    // The demo station names no track database: each tool says so at once,
    // before any question or folder picker (one that comes is closed and noted).
    QString opened;
    auto *watch = new QTimer(&F());
    QObject::connect(watch, &QTimer::timeout, watch, [&opened] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            opened = QLatin1String(m->metaObject()->className());
            m->close();
        }
    });
    watch->start(10);
    Demo.TakeSpoken();
    for (const char *item : {"AdmFuncFillTags1", "AdmFuncOrphBack1"}) {
        opened.clear();
        AdminMenu(QLatin1String(item));
        ASSERT_TRUE(Demo.Spoken(QStringLiteral("kein Server eingetragen"))) << item;
        EXPECT_TRUE(opened.isEmpty()) << item << " opened " << opened.toStdString();
    }
    delete watch;
    for (const QString &s : Demo.Queued())
        EXPECT_FALSE(s.contains(QStringLiteral(" auf ."))) << s.toStdString();
}
