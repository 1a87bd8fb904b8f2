/*
 * Fetches a one-line version file from the configured host and, when it names a newer version the
 * user has not skipped, asks what to do about it. The check returns once the request is handed
 * over; the reply callback then cuts out the version, tests it and opens the question. The answer
 * becomes two flags: open the product page, or store the version as skipped. Failures before the
 * question are only logged, so the user sees nothing of them.
 */
#include "updatereminder.h"

#include "core/kvxshared.h"
#include "core/log.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "webaccess.h"

#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>

namespace {
// A version file is one short line; anything larger is not one.
constexpr qsizetype MaxVersionReply = 4096;
const QString kUnit = QStringLiteral("MainFrm");
const QString kRoutine = QStringLiteral("StartUpdateReminderCheck");
} // namespace

QString ReminderRemoteVersion(const QByteArray &Reply) {
    QByteArray first = Reply;
    const qsizetype lf = first.indexOf('\n');
    // Without a line feed the whole reply counts as the first line. Trimming also drops the
    // carriage return: "2.1\r\nnotes" gives "2.1".
    if (lf >= 0)
        first.truncate(lf);
    return QString::fromUtf8(first).trimmed();
}

bool ReminderShouldOffer(const QString &Remote, const QString &Local, const QString &Skipped) {
    // Only a plain dotted number is a version; anything else counts as 0 and
    // never reaches the box or the voice.
    static const QRegularExpression version(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,3}$"));
    // An empty Remote fails the pattern too, so an empty reply offers nothing.
    if (Local.isEmpty() || !version.match(Remote).hasMatch())
        return false;
    if (!IsNewerVersion(Remote, Local))
        return false;
    // A skip silences just the version it names: with "2.1" skipped, 2.1 stays quiet but 2.2 is
    // offered.
    return Remote.compare(Skipped.trimmed(), Qt::CaseInsensitive) != 0;
}

QString ReminderText(const QString &Remote, const QString &Local) {
    const QString crlf = QStringLiteral("\r\n");
    return TransLang(QStringLiteral("UpdRem-Msg"), {Remote, Local}) + crlf + crlf + Tr(QStringLiteral("UpdRem-Opt-Yes")) +
           crlf + Tr(QStringLiteral("UpdRem-Opt-No")) + crlf + Tr(QStringLiteral("UpdRem-Opt-Skip"));
}

QString ReminderProductUrl(const QString &Host, const QString &LangId) {
    return MakerUrl(Host, QStringLiteral("/apps/Kalvora/?lang=") + UrlSegment(LangId));
}

QString ReminderVersionUrl(const QString &Host) { return MakerUrl(Host, QStringLiteral("/apps/Kalvora/version.txt")); }

// Any answer other than mrYes or mrCancel leaves both flags false, so nothing is stored and a
// later check can offer the same version again.
TReminderOutcome ReminderOutcome(TModalResult Answer) {
    TReminderOutcome o;
    o.OpenPage = Answer == mrYes;
    o.Skip = Answer == mrCancel;
    return o;
}

TModalResult ReminderBox(const QString &Caption, const QString &Text) {
    QMessageBox box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("UpdateReminderBox"));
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
    if (Env.Local.isEmpty())
        return false;
    const QString url = ReminderVersionUrl(Env.Host);
    if (url.isEmpty()) {
        WriteLog(false, kUnit, kRoutine, QStringLiteral("web server setting is not a host name: ") + Env.Host);
        return false;
    }
    // Env is captured by copy because the callback can run after the caller's own Env is gone.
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
    const QString text = ReminderText(Remote, Env.Local);
    // The status entry comes before the question, since the modal box holds this function until it
    // is answered.
    StatusAdd(Tr(QStringLiteral("UpdRem-Spk")) + QStringLiteral("\r\n") + text, false);
    const QString caption = Tr(QStringLiteral("UpdRem-Tit"));
    // A set Env.Ask replaces the message box and must answer with the same mrYes, mrNo or mrCancel
    // values.
    const TModalResult answer = Env.Ask ? Env.Ask(caption, text) : ReminderBox(caption, text);
    const TReminderOutcome o = ReminderOutcome(answer);
    if (o.OpenPage)
        OpenInBrowser(ReminderProductUrl(Env.Host, Env.LangId));
    if (o.Skip && Env.StoreSkipped)
        Env.StoreSkipped(Remote);
}
