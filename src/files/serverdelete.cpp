#include "serverdelete.h"

#include "bgsession.h"
#include "core/log.h"
#include "core/netpool.h"
#include "core/texts/texts.h"
#include "serverwrite.h"

#include <QMetaObject>
#include <QPointer>

namespace {
const QString Unit = QStringLiteral("FTPFunctions");
}

QString ServerDeletedText(int Count) {
    if (Count <= 0)
        return QString();
    return Count == 1 ? Tr(QStringLiteral("FTP-Del-File-OK-Msg"))
                      : TransLang(QStringLiteral("FTP-Del-Files-OK-Msg"), {Count});
}

void ServerDeleteAsync(const TFileServerSettings &Settings, const QList<TServerDelete> &Items, QObject *Context,
                       TServerDeleteDone Done) {
    QPointer<QObject> ctx(Context);
    NetPool().start([Settings, Items, ctx, Done = std::move(Done)] {
        QList<TServerDeleted> out;
        TBgSession bg;
        const bool open = BgOpen(bg, Settings);
        const QString closed = open ? QString() : ServerSilenceOr(bg.OpenRefusal);
        for (const TServerDelete &d : Items) {
            TServerDeleted r;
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
            out << r;
        }
        if (open)
            BgClose(bg);
        if (!ctx)
            return;
        QMetaObject::invokeMethod(
            ctx.data(),
            [out, Done] {
                if (Done)
                    Done(out);
            },
            Qt::QueuedConnection);
    });
}
