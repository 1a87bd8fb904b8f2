/*
 * Runs a TPreviewPlayer against a fake audio device, with a temporary folder as the station's
 * server, and records its signals in lists. Playback advances as tests pull frames through Render
 * or RenderUntil; afterwards they look at Codes, Titles and Last, which filter the recorded
 * reports.
 */
#include "playerfixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <cmath>

TPlayerFixture::TPlayerFixture()
{
    Backend.OutputList = {FakeDevice(QStringLiteral("Preview"), "pv", true)};
    Out = std::make_shared<TAudioOutput>(&Backend, Backend.OutputList.first());
    Player = std::make_unique<TPreviewPlayer>();
    Player->SetOutput(Out);
    Player->SetTempDir(FTemp.path());
    const QString Root = FServer.path();
    // Root is captured by value because the player can ask for the settings after this constructor
    // has returned.
    Player->SetServerSettings([Root] {
        TFileServerSettings S;
        S.Mode = fmLocal;
        S.Roots = {{QStringLiteral("/"), QStringLiteral("E:\\"), Root + QLatin1Char('/')}};
        return S;
    });
    THttpStreamLimits L;
    L.ConnectMs = 2000;
    L.HeaderMs = 1000;
    L.StallMs = 1000;
    Player->SetStreamOptions(300, L);
    QObject::connect(Player.get(), &TPreviewPlayer::StreamReport,
                     [this](int C, qint64 N, const QString &T) { Reports.append({C, N, T}); });
    QObject::connect(Player.get(), &TPreviewPlayer::FileLoaded, [this](const QString &Name, const QString &Title) {
        Loaded << Name;
        LoadedTitles << Title;
    });
    QObject::connect(Player.get(), &TPreviewPlayer::FileFailed,
                     [this](const QString &Name, const QString &) { Failed << Name; });
    QObject::connect(Player.get(), &TPreviewPlayer::StateChanged, [this] { ++StateChanges; });
}

TPlayerFixture::~TPlayerFixture()
{
    // Members are destroyed in reverse order, so the lists and temporary folders would go before
    // the player. Ending it first keeps its last signals from reaching destroyed lists.
    Player.reset();
}

bool TPlayerFixture::PutMp3(const QString &Name, double Seconds, const QString &Artist, const QString &Title)
{
    const QString Wav = FTemp.filePath(QStringLiteral("src-%1.wav").arg(Name));
    // The length in frames is cut to a whole number: 0.5 s gives 22050.
    if (!WriteSignalWav(Wav, 44100, int(Seconds * 44100), 2))
        return false;
    QStringList Args{QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128")};
    if (!Artist.isEmpty())
        Args << QStringLiteral("--ta") << Artist;
    if (!Title.isEmpty())
        Args << QStringLiteral("--tt") << Title;
    Args << Wav << FServer.filePath(Name);
    const bool Ok = RunTool(QStringLiteral("lame"), Args);
    QFile::remove(Wav);
    return Ok;
}

std::vector<float> TPlayerFixture::Render(int Frames)
{
    return Backend.Pull("pv", Frames);
}

bool TPlayerFixture::RenderUntil(const std::function<bool()> &Done, int TimeoutMs)
{
    return WaitFor(
        [&] {
            // Each poll pulls 4 * 512 = 2048 frames before asking Done.
            for (int i = 0; i < 4; ++i)
                Render(512);
            return Done();
        },
        TimeoutMs);
}

// After a stall (loopback segments can run dry when rendered faster than
// real time) name, bit rate and title come again: repeats are left out.
QList<int> TPlayerFixture::Codes() const
{
    QList<int> C;
    QMap<int, QString> Seen;
    for (const TReport &R : Reports) {
        if (R.Code == 2)
            continue;
        // Compared with the last text of the same code only: titles A, A, B, A count as A, B, A.
        if ((R.Code == 3 || R.Code == 4 || R.Code == 7) && Seen.contains(R.Code) && Seen[R.Code] == R.Text)
            continue;
        Seen[R.Code] = R.Text;
        C << R.Code;
    }
    return C;
}

QStringList TPlayerFixture::Titles() const
{
    QStringList T;
    for (const TReport &R : Reports)
        if (R.Code == 7 && (T.isEmpty() || T.last() != R.Text))
            T << R.Text;
    return T;
}

// The pointer leads into Reports and can dangle once another report is appended, so do not keep it
// across rendering.
const TReport *TPlayerFixture::Last(int Code) const
{
    for (qsizetype i = Reports.size() - 1; i >= 0; --i)
        if (Reports[i].Code == Code)
            return &Reports[i];
    return nullptr;
}

float PeakOf(const std::vector<float> &Frames)
{
    // An empty buffer gives 0, the same as silence.
    float P = 0;
    for (float S : Frames)
        P = std::max(P, std::fabs(S));
    return P;
}
