/*
 * Deletes a list of server files and folders in a job that uses one session of its own for all of
 * them. The work step adds one result per item to a shared list, in the order of Items, and the
 * completion step hands that list to Done. A failed item does not keep the later ones from being
 * tried.
 */
#include "serverdelete.h"

#include "bgsession.h"
#include "core/log.h"
#include "core/texts/texts.h"
#include "serverwrite.h"

#include <atomic>
#include <memory>

namespace {
const QString Unit = QStringLiteral("FTPFunctions");
}

QString ServerDeletedText(int Count) {
    // No text when nothing was deleted; a single deletion has a text of its own that takes no
    // number.
    if (Count <= 0)
        return QString();
    return Count == 1 ? Tr(QStringLiteral("FTP-Del-File-OK-Msg"))
                      : TransLang(QStringLiteral("FTP-Del-Files-OK-Msg"), {Count});
}

void ServerDeleteAsync(const TFileServerSettings &Settings, const QList<TServerDelete> &Items, TEndJobList &Jobs,
                       TServerDeleteDone Done) {
    // The steps own the list and the stop flag together through shared pointers, so neither
    // depends on this function's locals.
    auto out = std::make_shared<QList<TServerDeleted>>();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    const TEndJobCaption said =
        Items.size() == 1 ? TEndJobCaption(QStringLiteral("FTP-Del-Close-Wait-Spk"), {ServerFileName(Items.first().Path)})
                          : TEndJobCaption(QStringLiteral("FTP-Dels-Close-Wait-Spk"), {int(Items.size())});
    Jobs.Hold(TEndJobs::Start(
        said, {QStringLiteral("server delete of ") + (Items.isEmpty() ? QString() : Items.first().Path),
               [Settings = StoppedBy(Settings, stop), Items, out] {
                   TBgSession bg;
                   const bool open = BgOpen(bg, Settings);
                   const QString closed = open ? QString() : ServerSilenceOr(bg.OpenRefusal);
                   for (const TServerDelete &d : Items) {
                       TServerDeleted r;
                       // Without a session every item fails with the same reason, and bg.Session
                       // is not touched.
                       if (!open) {
                           r.Reason = closed;
                       } else if (!(r.Ok = d.Folder ? bg.Session->RemoveDir(d.Path) : bg.Session->DeleteFile(d.Path))) {
                           WriteLog(false, Unit, QStringLiteral("ServerDelete"), bg.Session->LastError(), d.Path);
                           // A refusal in the server's words; a lost connection as no answer.
                           if (bg.Session->LastFailureDropped() || !bg.Session->IsConnected())
                               r.Reason = ServerSilenceOr(QString());
                           else if (!bg.Session->LastPeerReason().isEmpty())
                               r.Reason = ServerSilenceOr(bg.Session->LastPeerReason());
                       }
                       *out << r;
                   }
                   if (open)
                       BgClose(bg);
               },
               [out, Done] {
                   if (Done)
                       Done(*out);
               },
               [stop] { stop->store(true); }}));
}
