#pragma once
// Decodes a local audio file with FFmpeg (mp3, ogg, opus, flac, wav, aac/m4a,
// wma, webm and whatever else the library knows) into interleaved floats.
// Positions count frames of the file's own rate from its first audible
// sample: encoder delay and padding (MP3, AAC, Opus) are not part of the
// file, so a cue stored in milliseconds survives ms -> position -> ms, and a
// seek lands on exactly that frame.

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;
struct AVIOContext;
class TResampler;
class THttpStream;
struct TLengthJob;

struct TAudioFileInfo {
    int Rate = 0;
    int Channels = 0;
    int64_t Frames = -1; // exact length in frames; -1 when unknown
    QString Codec;       // the decoder's short name ("mp3", "flac", ...)
    QString Format;      // the container's short name
};

class TAudioDecoder {
    friend std::vector<float> DecodeToFloats(const QString &, TAudioFileInfo *, QString *, int, int);

public:
    TAudioDecoder();
    ~TAudioDecoder();
    TAudioDecoder(const TAudioDecoder &) = delete;
    TAudioDecoder &operator=(const TAudioDecoder &) = delete;

    // Opens the file; OutRate/OutChannels 0 keep the file's own. False with
    // Error() set when the file cannot be read as audio.
    bool Open(const QString &FileName, int OutRate = 0, int OutChannels = 0);
    // Opens an internet stream (http or https only, see THttpStream); it
    // blocks until the server answers or the stream's limits end the wait,
    // so callers use a worker thread. A stream has no length (-1) and cannot
    // seek. OpenStream takes a stream already started (its owner may abort
    // it from another thread, and tells it when its sound plays: see
    // THttpStream::MarkPlaying).
    bool OpenUrl(const QString &Url, int OutRate = 0, int OutChannels = 0);
    bool OpenStream(std::shared_ptr<THttpStream> Stream, int OutRate = 0, int OutChannels = 0);
    QString Error() const { return FError; }
    // The length may still be counted in the background after Open (a file
    // whose container does not state it); Info() and Length() wait for it
    // (or count it), so the window's thread asks InfoNow() and has the count
    // done on a worker: there the thread guard trips on them. Closing the
    // decoder never waits for its count.
    const TAudioFileInfo &Info() const;
    // What is known now, never waiting for a length still being counted
    // (Frames is -1 until the count is over).
    const TAudioFileInfo &InfoNow() const;
    // The length the container states (rough for some MP3s) until the exact
    // one is known; -1 when it states none.
    int64_t LengthEstimate() const;
    // Whether the container itself states the length (a header, an index, its
    // last page) rather than the library guessing it from the bit rate and the
    // file's size.
    bool LengthStated() const;
    int Rate() const { return FInfo.Rate; }
    int Channels() const { return FInfo.Channels; }
    int OutRate() const { return FOutRate; }
    int OutChannels() const { return FOutChannels; }
    int64_t Length() const { return Info().Frames; }

    // The frame (file rate) that the next Read delivers first.
    int64_t Position() const;
    // Goes to frame Pos (file rate); false when Pos is out of range or the
    // file cannot seek.
    bool Seek(int64_t Pos);
    // Fills up to Frames output frames; fewer only at the end; 0 at the end.
    int Read(float *Out, int Frames);

    // Of an internet stream (empty otherwise): the response header lines
    // ("icy-name: ...", "icy-br: ..."), and the current metadata packet
    // (StreamTitle='...';), bytes as sent.
    QByteArray StreamHeaders() const;
    // Of an internet stream: the title its own tags give (the Vorbis
    // comments of an Ogg stream, new ones with each chained part) and a
    // counter that moves on with each; 0 while there is none.
    QString TagTitle(quint64 *Serial = nullptr) const;
    // A flag another thread may set to break off a blocking open or read.
    void SetAbortFlag(const std::atomic<bool> *Abort) { FAbort = Abort; }
    QByteArray StreamMetadata() const;
    // Decodes the whole file once to count its frames (for a file whose
    // container states no exact length); -1 on failure or when aborted. A
    // worker's call (the thread guard trips on the window's thread).
    int64_t CountByDecoding(const QString &FileName);
    // Before Open: a length the container does not state is not counted in
    // the background (a reader that goes through the whole file once, such as
    // the waveform or the analysis, counts the frames itself; or the caller
    // measures it elsewhere and hands it in with SetKnownLength; otherwise it
    // is known once the file has been read to its end).
    void SetLengthScan(bool On) { FNoScan = !On; }
    void SetKnownLength(int64_t Frames);

private:
    bool OpenAny(const QString &Name, int OutRate, int OutChannels);
    bool DecodeMore();      // appends decoded frames at the file rate to FNative
    bool ReceiveFrames();   // drains the codec; false when it wants more input
    void TakeFrame(AVFrame *F);
    bool SeekExact(int64_t Pos);
    bool Reopen();          // container and codec afresh, at the start
    int64_t ExactLength() const; // the container's length where it is exact; -2 when it must be counted
    void StartLengthScan();      // counts the frames in the background (a reader of its own)
    void StopLengthScan();
    void TakeScannedLength() const;
    void Close();
    void TakeStreamTags(const AVPacket *P);
    static int ReadStream(void *Opaque, uint8_t *Buf, int Size);

    AVFormatContext *FFmt = nullptr;
    AVCodecContext *FCodec = nullptr;
    AVPacket *FPacket = nullptr;
    AVFrame *FFrame = nullptr;
    SwrContext *FToFloat = nullptr;
    std::unique_ptr<TResampler> FResampler;
    int FStream = -1;
    QString FFileName;
    QString FError;
    mutable TAudioFileInfo FInfo;
    mutable std::shared_ptr<TLengthJob> FLengthJob; // a count not yet taken
    std::vector<float> *FDecodeTo = &FNative; // where DecodeMore puts frames (DecodeToFloats: straight into its result)
    int FOutRate = 0, FOutChannels = 0;
    const std::atomic<bool> *FAbort = nullptr;
    bool FUrl = false;           // opened by OpenUrl
    std::shared_ptr<THttpStream> FHttp; // the stream's bytes (FUrl)
    AVIOContext *FIo = nullptr;
    QString FTagTitle;
    quint64 FTagSerial = 0;
    bool FSeekable = false;
    bool FNoScan = false;        // lengths only where the container states them (one-pass decoding)
    bool FCoarseTimes = false;   // time stamps too coarse to place a frame exactly
    bool FEof = false;           // no more packets
    bool FDrained = false;       // the codec gave its last frame
    int64_t FOrigin = INT64_MIN; // time stamp (in frames) of the first audible frame
    int64_t FNextFrame = 0;      // file frame of the next decoded frame when it has no time stamp
    int64_t FFirstStart = INT64_MIN; // first decoded frame after the last seek
    int64_t FDiscardUntil = 0;   // decoded frames before this frame are dropped (after a seek)
    std::vector<float> FNative;  // decoded, not yet resampled, file rate and channels
    std::vector<float> FOut;     // resampled, not yet read
    size_t FOutRead = 0;
    int64_t FSeekBase = 0;       // file frame of the last seek
    int64_t FDelivered = 0;      // output frames read since then
    bool FAtStart = false;       // nothing read since the open or the last seek to 0
    std::vector<float> FConv;
};

// Decodes a whole file into interleaved floats (for waveforms and analysis).
// OutRate/OutChannels 0 keep the file's own. Empty with Error set on failure.
std::vector<float> DecodeToFloats(const QString &FileName, TAudioFileInfo *Info = nullptr, QString *Error = nullptr,
                                  int OutRate = 0, int OutChannels = 0);
