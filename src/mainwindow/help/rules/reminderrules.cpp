/*
 * Holds the update reminder's rules as functions without state: a server reply is cut down to a
 * version, that version is weighed against the local and the skipped one, and the answer to the
 * box becomes two flags.
 */
#include "reminderrules.h"

#include "core/kvxshared.h"
#include "core/texts/texts.h"
#include "webaccess.h"

#include <QRegularExpression>

QString ReminderRemoteVersion(const QByteArray &Reply) {
    QByteArray first = Reply;
    const qsizetype lf = first.indexOf('\n');
    // Without a line feed indexOf gives -1 and the whole reply is taken; a carriage return before
    // the line feed goes with the trim below.
    if (lf >= 0)
        first.truncate(lf);
    return QString::fromUtf8(first).trimmed();
}

bool ReminderShouldOffer(const QString &Remote, const QString &Local, const QString &Skipped) {
    // Only a plain dotted number is a version; anything else counts as 0 and
    // never reaches the box or the voice.
    static const QRegularExpression version(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,3}$"));
    // "2.10.1" passes the pattern, "2.10b" or an HTML page does not.
    if (Local.isEmpty() || !version.match(Remote).hasMatch())
        return false;
    if (!IsNewerVersion(Remote, Local))
        return false;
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

TReminderOutcome ReminderOutcome(TModalResult Answer) {
    TReminderOutcome o;
    // mrNo leaves both flags false, so that answer has no effect.
    o.OpenPage = Answer == mrYes;
    o.Skip = Answer == mrCancel;
    return o;
}
