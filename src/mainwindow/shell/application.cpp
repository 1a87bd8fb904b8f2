/*
 * Passes each event on to Qt and catches what a handler throws, so that the event loop goes on.
 * AppException then writes the readable type name, the message and the place of the throw to the
 * log and shows the message in a dialog.
 */
#include "application.h"

#include "core/dialogs.h"
#include "core/log.h"
#include "mainform.h"
#include "mainwindow/shell/rules/throwsite.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <exception>
#include <typeinfo>

TApplication::TApplication(int &Argc, char **Argv) : QApplication(Argc, Argv) {}

namespace {
QString Demangle(const char *Name) {
    int status = 0;
    char *d = abi::__cxa_demangle(Name, nullptr, nullptr, &status);
    QString r = QString::fromLatin1(status == 0 && d ? d : Name);
    // The demangler allocates its result with malloc, so it is released with free, which also
    // accepts null.
    std::free(d);
    return r;
}
} // namespace

void AppException(const char *ClassName, const QString &Message) {
    // Where the exception was thrown, as an address and as a map-file offset.
    const quintptr at = quintptr(LastThrowAddress());
    quintptr base = 0;
    Dl_info info{};
    if (at && dladdr(reinterpret_cast<void *>(at), &info) && info.dli_fbase)
        base = quintptr(info.dli_fbase);
    // Takes off the module's load address and adds the fixed base 0x400000: at 0x7F0000012340 with
    // base 0x7F0000000000 gives 412340. Without a known address it is 0.
    const quintptr map = at ? at - base + 0x400000 : 0;
    const QString detail = QStringLiteral("map %1 (at %2)")
                               .arg(QString::number(map, 16).toUpper(), QString::number(at, 16).toUpper());
    WriteLog(false, QStringLiteral("MainForm"), QStringLiteral("AppException"),
             Demangle(ClassName) + QStringLiteral(": ") + Message, detail);
    Dialogs().MessageDlg(QStringLiteral("Kalvora"), Message, mtError, mbOK, mbOK);
}

bool TApplication::notify(QObject *Receiver, QEvent *Event) {
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception &e) {
        AppException(typeid(e).name(), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        // Gives the type even of a thrown value that is no std::exception, such as an int.
        const std::type_info *t = abi::__cxa_current_exception_type();
        AppException(t ? t->name() : "unknown", QStringLiteral("unknown exception"));
    }
    return false;
}
