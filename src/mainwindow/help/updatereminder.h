#pragma once
// The update reminder for workstations without a self-update folder: a worker
// reads the one-line version file from the maker's web server and, for a newer
// version the user did not choose to skip, the main thread offers the product
// page. Yes opens it, No does nothing, Cancel skips this version; Escape and
// closing the box mean No, so a version is never skipped by accident.

#include "core/dialogs.h"
#include "mainwindow/help/rules/reminderrules.h"

#include <QString>
#include <functional>

class QObject;

// The question box: Yes, No, Cancel, information icon, Escape = No.
using TReminderAsk = std::function<TModalResult(const QString &Caption, const QString &Text)>;
TModalResult ReminderBox(const QString &Caption, const QString &Text);

struct TUpdateReminderEnv {
    QString Host;          // [Init] "WebServer"
    QString Local;         // our own version
    QString Skipped;       // [Init] "SkipUpdateVersion" as read when the check starts
    QString LangId;
    // Stores the skipped version ([Init] "SkipUpdateVersion"); looked up when
    // the answer comes, so a closed window's INI object is never touched.
    std::function<void(const QString &Version)> StoreSkipped;
    TReminderAsk Ask;      // nullptr: ReminderBox
};

// Starts the check on a thread of its own and returns at once; the question
// comes on the main thread while Receiver lives. False when nothing started.
bool StartUpdateReminderCheck(QObject *Receiver, const TUpdateReminderEnv &Env);
// The question on the main thread (speaks, asks, acts on the answer).
void ShowUpdateReminder(const QString &Remote, const TUpdateReminderEnv &Env);
