/*
 * Uploads files one by one over a single background session: Put opens it on the first call, later
 * calls reuse it, and ServerWriteNewName settles the stored name, which Put writes back into
 * ServerPath.
 */
#include "bguploader.h"

#include "core/log.h"
#include "serverwrite.h"

#include <utility>

namespace {
const QString Unit = QStringLiteral("FTPFunctions");
}

TBgUploader::TBgUploader(TFileServerSettings Settings, QString Routine)
    : FSettings(std::move(Settings)), FRoutine(std::move(Routine)) {}

TBgUploader::~TBgUploader() {
    if (FBg.IsOpen())
        BgClose(FBg);
}

bool TBgUploader::Put(const QString &LocalFile, QString &ServerPath, QString &Reason) {
    if (!FBg.IsOpen()) {
        // FTried allows one attempt per object; after a failure each further Put returns the kept
        // FOpenFailure without waiting for the server again.
        if (!FTried && !BgOpen(FBg, FSettings))
            FOpenFailure = ServerSilenceOr(FBg.OpenRefusal);
        FTried = true;
        if (!FBg.IsOpen()) {
            Reason = FOpenFailure;
            return false;
        }
    }
    const int slash = int(ServerPath.lastIndexOf(QLatin1Char('/')));
    // /a/b.mp3 gives /a and b.mp3; /b.mp3 and b.mp3 both give / and b.mp3.
    const QString dir = slash <= 0 ? QStringLiteral("/") : ServerPath.left(slash);
    const QString name = ServerPath.mid(slash + 1);
    QString stored;
    // A session the end cut, or the server dropped, is opened anew for the
    // steps that end the write (its temporary file never stays).
    const TServerWriteResult r =
        ServerWriteNewName(*FBg.Session, LocalFile, dir, name, stored, nullptr, ReopenUncut(FSettings));
    if (r.Ok()) {
        ServerPath = ServerPath.left(slash + 1) + stored;
        return true;
    }
    WriteLog(false, Unit, FRoutine, r.Error, LocalFile + QStringLiteral(" -> ") + ServerPath);
    Reason = ServerWriteFailureText(r, name);
    return false;
}
