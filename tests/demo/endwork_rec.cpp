/*
 * Leaves a voice recording running when the program ends and checks afterwards that exactly one
 * whole take exists. Options must go into the station's settings for the recorder to have its
 * source. Begin starts the recording and stores in FAtBegin how many frames were there; Check uses
 * that as the least the take must hold.
 */
#include "endwork_rec.h"

#include "analysis/analysisfixtures.h"
#include "core/texts/texts.h"
#include "library/recorder/pendingtakes.h"
#include "library/recorder/voicerecorder.h"
#include "mainwindow/audio/mainaudio.h"
#include "mainwindow/audio/mainrecorder.h"
#include "platform/audio/audioengine.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTreeWidget>
#include <sstream>

namespace {
// Takes the first input whose name contains Live; without one the source is set to an empty name.
QString MonitorOfLive() {
    for (const QString &N : AudioEngine().InputNames())
        if (N.contains(QStringLiteral("Live")))
            return N;
    return QString();
}
} // namespace

TEndRecWork::TDraw TEndRecWork::TDraw::Draw(std::mt19937 &Rng) {
    TDraw d;
    // One value in four, 0, records.
    d.Record = Rng() % 4 == 0;
    return d;
}

std::string TEndRecWork::TDraw::Describe() const {
    std::ostringstream s;
    s << "recording " << Record;
    return s.str();
}

void TEndRecWork::Options(TDemoOptions &O) {
    O.MainIni[QStringLiteral("Init")][QStringLiteral("Audioquelle")] = MonitorOfLive();
    O.MainIni[QStringLiteral("Init")][QStringLiteral("Encoding")] = QStringLiteral("1");
}

void TEndRecWork::Begin(TDemoStation &Demo, const QString &Root) {
    if (!FDraw.Record)
        return;
    TMainForm &f = Demo.Form();
    FFolder = Root + QStringLiteral("/VoiceTracks");
    ASSERT_TRUE(QDir().mkpath(FFolder));
    OpenToRigServers(FFolder);
    f.SetPanelDir(QStringLiteral("PnlVT"), FFolder);
    TVoiceRecorder &rec = f.MainAudio().Recorder()->Recorder();
    f.OnAirList->setFocus();
    Demo.Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Rec-Rec-Start-Msg"))));
    // 44100 / 4 is 11025 frames, so FAtBegin is at least that and an empty file cannot pass Check.
    ASSERT_TRUE(Demo.WaitFor([&] { return rec.FramesRecorded() >= 44100 / 4; }, 15000)) << "nothing recorded";
    FAtBegin = rec.FramesRecorded();
}

void TEndRecWork::Check() const {
    if (!FDraw.Record)
        return;
    // Matches VT, a date and a time, with an optional number such as -2 before .mp3. Files with
    // other names in the folder are not counted as takes.
    static const QRegularExpression named(
        QStringLiteral("^VT - \\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d(-\\d+)?\\.mp3$"));
    const QStringList up = QDir(FFolder).entryList(QDir::Files).filter(named);
    const QList<TPendingTake> pending = TPendingTakes(TPendingTakes::DefaultFolder()).Takes();
    // A sum of 0 means the take was lost, 2 that it is on the server and still pending, or
    // doubled.
    ASSERT_EQ(up.size() + pending.size(), 1) << "on the server: " << up.join('|').toStdString() << "; pending "
                                              << pending.size();
    if (!up.isEmpty()) {
        // Decoding may come out up to 2205 frames short: with FAtBegin at 11025, 8820 frames still
        // pass.
        EXPECT_GE(DecodedFrames(FFolder + QLatin1Char('/') + up.first()), FAtBegin - 2205) << up.first().toStdString();
        return;
    }
    // Nothing is on the server here, so the one take counted above is pending. Its own frame count
    // gets no tolerance; its decoded file may differ by 2205 either way.
    const TPendingTake &t = pending.first();
    ASSERT_TRUE(QFileInfo::exists(t.File)) << t.File.toStdString();
    EXPECT_FALSE(t.Incomplete);
    EXPECT_GE(t.Frames, FAtBegin);
    EXPECT_NEAR(double(DecodedFrames(t.File)), double(t.Frames), 2205.0) << t.File.toStdString();
}
