#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/locations/windowplace.h"
#include "platform/inifile.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QTabWidget>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

namespace {
struct TPlace {
    int Left, Top, Width, Height;
    bool operator==(const TPlace &O) const {
        return Left == O.Left && Top == O.Top && Width == O.Width && Height == O.Height;
    }
};
std::ostream &operator<<(std::ostream &Os, const TPlace &P) {
    return Os << P.Left << "," << P.Top << " " << P.Width << "x" << P.Height;
}
TPlace Stored(const QString &IniPath) {
    TIniFile ini(IniPath);
    return {ini.ReadInteger("Start", "Left", -1), ini.ReadInteger("Start", "Top", -1),
            ini.ReadInteger("Start", "Width", -1), ini.ReadInteger("Start", "Height", -1)};
}
void Settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}
} // namespace

// Ten sessions of the real main window: each opens where the last one was
// closed and stores the same numbers again; the window never grows. The test
// screen (800 pixels wide) is narrower than the designed window: a stored
// place right of the left edge must still be restored.
TEST(WindowPlace, TenSessionsRestoreWhatTheLastOneStored) {
    TProgramDir pd;
    TScriptedDialogs dialogs;
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    pd.WriteText("Kalvora.ini", "[Start]\r\nLeft=0\r\nTop=20\r\nWidth=640\r\nHeight=480\r\n");
    TPlace expected{0, 20, 640, 480};
    for (int session = 0; session < 10; ++session) {
        ResetMainState();
        {
            TMainForm form;
            form.show();
            Settle();
            EXPECT_EQ(WindowPlaceToStore(form), QRect(expected.Left, expected.Top, expected.Width, expected.Height))
                << "session " << session;
            EXPECT_TRUE(avail.contains(form.frameGeometry())) << "session " << session;
            // Every third session the presenter moves and sizes the window.
            if (session % 3 == 2) {
                form.move(40 + session, 30 + session);
                form.resize(600 + session, 450 + session);
                Settle();
                expected = {40 + session, 30 + session, 600 + session, 450 + session};
            }
            form.close();
        }
        EXPECT_EQ(Stored(pd.ExePath() + ".ini"), expected) << "session " << session;
    }
    ResetMainState();
}

// The real program on a 1280 x 1024 screen, first with no settings at all (no
// profile): it opens no wider than the screen and stores the same place in
// each of ten sessions.
TEST(WindowPlace, RealProgramOnA1280ScreenKeepsItsPlaceForTenSessions) {
    const QString exe = qEnvironmentVariable("KV_KALVORA_EXE");
    ASSERT_FALSE(exe.isEmpty());
    QTemporaryDir dir;
    const QString copy = dir.path() + "/Kalvora";
    ASSERT_TRUE(QFile::copy(exe, copy));
    const QString screens = dir.path() + "/screens.json";
    {
        QFile f(screens);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"screens": [{"name": "S1", "x": 0, "y": 0, "width": 1280, "height": 1024,)"
                R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + screens);
    env.insert("KV_REPORT_STARTUP", "1"); // closes through the normal path once shown
    env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
    env.insert("TMPDIR", dir.path());
    QList<TPlace> places;
    TPlace expected{};
    for (int session = 0; session < 10; ++session) {
        // Half-way the window had been moved and sized (as a presenter would).
        if (session == 5) {
            TIniFile ini(copy + ".ini");
            ini.WriteInteger("Start", "Left", 150);
            ini.WriteInteger("Start", "Top", 60);
            ini.WriteInteger("Start", "Width", 900);
            ini.WriteInteger("Start", "Height", 640);
            expected = {150, 60, 900, 640};
        }
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(copy, {});
        // A session that does not end names what the program said and logged.
        ASSERT_TRUE(p.waitForFinished(60000))
            << "session " << session << "\n" << p.readAllStandardError().toStdString() << "\n"
            << [&] {
                   QFile log(dir.path() + "/Kalvora.log");
                   return log.open(QIODevice::ReadOnly) ? log.readAll().right(4000).toStdString() : std::string();
               }();
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        ASSERT_TRUE(p.readAllStandardError().contains("KV_SHOWN")) << "session " << session;
        places << Stored(copy + ".ini");
        const TPlace &pl = places.last();
        EXPECT_GT(pl.Width, 0) << "session " << session;
        EXPECT_LE(pl.Left + pl.Width, 1280) << pl << " session " << session;
        EXPECT_LE(pl.Top + pl.Height, 1024) << pl << " session " << session;
        if (session == 0)
            expected = pl;
        EXPECT_EQ(pl, expected) << "session " << session;
    }
}

// The real program on two screens, the second one left of the primary: a
// place on the left screen (negative coordinates) is restored and stored
// again as it was; once that screen is gone, the window opens on the primary.
TEST(WindowPlace, RealProgramKeepsItsPlaceOnAScreenLeftOfThePrimary) {
    const QString exe = qEnvironmentVariable("KV_KALVORA_EXE");
    ASSERT_FALSE(exe.isEmpty());
    QTemporaryDir dir;
    const QString copy = dir.path() + "/Kalvora";
    ASSERT_TRUE(QFile::copy(exe, copy));
    auto writeScreens = [&](const QString &Name, const QByteArray &Json) {
        QFile f(dir.path() + "/" + Name);
        f.open(QIODevice::WriteOnly);
        f.write(Json);
        return f.fileName();
    };
    const QString two = writeScreens(
        "two.json", R"({"screens": [{"name": "P", "x": 0, "y": 0, "width": 1280, "height": 1024,)"
                    R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},)"
                    R"( {"name": "L", "x": -1280, "y": 0, "width": 1280, "height": 1024,)"
                    R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    const QString one = writeScreens(
        "one.json", R"({"screens": [{"name": "P", "x": 0, "y": 0, "width": 1280, "height": 1024,)"
                    R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    auto run = [&](const QString &Screens) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + Screens);
        env.insert("KV_REPORT_STARTUP", "1");
        env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
        env.insert("TMPDIR", dir.path());
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(copy, {});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    };
    {
        TIniFile ini(copy + ".ini");
        ini.WriteInteger("Start", "Left", -1200);
        ini.WriteInteger("Start", "Top", 60);
        ini.WriteInteger("Start", "Width", 900);
        ini.WriteInteger("Start", "Height", 640);
    }
    for (int session = 0; session < 3; ++session) {
        run(two);
        EXPECT_EQ(Stored(copy + ".ini"), (TPlace{-1200, 60, 900, 640})) << "session " << session;
    }
    run(one);
    const TPlace pl = Stored(copy + ".ini");
    EXPECT_GE(pl.Left, 0) << pl;
    EXPECT_LE(pl.Left + pl.Width, 1280) << pl;
}

// Whatever the labels of the window show at once (titles, tags, folders,
// messages), the window stays on its screen.
TEST(WindowPlace, LongTextsNeverWidenTheWindow) {
    TProgramDir pd;
    TScriptedDialogs dialogs;
    ResetMainState();
    {
        TMainForm form;
        form.show();
        Settle();
        for (const char *name : {"PnlTop", "PnlTags", "PnlSearch", "PnlTopSpeak"})
            if (auto *w = form.findChild<QWidget *>(name))
                w->show();
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        const QString longText(400, QLatin1Char('W'));
        for (QLabel *l : form.findChildren<QLabel *>()) {
            l->setText(longText);
            Settle();
            EXPECT_LE(form.minimumSizeHint().width(), avail.width()) << l->objectName().toStdString();
            EXPECT_TRUE(avail.contains(form.frameGeometry())) << l->objectName().toStdString();
        }
        for (QTabWidget *tabs : {form.PageCtrlLeft, form.PageCtrlSrc})
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                Settle();
                EXPECT_TRUE(avail.contains(form.frameGeometry())) << tabs->tabText(i).toStdString();
            }
    }
    ResetMainState();
}
