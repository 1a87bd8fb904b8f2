/*
 * Turns a failed settings save into a translated text for the status bar and the log.
 * WatchIniSaves installs a handler on the file object, which calls it with the error; the handler
 * captures nothing, so it depends on no other object's lifetime.
 */
#include "inisavereport.h"

#include "core/log.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"

#include <QFileInfo>

namespace {
QString ReasonKey(TIniSaveError Error) {
    switch (Error) {
    case TIniSaveError::ReadOnly:
        return QStringLiteral("Ini-Save-ReadOnly");
    case TIniSaveError::Folder:
        return QStringLiteral("Ini-Save-Folder");
    case TIniSaveError::NotText:
        return QStringLiteral("Ini-Save-NotText");
    case TIniSaveError::NotIni:
        return QStringLiteral("Ini-Save-NotIni");
    case TIniSaveError::Unreadable:
        return QStringLiteral("Ini-Save-Unreadable");
    // None shares the general write-failed text, so a reason key is always returned.
    case TIniSaveError::None:
    case TIniSaveError::WriteFailed:
        break;
    }
    return QStringLiteral("Ini-Save-WriteFailed");
}
} // namespace

QString IniSaveErrorText(const QString &FileName, TIniSaveError Error) {
    // Only the bare file name goes into the text; the full path and the detail go to the log.
    return TransLang(QStringLiteral("Ini-Save-Err-Msg"), {QFileInfo(FileName).fileName(), Tr(ReasonKey(Error))});
}

void WatchIniSaves(TIniFile *Ini) {
    if (!Ini)
        return;
    Ini->SetSaveFailedHandler([](const QString &FileName, TIniSaveError Error, const QString &Detail) {
        const QString text = IniSaveErrorText(FileName, Error);
        WriteLog(false, QStringLiteral("MainForm"), QStringLiteral("SaveSettings"), text,
                 QStringLiteral("File: ") + FileName + (Detail.isEmpty() ? QString() : QStringLiteral(", ") + Detail));
        StatusMsg(text, false, false);
    });
}
