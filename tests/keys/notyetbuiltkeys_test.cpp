// Keys whose feature is not built yet, on the demo station as a new user
// starts it: the presenter hears once that the key was understood, and
// nothing else happens.
#include "support/demostation.h"

#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "widgets/panel.h"

#include <QApplication>
#include <QMutexLocker>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
class NotYetBuiltKeys : public DemoWindowTest {
protected:
    // Everything said up to a marker text queued behind it: the voice guide
    // says texts in order, so no later copy can follow.
    QStringList SpokenUpToMarker() {
        const QString marker = QStringLiteral("-- marker --");
        StatusAdd(marker, true);
        QStringList said;
        EXPECT_TRUE(Demo.WaitFor([&] {
            said << Demo.TakeSpoken();
            return said.contains(marker);
        })) << said.join(QStringLiteral(" / ")).toStdString();
        said.removeAll(marker);
        return said;
    }
};
} // namespace

TEST_F(NotYetBuiltKeys, F9AndCtrlWSayNotAvailableOnceAndNothingElseHappens) {
    TMainForm &f = F();
    ASSERT_TRUE(f.TabOnAirPLVisible()) << "Ctrl+W needs the on-air page";
    ASSERT_TRUE(Demo.WaitFor([&] { return f.OnAirList->topLevelItemCount() > 0; })) << "the on-air list did not fill";
    f.PlayList->setFocus();
    ASSERT_TRUE(Demo.WaitFor([&] { return Demo.Focus() == f.PlayList; }));
    const QString text = Tr(QStringLiteral("Main-NotAvail-Msg"));
    ASSERT_FALSE(text.isEmpty());
    SpokenUpToMarker();

    const struct {
        const char *Name, *Handler;
        int Key;
        Qt::KeyboardModifiers Mods;
    } keys[] = {{"F9", "ShowSchedForm", Qt::Key_F9, Qt::NoModifier},
                {"Ctrl+W", "ShowSongReqForm", Qt::Key_W, Qt::ControlModifier}};
    for (const auto &k : keys) {
        const QWidget *page = f.PageCtrlLeft->currentWidget(), *src = f.PageCtrlSrc->currentWidget();
        const int windows = int(QApplication::topLevelWidgets().size());
        const int rows = f.PlayList->topLevelItemCount();
        // Pressed twice: each press is heard.
        for (int press = 0; press < 2; ++press) {
            Demo.Key(k.Key, k.Mods);
            EXPECT_EQ(SpokenUpToMarker(), QStringList{text}) << k.Name << " press " << press;
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << k.Name;
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << k.Name;
        EXPECT_EQ(int(QApplication::topLevelWidgets().size()), windows) << k.Name;
        EXPECT_EQ(Demo.Focus(), f.PlayList) << k.Name;
        EXPECT_EQ(f.PageCtrlLeft->currentWidget(), page) << k.Name;
        EXPECT_EQ(f.PageCtrlSrc->currentWidget(), src) << k.Name;
        EXPECT_EQ(f.PlayList->topLevelItemCount(), rows) << k.Name;
        // One ERROR line per name, however often it is pressed.
        const QString log = Demo.Dir().ReadText(QStringLiteral("Kalvora.log"));
        EXPECT_EQ(log.count(QStringLiteral("no handler registered: ") + QLatin1String(k.Handler)), 1)
            << log.toStdString();
    }
}
