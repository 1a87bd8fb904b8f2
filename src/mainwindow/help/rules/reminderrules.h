#pragma once
// The update reminder's rules: what the version file says, whether a version
// is offered, the box text, the addresses and what an answer does.

#include "core/dialogs.h"

#include <QByteArray>
#include <QString>

// The version the reply names: its first line, trimmed.
QString ReminderRemoteVersion(const QByteArray &Reply);
// Remote is offered when it is a dotted version number newer than Local and
// not the skipped one (case and blanks ignored).
bool ReminderShouldOffer(const QString &Remote, const QString &Local, const QString &Skipped);
// The box text: "UpdRem-Msg" with both versions and the three options.
QString ReminderText(const QString &Remote, const QString &Local);
// The product page for the language.
QString ReminderProductUrl(const QString &Host, const QString &LangId);
QString ReminderVersionUrl(const QString &Host);

// What the answer does: Yes opens the page, Cancel stores Remote as skipped.
struct TReminderOutcome {
    bool OpenPage = false;
    bool Skip = false;
};
TReminderOutcome ReminderOutcome(TModalResult Answer);
