// The message dialog's Play on the real pre-listening player: the message is
// fetched from the message folder of the station's file server (local mode)
// and sounds on the player's output; a message that vanished from the server
// meanwhile is reported by the player and the dialog stays usable.
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/fileserver.h"
#include "library/msgwatch/msgwatchhost.h"
#include "library/reqmsg/ui/msgform.h"
#include "platform/inifile.h"
#include "player/playerfixture.h"
#include "reqfakehost.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
const QString Profile = QStringLiteral("Server:Test");

// The dialog's host whose pre-listening is the player of the fixture.
class TPlayerHost : public TFakeReqHost {
public:
    explicit TPlayerHost(TPreviewPlayer &Player) : FPlayer(Player) {}
    bool PlayTrk(const QString &ServerPath) override {
        Played << ServerPath;
        return FPlayer.PlayTrk(ServerPath, false);
    }

private:
    TPreviewPlayer &FPlayer;
};
} // namespace

TEST(MsgFormPlay, TheChosenMessageSoundsOnThePreListeningPlayer) {
    TProgramDir dir;
    dir.InstallLanguageFiles();
    LoadTransTable(QStringLiteral("de"));
    TScriptedDialogs dialogs;
    TPlayerFixture fx;
    const QString root = fx.FServer.path();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("Messages")));
    const QString older = QStringLiteral("Anruf_2024-05-17__10-00-00.mp3");
    const QString newer = QStringLiteral("Zuruf_2024-05-17__11-00-00.mp3");
    ASSERT_TRUE(fx.PutMp3(older, 2.0));
    ASSERT_TRUE(fx.PutMp3(newer, 2.0, QStringLiteral("Hörer"), QStringLiteral("Zuruf")));
    for (const QString &n : {older, newer})
        ASSERT_TRUE(QFile::rename(fx.ServerFile(n), root + QStringLiteral("/Messages/") + n));

    TFileServerSettings s;
    s.Mode = fmLocal;
    s.Host = root;
    s.Roots = {{"/", "E:\\", root + "/"}};
    TFileServer server;
    server.Configure(s);
    TIniFile ini(dir.File(QStringLiteral("Servers.ini")));
    ini.WriteString(Profile, QStringLiteral("Msg-Folder"), QStringLiteral("/Messages"));
    TMsgWatchFileHost watchHost([&ini] { return &ini; }, [] { return false; }, &server);
    TMsgWatch watch;
    watch.SetHost(&watchHost);
    watch.Setup(Profile);

    TPlayerHost host(*fx.Player);
    {
        TMsgForm form(host, watch);
        form.show();
        ASSERT_TRUE(WaitFor([&] { return !form.Waiting(); }, 20000));
        ASSERT_EQ(form.List()->topLevelItemCount(), 2);
        ASSERT_EQ(form.List()->topLevelItem(0)->text(0), newer);

        // The newest row is chosen; Tab to "Abspielen", Space plays it.
        form.List()->setFocus();
        QTest::keyClick(form.List(), Qt::Key_Home);
        QPushButton *play = form.Buttons().at(1);
        play->setFocus();
        QTest::keyClick(play, Qt::Key_Space);
        EXPECT_EQ(host.Played, QStringList({QStringLiteral("/Messages/") + newer}));
        ASSERT_TRUE(fx.RenderUntil([&] { return !fx.Loaded.isEmpty() || !fx.Failed.isEmpty(); }));
        ASSERT_EQ(fx.Loaded, QStringList({QStringLiteral("/Messages/") + newer})) << fx.Failed.join(" ").toStdString();
        EXPECT_EQ(fx.LoadedTitles.value(0), QStringLiteral("Hörer - Zuruf"));
        EXPECT_EQ(fx.Player->View().State, TPlayerState::Playing);
        EXPECT_GT(PeakOf(fx.Render(4410)), 0.1f);

        // The older message vanished from the server since the listing: the
        // player says so and holds nothing; the dialog goes on.
        ASSERT_TRUE(QFile::remove(root + QStringLiteral("/Messages/") + older));
        form.List()->clearSelection();
        form.List()->topLevelItem(1)->setSelected(true);
        form.PlayMessage();
        ASSERT_TRUE(fx.RenderUntil([&] { return !fx.Failed.isEmpty(); }));
        EXPECT_EQ(fx.Failed, QStringList({QStringLiteral("/Messages/") + older}));
        EXPECT_FALSE(fx.Player->HasStream());
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    watch.Done();
}
