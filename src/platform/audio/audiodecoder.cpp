#include "platform/audio/audiodecoder.h"

#include "core/log.h"
#include "core/threadwait.h"
#include "platform/audio/httpstream.h"
#include "platform/audio/resampler.h"
#include "platform/audio/streammeta.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <sys/mman.h>

namespace {

constexpr int64_t Unknown = INT64_MIN / 2;

QString AvErr(int Code)
{
    char Buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(Code, Buf, sizeof Buf);
    return QString::fromUtf8(Buf);
}

// Opens the container. A local file is opened through the file protocol
// only, so that a name cannot make the library fetch a URL or run one of its
// pseudo-protocols ("concat:", "subfile,"). A stream URL may use HTTP(S) and
// gets a network time-out. The MP3 reader is told to ignore the table of
// contents, whose rough positions would make time stamps after a seek guesses.
int AbortCheck(void *Flag)
{
    return Flag && static_cast<const std::atomic<bool> *>(Flag)->load() ? 1 : 0;
}

int RefuseOpen(AVFormatContext *, AVIOContext **, const char *, int, AVDictionary **)
{
    return AVERROR(EPERM);
}

// Url: *Fmt is already made, with the stream's reader as its I/O context.
int OpenInput(AVFormatContext **Fmt, const QString &Name, bool Url, const std::atomic<bool> *Abort = nullptr)
{
    if (Abort && !*Fmt) {
        *Fmt = avformat_alloc_context();
        if (!*Fmt)
            return AVERROR(ENOMEM);
    }
    if (Abort) {
        (*Fmt)->interrupt_callback.callback = AbortCheck;
        (*Fmt)->interrupt_callback.opaque = const_cast<std::atomic<bool> *>(Abort);
    }
    AVDictionary *Opts = nullptr;
    av_dict_set(&Opts, "usetoc", "0", 0);
    QByteArray Target;
    if (Url) {
        // The bytes come through the context's own reader (THttpStream): no
        // protocol of the library may open anything, not even what a
        // playlist-like answer names.
        av_dict_set(&Opts, "protocol_whitelist", "none", 0);
        (*Fmt)->io_open = RefuseOpen;
        // A live stream is analysed briefly: the sound should start soon.
        (*Fmt)->probesize = 128 * 1024;
        (*Fmt)->max_analyze_duration = AV_TIME_BASE / 2;
    } else {
        av_dict_set(&Opts, "protocol_whitelist", "file", 0);
        Target = QByteArrayLiteral("file:") + Name.toUtf8();
    }
    const int R = avformat_open_input(Fmt, Target.constData(), nullptr, &Opts);
    av_dict_free(&Opts);
    return R;
}

uint32_t SkipSide(const AVPacket *P, int Offset)
{
    size_t Size = 0;
    const uint8_t *D = av_packet_get_side_data(P, AV_PKT_DATA_SKIP_SAMPLES, &Size);
    if (!D || Size < 10)
        return 0;
    return uint32_t(D[Offset]) | uint32_t(D[Offset + 1]) << 8 | uint32_t(D[Offset + 2]) << 16 |
           uint32_t(D[Offset + 3]) << 24;
}

} // namespace

namespace {

// Counts the frames of a file whose container does not state its exact
// length: a reader of its own, so it runs beside the playing decoder.
int64_t CountFrames(const QString &FileName, int Stream, int Rate, bool CoarseTimes, const std::atomic<bool> *Stop)
{
    // Reads the whole file (from a network mount as well): never on the
    // window's thread, which gets the length handed back.
    TBlockingCall mark("CountFrames");
    AVFormatContext *Fmt = nullptr;
    if (OpenInput(&Fmt, FileName, false, Stop) < 0)
        return -1;
    int64_t Total = -1;
    bool Stopped = false;
    if (avformat_find_stream_info(Fmt, nullptr) >= 0 && Stream < int(Fmt->nb_streams)) {
        AVStream *S2 = Fmt->streams[Stream];
        for (unsigned i = 0; i < Fmt->nb_streams; ++i)
            if (int(i) != Stream)
                Fmt->streams[i]->discard = AVDISCARD_ALL;
        AVPacket *P = av_packet_alloc();
        if (!CoarseTimes) {
            // Packet durations are exact; the trimmed start and end travel as side data.
            int64_t Sum = 0, Trim = 0;
            bool Known = true;
            while (av_read_frame(Fmt, P) >= 0) {
                if (P->stream_index == Stream) {
                    if (P->duration <= 0 || P->duration > INT32_MAX)
                        Known = false;
                    Sum += av_rescale_q(P->duration, S2->time_base, AVRational{1, Rate});
                    Trim += int64_t(SkipSide(P, 0)) + int64_t(SkipSide(P, 4));
                }
                av_packet_unref(P);
            }
            Stopped = Stop->load();
            if (Known && !Stopped)
                Total = std::max<int64_t>(0, Sum - Trim);
        }
        av_packet_free(&P);
    }
    avformat_close_input(&Fmt);
    if (Total >= 0 || Stopped || Stop->load())
        return Total;
    // Last resort: decode once and count.
    TAudioDecoder D;
    D.SetAbortFlag(Stop);
    return D.CountByDecoding(FileName);
}

} // namespace

// One file's count of frames: queued for the counting threads, or run by the
// decoder itself when its length is asked before a thread took it.
struct TLengthJob {
    enum TState { Queued, Running, Finished, Dropped };
    std::mutex M;
    std::condition_variable Cv;
    TState State = Queued;
    std::atomic<bool> Done{false};
    std::atomic<bool> Stop{false};
    int64_t Result = -1;
    QString FileName;
    int Stream = 0, Rate = 0;
    bool CoarseTimes = false;

    bool Claim()
    {
        std::lock_guard L(M);
        if (State != Queued)
            return false;
        State = Running;
        return true;
    }
    void Run()
    {
        const int64_t R = CountFrames(FileName, Stream, Rate, CoarseTimes, &Stop);
        {
            std::lock_guard L(M);
            Result = R;
            State = Finished;
        }
        Done.store(true, std::memory_order_release);
        Cv.notify_all();
    }
};

namespace {
// Two threads count for every decoder of the program, so that a wall of
// pads opened at once does not start a thread each.
class TLengthCounter {
public:
    static TLengthCounter &Instance()
    {
        // Never destroyed: its threads wait on it until the program ends.
        static TLengthCounter *C = new TLengthCounter;
        return *C;
    }
    void Add(std::shared_ptr<TLengthJob> Job)
    {
        std::lock_guard L(FM);
        FQueue.push_back(std::move(Job));
        if (FThreads < 2) {
            ++FThreads;
            std::thread([this] { Loop(); }).detach();
        }
        FCv.notify_one();
    }

private:
    void Loop()
    {
        for (;;) {
            std::shared_ptr<TLengthJob> Job;
            {
                std::unique_lock L(FM);
                WaitCondition(FCv, L, "TLengthCounter::Loop", [&] { return !FQueue.empty(); });
                Job = std::move(FQueue.front());
                FQueue.pop_front();
            }
            if (Job->Claim())
                Job->Run();
        }
    }
    std::mutex FM;
    std::condition_variable FCv;
    std::deque<std::shared_ptr<TLengthJob>> FQueue;
    int FThreads = 0;
};
} // namespace

TAudioDecoder::TAudioDecoder() = default;

TAudioDecoder::~TAudioDecoder()
{
    Close();
}

void TAudioDecoder::Close()
{
    StopLengthScan();
    swr_free(&FToFloat);
    av_frame_free(&FFrame);
    av_packet_free(&FPacket);
    avcodec_free_context(&FCodec);
    avformat_close_input(&FFmt);
    if (FIo) {
        av_freep(&FIo->buffer);
        avio_context_free(&FIo);
    }
    FHttp.reset();
    FResampler.reset();
    FStream = -1;
}

bool TAudioDecoder::OpenUrl(const QString &Url, int OutRate, int OutChannels)
{
    const QString Lower = Url.trimmed().toLower();
    if (!Lower.startsWith(QLatin1String("http://")) && !Lower.startsWith(QLatin1String("https://"))) {
        Close();
        FError = QStringLiteral("not an http or https address");
        return false;
    }
    auto Stream = std::make_shared<THttpStream>(Url.trimmed());
    if (!OpenStream(Stream, OutRate, OutChannels))
        return false;
    // Opened for this decoder alone: its sound is there, the way to it is over.
    Stream->MarkPlaying();
    return true;
}

bool TAudioDecoder::OpenStream(std::shared_ptr<THttpStream> Stream, int OutRate, int OutChannels)
{
    Close();
    FError.clear();
    if (!Stream) {
        FError = QStringLiteral("no stream");
        return false;
    }
    // The answer's header first, so that a refusal is told as such; an
    // abort flag is looked at while waiting.
    bool TimedOut = true;
    while (!Stream->WaitForHeader(FAbort ? 50 : -1, &TimedOut) && TimedOut) {
        if (FAbort && FAbort->load()) {
            Stream->Abort();
            FError = QStringLiteral("aborted");
            return false;
        }
    }
    if (Stream->Failure() != TStreamFailure::None && !TimedOut) {
        FError = Stream->FailureText();
        return false;
    }
    FUrl = true;
    FHttp = std::move(Stream);
    // Small reads: a title takes effect close to the audio it came with.
    constexpr int IoSize = 4096;
    auto *Buf = static_cast<unsigned char *>(av_malloc(IoSize));
    FIo = Buf ? avio_alloc_context(Buf, IoSize, 0, this, &TAudioDecoder::ReadStream, nullptr, nullptr) : nullptr;
    if (!FIo) {
        av_free(Buf);
        FError = QStringLiteral("out of memory");
        return false;
    }
    FIo->seekable = 0;
    FFmt = avformat_alloc_context();
    if (!FFmt) {
        Close();
        FError = QStringLiteral("out of memory");
        return false;
    }
    FFmt->pb = FIo;
    FFmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    const bool Ok = OpenAny(QString(), OutRate, OutChannels);
    if (!Ok && FHttp && FHttp->Failure() != TStreamFailure::None)
        FError = FHttp->FailureText();
    return Ok;
}

int TAudioDecoder::ReadStream(void *Opaque, uint8_t *Buf, int Size)
{
    auto *D = static_cast<TAudioDecoder *>(Opaque);
    if (D->FAbort && D->FAbort->load()) {
        D->FHttp->Abort();
        return AVERROR_EXIT;
    }
    const int N = D->FHttp->Read(Buf, Size);
    if (N > 0)
        return N;
    return N == 0 ? AVERROR_EOF : AVERROR_EXIT;
}

bool TAudioDecoder::Open(const QString &FileName, int OutRate, int OutChannels)
{
    Close();
    FUrl = false;
    return OpenAny(FileName, OutRate, OutChannels);
}

// A file after Close, or a stream whose I/O context FFmt already holds.
bool TAudioDecoder::OpenAny(const QString &FileName, int OutRate, int OutChannels)
{
    // The library's own console chatter is not wanted; failures are reported here.
    static const bool Quiet = [] {
        av_log_set_level(AV_LOG_FATAL);
        return true;
    }();
    (void)Quiet;
    FFileName = FileName;
    FError.clear();
    FInfo = {};
    FTagTitle.clear();
    FTagSerial = 0;
    auto Fail = [&](const QString &Why) {
        FError = Why;
        Close();
        return false;
    };
    int R = OpenInput(&FFmt, FileName, FUrl, FAbort);
    if (R < 0)
        return Fail(QStringLiteral("cannot open: ") + AvErr(R));
    R = avformat_find_stream_info(FFmt, nullptr);
    if (R < 0)
        return Fail(QStringLiteral("no stream information: ") + AvErr(R));
    const AVCodec *Codec = nullptr;
    FStream = av_find_best_stream(FFmt, AVMEDIA_TYPE_AUDIO, -1, -1, &Codec, 0);
    if (FStream < 0 || !Codec)
        return Fail(QStringLiteral("no audio stream"));
    AVStream *St = FFmt->streams[FStream];
    for (unsigned i = 0; i < FFmt->nb_streams; ++i)
        if (int(i) != FStream)
            FFmt->streams[i]->discard = AVDISCARD_ALL;
    FCodec = avcodec_alloc_context3(Codec);
    if (!FCodec || avcodec_parameters_to_context(FCodec, St->codecpar) < 0)
        return Fail(QStringLiteral("decoder set-up failed"));
    FCodec->pkt_timebase = St->time_base;
    R = avcodec_open2(FCodec, Codec, nullptr);
    if (R < 0)
        return Fail(QStringLiteral("decoder cannot open: ") + AvErr(R));
    FInfo.Rate = FCodec->sample_rate;
    FInfo.Channels = FCodec->ch_layout.nb_channels;
    FInfo.Codec = QString::fromLatin1(Codec->name);
    FInfo.Format = QString::fromLatin1(FFmt->iformat->name);
    if (FUrl)
        TakeStreamTags(nullptr);
    if (FInfo.Rate <= 0 || FInfo.Channels <= 0)
        return Fail(QStringLiteral("no sample rate or channels"));
    FPacket = av_packet_alloc();
    FFrame = av_frame_alloc();
    FOutRate = OutRate > 0 ? OutRate : FInfo.Rate;
    FOutChannels = OutChannels > 0 ? OutChannels : FInfo.Channels;
    FResampler = std::make_unique<TResampler>(FInfo.Rate, FInfo.Channels, FOutRate, FOutChannels);
    if (!FResampler->Ok())
        return Fail(QStringLiteral("resampler set-up failed"));
    // A time base coarser than one frame (Matroska, ASF count milliseconds)
    // cannot place a frame exactly: such files are counted from their start.
    FCoarseTimes = int64_t(St->time_base.num) * FInfo.Rate > St->time_base.den;
    FEof = FDrained = false;
    FOrigin = INT64_MIN;
    FNextFrame = 0;
    FDiscardUntil = 0;
    FNative.clear();
    FOut.clear();
    FOutRead = 0;
    FSeekBase = 0;
    FDelivered = 0;
    FAtStart = true;
    // The first frame fixes the origin: its time stamp is frame 0.
    while (FNative.empty() && DecodeMore()) {
    }
    if (FNative.empty() && FDrained && FOrigin == INT64_MIN)
        return Fail(QStringLiteral("no audio could be decoded"));
    // A stream (or a pipe) has no end to count and cannot seek.
    FSeekable = FFmt->pb && (FFmt->pb->seekable & AVIO_SEEKABLE_NORMAL);
    // Counting the frames of a long file takes time that grows with it: the
    // sound may start at once, the count runs beside it.
    FInfo.Frames = !FSeekable ? -1 : ExactLength();
    if (FInfo.Frames == -2) {
        FInfo.Frames = -1;
        if (!FNoScan)
            StartLengthScan();
    }
    return true;
}

const TAudioFileInfo &TAudioDecoder::Info() const
{
    if (FLengthJob)
        TakeScannedLength();
    return FInfo;
}

const TAudioFileInfo &TAudioDecoder::InfoNow() const
{
    if (FLengthJob && FLengthJob->Done.load(std::memory_order_acquire))
        TakeScannedLength();
    return FInfo;
}

int64_t TAudioDecoder::LengthEstimate() const
{
    if (InfoNow().Frames >= 0 || !FFmt || FStream < 0)
        return FInfo.Frames;
    const AVStream *St = FFmt->streams[FStream];
    if (St->duration != AV_NOPTS_VALUE && St->duration > 0)
        return av_rescale_q(St->duration, St->time_base, AVRational{1, FInfo.Rate});
    if (FFmt->duration != AV_NOPTS_VALUE && FFmt->duration > 0)
        return av_rescale(FFmt->duration, FInfo.Rate, AV_TIME_BASE);
    return -1;
}

bool TAudioDecoder::LengthStated() const
{
    return FFmt && FFmt->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
}

void TAudioDecoder::TakeFrame(AVFrame *F)
{
    const int N = F->nb_samples;
    if (N <= 0)
        return;
    int64_t Start = FNextFrame;
    // The frame's pts has the decoder's skipped start added; the best-effort
    // time stamp has not, so it is only the fallback.
    const int64_t FrameTs = F->pts != AV_NOPTS_VALUE ? F->pts : F->best_effort_timestamp;
    if (!FCoarseTimes && FrameTs != AV_NOPTS_VALUE) {
        const int64_t Ts = av_rescale_q(FrameTs, FFmt->streams[FStream]->time_base, AVRational{1, FInfo.Rate});
        if (FOrigin == INT64_MIN)
            FOrigin = Ts;
        Start = Ts - FOrigin;
    } else if (FOrigin == INT64_MIN) {
        FOrigin = 0;
    }
    if (FFirstStart == INT64_MIN)
        FFirstStart = Start;
    if (Start == Unknown) {
        // No time stamp right after a seek: the caller starts over from the beginning.
        FNative.assign(size_t(FInfo.Channels), 0.0f);
        return;
    }
    FNextFrame = Start + N;
    if (FLengthJob && FLengthJob->Done.load(std::memory_order_acquire))
        TakeScannedLength();
    const int64_t Drop = std::clamp<int64_t>(FDiscardUntil - Start, 0, N);
    if (Drop >= N)
        return;
    // Some decoders give a little more than the container says the file holds
    // (Vorbis ignores its end trim): the known length wins.
    int64_t Keep = N;
    if (FInfo.Frames >= 0)
        Keep = std::clamp<int64_t>(FInfo.Frames - Start, 0, N);
    if (Keep <= Drop)
        return;
    const int Ch = F->ch_layout.nb_channels > 0 ? F->ch_layout.nb_channels : FInfo.Channels;
    if (!FToFloat) {
        AVChannelLayout Out;
        av_channel_layout_default(&Out, FInfo.Channels);
        swr_alloc_set_opts2(&FToFloat, &Out, AV_SAMPLE_FMT_FLT, F->sample_rate, &F->ch_layout,
                            AVSampleFormat(F->format), F->sample_rate, 0, nullptr);
        if (FToFloat && swr_init(FToFloat) < 0)
            swr_free(&FToFloat);
        av_channel_layout_uninit(&Out);
        if (!FToFloat)
            return;
    }
    (void)Ch;
    FConv.resize(size_t(N) * FInfo.Channels + 64);
    uint8_t *OutPtr = reinterpret_cast<uint8_t *>(FConv.data());
    const int Got = swr_convert(FToFloat, &OutPtr, N, const_cast<const uint8_t **>(F->extended_data), N);
    const int64_t End = std::min<int64_t>(Got, Keep);
    if (End <= Drop)
        return;
    FDecodeTo->insert(FDecodeTo->end(), FConv.begin() + Drop * FInfo.Channels, FConv.begin() + End * FInfo.Channels);
}

bool TAudioDecoder::ReceiveFrames()
{
    bool Got = false;
    for (;;) {
        const int R = avcodec_receive_frame(FCodec, FFrame);
        if (R == 0) {
            TakeFrame(FFrame);
            av_frame_unref(FFrame);
            Got = true;
            continue;
        }
        if (R == AVERROR_EOF)
            FDrained = true;
        return Got;
    }
}

bool TAudioDecoder::DecodeMore()
{
    if (!FCodec)
        return false;
    std::vector<float> &To = *FDecodeTo;
    const size_t Before = To.size();
    while (To.size() == Before) {
        ReceiveFrames();
        if (To.size() != Before)
            break;
        if (FDrained)
            return false;
        if (FEof) {
            avcodec_send_packet(FCodec, nullptr);
            ReceiveFrames();
            FDrained = true;
            break;
        }
        const int R = av_read_frame(FFmt, FPacket);
        if (R < 0) {
            FEof = true;
            continue;
        }
        if (FUrl)
            TakeStreamTags(FPacket);
        if (FPacket->stream_index == FStream) {
            const int S = avcodec_send_packet(FCodec, FPacket);
            if (S == AVERROR(EAGAIN)) {
                ReceiveFrames();
                avcodec_send_packet(FCodec, FPacket);
            }
        }
        av_packet_unref(FPacket);
    }
    return To.size() != Before;
}

int64_t TAudioDecoder::ExactLength() const
{
    AVStream *St = FFmt->streams[FStream];
    const bool Exact = FInfo.Codec.startsWith(QLatin1String("pcm_")) || FInfo.Codec == QLatin1String("flac");
    if (Exact && St->duration != AV_NOPTS_VALUE && St->duration > 0)
        return av_rescale_q(St->duration, St->time_base, AVRational{1, FInfo.Rate});
    // Ogg knows the exact end from its last granule (Opus counts its pre-skip
    // in it); MP4 from its edit list, which already leaves the priming out.
    const bool Ogg = FInfo.Format == QLatin1String("ogg");
    const bool Mp4 = FInfo.Format.startsWith(QLatin1String("mov,mp4"));
    if ((Ogg || Mp4) && St->duration != AV_NOPTS_VALUE && St->duration > 0)
        return std::max<int64_t>(0, av_rescale_q(St->duration, St->time_base, AVRational{1, FInfo.Rate}) -
                                        (Ogg ? St->codecpar->initial_padding : 0));
    return -2;
}

void TAudioDecoder::SetKnownLength(int64_t Frames)
{
    StopLengthScan();
    if (FInfo.Frames < 0 && Frames >= 0)
        FInfo.Frames = Frames;
}

int64_t TAudioDecoder::CountByDecoding(const QString &FileName)
{
    TBlockingCall mark("TAudioDecoder::CountByDecoding");
    FNoScan = true;
    if (!Open(FileName))
        return -1;
    while (DecodeMore()) {
        FNative.clear();
        if (FAbort && FAbort->load())
            return -1;
    }
    return FNextFrame;
}

void TAudioDecoder::StartLengthScan()
{
    StopLengthScan();
    FLengthJob = std::make_shared<TLengthJob>();
    FLengthJob->FileName = FFileName;
    FLengthJob->Stream = FStream;
    FLengthJob->Rate = FInfo.Rate;
    FLengthJob->CoarseTimes = FCoarseTimes;
    TLengthCounter::Instance().Add(FLengthJob);
}

void TAudioDecoder::TakeScannedLength() const
{
    const std::shared_ptr<TLengthJob> J = FLengthJob;
    // Not started yet: counted here rather than waiting behind other files.
    if (J->Claim())
        J->Run();
    std::unique_lock L(J->M);
    WaitCondition(J->Cv, L, "TAudioDecoder::TakeScannedLength", [&] { return J->State == TLengthJob::Finished; });
    FInfo.Frames = J->Result;
    FLengthJob.reset();
}

void TAudioDecoder::StopLengthScan()
{
    if (!FLengthJob)
        return;
    // Never waited for: a count under way holds what it reads itself and
    // ends at its next packet (or when a stalled read returns) on its thread.
    FLengthJob->Stop.store(true);
    {
        std::lock_guard L(FLengthJob->M);
        if (FLengthJob->State == TLengthJob::Queued)
            FLengthJob->State = TLengthJob::Dropped;
    }
    FLengthJob.reset();
}

bool TAudioDecoder::Reopen()
{
    if (FUrl)
        return false; // a stream cannot start over
    avcodec_free_context(&FCodec);
    avformat_close_input(&FFmt);
    swr_free(&FToFloat);
    if (OpenInput(&FFmt, FFileName, FUrl, FAbort) < 0 || avformat_find_stream_info(FFmt, nullptr) < 0 ||
        FStream >= int(FFmt->nb_streams)) {
        avformat_close_input(&FFmt);
        return false;
    }
    AVStream *St = FFmt->streams[FStream];
    for (unsigned i = 0; i < FFmt->nb_streams; ++i)
        if (int(i) != FStream)
            FFmt->streams[i]->discard = AVDISCARD_ALL;
    const AVCodec *Codec = avcodec_find_decoder(St->codecpar->codec_id);
    FCodec = Codec ? avcodec_alloc_context3(Codec) : nullptr;
    if (!FCodec || avcodec_parameters_to_context(FCodec, St->codecpar) < 0) {
        avcodec_free_context(&FCodec);
        avformat_close_input(&FFmt);
        return false;
    }
    FCodec->pkt_timebase = St->time_base;
    if (avcodec_open2(FCodec, Codec, nullptr) < 0) {
        avcodec_free_context(&FCodec);
        avformat_close_input(&FFmt);
        return false;
    }
    return true;
}

int64_t TAudioDecoder::Position() const
{
    if (FOutRate == FInfo.Rate)
        return FSeekBase + FDelivered;
    return FSeekBase + av_rescale(FDelivered, FInfo.Rate, FOutRate);
}

bool TAudioDecoder::Seek(int64_t Pos)
{
    if (!FCodec || !FSeekable || Pos < 0 || (Pos > 0 && Length() >= 0 && Pos > Length()))
        return false;
    // Nothing handed out since the open (or the last way back to the start):
    // what is buffered begins at frame 0 and the resampler is fresh.
    if (Pos == 0 && FAtStart)
        return true;
    return SeekExact(Pos);
}

bool TAudioDecoder::SeekExact(int64_t Pos)
{
    AVStream *St = FFmt->streams[FStream];
    auto Reset = [&] {
        if (FCodec)
            avcodec_flush_buffers(FCodec);
        FNative.clear();
        FOut.clear();
        FOutRead = 0;
        FResampler->Reset();
        FEof = FDrained = false;
        FDiscardUntil = Pos;
        FFirstStart = INT64_MIN;
        FSeekBase = Pos;
        FDelivered = 0;
        FAtStart = Pos == 0;
    };
    // From the start the file is opened afresh: decoders do not apply their
    // start trim again after a seek, and MP3 would miss its bit reservoir.
    auto FromStart = [&] {
        if (!Reopen())
            return false;
        Reset();
        FNextFrame = 0;
        return true;
    };
    if (FCoarseTimes || FOrigin == INT64_MIN) {
        if (!FromStart())
            return false;
    } else {
        // Land a little early: MP3, AAC and Opus need some frames before the
        // target to decode it exactly; the surplus is dropped by frame number.
        const int64_t PreRoll = FInfo.Rate / 5;
        const int64_t Ts = av_rescale_q(Pos - PreRoll + FOrigin, AVRational{1, FInfo.Rate}, St->time_base);
        const int64_t StartTs = St->start_time != AV_NOPTS_VALUE ? St->start_time : 0;
        if (Pos <= PreRoll || Ts <= StartTs || av_seek_frame(FFmt, FStream, Ts, AVSEEK_FLAG_BACKWARD) < 0) {
            if (!FromStart())
                return false;
        } else {
            Reset();
            FNextFrame = Unknown;
        }
    }
    while (FNative.empty() && DecodeMore()) {
    }
    // A landing behind the target (or without time stamps) is redone from the start.
    if (!FCoarseTimes && (FFirstStart == Unknown || FFirstStart > Pos)) {
        if (!FromStart())
            return false;
        while (FNative.empty() && DecodeMore()) {
        }
    }
    return true;
}

int TAudioDecoder::Read(float *Out, int Frames)
{
    if (!FCodec || Frames <= 0)
        return 0;
    FAtStart = false;
    const size_t Need = size_t(Frames) * FOutChannels;
    while (FOut.size() - FOutRead < Need) {
        if (!FNative.empty() && FResampler->PassThrough() && FOutRead == FOut.size()) {
            // Nothing to convert and nothing left over: take the block as it is.
            FOut.swap(FNative);
            FNative.clear();
            FOutRead = 0;
            continue;
        }
        if (!FNative.empty()) {
            if (FOutRead > 0) {
                FOut.erase(FOut.begin(), FOut.begin() + FOutRead);
                FOutRead = 0;
            }
            FResampler->Convert(FNative.data(), int(FNative.size() / FInfo.Channels), FOut);
            FNative.clear();
            continue;
        }
        if (!DecodeMore()) {
            if (FDrained && !FResampler->PassThrough() && FNative.empty()) {
                const size_t Was = FOut.size();
                if (FOutRead > 0) {
                    FOut.erase(FOut.begin(), FOut.begin() + FOutRead);
                    FOutRead = 0;
                }
                FResampler->Convert(nullptr, 0, FOut);
                (void)Was;
            }
            break;
        }
    }
    const size_t Have = FOut.size() - FOutRead;
    const int N = int(std::min(Have, Need) / FOutChannels);
    if (N > 0)
        std::memcpy(Out, FOut.data() + FOutRead, size_t(N) * FOutChannels * sizeof(float));
    FOutRead += size_t(N) * FOutChannels;
    FDelivered += N;
    return N;
}

namespace {
// A whole file's floats fill tens of megabytes: with huge pages the kernel
// takes one page fault per 2 MiB instead of one per 4 KiB while it fills.
void AdviseHugePages(void *P, size_t Bytes)
{
    constexpr uintptr_t Huge = uintptr_t(2) << 20;
    const uintptr_t B = (uintptr_t(P) + Huge - 1) & ~(Huge - 1);
    const uintptr_t E = (uintptr_t(P) + Bytes) & ~(Huge - 1);
    if (E > B)
        madvise(reinterpret_cast<void *>(B), E - B, MADV_HUGEPAGE);
}
} // namespace

std::vector<float> DecodeToFloats(const QString &FileName, TAudioFileInfo *Info, QString *Error, int OutRate,
                                  int OutChannels)
{
    std::vector<float> All;
    TAudioDecoder D;
    // One pass: the length is what comes out, no separate scan first.
    D.FNoScan = true;
    if (!D.Open(FileName, OutRate, OutChannels)) {
        if (Error)
            *Error = D.Error();
        if (Info)
            *Info = {};
        return All;
    }
    if (Info)
        *Info = D.Info();
    // Room for the whole file up front (the container's estimate is enough).
    int64_t Estimate = D.Length();
    if (Estimate < 0 && D.FFmt->duration > 0)
        Estimate = av_rescale(D.FFmt->duration, D.Rate(), AV_TIME_BASE);
    if (Estimate > 0) {
        // A little more than the estimate: growing the vector later would copy it all.
        const int64_t Frames = av_rescale(Estimate, D.OutRate(), D.Rate());
        All.reserve(size_t(Frames + Frames / 64 + 8192) * D.OutChannels());
        AdviseHugePages(All.data(), All.capacity() * sizeof(float));
    }
    if (D.FResampler->PassThrough()) {
        // Nothing to convert: frames go from the codec straight into the result.
        All.insert(All.end(), D.FNative.begin(), D.FNative.end());
        D.FNative.clear();
        D.FDecodeTo = &All;
        while (D.DecodeMore()) {
        }
        D.FDecodeTo = &D.FNative;
        if (Info && Info->Frames < 0)
            Info->Frames = int64_t(All.size()) / D.Channels();
        return All;
    }
    std::vector<float> Block(size_t(65536) * D.OutChannels());
    for (;;) {
        const int N = D.Read(Block.data(), 65536);
        if (N <= 0)
            break;
        All.insert(All.end(), Block.begin(), Block.begin() + size_t(N) * D.OutChannels());
    }
    if (Info && Info->Frames < 0)
        Info->Frames = D.Position();
    return All;
}


QByteArray TAudioDecoder::StreamHeaders() const
{
    return FUrl && FHttp ? FHttp->Headers() : QByteArray();
}

QByteArray TAudioDecoder::StreamMetadata() const
{
    QByteArray Raw;
    if (FUrl && FHttp)
        FHttp->Title(&Raw);
    return Raw;
}

QString TAudioDecoder::TagTitle(quint64 *Serial) const
{
    if (Serial)
        *Serial = FTagSerial;
    return FTagTitle;
}

// An Ogg stream names its title in Vorbis comments (Opus and FLAC in Ogg
// too); a chained stream brings new ones with each part.
void TAudioDecoder::TakeStreamTags(const AVPacket *P)
{
    if (!FFmt || FStream < 0 || FInfo.Format != QLatin1String("ogg"))
        return;
    AVStream *St = FFmt->streams[FStream];
    AVDictionary *Update = nullptr;
    if (P) {
        size_t Size = 0;
        const uint8_t *D = av_packet_get_side_data(P, AV_PKT_DATA_METADATA_UPDATE, &Size);
        if (D && Size > 0)
            av_packet_unpack_dictionary(D, Size, &Update);
        const bool Flagged = (St->event_flags & AVSTREAM_EVENT_FLAG_METADATA_UPDATED) ||
                             (FFmt->event_flags & AVFMT_EVENT_FLAG_METADATA_UPDATED);
        St->event_flags &= ~AVSTREAM_EVENT_FLAG_METADATA_UPDATED;
        FFmt->event_flags &= ~AVFMT_EVENT_FLAG_METADATA_UPDATED;
        if (!Update && !Flagged)
            return;
    }
    const AVDictionary *Tags = Update ? Update : St->metadata;
    auto Get = [&](const char *Key) {
        const AVDictionaryEntry *E = av_dict_get(Tags, Key, nullptr, 0); // letter case ignored
        if (!E)
            E = av_dict_get(FFmt->metadata, Key, nullptr, 0);
        return E ? QString::fromUtf8(E->value) : QString();
    };
    const QString Title = VorbisTitle(Get("artist"), Get("title"));
    av_dict_free(&Update);
    if (Title.isEmpty() || (FTagSerial > 0 && Title == FTagTitle))
        return;
    FTagTitle = Title;
    ++FTagSerial;
}
