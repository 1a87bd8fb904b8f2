#pragma once
// FTP and FTPS (explicit TLS, required) through libcurl: one easy handle per
// call over a shared connection cache; the session keeps its current folder
// itself and lists by MLSD where the server offers it, else by LIST.

#include "ifilesession.h"

#include <QByteArray>
#include <QFile>

typedef void CURL;
typedef void CURLSH;
struct curl_slist;

class TFtpSession : public IFileSession {
public:
    explicit TFtpSession(const TFileServerSettings &Settings);
    ~TFtpSession() override;

    bool Connect() override;
    void Disconnect() override;
    bool IsConnected() const override { return FConnected; }
    QString StateTag() const override;
    TFileServerId ServerId() const override { return TFileServerId::Of(FS); }
    QString Place() const override { return IFileSession::Place() + FS.FTPRoot; }
    bool KeepAlive() override;
    QString CurrentDir() const override { return FCur; }
    bool ChangeDir(const QString &Dir) override;
    bool RealPath(const QString &Path, QString &Resolved) override;
    bool List(const QString &Dir, TRemoteEntries &Entries) override;
    bool DeleteFile(const QString &Path) override;
    bool RemoveDir(const QString &Path) override;
    bool MakeDir(const QString &Path) override;
    bool Rename(const QString &OldPath, const QString &NewPath) override;
    bool FileSize(const QString &Path, qint64 &Size) override;
    bool FileTime(const QString &Path, QDateTime &Utc) override;
    bool Download(const QString &Remote, const QString &LocalFile, ITransferObserver *Observer,
                  qint64 MaxBytes = -1) override;
    bool Upload(const QString &LocalFile, const QString &Remote, ITransferObserver *Observer) override;
    bool ReadPart(const QString &Remote, qint64 Offset, qint64 Bytes, QByteArray &Data) override;
    QString LastError() const override { return FError; }
    QString LastPeerReason() const override { return FPeer; }
    int LastReplyCode() const override { return FReply; }
    bool LastFailureDropped() const override { return FDropped; }

    bool IsPassive() const { return FPassive; }
    bool UsesMlsd() const { return FMlsd; }
    TListingGaps LastListingGaps() const override { return FGaps; }
    // The text given when FTPS is asked for with active data connections.
    static QString ActiveTlsRefusal();

    struct TRequest {
        QString Path;           // absolute server path; empty: the login folder
        bool Dir = false;       // a folder URL (ends with "/")
        bool NoBody = false;
        bool FileTime = false;
        QList<QByteArray> Quote;
        QByteArray Custom;      // custom list command (MLSD)
        QByteArray *Collect = nullptr;
        QFileDevice *Out = nullptr; // download target, opened on the first data
        qint64 MaxBytes = -1;       // >= 0: the download stops beyond this many bytes
        QByteArray Range;           // "first-last": only these bytes (libcurl ends the transfer after them)
        qint64 Received = 0;
        bool TooLarge = false;
        QString OutName;
        QFile *In = nullptr;    // upload source
        ITransferObserver *Observer = nullptr;
        TWorkMode Work = TWorkMode::Read;
        QList<QByteArray> *Replies = nullptr;
        QByteArray LastReply;   // the server's last reply line ("553 ...")
        long WaitS = 0;         // >0: shorter connect and reply limits (seconds)
        const std::function<bool()> *Cancelled = nullptr; // the settings' give-up question
        // results
        long long FileTimeUtc = -1;
        long long ContentLength = -1;
        QString EntryPath;
        int Code = 0;           // libcurl's result of the last attempt
    };

private:
    bool Perform(TRequest &R);
    bool PerformOnce(TRequest &R, int &CurlCode);
    bool Login(bool CheckData);
    QByteArray UrlOf(const QString &Path, bool Dir) const;
    bool Fail(const QString &Text);
    QString Resolve(const QString &Path) const;
    bool QuoteOp(const QList<QByteArray> &Commands);
    void NewConnectionCache();

    TFileServerSettings FS;
    CURLSH *FShare = nullptr;
    bool FConnected = false;
    bool FPassive = false;
    bool FMlsd = false;
    TListingGaps FGaps;
    bool FDropped = false;
    QString FCur = QStringLiteral("/");
    QString FError;
    QString FPeer; // the server's refusal of the last failure
    int FReply = 0;
};
