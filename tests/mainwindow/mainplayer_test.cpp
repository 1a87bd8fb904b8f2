// The player concern over a host of its own, without the main window: its
// buttons follow what the player holds (and hand the focus on when one loses
// its use), the window is told the file and where it stands, an output
// change leaves the buttons disabled and the live stream startable, and the
// buttons fit their captions in the room the bar leaves.
#include "../audio/audiofixtures.h"
#include "../audio/fakeaudiobackend.h"
#include "../reqmsg/said.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "library/previewplayer.h"
#include "mainwindow/player/mainplayer.h"
#include "platform/audio/audioengine.h"
#include "support/stallproxy.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
class TFakePlayerHost : public IMainPlayerHost {
public:
    void SetHandler(const QString &Name, THandlerTable::THandler Fn) override { Handlers[Name] = std::move(Fn); }
    void BindHandler(QObject *Control, const QString &, const QString &Name) override { Bound[Name] = Control; }
    QString StationLive() const override { return Live; }
    bool TagsShown() const override { return Tags; }
    void PlayerFileChanged(const QString &LocalCopy, const QString &ServerFile) override {
        Local = LocalCopy;
        Server = ServerFile;
    }
    void PlayPositionChanged(double Secs) override { PosSecs = Secs; }

    // What the window does when a bound control fires.
    bool Run(const QString &Name) {
        if (!Handlers.contains(Name))
            return false;
        Handlers[Name](THandlerCall());
        return true;
    }

    QHash<QString, THandlerTable::THandler> Handlers;
    QHash<QString, QObject *> Bound;
    QString Live = QStringLiteral("http://127.0.0.1:1/live");
    bool Tags = false;
    QString Local = QStringLiteral("-"), Server = QStringLiteral("-");
    double PosSecs = -1;
};

class PlayerOverFakeHost : public ::testing::Test {
protected:
    PlayerOverFakeHost() {
        Backend->OutputList = {FakeDevice(QStringLiteral("Lautsprecher"), "spk", true),
                               FakeDevice(QStringLiteral("Studio"), "studio")};
        W.Play = Button("Play");
        W.Pause = Button("Pause");
        W.Stop = Button("Stop");
        W.Tags = Button("Tags");
        W.Live = Button("Live");
        W.Position = new QSlider(Qt::Horizontal, &Bar);
        W.Position->setEnabled(false);
        W.Title = new QLabel(&Bar);
        W.Status = new QLabel(&Bar);
        Player = std::make_unique<TMainPlayer>(Host, W);
    }
    void SetUp() override {
        // The texts of one language, whatever a test before left loaded.
        Dir.InstallLanguageFiles();
        ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
    }
    QPushButton *Button(const char *Caption) {
        auto *b = new QPushButton(QLatin1String(Caption), &Bar);
        b->setEnabled(false);
        return b;
    }
    // Play, Pause, Stop, Live and the position bar as enabled now.
    QString Enabled() const {
        QString s;
        for (QWidget *w : {static_cast<QWidget *>(W.Play), static_cast<QWidget *>(W.Pause),
                           static_cast<QWidget *>(W.Stop), static_cast<QWidget *>(W.Live),
                           static_cast<QWidget *>(W.Position)})
            s += w->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }

    TProgramDir Dir;
    TFakeAudioBackend *Backend = new TFakeAudioBackend();
    TAudioEngine Engine{std::unique_ptr<IAudioBackend>(Backend)};
    QWidget Bar;
    TMainPlayerWidgets W;
    TFakePlayerHost Host;
    std::unique_ptr<TMainPlayer> Player;
};
} // namespace

TEST_F(PlayerOverFakeHost, ButtonsFollowThePlayerAndHandTheFocusOn) {
    // Every control is bound to a handler the concern registered.
    for (const char *name : {"bPlayClick", "bPauseClick", "bStopClick", "BitBtnLiveClick", "TrackPlayPosTracking"})
        EXPECT_TRUE(Host.Handlers.contains(QLatin1String(name)) && Host.Bound.value(QLatin1String(name))) << name;
    EXPECT_EQ(Host.Bound.value(QStringLiteral("bPlayClick")), W.Play);
    EXPECT_TRUE(Host.Handlers.contains(QStringLiteral("PlayURLThread")));

    Bar.show();
    QApplication::setActiveWindow(&Bar);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Bar));
    Player->StartUp(Engine.OpenOutput(QStringLiteral("Lautsprecher")));
    // Empty: only Live (the profile has a live stream).
    EXPECT_EQ(Enabled(), QStringLiteral("00010"));
    EXPECT_FALSE(W.Tags->isEnabled());

    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("take.wav"));
    ASSERT_TRUE(WriteSignalWav(wav, 44100, 44100));
    ASSERT_TRUE(Player->Player().LoadLocal(wav));
    // Loaded, not playing: Play, the tags; the window knows the file.
    EXPECT_EQ(Enabled(), QStringLiteral("10010"));
    EXPECT_TRUE(W.Tags->isEnabled());
    EXPECT_EQ(Host.Local, wav);
    EXPECT_TRUE(Host.Server.isEmpty());

    // Play from its button: Play loses its use and hands the focus to Stop.
    W.Play->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), W.Play);
    StatusNew(QString());
    ASSERT_TRUE(Host.Run(QStringLiteral("bPlayClick")));
    EXPECT_EQ(Player->Player().View().State, TPlayerState::Playing);
    EXPECT_EQ(Enabled(), QStringLiteral("01111"));
    EXPECT_EQ(QApplication::focusWidget(), W.Stop);
    // A local file plays under its own name.
    EXPECT_TRUE(StatusPanelText().contains(TransLang(QStringLiteral("Play-Btn-Play-Title-Msg"), {QStringLiteral("take")})))
        << StatusPanelText().toStdString();

    // Paused: Pause continues, and says so; the window is told where it stands.
    ASSERT_TRUE(Host.Run(QStringLiteral("bPauseClick")));
    EXPECT_EQ(Enabled(), QStringLiteral("11111"));
    EXPECT_EQ(W.Pause->text(), Tr(QStringLiteral("Play-Btn-Con-Capt")));
    // Continued by Pause under the file's name, then paused again.
    const QString title = Player->Player().View().Title.trimmed();
    ASSERT_FALSE(title.isEmpty());
    StatusNew(QString());
    ASSERT_TRUE(Host.Run(QStringLiteral("bPauseClick")));
    EXPECT_TRUE(StatusPanelText().contains(TransLang(QStringLiteral("Play-Btn-Con-Title-Msg"), {title})))
        << StatusPanelText().toStdString();
    ASSERT_TRUE(Host.Run(QStringLiteral("bPauseClick")));
    EXPECT_EQ(W.Pause->text(), Tr(QStringLiteral("Play-Btn-Con-Capt")));
    Player->DisplayTick();
    EXPECT_EQ(Host.PosSecs, 0.0);

    // With the tags panel shown: Live is off, Stop is not announced, and
    // Stop losing its use hands the focus to Play.
    Host.Tags = true;
    StatusNew(QString());
    ASSERT_TRUE(Host.Run(QStringLiteral("bStopClick")));
    EXPECT_EQ(Enabled(), QStringLiteral("10000"));
    EXPECT_EQ(QApplication::focusWidget(), W.Play);
    EXPECT_EQ(W.Pause->text(), Tr(QStringLiteral("Play-Btn-Pau-Capt")));
    EXPECT_FALSE(StatusPanelText().contains(Tr(QStringLiteral("Play-Btn-Stop-Msg"))))
        << StatusPanelText().toStdString();

    // A new main output: the file goes with the old one, its buttons are
    // disabled, and Live is usable again once the tags panel is closed.
    ASSERT_TRUE(Host.Run(QStringLiteral("bPlayClick")));
    Host.Tags = false;
    Player->BeforeOutputChange();
    EXPECT_EQ(Enabled(), QStringLiteral("00000"));
    EXPECT_FALSE(Player->HasChannel());
    Player->AfterOutputChange(Engine.OpenOutput(QStringLiteral("Studio")));
    EXPECT_EQ(Enabled(), QStringLiteral("00010"));
    EXPECT_TRUE(W.Live->isVisible());
    // The buttons stay so until the player holds something again.
    Player->DisplayTick();
    EXPECT_EQ(Enabled(), QStringLiteral("00010"));
    ASSERT_TRUE(Player->Player().LoadLocal(wav));
    EXPECT_EQ(Enabled(), QStringLiteral("10010"));
}

TEST_F(PlayerOverFakeHost, ButtonsFitTheirCaptionsInTheRoomTheBarLeaves) {
    W.Play->setText(QStringLiteral("Von vorn abspielen, bitte"));
    const int play = QFontMetrics(W.Play->font()).horizontalAdvance(W.Play->text()) + 14;
    ASSERT_GT(play, 75);
    struct Case {
        int BarWidth;
        int Play, Others;
    } cases[] = {
        // Room enough: each as its caption needs, short ones 75.
        {2000, play, 75},
        // The bar leaves 24 + 4 * 75 + 90 beside the position bar and the
        // title (150 each, 7 margin): the long caption's button gives way.
        {307 + 24 + 4 * 75 + 90, 90, 75},
        // The bar not laid out yet: nothing shrinks.
        {0, play, 75},
    };
    for (const Case &c : cases) {
        Bar.resize(c.BarWidth, 44);
        Player->LayoutPlayerButtons();
        EXPECT_EQ(W.Play->minimumWidth(), c.Play) << c.BarWidth;
        EXPECT_EQ(W.Play->maximumWidth(), c.Play) << c.BarWidth;
        for (QPushButton *b : {W.Pause, W.Stop, W.Tags, W.Live})
            EXPECT_EQ(b->minimumWidth(), c.Others) << c.BarWidth << " " << b->text().toStdString();
    }
}

// Live (Ctrl+L) on a stream server that takes the connection and sends
// nothing: that it connects is said at once, and the stream's failure
// follows once its limit is over.
TEST_F(PlayerOverFakeHost, LiveOnASilentStreamSaysThatItConnectsThenTheFailure) {
    TScriptedDialogs dialogs;
    TSaid said;
    TStallProxy silent(1, true); // accepts, and never answers
    Host.Live = QStringLiteral("http://127.0.0.1:%1/live").arg(silent.Port);
    Player->StartUp(Engine.OpenOutput(QStringLiteral("Lautsprecher")));
    THttpStreamLimits quick;
    quick.ConnectMs = 1000;
    quick.HeaderMs = 1500;
    quick.StallMs = 1500;
    quick.StartMs = 2000;
    Player->Player().SetStreamOptions(500, quick);
    ASSERT_TRUE(Host.Run(QStringLiteral("BitBtnLiveClick")));
    EXPECT_TRUE(said.Spoken.contains(Tr(QStringLiteral("Play-Btn-Live-Msg")))) << said.Spoken.join(" / ").toStdString();
    EXPECT_TRUE(said.Spoken.contains(Tr(QStringLiteral("Play-Strm-Conn-Msg")))) << said.Spoken.join(" / ").toStdString();
    ASSERT_TRUE(WaitUntil([&] { return !dialogs.Questions.isEmpty(); }, 10000));
    EXPECT_TRUE(dialogs.Questions.last().Text.startsWith(QStringLiteral("Der Stream lässt sich nicht abspielen")))
        << dialogs.Questions.last().Text.toStdString();
}
