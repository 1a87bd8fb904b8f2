/*
 * Downloads a message file in a background job and posts the outcome to the context's thread. A
 * generation number, Latest, sits in a block shared by the fetcher, its jobs and the posted
 * answers. Fetch, Retire and the destructor raise it; a job compares its own number with it before
 * starting, during the transfer and at both steps of the delivery, so an outdated fetch ends
 * without an answer.
 */
#include "lpmsgfetch.h"

#include "core/log.h"
#include "core/endjobs.h"
#include "files/bgsession.h"
#include "library/msgwatch/msgnames.h"
#include "platform/appdirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <atomic>

struct TLpMsgFetch::TShared : std::enable_shared_from_this<TLpMsgFetch::TShared> {
    QMutex Lock;
    QPointer<QObject> Context;
    TDone Done;
    std::atomic<quint64> Latest{0};
    std::atomic<int> Running{0};

    // Called from the job, or directly from Fetch for a refused name. The lock keeps the
    // destructor from clearing Context between the check and the posting. The call is queued even
    // on the same thread, so Fetch has returned its generation before Done sees it.
    void Deliver(quint64 Gen, bool Ok, const QString &Local) {
        QMutexLocker l(&Lock);
        if (!Context || Latest.load() != Gen)
            return;
        TDone done = Done;
        QMetaObject::invokeMethod(
            Context.data(),
            [done, Gen, Ok, Local, Self = shared_from_this()] {
                // Checked again on arrival: a newer fetch may have started meanwhile.
                if (Self->Latest.load() == Gen)
                    done(Gen, Ok, Local);
            },
            Qt::QueuedConnection);
    }
};

TLpMsgFetch::TLpMsgFetch(QObject *AContext, TDone ADone) : F(std::make_shared<TShared>()) {
    F->Context = AContext;
    F->Done = std::move(ADone);
}

TLpMsgFetch::~TLpMsgFetch() {
    // Waits for a Deliver in progress. Raising Latest as well drops answers already posted but not
    // yet run.
    QMutexLocker l(&F->Lock);
    F->Context = nullptr;
    F->Latest = F->Latest.load() + 1;
}

QString TLpMsgFetch::LocalDir() {
    const QString Dir = AppDirs::KalvoraTempDir() + QStringLiteral("/msg");
    QDir().mkpath(Dir);
    return Dir;
}

QString TLpMsgFetch::LocalPathOf(const QString &AName) {
    if (!IsMessageName(AName))
        return QString();
    return LocalDir() + QLatin1Char('/') + AName;
}

// With fetch 4 running, Latest becomes 5: fetch 4 no longer matches, and the next Fetch gets 6.
void TLpMsgFetch::Retire() { F->Latest = F->Latest.load() + 1; }

// Retired jobs count too, until they have run out.
bool TLpMsgFetch::Busy() const { return F->Running.load() > 0; }

quint64 TLpMsgFetch::Fetch(const TFileServerSettings &ASettings, const QString &AServerPath, const QString &AName) {
    const quint64 Gen = F->Latest.load() + 1;
    F->Latest = Gen;
    const QString Local = LocalPathOf(AName);
    // A refused name still uses up a generation, so it retires the fetch before it and answers
    // with a failure.
    if (Local.isEmpty()) {
        F->Deliver(Gen, false, QString());
        return Gen;
    }
    ++F->Running;
    // The task holds the shared part only: the fetcher may go first.
    std::shared_ptr<TShared> S = F;
    // A newer fetch forgets this one's handle: the end still waits for it
    // until its transfer gave up.
    FJob = TEndJobs::Start(TEndJobCaption(QStringLiteral("Lp-Msg-Close-Wait-Spk"), {AName}),
                           {QStringLiteral("message fetch of ") + AServerPath, [S, Gen, ASettings, AServerPath, Local] {
        bool Ok = false;
        // A fetch outdated before its job began must not empty the folder, which may already hold
        // the newer copy.
        if (S->Latest.load() == Gen) {
            // The folder keeps the last message only.
            const QDir Dir(QFileInfo(Local).absolutePath());
            for (const QString &N : Dir.entryList(QDir::Files | QDir::Hidden))
                QFile::remove(Dir.filePath(N));
            TBgSession Bg;
            // A newer fetch or the fetcher's end gives this one up.
            TFileServerSettings Settings = ASettings;
            // The caller's own cancel check, if there is one, keeps working beside the generation
            // check.
            Settings.Cancelled = [S, Gen, Asked = ASettings.Cancelled] {
                return S->Latest.load() != Gen || (Asked && Asked());
            };
            if (BgOpen(Bg, Settings)) {
                Ok = Bg.Session->Download(AServerPath, Local, nullptr) && QFileInfo(Local).isFile();
                if (!Ok)
                    WriteLog(false, QStringLiteral("LaunchpadHost"), QStringLiteral("FetchMessage"),
                             QStringLiteral("download failed: ") + Bg.Session->LastError(), AServerPath);
                BgClose(Bg);
            } else {
                WriteLog(false, QStringLiteral("LaunchpadHost"), QStringLiteral("FetchMessage"),
                         QStringLiteral("no connection to the file server"), AServerPath);
            }
        }
        // Lowered before the answer is posted, so Done does not find Busy true on account of its
        // own fetch.
        --S->Running;
        S->Deliver(Gen, Ok, Ok ? Local : QString());
    }, {}, [S, Gen] {
        // Given up at the end: its transfer stops and its answer is dropped.
        quint64 g = Gen;
        // Raises Latest only while this fetch is the newest: for fetch 7, 7 becomes 8, but an 8
        // set by a newer fetch stays. The exchange writes to g when it fails, hence the local
        // copy.
        S->Latest.compare_exchange_strong(g, Gen + 1);
    }});
    return Gen;
}
