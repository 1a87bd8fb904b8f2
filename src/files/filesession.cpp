#include "ftpsession.h"
#include "localsession.h"
#include "sftpsession.h"

std::unique_ptr<IFileSession> CreateFileSession(const TFileServerSettings &Settings, const TSessionOptions &Options) {
    switch (Settings.Mode) {
    case fmSFTP: return std::make_unique<TSftpSession>(Settings, Options);
    case fmLocal: return std::make_unique<TLocalSession>(Settings);
    default: return std::make_unique<TFtpSession>(Settings);
    }
}
