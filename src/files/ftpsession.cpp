#include "ftpsession.h"

#include "core/endjobs.h"
#include "core/netpool.h"

#include "core/log.h"
#include "core/threadwatch.h"
#include "listparser.h"
#include "pathnames.h"

#include <QSaveFile>
#include <algorithm>
#include <cctype>
#include <QUrl>
#include <curl/curl.h>

namespace {
struct TCurlGlobal {
    TCurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};
void EnsureCurl() { static TCurlGlobal g; }

size_t WriteCb(char *Ptr, size_t Size, size_t N, void *User) {
    auto *r = static_cast<TFtpSession::TRequest *>(User);
    const size_t len = Size * N;
    // Bytes from the server: the job this runs for moves.
    if (len > 0)
        TEndJobs::Moved();
    if (r->Collect) {
        // A part never grows beyond what was asked, whatever arrives.
        const qint64 room = r->MaxBytes >= 0 ? std::max<qint64>(0, r->MaxBytes - r->Collect->size()) : qint64(len);
        r->Collect->append(Ptr, qsizetype(std::min<qint64>(room, qint64(len))));
        return len;
    }
    if (r->Out) {
        if (r->MaxBytes >= 0 && r->Received + qint64(len) > r->MaxBytes) {
            r->TooLarge = true;
            return 0;   // ends the transfer
        }
        r->Received += qint64(len);
        if (!r->Out->isOpen() && !r->Out->open(QIODevice::WriteOnly))
            return 0;
        return r->Out->write(Ptr, qint64(len)) == qint64(len) ? len : 0;
    }
    return len; // header lines of a body-less request
}

size_t ReadCb(char *Ptr, size_t Size, size_t N, void *User) {
    auto *r = static_cast<TFtpSession::TRequest *>(User);
    const qint64 got = r->In ? r->In->read(Ptr, qint64(Size * N)) : 0;
    if (got > 0)
        TEndJobs::Moved();
    return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
}

size_t HeaderCb(char *Ptr, size_t Size, size_t N, void *User) {
    auto *r = static_cast<TFtpSession::TRequest *>(User);
    const QByteArray line = QByteArray(Ptr, qsizetype(Size * N)).trimmed();
    // A reply of the server, however slow: the job this runs for moves.
    TEndJobs::Moved();
    if (r->Replies)
        r->Replies->append(line);
    // A reply of the server: three digits first (libcurl also hands over
    // header-like lines of its own).
    if (line.size() >= 3 && std::isdigit(uchar(line[0])) && std::isdigit(uchar(line[1])) &&
        std::isdigit(uchar(line[2])))
        r->LastReply = line;
    return Size * N;
}

int ProgressCb(void *User, curl_off_t, curl_off_t DlNow, curl_off_t, curl_off_t UlNow) {
    auto *r = static_cast<TFtpSession::TRequest *>(User);
    if (r->Observer)
        r->Observer->Work(r->Work, r->Work == TWorkMode::Read ? DlNow : UlNow);
    // Non-zero makes libcurl give the call up. libcurl calls this also while
    // a command waits for its answer (about once a second), so the end's
    // give-up reaches a rename whose answer stays away.
    return r->Cancelled && (*r->Cancelled)() ? 1 : 0;
}

// Failures of the data connection (where automatic mode turns to passive):
// PORT/EPRT refused, the server's connection never arrived, or the server
// accepted PORT but then could not connect to us (425 to the transfer command,
// which libcurl reports as a failed retrieval or upload).
bool IsDataConnectionFailure(int Code, int Reply) {
    return Code == CURLE_FTP_PORT_FAILED || Code == CURLE_FTP_ACCEPT_FAILED || Code == CURLE_FTP_ACCEPT_TIMEOUT ||
           (Code != CURLE_OK && Reply == 425);
}

// Failures after which the session no longer counts as connected.
bool IsConnectionFailure(int Code) {
    switch (Code) {
    case CURLE_COULDNT_RESOLVE_HOST: case CURLE_COULDNT_CONNECT: case CURLE_LOGIN_DENIED:
    case CURLE_OPERATION_TIMEDOUT: case CURLE_RECV_ERROR: case CURLE_SEND_ERROR: case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY: case CURLE_SSL_CONNECT_ERROR: case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED: case CURLE_SSL_CACERT_BADFILE: case CURLE_FTP_COULDNT_USE_REST:
        return true;
    default:
        return false;
    }
}
}

TFtpSession::TFtpSession(const TFileServerSettings &Settings) : FS(Settings) {
    EnsureCurl();
    FPassive = FS.Mode == fmPassive;
}

TFtpSession::~TFtpSession() { Disconnect(); }

QString TFtpSession::ActiveTlsRefusal() {
    return QStringLiteral("FTPS needs passive data connections here (this system's libcurl cannot protect "
                          "an active data connection); choose passive or automatic mode");
}

QString TFtpSession::StateTag() const {
    if (!FConnected)
        return QStringLiteral("D|");
    return FPassive ? QStringLiteral("P|") : QStringLiteral("A|");
}

bool TFtpSession::Fail(const QString &Text) {
    FError = Text;
    FPeer.clear();
    return false;
}

QString TFtpSession::Resolve(const QString &Path) const { return CleanServerPath(Path, FCur); }

QByteArray TFtpSession::UrlOf(const QString &Path, bool Dir) const {
    QString host = FS.Host.trimmed();
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QByteArray url = "ftp://" + QUrl::toPercentEncoding(host, "[]:") + ':' + QByteArray::number(FS.Port) + '/';
    if (Path.isEmpty())
        return url;
    // "%2F" makes the path absolute instead of relative to the login folder.
    url += "%2F";
    const QStringList segs = Path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i < segs.size(); ++i) {
        if (i > 0)
            url += '/';
        url += QUrl::toPercentEncoding(segs[i]);
    }
    if (Dir)
        url += '/';
    return url;
}

bool TFtpSession::PerformOnce(TRequest &R, int &CurlCode) {
    CurlCode = CURLE_OK;
    CURL *h = curl_easy_init();
    if (!h)
        return Fail(QStringLiteral("curl_easy_init failed"));
    char err[CURL_ERROR_SIZE] = {0};
    const QByteArray url = UrlOf(R.Path, R.Dir);
    const QByteArray user = FS.User.toUtf8(), pass = FS.Password.toUtf8();
    const QByteArray cainfo = FS.CAInfo.toLocal8Bit(), capath = FS.CAPath.toLocal8Bit();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, pass.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, err);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SHARE, FShare);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, R.WaitS > 0 ? R.WaitS * 1000L : 30000L);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, R.WaitS > 0 ? R.WaitS : 60L);
    curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, 15000L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(h, CURLOPT_FTPPORT, FPassive ? nullptr : "-");
    curl_slist *connectTo = nullptr;
    if (!FS.ConnectTo.isEmpty()) {
        connectTo = curl_slist_append(nullptr, FS.ConnectTo.toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_CONNECT_TO, connectTo);
    }
    if (FS.FTPS) {
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
        // TLS 1.2 exactly: with TLS 1.3 the session ticket can arrive after the
        // data connection has started, and servers that demand session reuse on
        // the data channel (vsftpd) then refuse it (522) or fail the transfer.
        curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!cainfo.isEmpty() || !capath.isEmpty()) {
            curl_easy_setopt(h, CURLOPT_CAINFO, cainfo.isEmpty() ? nullptr : cainfo.constData());
            curl_easy_setopt(h, CURLOPT_CAPATH, capath.isEmpty() ? nullptr : capath.constData());
        }
    } else {
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_NONE));
    }
    curl_slist *quote = nullptr;
    for (const QByteArray &q : R.Quote)
        quote = curl_slist_append(quote, q.constData());
    if (quote)
        curl_easy_setopt(h, CURLOPT_QUOTE, quote);
    if (!R.Custom.isEmpty())
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, R.Custom.constData());
    if (R.NoBody)
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    if (R.FileTime)
        curl_easy_setopt(h, CURLOPT_FILETIME, 1L);
    if (!R.Range.isEmpty())
        curl_easy_setopt(h, CURLOPT_RANGE, R.Range.constData());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteCb);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &R);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, HeaderCb);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &R);
    if (R.In) {
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, ReadCb);
        curl_easy_setopt(h, CURLOPT_READDATA, &R);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(R.In->size()));
    }
    R.Cancelled = FS.Cancelled ? &FS.Cancelled : nullptr;
    if (R.Observer || R.Cancelled) {
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, ProgressCb);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &R);
    }

    const CURLcode rc = curl_easy_perform(h);
    CurlCode = rc;
    R.Code = rc;
    long reply = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply);
    FReply = int(reply);
    FPeer.clear();
    if (rc == CURLE_OK) {
        curl_off_t ft = -1, cl = -1;
        curl_easy_getinfo(h, CURLINFO_FILETIME_T, &ft);
        curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &cl);
        R.FileTimeUtc = ft;
        R.ContentLength = cl;
        const char *entry = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry)
            R.EntryPath = QString::fromUtf8(entry);
    } else {
        // The error buffer can hold a stale note on success; read it only here.
        FError = QString::fromUtf8(err[0] ? err : curl_easy_strerror(rc));
        if (reply > 0)
            FError += QStringLiteral(" (reply %1)").arg(reply);
        // Only a refusal (4xx, 5xx) that ended the request is the server's
        // word on the failure.
        if (reply >= 400 && R.LastReply.startsWith(QByteArray::number(qlonglong(reply)) + ' '))
            FPeer = QString::fromUtf8(R.LastReply);
    }
    curl_easy_cleanup(h);
    curl_slist_free_all(quote);
    curl_slist_free_all(connectTo);
    return rc == CURLE_OK;
}

bool TFtpSession::Perform(TRequest &R) {
    TBlockingCall mark("FtpRequest");
    FDropped = false;
    if (FS.FTPS && !FPassive)
        return Fail(ActiveTlsRefusal());
    if (!FShare)
        return Fail(QStringLiteral("FTP not connected"));
    int code = 0;
    const qint64 inStart = R.In ? R.In->pos() : 0;
    if (PerformOnce(R, code))
        return true;
    if (FS.Mode == fmAuto && !FPassive && IsDataConnectionFailure(code, FReply)) {
        // Automatic mode: the first failed active data connection turns the
        // session to passive for the rest of its life.
        WriteLog(true, QStringLiteral("FTPFunctions"), QStringLiteral("FTPDataConnection"),
                 QStringLiteral("active data connection failed, using passive: ") + FError,
                 QStringLiteral("Host: ") + FS.Host);
        FPassive = true;
        if (R.In)
            R.In->seek(inStart);
        if (R.Out && R.Out->isOpen())
            R.Out->resize(0), R.Out->seek(0);
        R.Received = 0;
        if (R.Collect)
            R.Collect->clear();
        if (PerformOnce(R, code))
            return true;
    }
    if (IsConnectionFailure(code)) {
        FDropped = true;
        FConnected = false;
    }
    return false;
}

bool TFtpSession::Login(bool CheckData) {
    TRequest r;
    QList<QByteArray> replies;
    r.NoBody = true;
    r.Quote = {"FEAT"};
    r.Replies = &replies;
    int code = 0;
    if (!PerformOnce(r, code))
        return false;
    FMlsd = false;
    bool inFeat = false;
    for (const QByteArray &l : replies) {
        if (l.startsWith("211"))
            inFeat = !inFeat || l.startsWith("211-");
        else if (inFeat && (l.toUpper().startsWith("MLST") || l.toUpper().startsWith("MLSD")))
            FMlsd = true;
    }
    QString entry = r.EntryPath;
    FCur = entry.startsWith(QLatin1Char('/')) ? CleanServerPath(entry) : QStringLiteral("/");
    if (CheckData) {
        // Automatic mode checks the data connection while connecting, so the
        // fall-back happens here rather than at the first listing.
        QByteArray sink;
        TRequest l;
        l.Path = FCur;
        l.Dir = true;
        l.Collect = &sink;
        if (FMlsd)
            l.Custom = "MLSD";
        if (!PerformOnce(l, code))
            return false;
    }
    return true;
}

bool TFtpSession::Connect() {
    if (FConnected)
        return true;
    Disconnect();
    FError.clear();
    FReply = 0;
    if (FS.FTPS && FS.Mode == fmActive)
        return Fail(ActiveTlsRefusal());
    NewConnectionCache();
    bool ok = false;
    if (FS.Mode == fmAuto) {
        // Active first, passive when that fails (TLS data connections cannot be
        // active here, so FTPS starts passive).
        FPassive = FS.FTPS;
        ok = Login(!FPassive);
        if (!ok && !FPassive) {
            FPassive = true;
            ok = Login(false);
        }
    } else {
        FPassive = FS.Mode == fmPassive;
        ok = Login(false);
    }
    FConnected = ok;
    if (!ok) {
        curl_share_cleanup(FShare);
        FShare = nullptr;
    }
    return ok;
}

void TFtpSession::Disconnect() {
    // While the network work is given up (the program ends), a control
    // connection the server no longer answers on would hold libcurl's goodbye
    // (QUIT) for its whole reply limit: a short NOOP finds that out first,
    // and a silent connection is dropped without a goodbye.
    if (FConnected && FShare && NetAborting()) {
        TRequest r;
        r.NoBody = true;
        r.Quote = {"NOOP"};
        r.WaitS = 1;
        int code = 0;
        PerformOnce(r, code);
    }
    FConnected = false;
    if (FShare) {
        curl_share_cleanup(FShare);
        FShare = nullptr;
    }
}

void TFtpSession::NewConnectionCache() {
    if (FShare)
        curl_share_cleanup(FShare);
    FShare = curl_share_init();
    curl_share_setopt(FShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(FShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

bool TFtpSession::KeepAlive() {
    if (!FConnected)
        return false;
    // The NOOP goes over the cached control connection. That connection can be
    // stuck (the server never answers on it) while the server itself is fine,
    // so the wait is short and a silent or broken connection is replaced by a
    // fresh login before the session counts as lost.
    const long waitS = 10;
    TRequest r;
    r.NoBody = true;
    r.Quote = {"NOOP"};
    r.WaitS = waitS;
    int code = 0;
    FDropped = false;
    if (PerformOnce(r, code))
        return true;
    if (!IsConnectionFailure(code))
        return false; // the server answered (a refusal): the connection is alive
    WriteLog(true, QStringLiteral("FTPFunctions"), QStringLiteral("FTPKeepAlive"),
             QStringLiteral("control connection did not answer, logging in afresh: ") + FError,
             QStringLiteral("Host: ") + FS.Host);
    NewConnectionCache();
    TRequest again;
    again.NoBody = true;
    again.Quote = {"NOOP"};
    again.WaitS = waitS;
    if (PerformOnce(again, code))
        return true;
    if (IsConnectionFailure(code)) {
        FDropped = true;
        FConnected = false;
    }
    return false;
}

bool TFtpSession::RealPath(const QString &Path, QString &Resolved) {
    if (!IsSafeServerPath(Path))
        return Fail(QStringLiteral("invalid characters in path"));
    Resolved = Resolve(Path);
    return true;
}

bool TFtpSession::ChangeDir(const QString &Dir) {
    if (!IsSafeServerPath(Dir))
        return Fail(QStringLiteral("invalid characters in path"));
    const QString target = Resolve(Dir);
    TRequest r;
    r.Path = target;
    r.Dir = true;
    r.NoBody = true;
    if (!Perform(r))
        return false;
    FCur = target;
    return true;
}

bool TFtpSession::List(const QString &Dir, TRemoteEntries &Entries) {
    Entries.clear();
    FGaps = {};
    if (!IsSafeServerPath(Dir))
        return Fail(QStringLiteral("invalid characters in path"));
    QByteArray data;
    TRequest r;
    r.Path = Dir.isEmpty() ? FCur : Resolve(Dir);
    r.Dir = true;
    r.Collect = &data;
    if (FMlsd)
        r.Custom = "MLSD";
    if (!Perform(r))
        return false;
    Entries = ParseListing(data, FMlsd, QDateTime::currentDateTimeUtc(), &FGaps);
    return true;
}

bool TFtpSession::QuoteOp(const QList<QByteArray> &Commands) {
    TRequest r;
    r.NoBody = true;
    r.Quote = Commands;
    return Perform(r);
}

bool TFtpSession::DeleteFile(const QString &Path) {
    if (!IsSafeServerPath(Path))
        return Fail(QStringLiteral("invalid characters in path"));
    return QuoteOp({"DELE " + Resolve(Path).toUtf8()});
}

bool TFtpSession::RemoveDir(const QString &Path) {
    if (!IsSafeServerPath(Path))
        return Fail(QStringLiteral("invalid characters in path"));
    return QuoteOp({"RMD " + Resolve(Path).toUtf8()});
}

bool TFtpSession::MakeDir(const QString &Path) {
    if (!IsSafeServerPath(Path))
        return Fail(QStringLiteral("invalid characters in path"));
    return QuoteOp({"MKD " + Resolve(Path).toUtf8()});
}

bool TFtpSession::Rename(const QString &OldPath, const QString &NewPath) {
    if (!IsSafeServerPath(OldPath) || !IsSafeServerPath(NewPath))
        return Fail(QStringLiteral("invalid characters in path"));
    return QuoteOp({"RNFR " + Resolve(OldPath).toUtf8(), "RNTO " + Resolve(NewPath).toUtf8()});
}

bool TFtpSession::FileSize(const QString &Path, qint64 &Size) {
    Size = -1;
    if (!IsSafeServerPath(Path))
        return Fail(QStringLiteral("invalid characters in path"));
    TRequest r;
    r.Path = Resolve(Path);
    r.NoBody = true;
    if (!Perform(r))
        return false;
    Size = r.ContentLength;
    return Size >= 0;
}

bool TFtpSession::FileTime(const QString &Path, QDateTime &Utc) {
    Utc = QDateTime();
    if (!IsSafeServerPath(Path))
        return Fail(QStringLiteral("invalid characters in path"));
    TRequest r;
    r.Path = Resolve(Path);
    r.NoBody = true;
    r.FileTime = true;
    if (!Perform(r))
        return false;
    if (r.FileTimeUtc <= 0)
        return Fail(QStringLiteral("no modification time"));
    Utc = QDateTime::fromSecsSinceEpoch(r.FileTimeUtc, Qt::UTC);
    return true;
}

bool TFtpSession::Download(const QString &Remote, const QString &LocalFile, ITransferObserver *Observer,
                           qint64 MaxBytes) {
    if (!IsSafeServerPath(Remote))
        return Fail(QStringLiteral("invalid characters in path"));
    // The data go to a temporary file beside the target, which replaces the
    // target only when complete: a broken transfer leaves the old file.
    QSaveFile out(LocalFile);
    TRequest r;
    r.Path = Resolve(Remote);
    r.Out = &out;
    r.MaxBytes = MaxBytes;
    r.Observer = Observer;
    r.Work = TWorkMode::Read;
    if (!Perform(r)) {
        out.cancelWriting();
        if (r.TooLarge)
            return Fail(TooLargeText(Remote, MaxBytes));
        return false;
    }
    // An empty file sends no data at all.
    if (!out.isOpen() && !out.open(QIODevice::WriteOnly))
        return Fail(QStringLiteral("cannot write ") + LocalFile);
    if (!out.commit())
        return Fail(QStringLiteral("cannot write ") + LocalFile);
    return true;
}

bool TFtpSession::ReadPart(const QString &Remote, qint64 Offset, qint64 Bytes, QByteArray &Data) {
    Data.clear();
    if (!IsSafeServerPath(Remote))
        return Fail(QStringLiteral("invalid characters in path"));
    if (Offset < 0 || Bytes < 0)
        return Fail(QStringLiteral("invalid part of ") + Remote);
    if (Bytes == 0)
        return true;
    // REST and RETR, and libcurl closes the data connection (ABOR) once the
    // last byte asked for has arrived: the control connection stays usable.
    TRequest r;
    r.Path = Resolve(Remote);
    r.Collect = &Data;
    r.MaxBytes = Bytes;
    r.Range = QByteArray::number(Offset) + '-' + QByteArray::number(Offset + Bytes - 1);
    r.Work = TWorkMode::Read;
    // A part that begins at or beyond the end transfers nothing, and libcurl
    // then leaves the connection in a state where the next SIZE reads no
    // size: the next request logs in afresh.
    if (Perform(r)) {
        if (Data.isEmpty())
            NewConnectionCache();
        return true;
    }
    Data.clear();
    if (r.Code == CURLE_BAD_DOWNLOAD_RESUME && !FDropped) {
        FError.clear();
        NewConnectionCache();
        return true;
    }
    return false;
}

bool TFtpSession::Upload(const QString &LocalFile, const QString &Remote, ITransferObserver *Observer) {
    if (!IsSafeServerPath(Remote))
        return Fail(QStringLiteral("invalid characters in path"));
    QFile in(LocalFile);
    if (!in.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("cannot read ") + LocalFile);
    TRequest r;
    r.Path = Resolve(Remote);
    r.In = &in;
    r.Observer = Observer;
    r.Work = TWorkMode::Write;
    if (Perform(r))
        return true;
    if (FS.FTPS && FReply == 426 && !FDropped) {
        // Some servers fail a protected upload when the end of the TLS stream
        // races the end of the data; the file is sent once more.
        WriteLog(true, QStringLiteral("FTPFunctions"), QStringLiteral("FTPUpload"), FError,
                 QStringLiteral("File: ") + Remote);
        in.seek(0);
        // A fresh control connection: the failed one's TLS session is not reused.
        NewConnectionCache();
        return Perform(r);
    }
    return false;
}
