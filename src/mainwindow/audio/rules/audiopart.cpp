#include "audiopart.h"

#include "platform/audio/audiodecoder.h"
#include "trackinfo.h"

#include <QFile>
#include <algorithm>

namespace {
// Audio after the headers, so that the decoder finds its first frames.
constexpr qint64 FrameRoom = 64 * 1024;
// The largest Ogg page.
constexpr qint64 OggPageMax = 65307;

quint32 Byte(const QByteArray &B, qint64 At) { return quint8(B[qsizetype(At)]); }

bool Starts(const QByteArray &B, qint64 At, const char *Magic, qint64 Len) {
    return At + Len <= B.size() && B.mid(qsizetype(At), qsizetype(Len)) == QByteArray(Magic, qsizetype(Len));
}

// The Ogg header packets a reader needs before the audio: Vorbis has three
// (identification, comments, set-up), Opus two; comments may span many pages.
qint64 OggNeeded(const QByteArray &Head, qint64 Pos) {
    const qint64 n = Head.size();
    int packets = 0, want = 0;
    for (;;) {
        if (Pos + 27 > n)
            return Pos + OggPageMax + FrameRoom;
        if (!Starts(Head, Pos, "OggS", 4))
            return -1;
        const qint64 segs = Byte(Head, Pos + 26);
        if (Pos + 27 + segs > n)
            return Pos + OggPageMax + FrameRoom;
        qint64 body = 0;
        for (qint64 i = 0; i < segs; ++i) {
            const quint32 lace = Byte(Head, Pos + 27 + i);
            body += lace;
            if (lace < 255)
                ++packets;
        }
        if (want == 0) {
            const qint64 first = Pos + 27 + segs;
            if (Starts(Head, first, "\x01vorbis", 7))
                want = 3;
            else if (Starts(Head, first, "OpusHead", 8))
                want = 2;
            else
                return -1; // FLAC or Speex in Ogg and the like: read whole
        }
        Pos += 27 + segs + body;
        if (packets >= want)
            return Pos + FrameRoom;
    }
}
} // namespace

qint64 AudioHeadNeeded(const QByteArray &Head) {
    const qint64 n = Head.size();
    qint64 pos = 0;
    // ID3v2 tags, possibly more than one in a row; their size is syncsafe.
    while (Starts(Head, pos, "ID3", 3)) {
        if (pos + 10 > n)
            return pos + 10 + FrameRoom;
        qint64 size = 0;
        for (int i = 6; i < 10; ++i) {
            const quint32 b = Byte(Head, pos + i);
            if (b & 0x80)
                return -1;
            size = size << 7 | b;
        }
        pos += 10 + size + ((Byte(Head, pos + 5) & 0x10) ? 10 : 0);
    }
    if (pos + 12 > n)
        return pos + 12 + FrameRoom;
    if (Starts(Head, pos, "fLaC", 4)) {
        // Metadata blocks (comments, pictures) up to the one marked last.
        pos += 4;
        for (;;) {
            if (pos + 4 > n)
                return pos + 4 + FrameRoom;
            const bool last = Byte(Head, pos) & 0x80;
            pos += 4 + qint64(Byte(Head, pos + 1) << 16 | Byte(Head, pos + 2) << 8 | Byte(Head, pos + 3));
            if (last)
                return pos + FrameRoom;
        }
    }
    if (Starts(Head, pos, "OggS", 4))
        return OggNeeded(Head, pos);
    if (Starts(Head, pos, "RIFF", 4) && Starts(Head, pos + 8, "WAVE", 4)) {
        // Chunks up to the data chunk, whose size states the length.
        pos += 12;
        for (;;) {
            if (pos + 8 > n)
                return pos + 8 + FrameRoom;
            const qint64 size = qint64(Byte(Head, pos + 4) | Byte(Head, pos + 5) << 8 | Byte(Head, pos + 6) << 16) |
                                qint64(Byte(Head, pos + 7)) << 24;
            if (Starts(Head, pos, "data", 4))
                return pos + 8 + FrameRoom;
            pos += 8 + size + (size & 1);
        }
    }
    // An MPEG audio frame; its first frame holds the Xing or VBRI header.
    if (Byte(Head, pos) == 0xFF && (Byte(Head, pos + 1) & 0xE0) == 0xE0)
        return pos + FrameRoom;
    return -1;
}

bool WriteAudioPart(const std::function<bool(qint64, qint64, QByteArray &)> &ReadPart, qint64 Size,
                    const QString &PartFile, qint64 *Fetched) {
    qint64 got = 0;
    auto count = [&] {
        if (Fetched)
            *Fetched = got;
    };
    if (Size <= AudioHeadBytes + AudioTailBytes)
        return false;
    QByteArray head;
    if (!ReadPart(0, AudioHeadBytes, head))
        return false;
    got += head.size();
    count();
    for (;;) {
        const qint64 need = std::min(AudioHeadNeeded(head), Size);
        if (need < 0 || need > AudioHeadLimit)
            return false;
        if (need <= head.size())
            break;
        QByteArray more;
        if (!ReadPart(head.size(), need - head.size(), more) || more.isEmpty())
            return false;
        got += more.size();
        count();
        head += more;
    }
    // Head and tail would meet: the whole file is as cheap.
    if (head.size() + AudioTailBytes >= Size)
        return false;
    QByteArray tail;
    if (!ReadPart(Size - AudioTailBytes, AudioTailBytes, tail))
        return false;
    got += tail.size();
    count();
    if (tail.size() != AudioTailBytes)
        return false; // the file changed meanwhile
    // Zeros between: the file system leaves a hole there.
    QFile f(PartFile);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(head) == head.size() &&
           f.seek(Size - tail.size()) && f.write(tail) == tail.size() && f.size() == Size;
}

bool TrackInfoFromPart(const QString &PartFile, QString &ExtInf, int &ImgIdx, const QString &OriginalName,
                       const QString &StationID) {
    double seconds = 0;
    {
        TAudioDecoder dec;
        // Counting the frames would read the zeros, not the file.
        dec.SetLengthScan(false);
        if (!dec.Open(PartFile))
            return false;
        const TAudioFileInfo info = dec.Info();
        const bool listed = info.Format == QLatin1String("mp3") || info.Format == QLatin1String("wav") ||
                            info.Format == QLatin1String("flac") || info.Format == QLatin1String("ogg");
        if (!listed || !dec.LengthStated() || info.Rate <= 0)
            return false;
        const int64_t frames = info.Frames >= 0 ? info.Frames : dec.LengthEstimate();
        if (frames <= 0)
            return false;
        seconds = double(frames) / info.Rate;
    }
    ExtInf = ExtInfFromTags(ReadAudioTags(PartFile), seconds, ImgIdx, PartFile, OriginalName, StationID);
    return true;
}
