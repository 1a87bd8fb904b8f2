#pragma once
// The texts of the pad dialogs and of the Launchpad host: a built-in German
// table (written without umlauts), which the program's language files
// override by the key "Lp-" followed by the pad key; the texts that report
// what a press did; and three hooks the host connects to the language files,
// the log and the voice guide. Without the hooks the dialogs work in German
// and say nothing. Plain functions, main thread only.

#include "pads/padtypes.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

class TLaunchpadStore;
class TPadPage;
class TPadPlayer;
struct TPadOpened;

// Returns true and the text when the program's user texts define the key.
using TLpTextHook = std::function<bool(const QString &AKey, QString &AText)>;
// Writes an error line of the module "PadFrm".
using TLpLogHook = std::function<void(const QString &ARoutine, const QString &AText)>;

void SetLpTextHook(TLpTextHook AHook);
void SetLpLogHook(TLpLogHook AHook);
// Logs through the hook when it is set.
void LpLog(const QString &ARoutine, const QString &AText);

// The host's hooks: the language files' "Lp-" keys ("%crlf" becomes a line
// break) and the program's log.
bool PadTextLookup(const QString &AKey, QString &AText);
void PadLogWriter(const QString &ARoutine, const QString &AText);

// The built-in text of a key (case matters), or the key itself.
QString LpDefaultText(const QString &AKey);
// The keys of the built-in table, in its order.
QStringList LpDefaultKeys();
// The user text of a pad key: the language file's, else the built-in one.
QString LpText(const QString &AKey);
// The hint of a pad control key ("h." and the control key); empty unless the
// language file defines it.
QString LpHint(const QString &AKey);
// LpText of the key with its placeholders ("%s", "%d") filled. A language
// file's text whose placeholders do not fit the values is logged and the
// built-in text is used.
QString LpFormat(const QString &AKey, const QVariantList &AArgs);

// The name of the pad behind a pad key (page id ":" row ":" column), or the
// key itself when it names no pad.
QString PadNameOfKey(const TLaunchpadStore &AStore, const QString &AKey);
// The status text of what a press of the pad at ARow, ACol of APage did;
// empty when there is no pad or nothing happened.
QString ResultText(const TLaunchpadStore &AStore, const TPadPlayer &APlayer, const TPadPage *APage, int ARow,
                   int ACol, TPadResult AResult);
// What the answer for a pad whose file was being opened says; empty when the
// pad behind its key holds another file by now (the answer is stale).
QString OpenedText(const TLaunchpadStore &AStore, const TPadPlayer &APlayer, const TPadOpened &AAnswer);
