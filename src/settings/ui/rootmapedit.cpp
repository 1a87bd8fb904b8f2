/*
 * Keeps the root rows in memory between Load and Save; adding, updating and deleting change FRows
 * alone. Rows are held trimmed but not necessarily with their final separator, which Save adds, so
 * Check brings both sides into the stored form before comparing. In the INI each row becomes three
 * keys numbered from 1, and the first row also supplies "Datei-Root". Save does not call
 * UpdateFile itself.
 */
#include "rootmapedit.h"

#include "files/rootmapping.h"
#include "platform/inifile.h"

namespace {
// A root as it is stored: trimmed, and ending with its separator unless empty.
QString WithSep(const QString &Root, QChar Sep) {
    const QString t = Root.trimmed();
    // An empty root must stay empty: with a separator added, an unset local folder would become
    // "/", the top of the file system.
    if (t.isEmpty())
        return Root;
    // "/Musik" becomes "/Musik/", while "/" already ends with its separator and stays.
    return t.endsWith(Sep) ? t : t + Sep;
}
QString FtpKey(const QString &Root) { return WithSep(Root, QLatin1Char('/')); }
} // namespace

void TRootMapEditState::Load(const TIniFile &Ini, const QString &Section, const QString &FileDefRoot) {
    // "FTP-Host" is handed on as a folder just when "FTP-Passive" is 4; otherwise an empty string
    // takes its place.
    const bool local = Ini.ReadInteger(Section, QStringLiteral("FTP-Passive"), 0) == 4;
    FRows = ReadRoots(Ini, Section, Ini.ReadString(Section, QStringLiteral("FTP-Root"), QStringLiteral("/")),
                      Ini.ReadString(Section, QStringLiteral("Datei-Root"), FileDefRoot),
                      local ? Ini.ReadString(Section, QStringLiteral("FTP-Host"), QString()) : QString());
}

void TRootMapEditState::Save(TIniFile &Ini, const QString &Section) const {
    // The old count has to be read before the next line overwrites it, because the clean-up loop
    // below depends on it.
    const int stored = Ini.ReadInteger(Section, QStringLiteral("Root-Count"), 0);
    Ini.WriteInteger(Section, QStringLiteral("Root-Count"), Count());
    QString firstDrive;
    for (int i = 0; i < Count(); ++i) {
        const TRootMap &r = FRows.at(i);
        const int n = i + 1;
        // Drive roots end with a backslash, unlike the other two columns, so "D:" is stored with
        // one added.
        const QString drive = WithSep(r.DriveRoot, QLatin1Char('\\'));
        // Local folders are paths of this computer: "/" separated here, so
        // the root "/" stays as it is.
        Ini.WriteString(Section, QStringLiteral("Root%1-Ftp").arg(n), WithSep(r.FtpRoot, QLatin1Char('/')));
        Ini.WriteString(Section, QStringLiteral("Root%1-Drive").arg(n), drive);
        Ini.WriteString(Section, QStringLiteral("Root%1-Local").arg(n), WithSep(r.LocalRoot, QLatin1Char('/')));
        if (i == 0)
            firstDrive = drive;
    }
    // With 5 rows stored and 3 left, this removes the keys of rows 4 and 5. When the count is
    // unchanged or has grown, the loop does not run.
    for (int n = Count() + 1; n <= stored; ++n)
        for (const char *k : {"Root%1-Ftp", "Root%1-Drive", "Root%1-Local"})
            Ini.DeleteKey(Section, QString::fromLatin1(k).arg(n));
    // Without rows the existing "Datei-Root" is left alone, not overwritten with an empty string.
    if (Count() > 0)
        Ini.WriteString(Section, QStringLiteral("Datei-Root"), firstDrive);
}

QString TRootMapEditState::LineText(const TRootMap &Row) {
    QString s = Row.FtpRoot + QStringLiteral("  |  ") + Row.DriveRoot;
    if (!Row.LocalRoot.isEmpty())
        s += QStringLiteral("  |  ") + Row.LocalRoot;
    return s;
}

// Just the letter counts, not the folder: "d:\Musik" gives "/D/", and a network path such as
// "\\server\share" gives "/".
QString TRootMapEditState::DriveLetterRoot(const QString &DrivePath) {
    // The length test comes first so that at(1) never reads past a shorter string.
    if (DrivePath.size() >= 2 && DrivePath.at(1) == QLatin1Char(':')) {
        const QChar c = DrivePath.at(0);
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return QLatin1Char('/') + c.toUpper() + QLatin1Char('/');
    }
    return QStringLiteral("/");
}

// The FTP root and the drive are required, the local folder is not. Just FTP roots must be unique;
// two of them may point to the same drive path.
QString TRootMapEditState::Check(const QString &Ftp, const QString &Drive, int Except) const {
    const QString f = Ftp.trimmed();
    if (f.isEmpty() || Drive.trimmed().isEmpty())
        return QStringLiteral("Set-Root-Empty-Spk");
    // Compared as they will be stored: "/Musik" and "/musik/" are the same root.
    const QString key = FtpKey(f);
    // Skipping Except lets a row keep its own root during an update; -1 matches no index, so a new
    // row is compared with all of them.
    for (int i = 0; i < Count(); ++i)
        if (i != Except && FtpKey(FRows.at(i).FtpRoot).compare(key, Qt::CaseInsensitive) == 0)
            return QStringLiteral("Set-Root-Dup-Spk");
    return QString();
}

TRootMapEditState::TResult TRootMapEditState::Add(QString Ftp, const QString &Drive, const QString &Local) {
    // Done before Check, so that a drive alone is enough: an empty root with "D:\Musik" becomes
    // "/D/". That derived root can still be refused as a duplicate.
    if (Ftp.trimmed().isEmpty() && !Drive.trimmed().isEmpty())
        Ftp = DriveLetterRoot(Drive.trimmed());
    const QString refusal = Check(Ftp, Drive, -1);
    if (!refusal.isEmpty())
        return {false, refusal, -1};
    FRows.append({Ftp.trimmed(), Drive.trimmed(), Local.trimmed()});
    return {true, QStringLiteral("Set-Root-Added-Spk"), Count() - 1};
}

TRootMapEditState::TResult TRootMapEditState::Update(int Index, const QString &Ftp, const QString &Drive,
                                                    const QString &Local) {
    // Index comes from the list and is -1 when nothing is selected. Unlike Add, an empty FTP root
    // is not derived here but refused by Check.
    if (Index < 0 || Index >= Count())
        return {false, QStringLiteral("Set-Root-NoSel-Spk"), Index};
    const QString refusal = Check(Ftp, Drive, Index);
    if (!refusal.isEmpty())
        return {false, refusal, Index};
    FRows[Index] = {Ftp.trimmed(), Drive.trimmed(), Local.trimmed()};
    return {true, QStringLiteral("Set-Root-Updated-Spk"), Index};
}

TRootMapEditState::TResult TRootMapEditState::Delete(int Index) {
    if (Index < 0 || Index >= Count())
        return {false, QStringLiteral("Set-Root-NoSel-Spk"), Index};
    // At least one row has to remain, so the last one can be changed but not deleted.
    if (Count() == 1)
        return {false, QStringLiteral("Set-Root-DelLast-Spk"), Index};
    FRows.removeAt(Index);
    // Count() has already shrunk: deleting index 2 of 3 selects 1, while deleting index 0 selects
    // the row that moved up to 0.
    return {true, QStringLiteral("Set-Root-Deleted-Spk"), std::min(Index, Count() - 1)};
}
