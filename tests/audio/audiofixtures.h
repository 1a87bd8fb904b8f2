#pragma once
// Audio fixtures made at test time with the command-line tools (sox, ffmpeg,
// lame, oggenc), and a recorder of a PulseAudio sink's monitor.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

// Runs a tool with an argument list; true when it exited with 0.
bool RunTool(const QString &Program, const QStringList &Args, QString *Output = nullptr);
bool HaveTool(const QString &Program);

// A noise-like but reproducible test signal (so that a wrong offset shows),
// Frames frames at Rate, mono, written as 16-bit WAV.
bool WriteSignalWav(const QString &Path, int Rate, int Frames, int Channels = 1);
// The same samples as the WAV holds (left channel).
std::vector<float> SignalSamples(int Rate, int Frames);

// Encodes Wav into Target in the format of its extension with the usual
// tool: ".mp3" lame, ".ogg" oggenc, everything else ffmpeg.
bool EncodeFixture(const QString &Wav, const QString &Target);

// An MP3 of Repeats times ten seconds (360: an hour) without a Xing header and
// without tags: its exact length is known only by counting every frame. Ten
// seconds made by ffmpeg, its frames repeated.
bool MakeUncountedMp3(const QString &Path, int Repeats = 360);

// Records a sink's monitor ("live.monitor") into a WAV file until Stop.
class TMonitorRecorder {
public:
    bool Start(const QString &Monitor, const QString &Path);
    // Ends the recording and returns the left channel as floats.
    std::vector<float> Stop();

private:
    QProcess FProc;
    QString FPath;
};

// Peak of each 10 ms window of 44.1 kHz samples.
std::vector<float> Envelope(const std::vector<float> &S);
// The largest absolute value from index From on.
float Peak(const std::vector<float> &S, size_t From = 0);

// Where a linear fade from Level, the last sound after From in envelope E,
// passes 95 % and 2 % of Level for good (envelope indexes; T02 is 0 when the
// envelope ends above 2 %). A stretch lost at the steady level, which comes
// back to the level, is not taken for the fade.
struct TFadeMarks {
    size_t T95 = 0, T02 = 0;
};
TFadeMarks FadeMarks(const std::vector<float> &E, size_t From, float Level);

// Runs the event loop until Done() is true or TimeoutMs passed; false on time-out.
bool WaitFor(const std::function<bool()> &Done, int TimeoutMs);
