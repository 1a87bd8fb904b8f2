/*
 * Builds one-line messages and appends them to a text file that is opened and closed again for
 * each line. WriteLog filters by level, has FormatLogLine escape and join the parts, gets the path
 * from LogFileName and then writes. One mutex guards both the path and the writing, so lines from
 * several threads do not mix. A message that cannot be written is dropped without notice.
 */
#include "log.h"

#include "platform/appdirs.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

std::atomic<bool> LogVerbose{false};

namespace {
// Made on first use, so logging also works while other static objects are still being set up.
QMutex &LogLock() {
    static QMutex m;
    return m;
}
// Hands out a bare reference: hold LogLock while using it.
QString &LogName() {
    static QString name;
    return name;
}

// A peer's text must not be able to start a line of its own in the log:
// control characters are written as \r, \n, \t or \xNN.
QString EscapeControls(const QString &s) {
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        const ushort u = c.unicode();
        // Doubled so that a backslash and "n" in the message differ from an escaped line feed.
        if (u == '\\') {
            out += QLatin1String("\\\\");
        } else if (u == '\r') {
            out += QLatin1String("\\r");
        } else if (u == '\n') {
            out += QLatin1String("\\n");
        } else if (u == '\t') {
            out += QLatin1String("\\t");
        } else if (u < 0x20 || u == 0x7F || u == 0x2028 || u == 0x2029 || (u >= 0x80 && u < 0xA0)) {
            // Two hex digits are the minimum, not the limit: 0x1B gives "\x1b" and 0x2028 gives
            // "\x2028".
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}
} // namespace

QString LogFileName() {
    QMutexLocker lock(&LogLock());
    // An empty executable path is not stored, so the next call tries again. Setting an empty name
    // brings the default back.
    if (LogName().isEmpty()) {
        const QString exe = AppDirs::ExePath();
        if (!exe.isEmpty())
            LogName() = exe + QStringLiteral(".log");
    }
    return LogName();
}

void SetLogFileName(const QString &FileName) {
    QMutexLocker lock(&LogLock());
    LogName() = FileName;
}

QString FormatLogLine(bool IsInfo, const QString &Unit, const QString &Routine, const QString &Message,
                      const QString &Detail) {
    QString line = (IsInfo ? QStringLiteral(" [INFO ] ") : QStringLiteral(" [ERROR] ")) + EscapeControls(Unit) +
                   QLatin1Char('.') + EscapeControls(Routine) + QStringLiteral(": ") + EscapeControls(Message);
    if (!Detail.isEmpty())
        line += QStringLiteral(" | ") + EscapeControls(Detail);
    return line;
}

void WriteLog(bool IsInfo, const QString &Unit, const QString &Routine, const QString &Message,
              const QString &Detail) {
    // Tested before any formatting, so silent INFO calls cost little. Relaxed order is enough
    // because the flag announces no other data.
    if (IsInfo && !LogVerbose.load(std::memory_order_relaxed))
        return;
    try {
        const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                             FormatLogLine(IsInfo, Unit, Routine, Message, Detail) + QStringLiteral("\r\n");
        const QByteArray bytes = line.toUtf8();
        // Must come before the lock below: LogFileName takes the same mutex, which is not
        // recursive, and would deadlock.
        const QString name = LogFileName();
        QMutexLocker lock(&LogLock());
        if (name.isEmpty())
            return;
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        f.write(bytes);
        f.close();
    } catch (...) {
        // The log is the last resort; a failure here has nowhere to go.
    }
}
