#pragma once
// The kinds of copy an end keeps of unsaved work (a cue edit, a text, a
// playlist, a scheduler event). Each kind is one registration, made by its
// editor's concern: how a copy of the kind is recognised, what is said of it
// (its kind and name, never a folder's path) and how it opens into its
// editor. The start's offer (widgets/keptcopyoffer.h) and the copies' folder
// (keptcopyfolder.h) know the kinds only through this. Main thread only.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class QObject;

// One copy as it lies in the copies' folder.
struct TKeptCopyFile {
    QString Path;   // the copy itself
    QString Name;   // the name its writer gave it, without the date in front ("Notes.txt")
    QString Target; // the document's place as its writer named it (a server path); empty when it named none
    QByteArray Data;
};

// What an opener reports of the copy it was handed; each call at most once.
struct TKeptCopyReport {
    // The copy is in its editor now (true), or it could not be opened
    // (false; the opener said why): the start's offer goes on.
    std::function<void(bool Opened)> Settled;
    // The editor saved the copy's edit, or holds it as saved already: the
    // copy goes to "Kopien/alt". May come long after Settled.
    std::function<void()> Saved;
    // An end kept the edit (as its editor held it then) as a newer copy,
    // which stands for this one: this one goes to "Kopien/alt", unsaid.
    std::function<void()> KeptAgain;
};
using TKeptCopyOpen = std::function<void(const TKeptCopyFile &File, const TKeptCopyReport &Report)>;

// What is said of a copy, and whether its editor can take it (a copy that
// does not name its document is said, not offered).
struct TKeptCopySaid {
    QString Said;
    bool Openable = true;
};

struct TKeptCopyKind {
    QString Id; // "cue", "text", "playlist", "event"
    // nullopt: not a copy of this kind. The kinds are told apart by their
    // copies' forms: no copy is of two kinds.
    std::function<std::optional<TKeptCopySaid>(const TKeptCopyFile &File)> Recognise;
    // Empty: recognised and said, not offered yet (its editor's concern
    // fills the opener in by registering the kind again).
    TKeptCopyOpen Open;
};

// Kind is known while Owner lives; a later registration of the same Id
// takes its place.
void RegisterKeptCopyKind(QObject *Owner, TKeptCopyKind Kind);

// A copy recognised by a registered kind.
struct TKeptCopy {
    TKeptCopyFile File;
    QString Kind;
    QString Said;
    bool Openable = false; // its kind has an opener, and the copy is one it can open
};
std::optional<TKeptCopy> RecogniseKeptCopy(const TKeptCopyFile &File);
// The opener of a registered kind (empty when it has none).
TKeptCopyOpen KeptCopyOpener(const QString &Kind);
