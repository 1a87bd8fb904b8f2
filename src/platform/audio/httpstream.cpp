#include "platform/audio/httpstream.h"

#include "core/threadwait.h"
#include "platform/audio/hlsplaylist.h"
#include "platform/audio/streammeta.h"
#include "core/threadreaper.h"

#include <QUrl>
#include <algorithm>
#include <atomic>
#include <climits>
#include <chrono>
#include <condition_variable>
#include <curl/curl.h>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {
using TClock = std::chrono::steady_clock;

qint64 MsSince(TClock::time_point T)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - T).count();
}

void CurlGlobal()
{
    static std::once_flag Once;
    std::call_once(Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The status code of "HTTP/1.1 200 OK" or "ICY 200 OK"; 0 when there is none.
int StatusCode(const QByteArray &Line)
{
    const QList<QByteArray> Parts = Line.simplified().split(' ');
    if (Parts.size() < 2 || !(Parts[0].startsWith("HTTP/") || Parts[0] == "ICY"))
        return 0;
    bool Ok = false;
    const int Code = Parts[1].toInt(&Ok);
    return Ok && Code >= 100 && Code <= 999 ? Code : 0;
}

bool IsPlaylistType(const QByteArray &ContentType)
{
    const QByteArray T = ContentType.toLower();
    return T.contains("mpegurl"); // application/vnd.apple.mpegurl, audio/x-mpegurl, ...
}
} // namespace

// What the fetching thread and the reader share; guarded by M.
struct THttpStream::TShared {
    std::mutex M;
    std::condition_variable Cv;
    THttpStreamLimits Limits;
    // The audio bytes not yet read.
    std::vector<char> Ring;
    size_t Head = 0, Size = 0;
    quint64 Written = 0, Consumed = 0; // audio bytes in all
    // Titles waiting for the reader to reach the place they belong to.
    struct TPending {
        quint64 At;
        QString Title;
        QByteArray Raw;
    };
    std::deque<TPending> Pending;
    static constexpr size_t MaxPendingTitles = 8;
    QString Title;
    QByteArray TitleRaw;
    quint64 TitleSerial = 0;
    bool HeaderDone = false, Done = false;
    std::atomic<bool> Aborted{false};
    bool Hls = false;
    QByteArray StatusLine, Headers;
    TStreamFailure Failure = TStreamFailure::None;
    QString FailureText;
    std::thread Thread; // owned by THttpStream, handed to the reaper at its end
    std::shared_ptr<std::atomic<bool>> Finished;
    // The request's start, and whether its audio plays yet (StartMs).
    const TClock::time_point Begin = TClock::now();
    std::atomic<bool> Playing{false};

    // The time from the request to playing audio is over.
    bool StartOverdue() const { return !Playing && MsSince(Begin) > Limits.StartMs; }
    // How long the way to playing audio may still take (INT_MAX once it plays).
    int StartLeftMs() const
    {
        if (Playing)
            return INT_MAX;
        return int(std::clamp<qint64>(Limits.StartMs - MsSince(Begin) + 1, 0, INT_MAX));
    }
    QString StartOverdueText() const
    {
        return QStringLiteral("the server gave no playable audio within %1 s").arg(Limits.StartMs / 1000.0);
    }
    // Fails the stream when the way to playing audio took too long.
    bool FailWhenStartOverdue()
    {
        if (!StartOverdue())
            return false;
        Fail(TStreamFailure::Stalled, StartOverdueText());
        return true;
    }

    void Fail(TStreamFailure Why, const QString &Text)
    {
        std::lock_guard L(M);
        if (Failure == TStreamFailure::None) {
            Failure = Why;
            FailureText = Text;
        }
        Cv.notify_all();
    }
    bool Failed()
    {
        std::lock_guard L(M);
        return Failure != TStreamFailure::None;
    }
    // Blocks while the ring is full; false when aborted.
    bool Push(const char *Data, size_t Len)
    {
        std::unique_lock L(M);
        while (Len > 0) {
            WaitCondition(Cv, L, "THttpStream::Push", [&] { return Aborted.load() || Size < Ring.size(); });
            if (Aborted)
                return false;
            const size_t Tail = (Head + Size) % Ring.size();
            const size_t N = std::min({Len, Ring.size() - Size, Ring.size() - Tail});
            std::copy(Data, Data + N, Ring.begin() + long(Tail));
            Size += N;
            Written += N;
            Data += N;
            Len -= N;
            Cv.notify_all();
        }
        return true;
    }
    void AddTitle(const QString &Text, const QByteArray &Raw)
    {
        std::lock_guard L(M);
        // A title repeated before the reader got there is the same title;
        // of many only the newest few are kept (a server sending one with
        // every small block must not grow the memory).
        if (!Pending.empty() && Pending.back().Title == Text)
            Pending.back().Raw = Raw;
        else
            Pending.push_back({Written, Text, Raw});
        while (Pending.size() > MaxPendingTitles)
            Pending.pop_front();
        TakeTitles();
    }
    // Titles whose place has been read (called with M held).
    void TakeTitles()
    {
        while (!Pending.empty() && Pending.front().At <= Consumed) {
            Title = Pending.front().Title;
            TitleRaw = Pending.front().Raw;
            ++TitleSerial;
            Pending.pop_front();
        }
    }
    void SetHeaderDone()
    {
        std::lock_guard L(M);
        HeaderDone = true;
        Cv.notify_all();
    }
};

namespace {

// One request on the fetching thread's curl handle.
class TFetcher {
public:
    enum class TMode { Main, Playlist, Segment };

    TFetcher(THttpStream::TShared &S) : FS(S)
    {
        CurlGlobal();
        FCurl = curl_easy_init();
    }
    ~TFetcher()
    {
        if (FCurl)
            curl_easy_cleanup(FCurl);
        curl_slist_free_all(FAliases);
        curl_slist_free_all(FRequestHeaders);
    }

    // The request's own outcome; the caller decides whether it ends the stream.
    struct TResult {
        bool Ok = false;
        TStreamFailure Why = TStreamFailure::None;
        QString Text;
    };

    TResult Perform(const QString &Url, TMode Mode)
    {
        FMode = Mode;
        FResult = {};
        FExpectStatus = true;
        FCode = 0;
        FHeaderBytes = FHeaderLines = 0;
        FHeadersComplete = false;
        FBody.clear();
        FSniff.clear();
        FDecided = Mode != TMode::Main;
        FMetaInt = 0;
        FIcyState = TIcy::Audio;
        FAudioLeft = 0;
        FStart = FLastData = TClock::now();
        if (!FCurl)
            return Failed(TStreamFailure::Network, QStringLiteral("no network library"));
        const QByteArray U = Url.toUtf8();
        char Err[CURL_ERROR_SIZE] = {0};
        curl_easy_setopt(FCurl, CURLOPT_URL, U.constData());
        curl_easy_setopt(FCurl, CURLOPT_ERRORBUFFER, Err);
        curl_easy_setopt(FCurl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(FCurl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(FCurl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(FCurl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(FCurl, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(FCurl, CURLOPT_CONNECTTIMEOUT_MS, long(FS.Limits.ConnectMs));
        curl_easy_setopt(FCurl, CURLOPT_USERAGENT, "Kalvora");
        // SHOUTcast servers answer "ICY 200 OK"; the code itself is read here.
        if (!FAliases)
            FAliases = curl_slist_append(nullptr, "ICY");
        curl_easy_setopt(FCurl, CURLOPT_HTTP200ALIASES, FAliases);
        if (!FRequestHeaders)
            FRequestHeaders = curl_slist_append(nullptr, "Icy-MetaData: 1");
        curl_easy_setopt(FCurl, CURLOPT_HTTPHEADER, Mode == TMode::Main ? FRequestHeaders : nullptr);
        curl_easy_setopt(FCurl, CURLOPT_HEADERFUNCTION, &TFetcher::HeaderCb);
        curl_easy_setopt(FCurl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(FCurl, CURLOPT_WRITEFUNCTION, &TFetcher::WriteCb);
        curl_easy_setopt(FCurl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(FCurl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(FCurl, CURLOPT_XFERINFOFUNCTION, &TFetcher::ProgressCb);
        curl_easy_setopt(FCurl, CURLOPT_XFERINFODATA, this);
        const CURLcode R = curl_easy_perform(FCurl);
        curl_easy_setopt(FCurl, CURLOPT_ERRORBUFFER, nullptr);
        if (FResult.Why != TStreamFailure::None)
            return FResult;
        if (FS.Aborted)
            return Failed(TStreamFailure::Network, QStringLiteral("aborted"));
        if (R != CURLE_OK) {
            const QString Text = QString::fromUtf8(Err[0] ? Err : curl_easy_strerror(R));
            if (R == CURLE_COULDNT_CONNECT || R == CURLE_COULDNT_RESOLVE_HOST || R == CURLE_COULDNT_RESOLVE_PROXY ||
                (R == CURLE_OPERATION_TIMEDOUT && !FHeadersComplete) || R == CURLE_SSL_CONNECT_ERROR ||
                R == CURLE_PEER_FAILED_VERIFICATION || R == CURLE_UNSUPPORTED_PROTOCOL)
                return Failed(TStreamFailure::Connect, QStringLiteral("cannot connect: ") + Text);
            return Failed(TStreamFailure::Network, QStringLiteral("the connection broke off: ") + Text);
        }
        if (!FHeadersComplete)
            return Failed(TStreamFailure::Network, QStringLiteral("the server sent no answer"));
        if (Mode == TMode::Main && !FDecided)
            Decide(); // a short answer: what came is all there is
        FResult.Ok = true;
        return FResult;
    }

    QString EffectiveUrl() const
    {
        char *U = nullptr;
        if (FCurl && curl_easy_getinfo(FCurl, CURLINFO_EFFECTIVE_URL, &U) == CURLE_OK && U)
            return QString::fromUtf8(U);
        return {};
    }
    bool IsPlaylist() const { return FPlaylist; }
    QByteArray Body() const { return FBody; }

private:
    enum class TIcy { Audio, Length, Meta };

    TResult Failed(TStreamFailure Why, const QString &Text)
    {
        if (FResult.Why == TStreamFailure::None)
            FResult = {false, Why, Text};
        return FResult;
    }

    static size_t HeaderCb(char *B, size_t Sz, size_t N, void *Me)
    {
        return static_cast<TFetcher *>(Me)->OnHeader(B, Sz * N);
    }
    static size_t WriteCb(char *B, size_t Sz, size_t N, void *Me)
    {
        return static_cast<TFetcher *>(Me)->OnBody(B, Sz * N);
    }
    static int ProgressCb(void *Me, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<TFetcher *>(Me)->OnProgress();
    }

    size_t OnHeader(const char *B, size_t Len)
    {
        FHeaderBytes += qint64(Len);
        ++FHeaderLines;
        if (FHeaderBytes > FS.Limits.MaxHeaderBytes || FHeaderLines > FS.Limits.MaxHeaderLines) {
            Failed(TStreamFailure::HeaderFlood,
                   QStringLiteral("the server's answer header goes on beyond %1 lines or %2 bytes")
                       .arg(FS.Limits.MaxHeaderLines)
                       .arg(FS.Limits.MaxHeaderBytes));
            return 0;
        }
        QByteArray Line(B, qsizetype(Len));
        while (Line.endsWith('\n') || Line.endsWith('\r'))
            Line.chop(1);
        if (FExpectStatus) {
            // A new answer (the first, or one after a redirect or "100 Continue").
            FExpectStatus = false;
            FStatus = Line;
            FCode = StatusCode(Line);
            FLines.clear();
            return Len;
        }
        if (!Line.isEmpty()) {
            FLines << Line;
            return Len;
        }
        // The end of one answer's header.
        FExpectStatus = true;
        if (FCode == 100 || ((FCode >= 300 && FCode < 400) && HeaderValue("location").size() > 0))
            return Len; // curl goes on to the next answer
        FHeadersComplete = true;
        if (FCode < 200 || FCode > 299) {
            Failed(TStreamFailure::Refused, QStringLiteral("the server answered: ") + StreamText(FStatus));
            return 0;
        }
        if (FMode == TMode::Main) {
            {
                std::lock_guard L(FS.M);
                FS.StatusLine = FStatus;
                FS.Headers = FLines.join('\n');
            }
            const QByteArray MetaInt = HeaderValue("icy-metaint");
            if (!MetaInt.isEmpty()) {
                bool Ok = false;
                const qlonglong V = MetaInt.toLongLong(&Ok);
                // Real servers use a few kilobytes; more than a megabyte is nonsense.
                if (!Ok || V <= 0 || V > 1024 * 1024) {
                    Failed(TStreamFailure::BadData,
                           QStringLiteral("the server's metadata interval cannot be used: ") + StreamText(MetaInt));
                    return 0;
                }
                // A title block after every few bytes of audio is a flood, not a stream.
                if (V < MinIcyMetaInt) {
                    Failed(TStreamFailure::BadData,
                           QStringLiteral("the server's metadata interval is too small: %1 (at least %2 bytes)")
                               .arg(StreamText(MetaInt))
                               .arg(MinIcyMetaInt));
                    return 0;
                }
                FMetaInt = int(V);
                FAudioLeft = FMetaInt;
            }
            if (IsPlaylistType(HeaderValue("content-type")) ||
                QUrl(EffectiveUrl()).path().endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive)) {
                FPlaylist = true;
                FDecided = true;
            } else if (FMetaInt > 0) {
                Decide();
            }
        }
        return Len;
    }

    QByteArray HeaderValue(const char *Name) const
    {
        const QByteArray Want = QByteArray(Name) + ':';
        for (const QByteArray &L : FLines)
            if (L.toLower().startsWith(Want))
                return L.mid(Want.size()).trimmed();
        return {};
    }

    // Audio or playlist, from the answer's first bytes when its header did not say.
    void Decide()
    {
        FDecided = true;
        FPlaylist = LooksLikeHls(FSniff);
        const QByteArray Head = FSniff;
        FSniff.clear();
        if (FPlaylist) {
            FBody = Head;
            return;
        }
        FS.SetHeaderDone();
        if (!Head.isEmpty())
            Audio(Head.constData(), size_t(Head.size()));
    }

    size_t OnBody(const char *B, size_t Len)
    {
        FLastData = TClock::now();
        if (FS.Aborted)
            return 0;
        if (FMode == TMode::Playlist || (FMode == TMode::Main && FDecided && FPlaylist)) {
            if (FBody.size() + qint64(Len) > FS.Limits.MaxPlaylistBytes) {
                Failed(TStreamFailure::BadData, QStringLiteral("the playlist is larger than %1 bytes")
                                                    .arg(FS.Limits.MaxPlaylistBytes));
                return 0;
            }
            FBody.append(B, qsizetype(Len));
            return Len;
        }
        if (FMode == TMode::Segment) {
            if (!FS.Push(B, Len))
                return 0;
            FLastData = TClock::now();
            return Len;
        }
        if (!FDecided) {
            FSniff.append(B, qsizetype(Len));
            if (FSniff.size() >= 16)
                Decide();
            return FS.Aborted ? 0 : Len;
        }
        if (!Audio(B, Len))
            return 0;
        FLastData = TClock::now(); // time spent waiting for room is not the server's silence
        return Len;
    }

    // The audio of the main answer, with the ICY metadata blocks taken out.
    bool Audio(const char *B, size_t Len)
    {
        if (FMetaInt <= 0)
            return FS.Push(B, Len);
        while (Len > 0) {
            switch (FIcyState) {
            case TIcy::Audio: {
                const size_t N = std::min(Len, size_t(FAudioLeft));
                if (!FS.Push(B, N))
                    return false;
                B += N;
                Len -= N;
                FAudioLeft -= int(N);
                if (FAudioLeft == 0)
                    FIcyState = TIcy::Length;
                break;
            }
            case TIcy::Length:
                // One byte: the block's length in units of 16 bytes (0..4080).
                FMetaLeft = int(static_cast<unsigned char>(*B)) * 16;
                ++B;
                --Len;
                FMeta.clear();
                if (FMetaLeft == 0) {
                    FIcyState = TIcy::Audio;
                    FAudioLeft = FMetaInt;
                } else {
                    FIcyState = TIcy::Meta;
                }
                break;
            case TIcy::Meta: {
                const size_t N = std::min(Len, size_t(FMetaLeft));
                FMeta.append(B, qsizetype(N));
                B += N;
                Len -= N;
                FMetaLeft -= int(N);
                if (FMetaLeft == 0) {
                    bool Found = false;
                    const QByteArray Title = IcyStreamTitle(FMeta, &Found);
                    if (Found)
                        FS.AddTitle(StreamText(Title), FMeta);
                    FIcyState = TIcy::Audio;
                    FAudioLeft = FMetaInt;
                }
                break;
            }
            }
        }
        return true;
    }

    int OnProgress()
    {
        if (FS.Aborted)
            return 1;
        // However the server trickles, the audio must play in time.
        if (FS.StartOverdue()) {
            Failed(TStreamFailure::Stalled, FS.StartOverdueText());
            return 1;
        }
        if (!FHeadersComplete) {
            if (MsSince(FStart) > FS.Limits.HeaderMs) {
                Failed(TStreamFailure::Stalled,
                       QStringLiteral("the server gave no complete answer within %1 s").arg(FS.Limits.HeaderMs / 1000.0));
                return 1;
            }
        } else if (MsSince(FLastData) > FS.Limits.StallMs) {
            Failed(TStreamFailure::Stalled,
                   QStringLiteral("the server sent nothing for %1 s").arg(FS.Limits.StallMs / 1000.0));
            return 1;
        }
        return 0;
    }

    THttpStream::TShared &FS;
    CURL *FCurl = nullptr;
    curl_slist *FAliases = nullptr, *FRequestHeaders = nullptr;
    TMode FMode = TMode::Main;
    TResult FResult;
    bool FExpectStatus = true, FHeadersComplete = false, FDecided = false, FPlaylist = false;
    int FCode = 0;
    QByteArray FStatus;
    QList<QByteArray> FLines;
    qint64 FHeaderBytes = 0;
    int FHeaderLines = 0;
    QByteArray FBody, FSniff;
    int FMetaInt = 0, FAudioLeft = 0, FMetaLeft = 0;
    TIcy FIcyState = TIcy::Audio;
    QByteArray FMeta;
    TClock::time_point FStart, FLastData;
};

QString Resolve(const QString &Base, const QString &Ref)
{
    return QUrl(Base).resolved(QUrl(Ref)).toString();
}

bool IsHttp(const QString &Url)
{
    const QString S = QUrl(Url).scheme().toLower();
    return S == QLatin1String("http") || S == QLatin1String("https");
}

// Waits Ms, or less when the stream is aborted.
void Pause(THttpStream::TShared &S, int Ms)
{
    std::unique_lock L(S.M);
    WaitConditionFor(S.Cv, L, std::chrono::milliseconds(Ms), "THttpStream::Pause", [&] { return S.Aborted.load(); });
}

// The segments of an HLS stream into the byte stream, playlist reloads for
// a live one, until its end or a failure.
void RunHls(THttpStream::TShared &S, TFetcher &F, QString PlaylistUrl, QByteArray Body)
{
    THlsPlaylist P = ParseHlsPlaylist(Body);
    for (int Depth = 0; P.Valid && P.Master && Depth < 3; ++Depth) {
        PlaylistUrl = Resolve(PlaylistUrl, P.Variants.first());
        if (!IsHttp(PlaylistUrl))
            break;
        const TFetcher::TResult R = F.Perform(PlaylistUrl, TFetcher::TMode::Playlist);
        if (!R.Ok) {
            S.Fail(R.Why, R.Text);
            return;
        }
        P = ParseHlsPlaylist(F.Body());
    }
    if (!P.Valid || P.Master) {
        S.Fail(TStreamFailure::BadData, QStringLiteral("the HLS playlist lists no segments"));
        return;
    }
    if (P.Encrypted) {
        S.Fail(TStreamFailure::BadData, QStringLiteral("encrypted HLS streams cannot be played"));
        return;
    }
    S.SetHeaderDone();
    // A live playlist is joined near its newest segments.
    qint64 Last = P.Segments.isEmpty() ? -1 : P.Segments.first().Sequence - 1;
    if (!P.EndList && P.Segments.size() > 3)
        Last = P.Segments[P.Segments.size() - 4].Sequence;
    QString LastMap;
    int Failures = 0;
    auto Idle = TClock::now();
    for (;;) {
        bool Any = false;
        for (const THlsSegment &Seg : P.Segments) {
            if (Seg.Sequence <= Last)
                continue;
            if (S.Aborted)
                return;
            if (!Seg.Title.isEmpty())
                S.AddTitle(Seg.Title, {});
            bool Ok = true;
            TFetcher::TResult R;
            if (!Seg.MapUri.isEmpty() && Seg.MapUri != LastMap) {
                const QString MapUrl = Resolve(PlaylistUrl, Seg.MapUri);
                R = IsHttp(MapUrl) ? F.Perform(MapUrl, TFetcher::TMode::Segment) : TFetcher::TResult{};
                Ok = R.Ok;
                if (Ok)
                    LastMap = Seg.MapUri;
            }
            const QString SegUrl = Resolve(PlaylistUrl, Seg.Uri);
            if (Ok) {
                R = IsHttp(SegUrl) ? F.Perform(SegUrl, TFetcher::TMode::Segment)
                                   : TFetcher::TResult{false, TStreamFailure::BadData,
                                                       QStringLiteral("a segment is not an http address")};
                Ok = R.Ok;
            }
            if (S.Aborted)
                return;
            Last = Seg.Sequence;
            Any = true;
            // A missing segment of a live stream is skipped; three in a row end it.
            if (!Ok && (++Failures >= 3 || P.EndList || R.Why == TStreamFailure::BadData ||
                        R.Why == TStreamFailure::HeaderFlood || S.StartOverdue())) {
                S.Fail(R.Why == TStreamFailure::None ? TStreamFailure::Network : R.Why, R.Text);
                return;
            }
            if (Ok)
                Failures = 0;
        }
        if (P.EndList)
            return;
        if (Any)
            Idle = TClock::now();
        const int Target = int(std::clamp(P.TargetDuration, 1.0, 30.0) * 1000);
        if (MsSince(Idle) > std::max(S.Limits.StallMs, 3 * Target)) {
            S.Fail(TStreamFailure::Stalled, QStringLiteral("the playlist brought no new segment for %1 s")
                                                .arg(MsSince(Idle) / 1000));
            return;
        }
        Pause(S, std::min(Any ? Target : Target / 2, S.StartLeftMs()));
        if (S.Aborted || S.FailWhenStartOverdue())
            return;
        const TFetcher::TResult R = F.Perform(PlaylistUrl, TFetcher::TMode::Playlist);
        if (S.Aborted)
            return;
        if (R.Ok) {
            const THlsPlaylist Next = ParseHlsPlaylist(F.Body());
            if (Next.Valid && !Next.Master)
                P = Next;
        }
    }
}

void Run(std::shared_ptr<THttpStream::TShared> S, QString Url)
{
    TFetcher F(*S);
    const TFetcher::TResult R = F.Perform(Url, TFetcher::TMode::Main);
    if (R.Ok && F.IsPlaylist()) {
        {
            std::lock_guard L(S->M);
            S->Hls = true;
        }
        RunHls(*S, F, F.EffectiveUrl().isEmpty() ? Url : F.EffectiveUrl(), F.Body());
    } else if (!R.Ok && !S->Aborted) {
        S->Fail(R.Why, R.Text);
    }
    std::lock_guard L(S->M);
    S->Done = true;
    S->Cv.notify_all();
}

} // namespace

THttpStream::THttpStream(const QString &Url, const THttpStreamLimits &Limits) : F(std::make_shared<TShared>())
{
    F->Limits = Limits;
    F->Ring.resize(size_t(std::max(4096, Limits.RingBytes)));
    const QString U = Url.trimmed();
    if (!IsHttp(U) || QUrl(U).host().isEmpty()) {
        F->Fail(TStreamFailure::BadAddress, QStringLiteral("not an http or https address"));
        F->Done = true;
        return;
    }
    auto Finished = std::make_shared<std::atomic<bool>>(false);
    std::thread T([S = F, U, Finished]() mutable {
        Run(S, U);
        S.reset();
        Finished->store(true);
    });
    F->Thread = std::move(T);
    F->Finished = Finished;
}

THttpStream::~THttpStream()
{
    Abort();
    ReapThread(std::move(F->Thread), F->Finished);
}

void THttpStream::MarkPlaying()
{
    F->Playing = true;
}

void THttpStream::Abort()
{
    std::lock_guard L(F->M);
    F->Aborted = true;
    F->Cv.notify_all();
}

bool THttpStream::WaitForHeader(int TimeoutMs, bool *TimedOut)
{
    std::unique_lock L(F->M);
    auto Ready = [&] { return F->HeaderDone || F->Done || F->Aborted || F->Failure != TStreamFailure::None; };
    if (TimedOut)
        *TimedOut = false;
    if (TimeoutMs < 0) {
        WaitCondition(F->Cv, L, "THttpStream::WaitForHeader", Ready);
    } else if (!WaitConditionFor(F->Cv, L, std::chrono::milliseconds(TimeoutMs), "THttpStream::WaitForHeader", Ready)) {
        if (TimedOut)
            *TimedOut = true;
        return false;
    }
    return F->HeaderDone && !F->Aborted && (F->Failure == TStreamFailure::None || F->Size > 0);
}

int THttpStream::Read(uint8_t *Buf, int Size)
{
    if (Size <= 0)
        return 0;
    std::unique_lock L(F->M);
    WaitCondition(F->Cv, L, "THttpStream::Read", [&] { return F->Size > 0 || F->Done || F->Aborted; });
    if (F->Aborted)
        return -1;
    if (F->Size == 0)
        return F->Failure == TStreamFailure::None ? 0 : -1;
    size_t N = std::min(size_t(Size), F->Size);
    N = std::min(N, F->Ring.size() - F->Head);
    std::copy(F->Ring.begin() + long(F->Head), F->Ring.begin() + long(F->Head + N), Buf);
    F->Head = (F->Head + N) % F->Ring.size();
    F->Size -= N;
    F->Consumed += N;
    F->TakeTitles();
    F->Cv.notify_all();
    return int(N);
}

QByteArray THttpStream::StatusLine() const
{
    std::lock_guard L(F->M);
    return F->StatusLine;
}

QByteArray THttpStream::Headers() const
{
    std::lock_guard L(F->M);
    return F->Headers;
}

bool THttpStream::IsHls() const
{
    std::lock_guard L(F->M);
    return F->Hls;
}

THttpStreamBacklog THttpStream::Backlog() const
{
    std::lock_guard L(F->M);
    THttpStreamBacklog B;
    B.Titles = int(F->Pending.size());
    for (const TShared::TPending &P : F->Pending)
        B.TitleBytes += P.Title.size() * qint64(sizeof(QChar)) + P.Raw.size();
    B.AudioBytes = qint64(F->Size);
    return B;
}

quint64 THttpStream::TitleSerial() const
{
    std::lock_guard L(F->M);
    return F->TitleSerial;
}

QString THttpStream::Title(QByteArray *Raw) const
{
    std::lock_guard L(F->M);
    if (Raw)
        *Raw = F->TitleRaw;
    return F->Title;
}

TStreamFailure THttpStream::Failure() const
{
    std::lock_guard L(F->M);
    return F->Failure;
}

QString THttpStream::FailureText() const
{
    std::lock_guard L(F->M);
    return F->FailureText;
}

QString StreamFailureName(TStreamFailure Failure)
{
    switch (Failure) {
    case TStreamFailure::None:
        return QString();
    case TStreamFailure::BadAddress:
        return QStringLiteral("not a stream address");
    case TStreamFailure::Connect:
        return QStringLiteral("no connection");
    case TStreamFailure::Refused:
        return QStringLiteral("refused by the server");
    case TStreamFailure::Stalled:
        return QStringLiteral("the server stalled");
    case TStreamFailure::HeaderFlood:
        return QStringLiteral("endless answer header");
    case TStreamFailure::BadData:
        return QStringLiteral("unusable stream data");
    case TStreamFailure::NotAudio:
        return QStringLiteral("not playable audio");
    case TStreamFailure::Network:
        return QStringLiteral("connection lost");
    }
    return QString();
}
