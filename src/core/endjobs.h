#pragma once
// The program's long jobs (a save's upload, a restore's write, a trim, a
// take's upload, a pad's fetch) start here and nowhere else: starting one
// registers it with the program's end, which waits for it within its bound
// and, past it, gives it up (written to the log, its answer dropped). A
// job's handle comes only from its start, so there is no job the end does
// not know of, and no registration without its job.
//
//   FSave = TEndJobs::Start(TEndJobCaption(QStringLiteral("PL-Save-Close-Wait"), {Name}),
//       {QStringLiteral("upload of ") + Name,
//       [=] { Upload(...); },               // worker: values only
//       [this] { Report(); },               // main thread, unless given up
//       [] { SetNetAborting(true); }});     // the end gives it up
//
// Main thread only (the work itself runs on its worker).

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

enum class TEndJobPlace {
    Pool,      // the network pool: a transfer, a request
    OwnThread, // a thread of its own: an encoder, a write to a folder that may hang
};

// What an end that a presenter asked for says while it waits for the job:
// a key of the language files and its arguments (the file, the name), given
// at the job's start, so that no job runs without the words for its wait.
class TEndJobCaption {
public:
    explicit TEndJobCaption(QString Key, QVariantList Args = {}) : FKey(std::move(Key)), FArgs(std::move(Args)) {}
    const QString &Key() const { return FKey; }
    const QVariantList &Args() const { return FArgs; }

private:
    QString FKey;
    QVariantList FArgs;
};

struct TEndJobSpec {
    QString What;                 // for the log ("upload of …")
    std::function<void()> Work;   // on its worker
    std::function<void()> Then;   // on the main thread once Work returned; dropped when the
                                  // end gave the job up or its handle went
    std::function<void()> GiveUp; // on the main thread, when the end gives the job up (also when
                                  // its handle went: it reaches its owner only through a guard)
    TEndJobPlace Place = TEndJobPlace::Pool;
};

class TEndJobs;

// The owner's handle of a running job. Its end (or Forget) drops the
// answer; the end still knows the work until it has returned.
class TEndJob {
public:
    TEndJob() = default; // holds no job
    ~TEndJob();
    TEndJob(TEndJob &&Other) noexcept;
    TEndJob &operator=(TEndJob &&Other) noexcept;
    TEndJob(const TEndJob &) = delete;
    TEndJob &operator=(const TEndJob &) = delete;
    // Started, not answered and not given up.
    bool Running() const;
    // The answer is no longer wanted.
    void Forget();

private:
    friend class TEndJobs;
    explicit TEndJob(quint64 Id) : FId(Id) {}
    quint64 FId = 0;
};

class TEndJobs {
public:
    TEndJobs() = delete;
    // The one way to start a job that writes or transfers; Said: the words
    // for its wait. The owner holds the handle (or a TEndJobList does).
    [[nodiscard]] static TEndJob Start(TEndJobCaption Said, TEndJobSpec Spec);
    // A job whose work writes through a face of its peer that only this
    // runner makes: TFace hides its constructor and befriends TEndJobs, so
    // no write runs but in a job the end knows of. The face is made on the
    // worker from FaceArgs and handed to Work.
    template <class TFace, class... TArgs>
    [[nodiscard]] static TEndJob StartWriting(TEndJobCaption Said, QString What, std::function<void(TFace &)> Work,
                                              std::function<void()> Then, std::function<void()> GiveUp,
                                              TArgs... FaceArgs) {
        return Start(std::move(Said), {std::move(What),
                                       [Work = std::move(Work), FaceArgs...] {
                                           TFace face(FaceArgs...);
                                           Work(face);
                                       },
                                       std::move(Then), std::move(GiveUp)});
    }
    // A short request that writes nothing (a listing, a look-up, a probe):
    // Work runs on the network pool and finds its own way back; the end
    // does not wait for it (its transfers give up with NetAborting, its
    // answer is dropped past the event loop).
    static void StartShort(std::function<void()> Work);

    static int Running();
    static QStringList RunningNames();
    // The words for the waits of the jobs registered now, in the order they started.
    static QList<TEndJobCaption> RunningCaptions();
    // The bound is spent: every job registered now is given up (logged) and
    // its answer dropped. What was given up.
    static QStringList GiveUpAll();
    // The end's record: what it gave up since the record was cleared.
    static QStringList GivenUp();
    static void ClearRecord();

    // The work of the job running on this thread made progress (a reply of
    // its peer, bytes moved): the sessions and the database call it on the
    // job's worker, where it marks that job; on any other thread it does
    // nothing. Any thread.
    static void Moved();
    // Milliseconds since the job registered now that moved last did so (or
    // started); 0 when none is registered. An end a presenter waits for
    // goes on waiting while this stays below its bound.
    static qint64 StillMs();
    // How often the jobs registered now have moved since they started: grows
    // while work moves (for the end's word that it does).
    static quint64 Moves();
};

// Jobs registered now (the end waits for them).
inline int EndJobsRunning() { return TEndJobs::Running(); }
