#pragma once
// A pad's audio file for the mixer, opened for the quickest first sound:
// only the start of the file is read before playback (container header and
// the first decoded frame); nothing scans or decodes the whole file. The
// length is the container's own statement (an estimate for some MP3s) until
// the file has been played to its end once. Seeks go back to the start only
// (a restart or a loop), which is all a pad needs.

#include "platform/audio/audiosource.h"

#include <QString>
#include <memory>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

class TPadFileSource : public IAudioSource {
public:
    // nullptr with Error set when the file cannot be read as audio.
    static std::unique_ptr<TPadFileSource> Open(const QString &FileName, int MixRate = 44100,
                                                QString *Error = nullptr);
    ~TPadFileSource() override;
    TPadFileSource(const TPadFileSource &) = delete;
    TPadFileSource &operator=(const TPadFileSource &) = delete;

    int Read(float *Out, int Frames) override;
    // Only back to the start (0); anything else is refused.
    bool Seek(int64_t Pos) override;
    int64_t Position() const override { return FDelivered; }
    int64_t Length() const override { return FLength; }
    int Rate() const override { return FMixRate; } // positions count output frames

private:
    explicit TPadFileSource(int MixRate) : FMixRate(MixRate) {}
    bool OpenFile(const QString &FileName, QString *Error);
    bool DecodeMore(); // appends output frames to FOut; false at the end
    void Convert(AVFrame *F);
    void Close();

    const int FMixRate;
    AVFormatContext *FFmt = nullptr;
    AVCodecContext *FCodec = nullptr;
    AVPacket *FPacket = nullptr;
    AVFrame *FFrame = nullptr;
    SwrContext *FSwr = nullptr;
    int FStream = -1;
    bool FEof = false, FDrained = false, FFlushed = false;
    std::vector<float> FOut; // converted, not yet read (stereo, mix rate)
    size_t FOutRead = 0;
    int64_t FDelivered = 0;
    int64_t FLength = -1;
};
