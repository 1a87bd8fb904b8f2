// The on-air screen: what it copies, how it paints at full and small sizes,
// that it repaints only on change, and Ctrl+Alt+O on the real main window.
#include "core/settings/monitors.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/onair/onairscreen.h"
#include "widgets/statusbar.h"
#include "speechprobe.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace {

class TFakeHost : public IOnAirScreenHost {
public:
    TOnAirView View;
    TOnAirView OnAirView() const override { return View; }
    QString OnAirMonitor() const override { return QString(); }
};

TOnAirView SampleView() {
    TOnAirView v;
    v.Clock = QStringLiteral("12:00:00");
    v.Prev = QStringLiteral("Vorher - Titel");
    v.Curr = QStringLiteral("Jetzt - Titel");
    v.Next = QStringLiteral("Danach - Titel");
    v.Remain = QStringLiteral("0:03:12");
    v.CurrColor = QColor(0, 100, 0);
    v.ProgMax = 200000;
    v.ProgPos = 100000;
    v.SelStart = 20000;
    v.SelEnd = 180000;
    v.ShowSel = true;
    for (int i = 0; i < 6; ++i)
        v.Then << QStringLiteral("Später %1").arg(i + 1);
    return v;
}

QImage Paint(const TOnAirView &V, int W, int H) {
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::magenta); // anything left unpainted would show
    QPainter p(&img);
    PaintOnAir(p, QRect(0, 0, W, H), V, QStringLiteral("Danach"));
    return img;
}

// Runs of one colour down a pixel column: (first row, length, colour).
struct TRun {
    int Top, Len;
    QColor Col;
};
QList<TRun> Runs(const QImage &Img, int X) {
    QList<TRun> r;
    for (int y = 0; y < Img.height(); ++y) {
        const QColor c = Img.pixelColor(X, y);
        if (r.isEmpty() || r.last().Col != c)
            r.append({y, 1, c});
        else
            ++r.last().Len;
    }
    return r;
}
// The first run of that colour.
const TRun *FindRun(const QList<TRun> &Runs, const QColor &C) {
    for (const TRun &r : Runs)
        if (r.Col == C)
            return &r;
    return nullptr;
}
int CountPixels(const QImage &Img, const QRect &R, const std::function<bool(const QColor &)> &Pred) {
    int n = 0;
    for (int y = R.top(); y <= R.bottom(); ++y)
        for (int x = R.left(); x <= R.right(); ++x)
            n += Pred(Img.pixelColor(x, y)) ? 1 : 0;
    return n;
}

TEST(OnAirScreenTexts, LaterTitlesAndEndings) {
    EXPECT_EQ(StripAudioExt(QStringLiteral("  Lied.MP3 ")), QStringLiteral("Lied"));
    EXPECT_EQ(StripAudioExt(QStringLiteral("Lied.opus")), QStringLiteral("Lied"));
    EXPECT_EQ(StripAudioExt(QStringLiteral("Lied.mp3.wav")), QStringLiteral("Lied.mp3")); // only one ending
    EXPECT_EQ(StripAudioExt(QStringLiteral("Lied.mp4")), QStringLiteral("Lied.mp4"));
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QStringLiteral("t%1.flac").arg(i);
    struct TCase {
        int Count, Pos;
        QStringList Want;
    } cases[] = {
        {10, 0, {}},                                     // nothing playing
        {10, -1, {}},                                    // list not read yet
        {3, 2, {}},                                      // fewer than Pos + 2 entries
        {4, 2, {QStringLiteral("t3")}},                  // after playing and next
        {10, 1, {"t2", "t3", "t4", "t5", "t6", "t7"}},   // at most 6
    };
    for (const TCase &c : cases)
        EXPECT_EQ(OnAirThenTitles(ten.mid(0, c.Count), c.Pos), c.Want) << c.Count << "/" << c.Pos;
}

TEST(OnAirScreenPaint, FullSizeBandsAndColours) {
    TOnAirView v = SampleView();
    const QImage img = Paint(v, 960, 540);
    const int m = 540 / 40; // 13
    // Nothing unpainted.
    EXPECT_EQ(CountPixels(img, img.rect(), [](const QColor &c) { return c == QColor(Qt::magenta); }), 0);
    // The current band runs the full width, H/4 high, in the state colour.
    const QList<TRun> edge = Runs(img, 2);
    const TRun *band = FindRun(edge, v.CurrColor);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->Len, 540 / 4);
    // Dark band: white text in it, no black.
    const QRect bandRect(0, band->Top, 960, band->Len);
    EXPECT_GT(CountPixels(img, bandRect, [](const QColor &c) { return c == QColor(Qt::white); }), 50);
    EXPECT_EQ(CountPixels(img, bandRect, [](const QColor &c) { return c == QColor(Qt::black); }), 0);
    // Progress below the band: played half light, the marked range grey, the rest dark.
    const int barTop = band->Top + band->Len + m / 2;
    const int h3 = 540 / 24;
    const int span = 960 - 2 * m;
    EXPECT_EQ(img.pixelColor(m + 2, barTop + 2), QColor(230, 230, 230));
    EXPECT_EQ(img.pixelColor(m + span / 2 - 2, barTop + h3 - 1), QColor(230, 230, 230));
    EXPECT_EQ(img.pixelColor(m + span / 2 + 3, barTop + 2), QColor(90, 90, 90));
    EXPECT_EQ(img.pixelColor(960 - m - 3, barTop + 2), QColor(50, 50, 50));
    EXPECT_EQ(img.pixelColor(m + 2, barTop + h3), QColor(Qt::black));
    // The next line is drawn in its amber.
    const QRect below(0, barTop + h3, 960, 540 - barTop - h3);
    EXPECT_GT(CountPixels(img, below, [](const QColor &c) { return c == QColor(255, 210, 90); }), 20);

    // A light state colour gets black text; no title gives the grey band and no text in it.
    v.CurrColor = QColor(0x98, 0xFB, 0x98);
    const QImage light = Paint(v, 960, 540);
    EXPECT_GT(CountPixels(light, bandRect, [](const QColor &c) { return c == QColor(Qt::black); }), 50);
    v.Curr.clear();
    const QImage none = Paint(v, 960, 540);
    EXPECT_EQ(CountPixels(none, bandRect, [](const QColor &c) { return c != QColor(40, 40, 40); }), 0);

    // No length: only the empty track; switched-off range: no grey.
    v = SampleView();
    v.ProgMax = 0;
    const QImage empty = Paint(v, 960, 540);
    EXPECT_EQ(empty.pixelColor(m + 2, barTop + 2), QColor(50, 50, 50));
    v = SampleView();
    v.ShowSel = false;
    const QImage nosel = Paint(v, 960, 540);
    EXPECT_EQ(nosel.pixelColor(m + span / 2 + 3, barTop + 2), QColor(50, 50, 50));
    v.ShowSel = true;
    v.SelEnd = v.SelStart;
    EXPECT_EQ(Paint(v, 960, 540).pixelColor(m + span / 2 + 3, barTop + 2), QColor(50, 50, 50));
}

TEST(OnAirScreenPaint, SmallSizesUseMinimumBandsAndKeepTheBottomMargin) {
    TOnAirView v = SampleView();
    for (int i = 0; i < 20; ++i)
        v.Then << QStringLiteral("Noch einer %1").arg(i);
    TOnAirView without = v;
    without.Then.clear();
    for (const QSize sz : {QSize(320, 158), QSize(200, 100), QSize(640, 300), QSize(960, 540)}) {
        const QImage img = Paint(v, sz.width(), sz.height());
        const int m = std::max(8, sz.height() / 40);
        if (sz.height() < 160) {
            const TRun *band = FindRun(Runs(img, 2), v.CurrColor);
            ASSERT_NE(band, nullptr) << sz.height();
            EXPECT_EQ(band->Len, 40) << sz.height();
        }
        // The later titles draw nothing into the bottom margin.
        const QImage bare = Paint(without, sz.width(), sz.height());
        int lowest = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != bare.pixel(x, y))
                    lowest = y;
        EXPECT_LT(lowest, sz.height() - m) << sz.height();
        if (sz.height() >= 300) {
            EXPECT_GE(lowest, 0) << sz.height(); // and they are drawn where there is room
        }
    }
}

TEST(OnAirScreenPaint, FitTextShrinksThenCuts) {
    QImage img(400, 100, QImage::Format_RGB32);
    QPainter p(&img);
    const QString longTitle = QStringLiteral("Ein sehr langer Titel, der nie in ein schmales Fenster passt");
    const QString s = FitText(p, longTitle, 120, 40, 10);
    EXPECT_EQ(p.font().pixelSize(), 10);
    EXPECT_TRUE(s.endsWith(QStringLiteral("..."))) << s.toStdString();
    EXPECT_LE(p.fontMetrics().horizontalAdvance(s), 120);
    EXPECT_TRUE(longTitle.startsWith(s.chopped(3)));
    // Fits at the asked size: unchanged.
    EXPECT_EQ(FitText(p, QStringLiteral("Kurz"), 380, 20, 10), QStringLiteral("Kurz"));
    EXPECT_EQ(p.font().pixelSize(), 20);
    // One character that does not fit is drawn as it is.
    EXPECT_EQ(FitText(p, QStringLiteral("W"), 2, 30, 14), QStringLiteral("W"));
}

TEST(OnAirScreenForm, RepaintsOnlyWhenTheDisplayChanged) {
    TFakeClock clock;
    TFakeHost host;
    host.View = SampleView();
    TOnAirScreenForm f(&host);
    f.OnAirTimerTick();
    EXPECT_EQ(f.RepaintRequests(), 1); // the first tick draws
    EXPECT_EQ(f.View().Curr, QStringLiteral("Jetzt - Titel"));
    EXPECT_EQ(f.View().Clock, clock.Now().toString(QStringLiteral("HH:mm:ss")));
    f.OnAirTimerTick();
    EXPECT_EQ(f.RepaintRequests(), 1);
    host.View.ProgPos += 100; // within the same quarter second
    f.OnAirTimerTick();
    EXPECT_EQ(f.RepaintRequests(), 1);
    host.View.ShowSel = false; // not part of the signature
    f.OnAirTimerTick();
    EXPECT_EQ(f.RepaintRequests(), 1);
    host.View.ProgPos += 250;
    f.OnAirTimerTick();
    EXPECT_EQ(f.RepaintRequests(), 2);
    clock.Advance(1000);
    f.OnAirTimerTick();
    EXPECT_EQ(f.RepaintRequests(), 3);
    host.View.CurrColor = QColor(Qt::red);
    f.OnAirTimerTick();
    EXPECT_EQ(f.RepaintRequests(), 4);
    host.View.Then.removeLast();
    f.OnAirTimerTick();
    EXPECT_EQ(f.RepaintRequests(), 5);
    // The canvas paints the same picture as the painter routine.
    f.Canvas()->resize(480, 270);
    f.Canvas()->Render();
    const TRun *band = FindRun(Runs(f.Canvas()->Buffer().convertToFormat(QImage::Format_RGB32), 2), QColor(Qt::red));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->Len, 270 / 4);
}

class OnAirScreenMain : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMainState();
        SetMonitorSourcesForTests([] { return QList<TMonitorSource>{}; });
        Dir.InstallLanguageFiles();
        Form = std::make_unique<TMainForm>();
        Form->Timer1->stop();
        Form->show();
        Speech = std::make_unique<TSpeechProbe>(*Form);
    }
    void TearDown() override {
        Speech.reset();
        Form.reset();
        SetMonitorSourcesForTests({});
    }
    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    std::unique_ptr<TMainForm> Form;
    std::unique_ptr<TSpeechProbe> Speech;
};

TEST_F(OnAirScreenMain, CtrlAltOOpensAndClosesTheScreen) {
    Form->LblTopCurr->setText(QStringLiteral("  Jetzt läuft  "));
    OnAirPos = 1;
    for (int i = 0; i < 4; ++i) {
        auto *it = new QTreeWidgetItem();
        it->setText(0, QStringLiteral("Titel %1.mp3").arg(i + 1));
        Form->OnAirList->addTopLevelItem(it);
    }
    Form->OnAirList->setFocus();
    // Ctrl+O alone does nothing.
    QTest::keyClick(Form->OnAirList, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(OnAirScreen(), nullptr);
    QTest::keyClick(Form->OnAirList, Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
    TOnAirScreenForm *s = OnAirScreen();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->windowTitle(), QStringLiteral("Sendeansicht"));
    EXPECT_EQ(s->size(), QSize(960, 540));
    EXPECT_EQ(s->View().Curr, QStringLiteral("Jetzt läuft"));
    EXPECT_EQ(s->View().Then, QStringList{QStringLiteral("Titel 3")} << QStringLiteral("Titel 4"));

    // Alt+Enter on the screen: full screen, spoken; Esc leaves it, spoken.
    QTest::keyClick(s->Canvas(), Qt::Key_Return, Qt::AltModifier);
    EXPECT_TRUE(s->FullScreenActive());
    EXPECT_TRUE(Speech->Heard(QStringLiteral("Vollbild an"))) << Speech->Spoken().join(QLatin1Char('|')).toStdString();
    QTest::keyClick(s->Canvas(), Qt::Key_Escape);
    EXPECT_FALSE(s->FullScreenActive());
    EXPECT_TRUE(Speech->Heard(QStringLiteral("Vollbild aus"))) << Speech->Spoken().join(QLatin1Char('|')).toStdString();
    // The screen has no menus: Alt+D and B are answered with its keys, and
    // it stays.
    const QString keys = Tr(QStringLiteral("OnAir-Keys-Msg"));
    ASSERT_FALSE(keys.isEmpty());
    // Each key's own line: counted, as the speech log keeps every text.
    auto saidAgain = [&](const QString &Text, qsizetype Before) {
        return WaitUntil([&] { return Speech->Queued().count(Text) > Before; }, 5000);
    };
    for (const auto &[key, mods] : {std::pair{Qt::Key_D, Qt::KeyboardModifiers(Qt::AltModifier)},
                                    std::pair{Qt::Key_B, Qt::KeyboardModifiers(Qt::NoModifier)}}) {
        const qsizetype before = Speech->Queued().count(keys);
        QTest::keyClick(s->Canvas(), key, mods);
        EXPECT_TRUE(saidAgain(keys, before)) << key << ": " << Speech->Queued().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(OnAirScreen(), s);
    }
    // Esc while not full screen leaves the screen, and says so.
    const QString closed = Tr(QStringLiteral("OnAir-Closed-Msg"));
    ASSERT_FALSE(closed.isEmpty());
    QTest::keyClick(s->Canvas(), Qt::Key_Escape);
    EXPECT_EQ(OnAirScreen(), nullptr);
    EXPECT_TRUE(saidAgain(closed, 0)) << Speech->Queued().join(QLatin1Char('|')).toStdString();

    // The same keys on the main window close it again, said; at most one exists.
    QTest::keyClick(Form->OnAirList, Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_NE(OnAirScreen(), nullptr);
    QTest::keyClick(Form->OnAirList, Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(OnAirScreen(), nullptr);
    EXPECT_TRUE(saidAgain(closed, 1)) << Speech->Queued().join(QLatin1Char('|')).toStdString();
    QTest::keyClick(Form->OnAirList, Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_NE(OnAirScreen(), nullptr);
    // Its own Ctrl+Alt+O closes it too, said; closing the main window frees it.
    QTest::keyClick(OnAirScreen()->Canvas(), Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(OnAirScreen(), nullptr);
    EXPECT_TRUE(saidAgain(closed, 2)) << Speech->Queued().join(QLatin1Char('|')).toStdString();
    QTest::keyClick(Form->OnAirList, Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_NE(OnAirScreen(), nullptr);
    Form->CloseOnAirScreen();
    EXPECT_EQ(OnAirScreen(), nullptr);
}

} // namespace
