#pragma once
// Everything the presenter has set up for the jingle pads, kept in the
// folder "Launchpad" of the program folder:
//   "Seiten/<id>.ini"  one page of 8 x 8 pads per file
//   "Saetze.ini"       the sets (up to five pages tied to a show) and groups
//   "Dateien/"         the audio copies, named by their content
// Every change is written at once by the operation that makes it; saving goes
// through an image of the existing file, so keys we do not know survive.
// Main thread only.

#include "pads/padtypes.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

// A file of the store that cannot be read, written, copied or deleted.
class EPadStoreError : public std::runtime_error {
public:
    explicit EPadStoreError(const QString &AText) : std::runtime_error(AText.toStdString()), Text(AText) {}
    QString Text;
};

struct TPadDef {
    bool Used = false;
    int Row = 0, Col = 0; // 1..8, top row and left column 1
    QString FileName;     // name of the audio copy inside "Dateien" (no path)
    QString Origin;       // where the file came from (kept, not interpreted)
    QString Name;         // caption
    QString Source;       // source kind ("song", "jingle", ...) or empty
    QString Color;        // own colour "#RRGGBB" or empty
    TPadMode Mode = pmOnceFromStart;
    int Volume = 100;     // percent
    QString Group;
};

class TPadPage {
public:
    TPadPage(const QString &AId, const QString &AName);
    QString Id;   // file name without extension; the page's key
    QString Name; // caption
    int Rows = 8, Cols = 8; // stored and saved; the grid is always 8 x 8

    bool Find(int ARow, int ACol, TPadDef &ADef) const;
    void SetPad(const TPadDef &ADef);
    void DeletePad(int ARow, int ACol);
    int Count() const;

private:
    TPadDef FGrid[8][8];
};

struct TLevelSet {
    QString Id;
    QString Name;
    QStringList PageIds; // levels 1..5; an empty entry is a level without a page
    QString Show;
};

struct TGroupDef {
    QString Name; // the key, compared ignoring case
    TGroupRule Rule = grStop;
    int FadeMs = 0;
    QString Color;
};

enum TCheckKind { ckMissing, ckUnreadable, ckChecksum, ckOrphan, ckMissingPage };
struct TCheckIssue {
    TCheckKind Kind;
    QString Text;
};

// "#RRGGBB" (either case) as a 7-bit lamp colour; nothing for any other text.
std::optional<TLpColor> ParseHexColor(const QString &AText);
// The id rule of pages and sets: lower case, a-z and 0-9 kept, German
// umlauts and sharp s spelled out, every other run one "-".
QString MakeSlug(const QString &AName, const QString &AEmpty);
// Whether a name from a page file may name an audio copy: a plain file name.
bool IsBareFileName(const QString &AName);

class TLaunchpadStore {
public:
    explicit TLaunchpadStore(const QString &ARoot);
    ~TLaunchpadStore();
    TLaunchpadStore(const TLaunchpadStore &) = delete;
    TLaunchpadStore &operator=(const TLaunchpadStore &) = delete;

    QString Root() const { return FRoot; }
    int Revision() const { return FRevision; }
    const QList<TPadPage *> &Pages() const { return FPages; }
    const QList<TLevelSet> &Sets() const { return FSets; }
    const QList<TGroupDef> &Groups() const { return FGroups; }
    const QStringList &LoadIssues() const { return FLoadIssues; }
    QString DefaultColor() const { return FDefaultColor; }
    void SetDefaultColor(const QString &A) { FDefaultColor = A; }
    const QHash<QString, QString> &SourceColors() const { return FSourceColors; }

    void Load();
    void LoadSourceColors(const QString &AIniPath);
    void SavePage(TPadPage *APage);
    // Writes several pages as one change (a pad moved or swapped across
    // pages): each to a temporary file first (beside the file a linked page
    // leads to, so the link stays), then a journal of the renames, then all
    // renamed over their files. A page that cannot be written changes nothing
    // on disk (AFailed names it). Should a rename fail after others were
    // done, those get their old contents back; APartial names one that could
    // not be put back and so holds the change on disk. A program that ends
    // in the middle leaves the journal, which the next Load completes.
    void SavePages(const QList<TPadPage *> &APages, TPadPage **AFailed = nullptr, TPadPage **APartial = nullptr);
    // Tests: asked before each rename of SavePages with the page's index (and
    // whether it puts the old page back); false makes that rename fail, a
    // throw leaves everything there as an ended program would.
    static void SetRenameHookForTests(std::function<bool(int Index, bool Undo)> Hook);
    void SaveSets();

    TPadPage *FindPage(const QString &AId) const;
    bool FindSet(const QString &AId) const;
    QStringList ShowNames() const;
    int FirstSetOfShow(const QString &AShow) const;

    TPadPage *AddPage(const QString &AId, const QString &AName);
    QString UniquePageId(const QString &AName) const;
    QString UniqueSetId(const QString &AName) const;
    TPadPage *CreatePage(const QString &AName);
    TPadPage *DuplicatePage(const TPadPage *ASource, const QString &AName);
    QStringList SetsUsingPage(const QString &APageId) const;
    void DeletePage(TPadPage *APage);

    int AddSet(const QString &AName);
    int DuplicateSet(int AIndex, const QString &AName);
    void UpdateSet(int AIndex, const TLevelSet &ASet);
    void DeleteSet(int AIndex);

    int GroupIndex(const QString &AName) const;
    int GroupUseCount(const QString &AName) const;
    bool AddGroup(const TGroupDef &AGroup);
    bool UpdateGroup(const QString &AOldName, const TGroupDef &AGroup);
    void DeleteGroup(const QString &AName);
    bool FindGroup(const QString &AName, TGroupDef &AGroup) const;

    TPadSpec PadSpec(const TPadPage *APage, const TPadDef &ADef) const;
    TLpColor PadColor(const TPadDef &ADef) const;
    QString CopyIntoStore(const QString &ASourcePath);
    // The folder of the audio copies ("Dateien").
    QString FilesFolder() const { return FilesDir(); }
    // The copy itself, into a copies folder; touches nothing but the two
    // files, so a worker may run it. Throws EPadStoreError.
    static QString CopyIntoFolder(const QString &AFilesDir, const QString &ASourcePath);
    // The path of a copy inside "Dateien"; empty for anything but a bare name.
    QString FilePath(const QString &AFileName) const;
    QList<TCheckIssue> CheckConsistency() const;

private:
    QString PagesDir() const;
    QString FilesDir() const;
    QString SetsFile() const;
    QString PageFile(const QString &AId) const;
    QString JournalFile() const;
    // Completes (or rolls back) a change to several pages that a program
    // left in the middle.
    void CompleteJournal();
    // The page's INI image written to AFile (read from AFile first).
    void WritePage(TPadPage *APage, const QString &AFile);
    void LoadPage(const QString &AFile);
    void LoadSets();
    void ClearPages();
    void RenameGroupOnPages(const QString &AOld, const QString &ANew);

    QString FRoot;
    QList<TPadPage *> FPages; // owned
    QList<TLevelSet> FSets;
    QList<TGroupDef> FGroups;
    QHash<QString, QString> FSourceColors;
    QString FDefaultColor = QStringLiteral("#FFFFFF");
    QStringList FLoadIssues;
    int FRevision = 0;
};
