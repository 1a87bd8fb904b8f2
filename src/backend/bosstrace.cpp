/*
 * Appends one line per request to the trace file and, when dumping is on, stores each non-empty
 * answer in a numbered file. The two switches are looked up on first use and then remembered. One
 * mutex covers switches, counter and file writing, so lines from different threads do not mix and
 * dump numbers stay unique within a run.
 */
#include "bosstrace.h"

#include "platform/appdirs.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStringConverter>
#include <optional>

namespace {
QMutex gTraceLock;
std::optional<bool> gTrace, gDump;
int gDumpCounter = 0;

// Accepts "-Name" and "/Name" in any case, but not "--Name". Before the application object exists
// the result is false, and LookUpSwitches remembers that, so the first query has to come after its
// creation.
bool HasSwitch(const QString &Name) {
    if (!QCoreApplication::instance())
        return false;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a.size() > 1 && (a[0] == QLatin1Char('-') || a[0] == QLatin1Char('/')) &&
            a.mid(1).compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The caller must hold gTraceLock. gDump is settled first because dumping implies tracing and
// gTrace is derived from it.
void LookUpSwitches() {
    if (!gDump.has_value())
        gDump = HasSwitch(QStringLiteral("tracedump"));
    if (!gTrace.has_value())
        gTrace = *gDump || HasSwitch(QStringLiteral("tracebackend"));
}

QString LettersDigits(const QString &S, qsizetype From) {
    qsizetype e = From;
    while (e < S.size() && ((S[e] >= QLatin1Char('a') && S[e] <= QLatin1Char('z')) ||
                            (S[e] >= QLatin1Char('A') && S[e] <= QLatin1Char('Z')) ||
                            (S[e] >= QLatin1Char('0') && S[e] <= QLatin1Char('9'))))
        ++e;
    return S.mid(From, e - From);
}
} // namespace

bool TraceEnabled() {
    QMutexLocker l(&gTraceLock);
    LookUpSwitches();
    return *gTrace;
}

bool TraceDumpEnabled() {
    QMutexLocker l(&gTraceLock);
    LookUpSwitches();
    return *gDump;
}

void SetTraceSwitchesForTests(bool Trace, bool Dump) {
    QMutexLocker l(&gTraceLock);
    gTrace = Trace || Dump;
    gDump = Dump;
}

void ResetTraceForTests() {
    QMutexLocker l(&gTraceLock);
    gTrace.reset();
    gDump.reset();
    gDumpCounter = 0;
}

QString TraceFileName() {
    const QString exe = AppDirs::ExePath();
    if (exe.isEmpty())
        return QString();
    const QFileInfo fi(exe);
    QString name = fi.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return fi.absolutePath() + QLatin1Char('/') + name + QStringLiteral(".trace.log");
}

QString TraceDumpDir() { return AppDirs::ProgramDirSlash() + QStringLiteral("tracedump"); }

QString TraceShortName(const QString &Url) {
    const qsizetype a = Url.indexOf(QStringLiteral("action="));
    const qsizetype c = Url.indexOf(QStringLiteral("cmd="));
    qsizetype from = -1;
    // Whichever of "action=" and "cmd=" comes first names the request. "action=schedule&type=list"
    // gives "schedule-list"; "cmd=play%203" gives "play", since the name ends at the first
    // character that is not an ASCII letter or digit, which also keeps it fit for a file name.
    if (a >= 0 && (c < 0 || a < c))
        from = a + 7;
    else if (c >= 0)
        from = c + 4;
    if (from < 0)
        return QStringLiteral("req");
    QString name = LettersDigits(Url, from);
    const qsizetype after = from + name.size();
    if (Url.mid(after, 6) == QStringLiteral("&type="))
        name += QLatin1Char('-') + LettersDigits(Url, after + 6);
    return name;
}

void TraceRequest(const QString &Kind, bool Local, const QString &MaskedUrl, const QString &Answer,
                  const QString &Url) {
    try {
        QMutexLocker l(&gTraceLock);
        LookUpSwitches();
        if (!*gTrace)
            return;
        // The hash covers the UTF-8 bytes, while "ans=" counts UTF-16 units: an answer of "ä"
        // shows 1 but hashes two bytes.
        const QByteArray utf8 = Answer.toUtf8();
        const QString line = Kind + QLatin1Char(' ') + (Local ? QStringLiteral("local") : QStringLiteral("remote")) +
                             QStringLiteral(" | ") + MaskedUrl + QStringLiteral(" | ans=") +
                             QString::number(Answer.size()) + QStringLiteral(" md5=") +
                             QString::fromLatin1(QCryptographicHash::hash(utf8, QCryptographicHash::Md5).toHex());
        const QString traceFile = TraceFileName();
        if (!traceFile.isEmpty()) {
            QFile f(traceFile);
            if (f.open(QIODevice::WriteOnly | QIODevice::Append))
                f.write((line + QLatin1Char('\n')).toUtf8());
        }
        if (*gDump && !Answer.isEmpty()) {
            // Empty answers use up no number. Counting starts at 1 in each run, so a file of an
            // earlier run with the same number and short name is overwritten.
            ++gDumpCounter;
            const QString dir = TraceDumpDir();
            QDir().mkpath(dir);
            const QString name = QStringLiteral("%1/%2_%3.xml")
                                     .arg(dir)
                                     .arg(gDumpCounter, 3, 10, QLatin1Char('0'))
                                     .arg(TraceShortName(Url.isEmpty() ? MaskedUrl : Url));
            QFile f(name);
            // The three bytes written ahead of the answer are the UTF-8 byte order mark.
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write("\xEF\xBB\xBF" + utf8);
        }
    } catch (...) {
        // the trace never affects the request
    }
}
