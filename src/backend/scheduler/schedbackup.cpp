/*
 * Saves a scheduler list answer to a new file named after the profile and the current second.
 * SchedWriteBackup creates the folder, then tries numbered names until one can be created. Path is
 * set ahead of each step that can fail, so a caller can name the file in its log.
 */
#include "schedbackup.h"

#include "core/clock.h"
#include "core/kvxshared.h"

#include <QDir>
#include <QFile>

QString SchedBackupDir() { return BackupDir(); }

QString SchedSafeProfileName(const QString &Profile) {
    QString out = Profile;
    // Different profiles can end up with the same name: "A/B" and "A B" both give "A_B". Their
    // backups of the same second are then kept apart by the number alone.
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        const bool keep = u == u'-' || u == u'_' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') ||
                          (u >= u'a' && u <= u'z');
        if (!keep)
            c = u'_';
    }
    return out;
}

QString SchedBackupBaseName(const QString &Profile, const QDateTime &When) {
    return QStringLiteral("SchedBackup_") + SchedSafeProfileName(Profile) + u'_' +
           When.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

bool SchedWriteBackup(const QString &Answer, const QString &Profile, QString *Path, QString *Error) {
    const QString dir = SchedBackupDir();
    const QString base = dir + u'/' + SchedBackupBaseName(Profile, Clock().Now());
    QString path = base + QStringLiteral(".xml");
    if (Path)
        *Path = path;
    if (!QDir().mkpath(dir)) {
        if (Error)
            *Error = QStringLiteral("cannot create folder");
        return false;
    }
    const QByteArray data = QByteArray("\xEF\xBB\xBF") + Answer.toUtf8();
    // The first round uses the plain name, the second "_2", the last "_9999".
    for (int n = 1; n < 10000; ++n) {
        if (n > 1)
            path = base + QStringLiteral("_%1.xml").arg(n);
        if (Path)
            *Path = path;
        QFile f(path);
        // NewOnly: created atomically, never an existing backup overwritten.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // A name already taken leads to the next number. Other causes, such as missing write
            // access, end the search at once.
            if (f.exists())
                continue;
            if (Error)
                *Error = f.errorString();
            return false;
        }
        // Flushed before success is reported, since a full disk may show only when the buffer is
        // written. The error text is fetched before close, which can reset it, and the incomplete
        // file is removed so that it does not pass for a backup.
        if (f.write(data) != data.size() || !f.flush()) {
            if (Error)
                *Error = f.errorString();
            f.close();
            f.remove();
            return false;
        }
        f.close();
        return true;
    }
    if (Error)
        *Error = QStringLiteral("no free backup name");
    return false;
}
