#pragma once
// INI files with the behaviour the program's settings files have always had:
// sections and keys compare without regard to case, the order of sections and
// keys is kept, unknown keys survive a save, and values are stored as written.
// Files are read as UTF-8 (with or without BOM) and saved atomically.

#include <QString>
#include <QStringList>
#include <QList>
#include <QMutex>

class TIniFile {
public:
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

    // Writes the file now (atomically). False when it could not be written.
    bool UpdateFile();
    // Re-reads the file from disk, dropping unsaved changes.
    void Reload();
    // Mode for a file this object creates (default 0644); existing files keep theirs.
    void SetCreateMode(int Mode) { FCreateMode = Mode; }
    bool LastSaveFailed() const { return FLastSaveFailed; }

protected:
    struct Entry { QString Key, Value; bool IsComment = false; };
    struct Section { QString Name; QList<Entry> Entries; };

    int FindSection(const QString &Name) const;
    static int FindKey(const Section &S, const QString &Key);
    bool Changed();

    QString FFileName;
    bool FAutoSave;
    int FCreateMode = 0644;
    bool FLastSaveFailed = false;
    QList<Entry> FHeader; // lines before the first section
    QList<Section> FSections;
    mutable QMutex FLock;
};

// The in-memory flavour: reads the whole file, writes only on UpdateFile().
class TMemIniFile : public TIniFile {
public:
    explicit TMemIniFile(const QString &FileName) : TIniFile(FileName, false) {}
};

// Atomic file write: temporary file in the same folder, flush, rename.
// Mode applies when the file did not exist before.
bool WriteFileAtomic(const QString &FileName, const QByteArray &Data, int CreateMode = 0644);
