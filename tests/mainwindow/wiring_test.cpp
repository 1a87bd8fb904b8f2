// Every action, pop-up menu and control event of the real main window, and
// every name its key control runs or asks, calls a handler that is either
// registered or on the one list of handlers whose concern is not built yet;
// nothing is silently inert.
#include "mainwindow/keys/rules/keyhandlers.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/rules/handlertable.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "support/testsupport.h"

#include <QAction>
#include <QMenu>
#include "widgets/panel.h"
#include <QSet>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {
class WiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMainState();
        Form = std::make_unique<TMainForm>();
        Form->Timer1->stop();
    }
    void TearDown() override { Form.reset(); }
    bool Bound(const QString &Control, const QString &Event) const {
        for (const THandlerBinding &b : Form->Handlers().Bindings())
            if (b.Control == Control && b.Event == Event)
                return true;
        return false;
    }
    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    std::unique_ptr<TMainForm> Form;
};
} // namespace

TEST_F(WiringTest, EveryBoundHandlerIsRegistered) {
    for (const THandlerBinding &b : Form->Handlers().Bindings())
        EXPECT_TRUE(Form->Handlers().Registered(b.Handler))
            << b.Control.toStdString() << "." << b.Event.toStdString() << " calls " << b.Handler.toStdString()
            << ", which is not registered";
    // The key control's names, from its own table.
    const QStringList keys = KeyHandlerNames();
    EXPECT_GT(keys.size(), 20);
    for (const QString &n : keys)
        EXPECT_TRUE(Form->Handlers().Registered(n)) << "the key control runs " << n.toStdString() << ", which is not registered";
}

TEST_F(WiringTest, EveryActionMenuAndListEventOfTheWindowIsBound) {
    // Actions: through a handler name; the cue mark's own menu item is the
    // one its concern connects itself.
    int actions = 0;
    for (QAction *a : Form->findChildren<QAction *>()) {
        if (a->isSeparator() || a->objectName().isEmpty() || a->menu() ||
            a->objectName() == QLatin1String("CueMarkMenuItem"))
            continue;
        ++actions;
        EXPECT_TRUE(Bound(a->objectName(), QStringLiteral("OnExecute"))) << a->objectName().toStdString();
    }
    EXPECT_GT(actions, 80);
    // The pop-up menus of the lists set themselves up when they open.
    for (const char *m : {"PopFTP", "PopPlay", "PopTracks", "PopOnAir", "PopPreTree", "PopAdmin"})
        EXPECT_TRUE(Bound(QLatin1String(m), QStringLiteral("OnPopup"))) << m;
    // Every list view: open, keys (Enter, Backspace) and selection.
    for (QTreeWidget *l : Form->findChildren<QTreeWidget *>()) {
        if (l == Form->PreTree)
            continue;
        for (const char *e : {"OnDblClick", "OnKeyPress", "OnSelectItem"})
            EXPECT_TRUE(Bound(l->objectName(), QLatin1String(e))) << l->objectName().toStdString() << "." << e;
    }
    for (const char *p : {"PnlPlay", "PnlSong", "PnlVT", "PnlJingle", "PnlDrop", "PnlOpener", "PnlPromo", "PnlCont",
                          "PnlOnAir", "PnlTopClock"})
        EXPECT_TRUE(Bound(QLatin1String(p), QStringLiteral("OnDblClick"))) << p;
}

TEST_F(WiringTest, AnUnregisteredHandlerLogsOneErrorAndDoesNothingElse) {
    const QString name = QStringLiteral("NoSuchHandlerForTheTest");
    EXPECT_FALSE(Form->RunHandler(name, Form->ListFTP));
    EXPECT_FALSE(Form->RunHandler(name, Form->ListFTP));
    const QString log = Dir.ReadText(QStringLiteral("Kalvora.log"));
    EXPECT_EQ(log.count(QStringLiteral("no handler registered: ") + name), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Sender: ListFTP"))) << log.toStdString();
    // A registered one runs with its sender.
    QObject *seen = nullptr;
    Form->SetHandler(name, [&seen](const THandlerCall &C) { seen = C.Sender; });
    EXPECT_TRUE(Form->RunHandler(name, Form->PnlFTP));
    EXPECT_EQ(seen, static_cast<QObject *>(Form->PnlFTP));
}
