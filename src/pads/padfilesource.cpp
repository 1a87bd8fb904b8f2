/*
 * Decodes one audio file on demand into interleaved stereo floats at the mixer's rate. Open sets
 * up demuxer and decoder and leaves the first samples in FOut; Read copies from there and calls
 * DecodeMore when it runs empty, which feeds packets to the decoder and passes its frames to
 * Convert. The end comes in steps: FEof when no more packets arrive, FDrained when the decoder has
 * given its last frame, FFlushed when the resampler has been emptied too. Seek resets all of this,
 * so the next Read starts again with a new resampler.
 */
#include "pads/padfilesource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

namespace {
QString AvErr(int Code)
{
    char Buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(Code, Buf, sizeof Buf);
    return QString::fromUtf8(Buf);
}
} // namespace

std::unique_ptr<TPadFileSource> TPadFileSource::Open(const QString &FileName, int MixRate, QString *Error)
{
    std::unique_ptr<TPadFileSource> S(new TPadFileSource(MixRate > 0 ? MixRate : 44100));
    QString Why;
    // OpenFile writes its message without a null check, so it gets a local string even when the
    // caller passed no Error.
    if (!S->OpenFile(FileName, &Why)) {
        if (Error)
            *Error = Why;
        return nullptr;
    }
    return S;
}

TPadFileSource::~TPadFileSource()
{
    Close();
}

// Each of these calls accepts a null pointer and sets it to null afterwards. Close can therefore
// run after a half-finished open and again from the destructor.
void TPadFileSource::Close()
{
    swr_free(&FSwr);
    av_frame_free(&FFrame);
    av_packet_free(&FPacket);
    avcodec_free_context(&FCodec);
    avformat_close_input(&FFmt);
}

bool TPadFileSource::OpenFile(const QString &FileName, QString *Error)
{
    // The log level is global to the library, so it is set once per process, on the first open.
    static const bool Quiet = [] {
        av_log_set_level(AV_LOG_FATAL);
        return true;
    }();
    (void)Quiet;
    auto Fail = [&](const QString &Why) {
        *Error = Why;
        Close();
        return false;
    };
    if (FileName.isEmpty())
        return Fail(QStringLiteral("no file"));
    // Through the file protocol only: a name can never make the library
    // fetch a URL or run one of its pseudo-protocols.
    AVDictionary *Opts = nullptr;
    av_dict_set(&Opts, "protocol_whitelist", "file", 0);
    const QByteArray Target = QByteArrayLiteral("file:") + FileName.toUtf8();
    int R = avformat_open_input(&FFmt, Target.constData(), nullptr, &Opts);
    // Entries the open did not use are still in the dictionary, so it is freed before the result
    // is checked.
    av_dict_free(&Opts);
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
    // The demuxer may then skip packets of other streams, such as video or a cover picture.
    for (unsigned I = 0; I < FFmt->nb_streams; ++I)
        if (int(I) != FStream)
            FFmt->streams[I]->discard = AVDISCARD_ALL;
    FCodec = avcodec_alloc_context3(Codec);
    if (!FCodec || avcodec_parameters_to_context(FCodec, St->codecpar) < 0)
        return Fail(QStringLiteral("decoder set-up failed"));
    // The codec parameters do not carry the unit of the packet timestamps, so the decoder is told
    // it separately.
    FCodec->pkt_timebase = St->time_base;
    R = avcodec_open2(FCodec, Codec, nullptr);
    if (R < 0)
        return Fail(QStringLiteral("decoder cannot open: ") + AvErr(R));
    FPacket = av_packet_alloc();
    FFrame = av_frame_alloc();
    // What the container says; no scan.
    if (St->duration != AV_NOPTS_VALUE && St->duration > 0)
        FLength = av_rescale_q(St->duration, St->time_base, AVRational{1, FMixRate});
    else if (FFmt->duration != AV_NOPTS_VALUE && FFmt->duration > 0)
        FLength = av_rescale(FFmt->duration, FMixRate, AV_TIME_BASE);
    // The first sound is decoded now, so a broken file fails here and the
    // first render has its samples ready.
    while (FOut.empty() && DecodeMore()) {
    }
    if (FOut.empty())
        return Fail(QStringLiteral("no audio could be decoded"));
    return true;
}

void TPadFileSource::Convert(AVFrame *F)
{
    if (!FSwr) {
        AVChannelLayout Stereo;
        av_channel_layout_default(&Stereo, 2);
        const int R = swr_alloc_set_opts2(&FSwr, &Stereo, AV_SAMPLE_FMT_FLT, FMixRate, &F->ch_layout,
                                          AVSampleFormat(F->format), F->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&Stereo);
        // Mono goes to both sides at full level, as everywhere else in the
        // program (the library's own matrix would lower it by 3 dB).
        static const double MonoToBoth[2] = {1.0, 1.0};
        // The matrix must be set after the allocation and before swr_init. It has one column, the
        // mono input, hence the stride of 1.
        if (R >= 0 && FSwr && F->ch_layout.nb_channels == 1)
            swr_set_matrix(FSwr, MonoToBoth, 1);
        if (R < 0 || !FSwr || swr_init(FSwr) < 0) {
            // With FSwr null again this frame yields nothing, and the next frame tries the set-up
            // anew.
            swr_free(&FSwr);
            return;
        }
    }
    const int In = F ? F->nb_samples : 0;
    // An upper bound of the output frames, not the exact count. FOut grows by that much and is
    // then cut to what came: with Room 1000 and Got 960 it gains 2000 floats and keeps 1920.
    const int Room = swr_get_out_samples(FSwr, In) + 32;
    if (Room <= 0)
        return;
    const size_t Old = FOut.size();
    FOut.resize(Old + size_t(Room) * 2);
    uint8_t *OutPtr = reinterpret_cast<uint8_t *>(FOut.data() + Old);
    const int Got = swr_convert(FSwr, &OutPtr, Room, F ? const_cast<const uint8_t **>(F->extended_data) : nullptr, In);
    FOut.resize(Old + size_t(std::max(0, Got)) * 2);
}

bool TPadFileSource::DecodeMore()
{
    if (!FCodec)
        return false;
    const size_t Before = FOut.size();
    // A frame may yield no output while the resampler holds it back, so the loop runs until FOut
    // has grown or the end is reached. The decoder is asked for frames first and fed only when it
    // reports EAGAIN.
    while (FOut.size() == Before) {
        const int R = avcodec_receive_frame(FCodec, FFrame);
        if (R == 0) {
            Convert(FFrame);
            av_frame_unref(FFrame);
            continue;
        }
        if (R == AVERROR_EOF) {
            FDrained = true;
            if (!FFlushed && FSwr) {
                FFlushed = true;
                // What the resampler still holds.
                const size_t Old = FOut.size();
                const int Room = swr_get_out_samples(FSwr, 0) + 32;
                FOut.resize(Old + size_t(std::max(0, Room)) * 2);
                uint8_t *OutPtr = reinterpret_cast<uint8_t *>(FOut.data() + Old);
                const int Got = swr_convert(FSwr, &OutPtr, Room, nullptr, 0);
                FOut.resize(Old + size_t(std::max(0, Got)) * 2);
            }
            break;
        }
        if (R != AVERROR(EAGAIN))
            break; // a decoding error: treat as the end
        if (FEof) {
            // The null packet starts draining: the decoder hands out the frames it still holds,
            // then reports AVERROR_EOF.
            avcodec_send_packet(FCodec, nullptr);
            continue;
        }
        const int RR = av_read_frame(FFmt, FPacket);
        // A read error counts as the end of the file as well; what was decoded up to there still
        // plays.
        if (RR < 0) {
            FEof = true;
            continue;
        }
        if (FPacket->stream_index == FStream)
            avcodec_send_packet(FCodec, FPacket); // a damaged packet is skipped
        av_packet_unref(FPacket);
    }
    // The resampler's rest counts as growth, so the last call with samples returns true and only
    // the one after it false.
    return FOut.size() != Before;
}

int TPadFileSource::Read(float *Out, int Frames)
{
    int Done = 0;
    while (Done < Frames) {
        const size_t Have = (FOut.size() - FOutRead) / 2;
        if (Have == 0) {
            FOut.clear();
            FOutRead = 0;
            if (!DecodeMore())
                break;
            continue;
        }
        // Have, Frames and Done count stereo frames, FOutRead counts floats. With 2304 floats in
        // FOut and FOutRead at 304, 1000 frames are left; a request for 512 copies 1024 floats and
        // moves FOutRead to 1328.
        const int N = int(std::min<size_t>(Have, size_t(Frames - Done)));
        std::memcpy(Out + size_t(Done) * 2, FOut.data() + FOutRead, size_t(N) * 2 * sizeof(float));
        FOutRead += size_t(N) * 2;
        Done += N;
    }
    FDelivered += Done;
    // A decoding error also ends the read short, but without FDrained, so the stated length is
    // then kept.
    if (Done < Frames && FDrained)
        FLength = FDelivered; // played to the end once: now the length is exact
    return Done;
}

bool TPadFileSource::Seek(int64_t Pos)
{
    if (Pos != 0 || !FCodec)
        return false;
    // The samples decoded by Open are still unread in FOut and serve as the start.
    if (FDelivered == 0)
        return true; // still at the start, nothing to do
    const int64_t Start = FFmt->streams[FStream]->start_time != AV_NOPTS_VALUE ? FFmt->streams[FStream]->start_time : 0;
    // The first timestamp of a stream need not be 0. If the seek by time fails, the file is
    // rewound by bytes; if both fail, the buffer and the position stay as they were.
    if (av_seek_frame(FFmt, FStream, Start, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(FFmt, FStream, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE) < 0)
        return false;
    // A drained decoder takes no new packets until it is flushed. Freeing the resampler drops the
    // old samples it holds, which would otherwise sound at the new start.
    avcodec_flush_buffers(FCodec);
    swr_free(&FSwr);
    FOut.clear();
    FOutRead = 0;
    FEof = FDrained = FFlushed = false;
    FDelivered = 0;
    return true;
}
