/*
 * Chooses the session class for a transfer mode and words the error for downloads over their size
 * limit.
 */
#include "ftpsession.h"
#include "localsession.h"
#include "sftpsession.h"

QString TooLargeText(const QString &Remote, qint64 MaxBytes) {
    return QStringLiteral("larger than the %1 bytes allowed: ").arg(MaxBytes) + Remote;
}

std::unique_ptr<IFileSession> CreateFileSession(const TFileServerSettings &Settings, const TSessionOptions &Options) {
    switch (Settings.Mode) {
    case fmSFTP: return std::make_unique<TSftpSession>(Settings, Options);
    case fmLocal: return std::make_unique<TLocalSession>(Settings);
    // Active, passive and automatic all land here; TFtpSession reads Mode itself to pick the data
    // connection.
    default: return std::make_unique<TFtpSession>(Settings);
    }
}
