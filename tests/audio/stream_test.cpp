// Internet streams: a local HTTP server speaks the ICY dialect of radio
// streams (name, bit rate, titles in the audio) and serves a WAV tone.
#include "audiofixtures.h"
#include "platform/audio/audiomixer.h"
#include "platform/audio/streamsource.h"
#include "platform/audio/testtone.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

class TIcyServer {
public:
    bool Answer = true;
    QByteArray Request;
    explicit TIcyServer(const QByteArray &Body)
    {
        FServer.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&FServer, &QTcpServer::newConnection, [this, Body] {
            QTcpSocket *S = FServer.nextPendingConnection();
            QObject::connect(S, &QTcpSocket::readyRead, S, [this, S, Body] {
                Request += S->readAll();
                if (!Request.contains("\r\n\r\n") || !Answer)
                    return;
                S->write("HTTP/1.0 200 OK\r\nContent-Type: audio/wav\r\nicy-name: Test Radio\r\nicy-br: 128\r\n"
                         "icy-metaint: 8192\r\n\r\n");
                // Every 8192 bytes of audio one metadata block: its length / 16, then the text.
                QByteArray Title = "StreamTitle='A - B';StreamUrl='';";
                Title.append(QByteArray((16 - Title.size() % 16) % 16, '\0'));
                for (qsizetype At = 0; At < Body.size(); At += 8192) {
                    S->write(Body.mid(At, 8192));
                    if (At + 8192 <= Body.size()) {
                        if (At == 0) {
                            S->write(QByteArray(1, char(Title.size() / 16)));
                            S->write(Title);
                        } else {
                            S->write(QByteArray(1, '\0'));
                        }
                    }
                }
                S->disconnectFromHost();
            });
        });
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/live").arg(FServer.serverPort()); }

private:
    QTcpServer FServer;
};

} // namespace

TEST(Stream, PlaysThroughTheMixerWithNameBitRateAndTitle)
{
    // Two seconds of a 1000 Hz tone as a WAV stream.
    const QByteArray Wav = MakeTestToneWav(1000, 2000);
    TIcyServer Server(Wav);
    auto Owned = std::make_unique<TStreamSource>(Server.Url(), 44100, 500);
    TStreamSource *S = Owned.get();
    TAudioMixer M(44100);
    const int Ch = M.Add(std::move(Owned));
    M.Play(Ch, true);
    std::vector<float> Block(512 * 2);
    int64_t Loud = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            M.Render(Block.data(), 512);
            for (size_t i = 0; i < Block.size(); i += 2)
                Loud += std::fabs(Block[i]) > 0.0f;
            return M.State(Ch) == TChannelState::Ended;
        },
        20000));
    EXPECT_TRUE(Server.Request.contains("Icy-MetaData: 1"));
    EXPECT_EQ(M.Position(Ch), 88200); // every frame arrived once, none lost to stalls
    EXPECT_GT(Loud, 80000);
    EXPECT_TRUE(S->Headers().contains("icy-name: Test Radio")) << S->Headers().toStdString();
    EXPECT_TRUE(S->Headers().contains("icy-br: 128"));
    EXPECT_TRUE(S->Metadata().startsWith("StreamTitle='A - B';")) << S->Metadata().toStdString();
    EXPECT_EQ(S->State(), TStreamSource::TState::Ended);
}

TEST(Stream, RefusedAndSilentServers)
{
    {
        TStreamSource S(QStringLiteral("http://127.0.0.1:9/none"));
        ASSERT_TRUE(WaitFor([&] { return S.State() == TStreamSource::TState::Failed; }, 20000));
        EXPECT_FALSE(S.Error().isEmpty());
        float Out[8];
        EXPECT_EQ(S.Read(Out, 4), 0);
    }
    {
        TStreamSource S(QStringLiteral("ftp://127.0.0.1/x"));
        ASSERT_TRUE(WaitFor([&] { return S.State() == TStreamSource::TState::Failed; }, 5000));
    }
    // A server that accepts but never answers: freeing the stream does not
    // wait for the network time-out.
    TIcyServer Mute(QByteArray(100, '\0'));
    Mute.Answer = false;
    QElapsedTimer T;
    {
        TStreamSource S(Mute.Url());
        ASSERT_TRUE(WaitFor([&] { return !Mute.Request.isEmpty(); }, 5000));
        EXPECT_EQ(S.State(), TStreamSource::TState::Connecting);
        float Out[8];
        EXPECT_EQ(S.Read(Out, 4), 4); // silence while connecting, not the end
        T.start();
    }
    EXPECT_LT(T.elapsed(), 3000);
}
