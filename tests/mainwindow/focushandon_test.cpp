// A focused button whose press disables (or hides) it hands the focus on at
// once (Qt moves it to the next control): what the press did is said first,
// then the control the focus went to, once. Over every way the program says
// a focus: the main window, a dialog that says its fields, a dialog the
// window policy speaks for, a box, a pad dialog. A box the press opens is
// said at once, not held back with the hand-on.
#include "core/texts/status.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "pads/paddescriptions.h"
#include "pads/ui/paddialogfocus.h"
#include "speechprobe.h"
#include "support/testsupport.h"
#include "widgets/focusannounce.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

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

// Where the pressed button sits: the window is made by the row.
enum class TPath { MainWindow, FieldsDialog, PolicyDialog, Box, PadDialog };

// How the press takes the button out of the way.
enum class TGone { Disabled, Hidden };

class FocusHandOn : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMainState();
        StatusMsg(QString(), false, false);
        SetStatusAcc(0);
        Dir.InstallLanguageFiles();
        Form = std::make_unique<TMainForm>();
        Form->Timer1->stop();
        Form->show();
        QApplication::setActiveWindow(Form.get());
        QCoreApplication::processEvents();
        Speech = std::make_unique<TSpeechProbe>(*Form);
        // The pad module describes its controls through the host's hook,
        // which says them as the program's other dialogs do.
        SetLpFocusHook([](QObject *Control, const QString &Description) {
            auto *w = qobject_cast<QWidget *>(Control);
            if (!w)
                return;
            const QString old = w->toolTip();
            w->setToolTip(Description);
            FormFieldEnter(w);
            w->setToolTip(old);
        });
    }
    void TearDown() override {
        SetLpFocusHook({});
        delete Window.data();
        Speech.reset();
        Form.reset();
    }

    // A window of Path with the button to press and the control after it.
    void Build(TPath Path) {
        QWidget *host = nullptr;
        switch (Path) {
        case TPath::MainWindow:
            host = new QWidget(Form->PnlBot);
            break;
        case TPath::FieldsDialog:
        case TPath::PolicyDialog:
        case TPath::PadDialog:
            host = Window = new QDialog(Form.get());
            break;
        case TPath::Box: {
            auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("Frage"),
                                        QStringLiteral("Den Knopf drücken?"), QMessageBox::NoButton, Form.get());
            host = Window = box;
            break;
        }
        }
        if (auto *box = qobject_cast<QMessageBox *>(host)) {
            Pressed = box->addButton(QStringLiteral("Starten"), QMessageBox::ActionRole);
            Next = box->addButton(QStringLiteral("Weiter"), QMessageBox::ActionRole);
            // An action button that keeps the box open, as a box's "Details" does.
            if (auto *buttons = box->findChild<QDialogButtonBox *>())
                QObject::disconnect(buttons, nullptr, box, nullptr);
        } else {
            auto *row = new QHBoxLayout(host);
            Pressed = new QPushButton(QStringLiteral("Starten"), host);
            Next = new QPushButton(QStringLiteral("Weiter"), host);
            row->addWidget(Pressed);
            row->addWidget(Next);
            Edit = new QLineEdit(host);
            Edit->setToolTip(QStringLiteral("Name der Messung"));
            row->addWidget(Edit);
        }
        Pressed->setToolTip(QStringLiteral("Startet die Messung"));
        Next->setToolTip(QStringLiteral("Geht zum nächsten Schritt"));
        if (Path == TPath::FieldsDialog)
            InstallFormFieldEnter(host);
        if (Path == TPath::PadDialog)
            InstallPadFocusAnnounce(static_cast<QDialog *>(host));
        QWidget *win = host->window();
        host->show();
        win->show();
        win->activateWindow();
        QApplication::setActiveWindow(win);
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == win; }));
        Pressed->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(WaitFor([&] { return Pressed->hasFocus(); }));
        // The window's opening is said and done with.
        QTest::qWait(50);
    }

    std::unique_ptr<TMainForm> Form;
    std::unique_ptr<TSpeechProbe> Speech;
    QPointer<QWidget> Window;
    QPushButton *Pressed = nullptr;
    QPushButton *Next = nullptr;
    QLineEdit *Edit = nullptr;
    TProgramDir Dir;
    TScriptedDialogs Dialogs;
};

const char *Name(TPath P) {
    switch (P) {
    case TPath::MainWindow:
        return "main window";
    case TPath::FieldsDialog:
        return "dialog saying its fields";
    case TPath::PolicyDialog:
        return "dialog the policy speaks for";
    case TPath::Box:
        return "box";
    case TPath::PadDialog:
        return "pad dialog";
    }
    return "";
}

} // namespace

TEST_F(FocusHandOn, OutcomeOfAPressThatDisablesTheButtonComesBeforeTheFocusItHandsOn) {
    const struct {
        TPath Path;
        TGone Gone;
    } rows[] = {{TPath::MainWindow, TGone::Disabled}, {TPath::MainWindow, TGone::Hidden},
                {TPath::FieldsDialog, TGone::Disabled}, {TPath::PolicyDialog, TGone::Disabled},
                {TPath::PolicyDialog, TGone::Hidden},  {TPath::Box, TGone::Disabled},
                {TPath::PadDialog, TGone::Disabled}};
    const QString outcome = QStringLiteral("Das Tempo wird gemessen.");
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(Name(r.Path)) + (r.Gone == TGone::Hidden ? ", hidden" : ", disabled"));
        Build(r.Path);
        if (HasFatalFailure())
            return;
        QObject::connect(Pressed, &QAbstractButton::clicked, Pressed, [this, r, outcome] {
            if (r.Gone == TGone::Disabled)
                Pressed->setEnabled(false);
            else
                Pressed->hide();
            StatusNew(outcome);
        });
        const qsizetype mark = Speech->Queued().size();
        QTest::keyClick(Pressed, Qt::Key_Space);
        ASSERT_TRUE(WaitFor([&] { return Next->hasFocus(); }));
        ASSERT_TRUE(WaitFor([&] {
            for (const QString &s : Speech->Queued().mid(mark))
                if (s.contains(QStringLiteral("nächsten Schritt")) || s.contains(QStringLiteral("Weiter")))
                    return true;
            return false;
        })) << Speech->Queued().mid(mark).join(QStringLiteral(" / ")).toStdString();
        QTest::qWait(50);
        const QStringList said = Speech->Queued().mid(mark);
        const std::string trace = said.join(QStringLiteral(" / ")).toStdString();
        qsizetype at = -1, focusAt = -1, focusLines = 0;
        for (qsizetype i = 0; i < said.size(); ++i) {
            if (said[i].contains(outcome) && at < 0)
                at = i;
            if (said[i].contains(QStringLiteral("nächsten Schritt")) || said[i].contains(QStringLiteral("Weiter"))) {
                ++focusLines;
                if (focusAt < 0)
                    focusAt = i;
            }
        }
        EXPECT_GE(at, 0) << trace;
        EXPECT_LT(at, focusAt) << trace;
        EXPECT_EQ(focusLines, 1) << trace;
        delete Window.data();
        if (r.Path == TPath::MainWindow)
            delete Pressed->parentWidget();
        QApplication::setActiveWindow(Form.get());
        QTest::qWait(50);
    }
}

// The press hands the focus on and then puts it somewhere itself: only where
// the focus ended is said, after the outcome.
TEST_F(FocusHandOn, AFocusMovedByTheHandlerAfterTheHandOnIsTheOneSaid) {
    for (const TPath path : {TPath::MainWindow, TPath::FieldsDialog}) {
        SCOPED_TRACE(Name(path));
        Build(path);
        if (HasFatalFailure())
            return;
        const QString outcome = QStringLiteral("Die Messung läuft.");
        QObject::connect(Pressed, &QAbstractButton::clicked, Pressed, [this, outcome] {
            Pressed->setEnabled(false);
            StatusNew(outcome);
            Edit->setFocus(Qt::OtherFocusReason);
        });
        const qsizetype mark = Speech->Queued().size();
        QTest::keyClick(Pressed, Qt::Key_Space);
        ASSERT_TRUE(WaitFor([&] {
            for (const QString &s : Speech->Queued().mid(mark))
                if (s.contains(QStringLiteral("Name der Messung")))
                    return true;
            return false;
        })) << Speech->Queued().mid(mark).join(QStringLiteral(" / ")).toStdString();
        QTest::qWait(50);
        const QStringList said = Speech->Queued().mid(mark);
        const std::string trace = said.join(QStringLiteral(" / ")).toStdString();
        qsizetype at = -1, editAt = -1;
        for (qsizetype i = 0; i < said.size(); ++i) {
            if (said[i].contains(outcome) && at < 0)
                at = i;
            if (said[i].contains(QStringLiteral("Name der Messung")) && editAt < 0)
                editAt = i;
            EXPECT_FALSE(said[i].contains(QStringLiteral("nächsten Schritt"))) << trace;
        }
        EXPECT_GE(at, 0) << trace;
        EXPECT_LT(at, editAt) << trace;
        delete Window.data();
        if (path == TPath::MainWindow)
            delete Pressed->parentWidget();
        QApplication::setActiveWindow(Form.get());
        QTest::qWait(50);
    }
}

// The press hands the focus on and then asks in a box: the box is worked at
// once, each of its buttons said as the presenter reaches it; the control
// under it is not said while it is open.
TEST_F(FocusHandOn, ABoxThePressOpensAfterTheHandOnSaysItsFocusAtOnce) {
    Build(TPath::MainWindow);
    ASSERT_FALSE(HasFatalFailure());
    QPointer<QMessageBox> asked;
    QObject::connect(Pressed, &QAbstractButton::clicked, Pressed, [this, &asked] {
        Pressed->setEnabled(false);
        QMessageBox box(QMessageBox::Question, QStringLiteral("Frage"), QStringLiteral("Wirklich messen?"),
                        QMessageBox::Yes | QMessageBox::No, Form.get());
        box.button(QMessageBox::Yes)->setToolTip(QStringLiteral("Misst jetzt"));
        box.button(QMessageBox::No)->setToolTip(QStringLiteral("Misst nicht"));
        asked = &box;
        box.exec();
    });
    const qsizetype mark = Speech->Queued().size();
    bool heardInBox = false, underSaid = false;
    QTimer::singleShot(0, Form.get(), [&] {
        // In the box's loop: Tab to its other button; that is said while
        // the box is open (a line kept back would come only once it closed).
        if (!WaitFor([&] { return asked && asked->isActiveWindow() && asked->focusWidget(); })) {
            ADD_FAILURE() << "the box did not take the keyboard";
            if (asked)
                asked->reject();
            return;
        }
        QAbstractButton *yes = asked->button(QMessageBox::Yes), *no = asked->button(QMessageBox::No);
        QAbstractButton *to = asked->focusWidget() == yes ? no : yes;
        QTest::keyClick(asked->focusWidget(), Qt::Key_Tab);
        const QString line = to == yes ? QStringLiteral("Misst jetzt") : QStringLiteral("Misst nicht");
        heardInBox = WaitFor(
            [&] {
                for (const QString &s : Speech->Queued().mid(mark))
                    if (s.contains(line))
                        return true;
                return false;
            },
            1000);
        for (const QString &s : Speech->Queued().mid(mark))
            underSaid = underSaid || s.contains(QStringLiteral("nächsten Schritt"));
        asked->reject();
    });
    QTest::keyClick(Pressed, Qt::Key_Space);
    EXPECT_TRUE(heardInBox) << Speech->Queued().mid(mark).join(QStringLiteral(" / ")).toStdString();
    EXPECT_FALSE(underSaid) << Speech->Queued().mid(mark).join(QStringLiteral(" / ")).toStdString();
}
