#pragma once
// Voice tracks recorded but not yet on the file server. Each take waits in
// the folder "PendingTakes" of the program's data folder (not the temporary
// folder, which the system may empty) and is listed in its file
// "takes.json" with the name and folder it is to be uploaded as; the list
// survives a restart. A take leaves the list only when its upload
// succeeded; nothing here ever deletes a take that is listed. Several
// instances of the program may share the list: every change is made under
// a lock file beside it, and each take carries a claim, written in the list,
// that names the one instance that uploads it.
//
// Every call may wait for the lock (another instance's change): the window
// never calls them itself but through a worker (TMainRecorder's queue).

#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <functional>
#include <atomic>
#include <cstdint>
#include <memory>

class QLockFile;

struct TPendingTake {
    QString File;            // the take in the pending folder
    QString Name;            // "VT - yyyy-mm-dd_hh-nn-ss" + extension
    QString Dir;             // the voice-track folder it is meant for
    QString Ext;             // ".ogg", ".mp3", ".wav"
    int64_t Frames = 0;      // frames the encoder was given
    int Rate = 44100;
    bool Incomplete = false; // the encoder ended during the recording: only part of it
    // The instance that uploads it ("host pid run"; empty: none) and when it
    // last said so (seconds since the epoch).
    QString Claim = {};
    qint64 ClaimTime = 0;
};

class TPendingTakes {
public:
    // Folder: where the takes and their list live (created on first use).
    // Each object is one instance as far as claims go.
    explicit TPendingTakes(const QString &Folder);
    static QString DefaultFolder(); // the program folder + "/PendingTakes"
    QString Folder() const { return FFolder; }

    // Moves Take.File into the folder (a copy when a move is not possible;
    // the original stays then) and lists it, both under the list's lock (a
    // take is never moved away from where its list entry names it); Take.File names the listed
    // file afterwards. False when the take could not be kept here (it then
    // stays where it was, listed under that path) or not listed at all.
    // Move false: listed where it is (an encoder still writes it). The take
    // is claimed by this instance.
    bool Add(TPendingTake &Take, bool Move = true);
    // Claims every complete take whose file is there and that no other
    // running instance claims (a claim of an instance that ended, or one from
    // another machine not renewed for an hour, is taken over); the claims
    // this instance holds are renewed. The list afterwards; Ok false when it
    // could not be locked or written (nothing is claimed then).
    QList<TPendingTake> Claim(bool *Ok = nullptr);
    // This instance ends: its claims are given up, so that another instance
    // (or the next start) uploads what it leaves.
    void Release();
    // The claim this object writes.
    QString Owner() const { return FOwner; }
    // The program ends by Deadline: from now on no change waits for another
    // instance's lock beyond it (one that cannot have the lock by then is
    // not made). Copies of this object made before share it.
    void GiveUpBy(const QDeadlineTimer &Deadline);
    // The take is on the server: out of the list (its file is the caller's).
    void Remove(const QString &File);
    // Marks a listed take incomplete.
    void SetIncomplete(const QString &File);
    QList<TPendingTake> Takes() const;
    bool Contains(const QString &File) const;

private:
    bool Save(const QList<TPendingTake> &Takes) const;
    QString ListFile() const;
    QString LockFile() const { return ListFile() + QStringLiteral(".lock"); }
    // Takes the list's lock (waiting a while for another instance); logged
    // when it cannot be had.
    bool Lock(QLockFile &Lock) const;
    // Changes the list under the lock; Edit says whether it changed anything.
    void Change(const std::function<bool(QList<TPendingTake> &)> &Edit);

    QString FFolder;
    QString FOwner;
    // When the lock waits give up (QDeadlineTimer's deadline in ms; none: 0).
    std::shared_ptr<std::atomic<qint64>> FGiveUpAt = std::make_shared<std::atomic<qint64>>(0);
};
