#pragma once
// The one way anything is written to the file server: uploads, renames and
// new folders of every feature go through ServerWrite, on the thread that
// owns the session (a worker with a background session of its own, or the
// main session where the window still writes itself).
//
// Just before writing, the target's name is looked up in its folder's
// listing: present, absent, or cannot tell (the folder could not be listed,
// or a line of it that could not be read may be that name). A present target is replaced only
// when it is the writer's own document, unchanged on the server since it was
// opened or last saved (its origin), or when the presenter said yes to
// replacing that very path (a consent only the question makes); callers
// have no other way to replace. "Cannot tell" is refused. New
// content goes to a temporary name beside the target first and takes the
// target's name only when it is whole: where a server cannot rename over a
// file, the old file steps aside and is put back when the new one cannot
// take its place.

#include "ifilesession.h"
#include "replaceconsent.h"

#include "core/endjoblist.h"

#include <atomic>
#include <functional>
#include <memory>

enum class TWriteKind {
    Upload,  // From: a local file; its content becomes To
    Rename,  // From: a server file, which gets the name To
    MakeDir, // To: a new folder (a server never makes one over an existing name)
};

// A document's file on the server as the server held it when the document
// was fetched from it (ServerFetch) or last written to it (a write's
// Written): nothing else makes one, so a writer never takes a file it finds
// just before it writes for its own. Unknown (the default, or neither size
// nor time given by the listing): never taken for unchanged.
class TServerOrigin {
public:
    TServerOrigin() = default;
    const QString &Path() const { return FPath; }
    // The server and root the file lies on (IFileSession::Place): a file of
    // the same path on another server is no document's own.
    const QString &Place() const { return FPlace; }
    qint64 Size() const { return FSize; }
    const QDateTime &ModTimeUtc() const { return FModTimeUtc; }
    bool Known() const { return !FPath.isEmpty() && (FSize >= 0 || FModTimeUtc.isValid()); }
    // Whether Entry (the listing's row of Path now) is still what was held then.
    bool Unchanged(const TRemoteEntry &Entry) const;
    bool operator==(const TServerOrigin &) const = default;

private:
    QString FPath;
    QString FPlace;
    qint64 FSize = -1;
    QDateTime FModTimeUtc;
    friend struct TServerOriginListing; // the fetch's and the write's own
};

struct TServerWrite {
    TWriteKind Kind = TWriteKind::Upload;
    QString From;
    QString To; // server path written

    // An upload of From over the writer's own file as Own holds it (To is
    // its path): replaced only while the server still holds it so.
    static TServerWrite UploadOver(const QString &From, const TServerOrigin &Own);
    // The writer's own file: replaced when To is it and it is unchanged.
    const TServerOrigin &Origin() const { return FOrigin; }

    // Asks the presenter whether To may be replaced (Question: the words,
    // else the common question): the yes for this write's own target.
    std::optional<TReplaceConsent> AskReplace(const QString &Question = QString()) const;
    // The presenter's yes to replacing To goes into this write. The first
    // run of the write that is done uses it up: a later run of the write, or
    // of a copy of it (the same write carried elsewhere), replaces nothing
    // on that yes.
    void TakeConsent(TReplaceConsent Yes);
    bool HasConsent() const { return FConsent != nullptr; }
    // Whether the yes covers Path and is not used up yet.
    bool ConsentCovers(const QString &Path) const;
    // The write routine: the write is done, its yes is used up.
    void ConsentUsed() const;

private:
    struct TConsentOnce;
    TServerOrigin FOrigin;
    std::shared_ptr<TConsentOnce> FConsent;
};

// Whether a name is taken in a server folder: by an entry of any kind,
// letter case ignored (servers on Windows treat both spellings as one file).
enum class TExists { Present, Absent, CannotTell };

enum class TWriteOutcome {
    Done,
    Exists,     // To's name is taken by a folder, another file, or the origin changed since
    CannotTell, // whether To's name is taken could not be told: nothing written
    Failed,     // the server refused or the connection broke; the target is as it was
};

struct TServerWriteResult {
    TWriteOutcome Outcome = TWriteOutcome::Failed;
    bool Folder = false; // Exists: the name is a folder's (never replaced)
    QString Error;       // for the log
    QString Reason;      // the server's own word on a failure; empty: none
    // Done: To as the server holds it now (the writer's new origin; unknown
    // where the listing gives neither size nor time).
    TServerOrigin Written;
    bool Ok() const { return Outcome == TWriteOutcome::Done; }
};

// Looks Name up in Dir's listing. Except (a name in the same folder) is not
// counted: the file being renamed when only its letter case changes.
// Error (when given) gets why it cannot tell; Entry (when given) the row.
TExists ServerNameState(IFileSession &S, const QString &Dir, const QString &Name, const QString &Except = QString(),
                        TEntryType *Type = nullptr, QString *Error = nullptr, TRemoteEntry *Entry = nullptr);
// Fetches Path into LocalFile for an editor or a player that may write it
// back, with the origin of the copy: listed first, then downloaded, so a
// change between the two makes the origin look changed, never unchanged.
// Unknown when Path cannot be found in its folder's listing; none when the
// download failed.
std::optional<TServerOrigin> ServerFetch(IFileSession &S, const QString &Path, const QString &LocalFile);

// A session opened anew for the steps that end what a write began, where the
// write's own session broke or was cut between the two renames of a replace
// (the old file stepped aside): null when none can be opened.
using TReopenSession = std::function<std::unique_ptr<IFileSession>()>;
// A session from Settings that the program's end does not cut: it gives up
// past its own bound or what the end's budget still leaves.
TReopenSession ReopenUncut(const TFileServerSettings &Settings);

// Writes W on S (see above). Observer (may be null) follows the upload.
// Every outcome but Done leaves the target as it was (on a session from
// Reopen, where S broke or was cut between a replace's renames); failures
// are logged.
TServerWriteResult ServerWrite(IFileSession &S, const TServerWrite &W, ITransferObserver *Observer = nullptr,
                               const TReopenSession &Reopen = {});

// A name used already, numbered: "song.mp3", 2 -> "song-2.mp3".
QString NumberedName(const QString &Name, int N);
// An upload of LocalFile into Dir under Name or, when a file has that name,
// under the next free NumberedName(Name, 2 .. 99): a new file that never
// replaces one (a voice track of the same second from another workstation,
// a file dropped twice). Final gets the name it was stored under. Reopen,
// as for ServerWrite: where S broke or was cut, the write's temporary file
// goes on a session opened anew.
TServerWriteResult ServerWriteNewName(IFileSession &S, const QString &LocalFile, const QString &Dir,
                                      const QString &Name, QString &Final, ITransferObserver *Observer = nullptr,
                                      const TReopenSession &Reopen = {});

// What the presenter hears about a write that was not done, for the target's
// name Name: the name taken, the folder that could not be read, or the
// server's words (empty for a failure the server said nothing about).
QString ServerWriteRefusalText(const TServerWriteResult &R, const QString &Name);
// The same for every outcome but Done, and where the server said nothing
// (no answer, a lost connection): that it does not answer.
QString ServerWriteFailureText(const TServerWriteResult &R, const QString &Name);
// The server's own word on a failure (Reason), or that it does not answer.
QString ServerSilenceOr(const QString &Reason);
// The question before a file of the name Name is replaced.
QString ServerReplaceQuestion(const QString &Name);

// The file name of a server path.
QString ServerFileName(const QString &Path);

// ServerWrite on a background session of its own (opened from Settings and
// closed again), for a worker thread.
TServerWriteResult BgServerWrite(const TFileServerSettings &Settings, const TServerWrite &W,
                                 ITransferObserver *Observer = nullptr);

// Runs W as a job of the program's end (its words: the file and what is
// done to it), with a background session of its own (from Settings, taken
// on the main thread); Jobs holds it. When To's name is another file, the
// presenter is asked (the question said) and, on yes, the write runs again
// with that consent. Done runs on the main thread with the last result, not
// at all once Jobs is gone or the end gave the write up (its transfer gives
// up then).
// Progress (may be empty) gets the upload's steps there too (bytes through,
// bytes in all, milliseconds since the start), at most about a hundred.
using TServerWriteDone = std::function<void(const TServerWriteResult &)>;
using TServerWriteStep = std::function<void(qint64 Count, qint64 Size, qint64 ElapsedMs)>;
void ServerWriteAsync(const TFileServerSettings &Settings, const TServerWrite &W, TEndJobList &Jobs,
                      TServerWriteDone Done, TServerWriteStep Progress = {}, bool Ask = true);

// Settings whose calls give up once Stop is set (besides their own Cancelled):
// for a job the end may give up.
TFileServerSettings StoppedBy(TFileServerSettings Settings, const std::shared_ptr<std::atomic<bool>> &Stop);
