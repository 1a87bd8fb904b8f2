/*
 * Gathers independent helpers for versions, protected INI values, processes and gain values. A
 * protected value goes from UTF-8 through Protect::Seal and Base64 into the INI, and ReadProtected
 * takes the way back through UnprotectText. ProtectText and UnprotectText return an empty string
 * for a failure as well as for empty input, so their callers have to tell the two apart. The
 * process functions each fetch a new list and share ProcMatches as their test.
 */
#include "kvxshared.h"

#include "kvversion.h"
#include "platform/appdirs.h"
#include "platform/inifile.h"
#include "platform/processes.h"
#include "platform/protect.h"

#include <QFileInfo>
#include <cmath>

QString OwnVersion() {
    return QString::asprintf("%d.%d.%d.%.3d", KV_VERSION_MAJOR, KV_VERSION_MINOR, KV_VERSION_PATCH,
                             KV_VERSION_BUILD + 0);
}

int VersionPart(const QString &Version, int Index) {
    if (Index < 0)
        return 0;
    const QStringList parts = Version.split(QLatin1Char('.'));
    if (Index >= parts.size())
        return 0;
    bool ok = false;
    const int v = parts[Index].trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

// Compares numbers and not text, so 1.10 is newer than 1.9. Only the first four parts count, and
// equal versions give false.
bool IsNewerVersion(const QString &A, const QString &B) {
    for (int i = 0; i < 4; ++i) {
        const int a = VersionPart(A, i), b = VersionPart(B, i);
        if (a > b)
            return true;
        if (a < b)
            return false;
    }
    return false;
}

QString BackupDir() { return AppDirs::ProgramDirSlash() + QStringLiteral("Backups"); }

QString ProtectText(const QString &Plain) {
    if (Plain.isEmpty())
        return QString();
    const QByteArray sealed = Protect::Seal(Plain.toUtf8());
    if (sealed.isEmpty())
        return QString();
    return QString::fromLatin1(sealed.toBase64());
}

QString UnprotectText(const QString &Stored) {
    if (Stored.isEmpty())
        return QString();
    // Strict decoding matters to ReadProtected, which takes a failure here as the sign of a plain
    // text value. Text that happens to be valid Base64 goes on to Protect::Open, whose ok flag
    // then decides.
    const auto decoded = QByteArray::fromBase64Encoding(Stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || Stored.contains(QLatin1Char(' ')))
        return QString();
    bool ok = false;
    const QByteArray plain = Protect::Open(*decoded, &ok);
    if (!ok)
        return QString();
    return QString::fromUtf8(plain);
}

QString ReadProtected(TIniFile &Ini, const QString &Section, const QString &Ident, const QString &Default) {
    const QString stored = Ini.ReadString(Section, Ident, QString());
    // Default stands in only for a missing or empty value, not for one that cannot be opened.
    if (stored.isEmpty())
        return Default;
    const QString plain = UnprotectText(stored);
    if (!plain.isEmpty())
        return plain;
    // Stored in plain text by an older setup: use it and store it protected.
    const QString prot = ProtectText(stored);
    // A failed protection gives an empty string; writing that would erase the only copy of the
    // value.
    if (!prot.isEmpty())
        Ini.WriteString(Section, Ident, prot);
    return stored;
}

bool WriteProtected(TIniFile &Ini, const QString &Section, const QString &Ident, const QString &Plain) {
    // Handled apart because ProtectText answers an empty text with an empty result, which counts
    // as a failure below.
    if (Plain.isEmpty())
        return Ini.WriteString(Section, Ident, QString());
    const QString prot = ProtectText(Plain);
    if (prot.isEmpty())
        return false;
    return Ini.WriteString(Section, Ident, prot);
}

void ListProcesses(QStringList *List) {
    if (!List)
        return;
    *List << Processes::List();
}

namespace {
bool ProcMatches(const QString &Exe, const QString &ExeName, bool FullPath) {
    // With FullPath the caller's ExeName must be the whole path; otherwise it must be the bare
    // file name with its extension, if it has one.
    const QString candidate = FullPath ? Exe : QFileInfo(Exe).fileName();
    return candidate.compare(ExeName, Qt::CaseInsensitive) == 0;
}
} // namespace

int CountProcesses(const QString &ExeName, bool FullPath, bool StopAtFirst) {
    int n = 0;
    for (const auto &p : Processes::ListWithPids()) {
        if (ProcMatches(p.Exe, ExeName, FullPath)) {
            ++n;
            // The result is then 0 or 1, enough to ask whether the program runs at all.
            if (StopAtFirst)
                break;
        }
    }
    return n;
}

void KillProcesses(const QString &ExeName, bool FullPath) {
    for (const auto &p : Processes::ListWithPids())
        if (ProcMatches(p.Exe, ExeName, FullPath))
            Processes::Terminate(p.Pid);
}

// Moves Current by the same step as the edited value, but only if that step shows at one decimal.
// From 1.0 to 1.5 a Current of 3.2 becomes 3.7; from 1.0 to 1.04 both round to 1.0 and Current
// comes back untouched, not even rounded. The exact comparison works because equal tenths give the
// same double.
double ApplyDelta(double NewValue, double OldValue, double Current) {
    auto r = [](double x) { return std::nearbyint(x / 0.1) * 0.1; };
    if (r(NewValue) != r(OldValue))
        return r(Current + (NewValue - OldValue));
    return Current;
}
