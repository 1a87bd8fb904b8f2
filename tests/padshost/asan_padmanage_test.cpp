// Built with AddressSanitizer (the opener of the management dialog with it):
// the pad store outlives a host that stops while the management dialog is
// open, whether the host is stopped from inside the dialog's loop or by the
// program's one end, so nothing reads freed memory once the dialog returns.

#include "../padplayer/fakepadengine.h"
#include "../padplayer/tonewav.h"
#include "../padsui/padsuifixture.h"
#include "backend/backendtypes.h"
#include "hostfixture.h"
#include "pads/ui/launchpadpadform.h"
#include "pads/ui/padmanageform.h"
#include "widgets/programend.h"

#include <QCloseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// Qt keeps what it allocated at exit: only errors of memory use count here.
extern "C" const char *__asan_default_options() { return "detect_leaks=0:halt_on_error=1"; }

namespace {

// The main window as the program has it: its close (the program's end)
// stops the Launchpad host.
class TEndingMain : public QWidget {
public:
    std::function<void()> Stop;

protected:
    void closeEvent(QCloseEvent *E) override {
        if (!ProgramEndOnMainClose()) {
            E->ignore();
            return;
        }
        ProgramEndMainAnswered(true);
        if (Stop)
            Stop();
        E->accept();
    }
};

class PadManageWhileTheHostStops : public testing::Test, public THostFixture {
protected:
    void SetUp() override
    {
        Engine = std::make_shared<TFakePadEngine>();
        TLaunchpadHost::SetEngineFactory([this](const QString &, const QString &) { return Engine; });
        const QString Jingle = Prog.File(QStringLiteral("Tusch.wav"));
        ASSERT_TRUE(WriteToneWav(Jingle, 0.2, 0.5));
        AddPage(QStringLiteral("Jingles"), {{QPoint(1, 1), Jingle}});
        Env->Ini.WriteString(QStringLiteral("Launchpad"), QStringLiteral("Startmodus"), QStringLiteral("Live"));
        SetActiveKind(bkRadioBOSS);
        Dialogs.RunModals << QStringLiteral("PadManage");
        Start();
        Host->ToggleWindow();
        ASSERT_TRUE(Host->FForm);
    }
    void OpenManage()
    {
        QPushButton *B = Host->FForm->ManageButton();
        QApplication::setActiveWindow(B->window());
        B->setFocus(Qt::TabFocusReason);
        QTest::keyClick(B, Qt::Key_Space);
    }

    TScriptedDialogs Dialogs;
    std::shared_ptr<TFakePadEngine> Engine;
};

} // namespace

TEST_F(PadManageWhileTheHostStops, TheHostStoppedInsideTheDialogsLoop)
{
    bool Saw = false;
    WhenModal<TManageForm>(
        [this](TManageForm &F) {
            F.reject();
            Host.reset();
        },
        &Saw);
    OpenManage();
    ASSERT_TRUE(WaitUntil([&] { return Saw && !Host && !QApplication::activeModalWidget(); }));
    // The dialog's opener has returned and read the store meanwhile.
    QTest::qWait(50);
}

TEST_F(PadManageWhileTheHostStops, TheProgramsEndWhileTheDialogIsOpen)
{
    TEndingMain Main;
    Main.Stop = [this] { Host.reset(); };
    InstallProgramEnd(&Main, {});
    Main.show();
    bool Saw = false;
    WhenModal<TManageForm>([](TManageForm &) { RequestProgramEnd(); }, &Saw);
    OpenManage();
    ASSERT_TRUE(WaitUntil([&] { return Saw && !Main.isVisible(); }));
    EXPECT_FALSE(Host);
    QTest::qWait(50);
    UninstallProgramEnd(&Main);
}
