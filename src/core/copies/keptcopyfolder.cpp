/*
 * Keeps the copies' folder and its record, an ini file with one section per copy, named by the
 * copy's file name. Waiting copies are read one by one and handed to the registered kinds for
 * recognition. A declined offer raises a count in the record until the copy moves to the old
 * folder, and the move drops the section. All state lies on disk, so nothing has to be loaded
 * first.
 */
#include "keptcopyfolder.h"

#include "core/log.h"
#include "platform/appdirs.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {
const QString Unit = QStringLiteral("KeptCopies");
const QString RecordName = QStringLiteral("Kopien.ini");
// A copy's file is read whole to recognise it; anything larger is no copy
// an editor of this program made.
constexpr qint64 MaxCopyBytes = 4 * 1024 * 1024;

QString RecordPath() { return QDir(KeptCopyFolder()).filePath(RecordName); }

// The record's section of a copy: its file's name.
QString SectionOf(const QString &Path) { return QFileInfo(Path).fileName(); }

// "20261217-101500-Notes.txt" and "2-20261217-101500-Notes.txt" were
// written as "Notes.txt".
QString WrittenName(const QString &FileName) {
    static const QRegularExpression dated(QStringLiteral("^(?:\\d+-)?\\d{8}-\\d{6}-(.+)$"));
    const QRegularExpressionMatch m = dated.match(FileName);
    return m.hasMatch() ? m.captured(1) : FileName;
}
} // namespace

QString KeptCopyFolder() { return QDir(AppDirs::ProgramDir()).filePath(QStringLiteral("Kopien")); }

QString KeptCopyOldFolder() { return QDir(KeptCopyFolder()).filePath(QStringLiteral("alt")); }

void NoteKeptCopyTarget(const QString &CopyPath, const QString &Target) {
    // An empty target writes nothing, so a target noted earlier for this file name stays.
    if (Target.isEmpty())
        return;
    TIniFile(RecordPath()).WriteString(SectionOf(CopyPath), QStringLiteral("Target"), Target);
}

TKeptCopyFile ReadKeptCopyFile(const QString &Path) {
    TKeptCopyFile f;
    f.Path = Path;
    f.Name = WrittenName(QFileInfo(Path).fileName());
    QFile file(Path);
    // A file that is too large or cannot be opened still yields a result, with its name and target
    // but empty Data.
    if (file.size() <= MaxCopyBytes && file.open(QIODevice::ReadOnly))
        f.Data = file.readAll();
    if (QFileInfo::exists(RecordPath()))
        f.Target = TIniFile(RecordPath()).ReadString(SectionOf(Path), QStringLiteral("Target"), QString());
    return f;
}

QList<TKeptCopy> WaitingKeptCopies() {
    QList<TKeptCopy> out;
    QFileInfoList files = QDir(KeptCopyFolder()).entryInfoList(QDir::Files, QDir::Name);
    // Oldest first; the date in front orders copies of one second.
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo &A, const QFileInfo &B) {
        return A.lastModified() < B.lastModified();
    });
    for (const QFileInfo &fi : std::as_const(files)) {
        // The record lies in the same folder as the copies and must not be taken for one.
        if (fi.fileName().compare(RecordName, Qt::CaseInsensitive) == 0 || fi.fileName().startsWith(QLatin1Char('.')))
            continue;
        if (std::optional<TKeptCopy> c = RecogniseKeptCopy(ReadKeptCopyFile(fi.filePath())))
            out << *c;
    }
    return out;
}

int KeptCopyDeclines(const QString &Path) {
    if (!QFileInfo::exists(RecordPath()))
        return 0;
    return TIniFile(RecordPath()).ReadInteger(SectionOf(Path), QStringLiteral("Declined"), 0);
}

bool DeclineKeptCopy(const QString &Path) {
    const int declined = KeptCopyDeclines(Path) + 1;
    // With a limit of 2, the first decline gives 0 + 1 = 1 and is written down; the second gives 2
    // and moves the copy. If that move fails, the 2 is recorded and false returned, so the next
    // decline tries the move again.
    if (declined >= KeptCopyDeclinesToOld && KeptCopyToOld(Path))
        return true;
    TIniFile(RecordPath()).WriteInteger(SectionOf(Path), QStringLiteral("Declined"), declined);
    return false;
}

bool KeptCopyToOld(const QString &Path) {
    const QString old = KeptCopyOldFolder();
    if (!QDir().mkpath(old)) {
        WriteLog(false, Unit, QStringLiteral("KeptCopyToOld"), QStringLiteral("folder not made"), QStringLiteral("Folder: ") + old);
        return false;
    }
    const QString name = QFileInfo(Path).fileName();
    QString to = QDir(old).filePath(name);
    // A taken name gets a number in front: "Notes.txt" becomes "2-Notes.txt", then "3-Notes.txt".
    // WrittenName accepts such a number before the date.
    for (int n = 2; QFileInfo::exists(to); ++n)
        to = QDir(old).filePath(QStringLiteral("%1-%2").arg(n).arg(name));
    if (!QFile::rename(Path, to)) {
        WriteLog(false, Unit, QStringLiteral("KeptCopyToOld"), QStringLiteral("copy not moved"), QStringLiteral("File: ") + Path);
        return false;
    }
    // Erased only after the move succeeded. A section left behind would pass its target and
    // decline count to a later copy of the same file name.
    if (QFileInfo::exists(RecordPath()))
        TIniFile(RecordPath()).EraseSection(SectionOf(Path));
    WriteLog(true, Unit, QStringLiteral("KeptCopyToOld"), QStringLiteral("copy done with"), QStringLiteral("File: ") + to);
    return true;
}
