#pragma once
// A pre-listening player on a hand-rendered output, with a station file
// server in local mode and everything the player reports, in order.

#include "audio/audiofixtures.h"
#include "audio/fakeaudiobackend.h"
#include "library/previewplayer.h"
#include "platform/audio/audiooutput.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

struct TReport {
    int Code;
    qint64 Number;
    QString Text;
};

class TPlayerFixture {
public:
    TPlayerFixture();
    ~TPlayerFixture();

    // A file on the station's server ("/" is the server's root).
    QString ServerPath(const QString &Name) const { return QStringLiteral("/") + Name; }
    QString ServerFile(const QString &Name) const { return FServer.filePath(Name); }
    // A tone of Seconds as an MP3 on the server; Artist/Title tags when given.
    bool PutMp3(const QString &Name, double Seconds, const QString &Artist = {}, const QString &Title = {});

    // Renders Frames frames of the output (the device's pull), stereo.
    std::vector<float> Render(int Frames);
    // Runs the event loop and renders until Done.
    bool RenderUntil(const std::function<bool()> &Done, int TimeoutMs = 20000);

    // The report codes in order without buffering (2) and without a name,
    // bit rate or title that only came again after a stall.
    QList<int> Codes() const;
    QStringList Titles() const; // the texts of code 7 in order, a repeat after a stall left out
    const TReport *Last(int Code) const;

    TFakeAudioBackend Backend;
    std::shared_ptr<TAudioOutput> Out;
    std::unique_ptr<TPreviewPlayer> Player;
    QList<TReport> Reports;
    QStringList Loaded, LoadedTitles, Failed;
    int StateChanges = 0;
    QTemporaryDir FServer, FTemp;
};

float PeakOf(const std::vector<float> &Frames);
