/*
 * Runs the update reminder from the version request to the user's answer. The start checks what it
 * needs and hands the fetch to a worker; the reply comes back on the receiver's thread, where the
 * rules decide whether the box opens. Failures are only logged, so the user hears of nothing but a
 * version on offer.
 */
#include "updatereminder.h"

#include "core/log.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/help/rules/webaccess.h"
#include "widgets/programend.h"

#include <QApplication>
#include <QMessageBox>

namespace {
// A version file is one short line; anything larger is not one.
constexpr qsizetype MaxVersionReply = 4096;
const QString kUnit = QStringLiteral("MainFrm");
const QString kRoutine = QStringLiteral("StartUpdateReminderCheck");
} // namespace

TModalResult ReminderBox(const QString &Caption, const QString &Text) {
    QMessageBox box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("UpdateReminderBox"));
    // Keeps Qt from guessing at rich text, so the version and the translated lines appear exactly
    // as they are.
    box.setTextFormat(Qt::PlainText);
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(Caption);
    box.setText(Text);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Yes);
    // Escape and the close box answer No: skipping a version takes the Cancel button itself.
    box.setEscapeButton(QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::Cancel: return mrCancel;
    default: return mrNo;
    }
}

bool StartUpdateReminderCheck(QObject *Receiver, const TUpdateReminderEnv &Env) {
    // Without a version of our own there is nothing to compare with, so no request is made.
    if (Env.Local.isEmpty())
        return false;
    const QString url = ReminderVersionUrl(Env.Host);
    if (url.isEmpty()) {
        WriteLog(false, kUnit, kRoutine, QStringLiteral("web server setting is not a host name: ") + Env.Host);
        return false;
    }
    // Env is captured by copy because the reply comes after this function has returned and the
    // caller's object may be gone.
    return WebGetAsync(Receiver, url, MaxVersionReply, [Env](const TWebReply &R) {
        if (!R.Ok) {
            WriteLog(false, kUnit, kRoutine, R.Error);
            return;
        }
        const QString remote = ReminderRemoteVersion(R.Body);
        if (ReminderShouldOffer(remote, Env.Local, Env.Skipped))
            ShowUpdateReminder(remote, Env);
    });
}

void ShowUpdateReminder(const QString &Remote, const TUpdateReminderEnv &Env) {
    // An answer that comes while the program ends opens no box: logged.
    if (ProgramEnding()) {
        WriteLog(true, kUnit, kRoutine, QStringLiteral("reminder not shown, the program ends: ") + Remote);
        return;
    }
    const QString text = ReminderText(Remote, Env.Local);
    // Must come before the box, which blocks here until it is answered.
    StatusAdd(Tr(QStringLiteral("UpdRem-Spk")) + QStringLiteral("\r\n") + text, false);
    const QString caption = Tr(QStringLiteral("UpdRem-Tit"));
    const TModalResult answer = Env.Ask ? Env.Ask(caption, text) : ReminderBox(caption, text);
    const TReminderOutcome o = ReminderOutcome(answer);
    if (o.OpenPage)
        OpenInBrowser(ReminderProductUrl(Env.Host, Env.LangId));
    // The version stored is the one offered, so a later, different version is offered again.
    if (o.Skip && Env.StoreSkipped)
        Env.StoreSkipped(Remote);
}
