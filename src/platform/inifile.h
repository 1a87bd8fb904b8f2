#pragma once
// INI files with the behaviour the program's settings files have always had:
// sections and keys compare without regard to case, the order of sections and
// keys is kept, unknown keys survive a save, and values are stored as written.
//
// Files are read as UTF-8 (with or without BOM), as UTF-16 LE or BE with BOM,
// and, when they are not valid UTF-8, as Windows-1252 (files of older
// setups). A save writes the file back in the encoding and with the line ends
// it was read with; lines nobody changed are written back as they were read,
// and a file without a change is never rewritten. A file that cannot be
// decoded, or whose lines are not INI lines, is read as well as possible and
// never written back. Saves are atomic, through a temporary file that is
// private to the user (0600) from its creation.
//
// Sections and keys are indexed (folded case), so reads, writes and loading
// stay linear in the size of the file.

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>

// The encoding a file was read in (and is written back in).
enum class TIniEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Ansi };

// Why a settings file could not be (or cannot be) written.
enum class TIniSaveError {
    None,
    ReadOnly,    // the file exists and is write-protected
    Folder,      // a folder stands in the file's place
    NotText,     // the file could not be decoded as text
    NotIni,      // the file holds lines that are not INI lines
    Unreadable,  // the file exists but could not be read
    WriteFailed, // the temporary file or the rename failed
};

namespace IniDetail {
// A name as an index key: compared and hashed without regard to case, and
// sharing the name's own text (an index costs no copy of its names).
struct TFoldKey {
    QString Text;
    // Simple case folding never changes a text's length in UTF-16 units.
    friend bool operator==(const TFoldKey &A, const TFoldKey &B) {
        return A.Text.size() == B.Text.size() && A.Text.compare(B.Text, Qt::CaseInsensitive) == 0;
    }
};
size_t qHash(const TFoldKey &Key, size_t Seed = 0) noexcept;

// One line of the file. Raw holds the line as read (without its line end);
// it is null for a line that was added or changed since, and for a line
// that reads exactly as the key and value would be written ("Key=Value").
struct TEntry {
    QString Key, Value, Raw;
    bool IsComment = false; // blank lines, comments and lines that are no keys
    bool Inert = false;     // a later copy of a key: kept in the file, never read
};
struct TSection {
    QString Name, Raw; // Raw null: "[Name]" as written
    QList<TEntry> Entries;
    int Keys = 0;              // keys that are read (not comments, not later copies)
    QHash<TFoldKey, int> Index; // key -> entry; only for sections with many keys
};
} // namespace IniDetail
Q_DECLARE_TYPEINFO(IniDetail::TEntry, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(IniDetail::TSection, Q_RELOCATABLE_TYPE);

class TIniFile {
public:
    // Called when a save fails; once per failure, again only after a save
    // that succeeded. FileName is the file, Detail the system's reason if any.
    using TSaveFailedHandler =
        std::function<void(const QString &FileName, TIniSaveError Error, const QString &Detail)>;

    // AutoSave: every write goes to disk at once (as the classic profile API
    // does). Without it, changes stay in memory until UpdateFile().
    explicit TIniFile(const QString &FileName, bool AutoSave = true);
    virtual ~TIniFile();

    QString FileName() const { return FFileName; }

    virtual QString ReadString(const QString &Section, const QString &Ident, const QString &Default) const;
    virtual bool WriteString(const QString &Section, const QString &Ident, const QString &Value);
    virtual bool ValueExists(const QString &Section, const QString &Ident) const;

    // Typed reads and writes go through ReadString/WriteString so that a
    // derived class sees them too.
    int ReadInteger(const QString &Section, const QString &Ident, int Default) const;
    bool WriteInteger(const QString &Section, const QString &Ident, int Value);
    bool ReadBool(const QString &Section, const QString &Ident, bool Default) const;
    bool WriteBool(const QString &Section, const QString &Ident, bool Value);
    double ReadFloat(const QString &Section, const QString &Ident, double Default) const;
    bool WriteFloat(const QString &Section, const QString &Ident, double Value);

    bool SectionExists(const QString &Section) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &Section) const;       // key names
    QStringList ReadSectionValues(const QString &Section) const; // "key=value" lines
    bool EraseSection(const QString &Section);
    bool DeleteKey(const QString &Section, const QString &Ident);

    // Writes the file now (atomically) when something changed since it was
    // read or last saved. False when it could not be written; the changes
    // then stay in memory and the file on disk is left as it was.
    bool UpdateFile();
    // Re-reads the file from disk, dropping unsaved changes.
    void Reload();
    // Mode for a file this object creates (default 0644); existing files keep theirs.
    void SetCreateMode(int Mode) { FCreateMode = Mode; }
    bool LastSaveFailed() const { return FLastSaveError != TIniSaveError::None; }
    TIniSaveError LastSaveError() const { return FLastSaveError; }
    // Changes that are not on disk yet.
    bool Modified() const;
    // What was found when the file was read that keeps it from being written
    // back (NotText, NotIni, Unreadable, Folder); None for a normal file.
    TIniSaveError ReadBlocker() const { return FReadBlocker; }
    TIniEncoding Encoding() const { return FEncoding; }

    virtual void SetSaveFailedHandler(TSaveFailedHandler Handler);

protected:
    using Entry = IniDetail::TEntry;
    using Section = IniDetail::TSection;
    // Sections up to this many keys are searched in a line; most are that small,
    // and a hash of their own would cost more than it saves.
    static constexpr int LinearKeys = 16;

    static IniDetail::TFoldKey Fold(const QString &Name) { return {Name}; }
    int FindSection(const QString &Name) const;
    static int FindKey(const Section &S, const QString &Key);
    static void KeyAdded(Section &S, int Pos);
    static void RebuildIndex(Section &S);
    void RebuildSectionIndex();
    int AddSection(const QString &Name, const QString &Raw);
    QByteArray Render() const;
    void MarkChanged() { ++FGeneration; }
    bool Changed();

    QString FFileName;
    bool FAutoSave;
    int FCreateMode = 0644;
    TIniSaveError FLastSaveError = TIniSaveError::None;
    TIniSaveError FReadBlocker = TIniSaveError::None;
    TIniEncoding FEncoding = TIniEncoding::Utf8;
    QString FEol = QStringLiteral("\r\n");
    bool FFinalEol = true;
    quint64 FGeneration = 0, FSavedGeneration = 0;
    bool FFailureReported = false;
    TSaveFailedHandler FOnSaveFailed;
    QList<Entry> FHeader; // lines before the first section
    QList<Section> FSections;
    QHash<IniDetail::TFoldKey, int> FSectionIndex; // name -> section
    mutable QMutex FLock;
};

// The in-memory flavour: reads the whole file, writes only on UpdateFile().
class TMemIniFile : public TIniFile {
public:
    explicit TMemIniFile(const QString &FileName) : TIniFile(FileName, false) {}
};

// Atomic file write: a temporary file in the same folder, created with mode
// 0600, filled, synced, given its final mode, then renamed over the target.
// CreateMode applies when the file did not exist before; an existing file
// keeps its mode. A write-protected file or a folder in its place is refused
// and left as it is. Error and Detail (the system's reason) on failure.
bool WriteFileAtomic(const QString &FileName, const QByteArray &Data, int CreateMode = 0644,
                     TIniSaveError *Error = nullptr, QString *Detail = nullptr);
