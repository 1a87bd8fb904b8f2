#include "dbclientlib.h"

#include "core/log.h"
#include "platform/appdirs.h"
#include "sharedlock.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <atomic>

namespace {
std::atomic<int> LibIndex{-1};
QString VendorLib; // guarded by SharedLock
bool DriverLinkMade = false;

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

int MySQLLibIndex() { return LibIndex.load(); }

QString MySQLVendorLib() {
    QMutexLocker lock(&SharedLock());
    return VendorLib;
}

bool ApplyMySQLLib(int Index) {
    // Called under SharedLock.
    if (Index >= MySQLClientLibCount)
        return false;
    if (Index < 0 && !DriverLinkMade) {
        LibIndex = -1; // the driver already uses its default
        return true;
    }
    DriverLinkMade = true;
    VendorLib = Index < 0 ? QString() : AppDirs::ProgramDirSlash() + MySQLClientLibs()[Index];
    LibIndex = Index;
    return true;
}

bool NextMySQLClientLib(int FailedIndex) {
    QMutexLocker lock(&SharedLock());
    if (LibIndex.load() != FailedIndex)
        return true; // another thread switched already: retry with that one
    for (int i = FailedIndex + 1; i < MySQLClientLibCount; ++i) {
        if (LibFileExists(i) && ApplyMySQLLib(i)) {
            WriteLog(true, QStringLiteral("KvxShared"), QStringLiteral("NextMySQLClientLib"),
                     QStringLiteral("trying ") + MySQLClientLibs()[i]);
            return true;
        }
    }
    return false;
}

void DBSetClientLib(const QString &Name) {
    int index = IndexOfLib(Name);
    if (index >= 0 && !LibFileExists(index))
        index = -1;
    QMutexLocker lock(&SharedLock());
    if (index == LibIndex.load())
        return;
    if (ApplyMySQLLib(index))
        WriteLog(true, QStringLiteral("KvxShared"), QStringLiteral("DBSetClientLib"),
                 index < 0 ? QStringLiteral("default") : MySQLClientLibs()[index]);
}

QString DBClientLibName() {
    const int i = LibIndex.load();
    return i < 0 ? QString() : MySQLClientLibs()[i];
}

void ResetMySQLLibForTests() {
    QMutexLocker lock(&SharedLock());
    LibIndex = -1;
    VendorLib.clear();
    DriverLinkMade = false;
}
