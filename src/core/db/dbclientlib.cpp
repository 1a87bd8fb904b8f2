/*
 * Answers questions about the client library without ever switching it: the index in use is fixed
 * at -1 and the name is empty. A library named by a profile is looked up in the list and in the
 * program folder, and the only outcome is a log line.
 */
#include "dbclientlib.h"

#include "core/log.h"
#include "platform/appdirs.h"
#include "sharedlock.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <atomic>

namespace {
const QString Unit = QStringLiteral("KvxShared");
const QString CannotSwitch = QStringLiteral("the client library cannot be switched here");

// Ignores case and outer blanks; -1 for an empty or unknown name.
int IndexOfLib(const QString &Name) {
    const QString n = Name.trimmed();
    for (int i = 0; i < MySQLClientLibs().size(); ++i)
        if (MySQLClientLibs()[i].compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool LibFileExists(int Index) {
    return QFileInfo::exists(AppDirs::ProgramDirSlash() + MySQLClientLibs()[Index]);
}
} // namespace

const QStringList &MySQLClientLibs() {
    static const QStringList libs{QStringLiteral("libmysqlclient.so.21"), QStringLiteral("libmysqlclient.so.24"),
                                  QStringLiteral("libmariadb.so.3")};
    return libs;
}

int MySQLLibIndex() { return -1; }

bool ApplyMySQLLib(int Index) {
    // Qt's driver is bound to its client library when it loads: only the
    // library it already uses can be "chosen".
    return Index < 0;
}

bool NextMySQLClientLib(int FailedIndex) {
    // The shared lock is held while the line is logged, so the caller must not depend on holding
    // it across this call without checking its kind.
    QMutexLocker lock(&SharedLock());
    WriteLog(false, Unit, QStringLiteral("NextMySQLClientLib"), CannotSwitch,
             QStringLiteral("the server refused the authentication method of ") +
                 (FailedIndex < 0 ? QStringLiteral("the driver's library") : MySQLClientLibs().value(FailedIndex)));
    return false;
}

void DBSetClientLib(const QString &Name) {
    const int index = IndexOfLib(Name);
    // The index is tested first because LibFileExists uses it unchecked to read the list.
    if (index < 0 || !LibFileExists(index))
        return; // the driver's own library: nothing to switch
    QMutexLocker lock(&SharedLock());
    WriteLog(true, Unit, QStringLiteral("DBSetClientLib"), CannotSwitch,
             MySQLClientLibs()[index] + QStringLiteral(" stays unused"));
}

QString DBClientLibName() { return QString(); }
