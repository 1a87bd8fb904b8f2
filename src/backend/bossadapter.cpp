/*
 * Builds playout requests as URLs, sends them on the calling thread and judges the text that comes
 * back. GET requests all end in Send, which gets a traced and a real URL from BuildUrls; BOSS_Post
 * assembles its own form body. A call works on one copy of the instance settings, so a profile
 * change while it runs cannot mix two sets of credentials. Move, delete, start and insert pass
 * their answer through JudgeChange to JudgeCommand, where only "OK" counts as success. The
 * per-thread flag LastNoAnswer is cleared when a request function starts and set again only when
 * no answer came.
 */
#include "bossadapter.h"

#include "bossplaylist.h"

#include "bosstrace.h"
#include "bossurl.h"
#include "httptransport.h"

#include "core/entrykinds.h"
#include "core/log.h"
#include "core/threadwatch.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

// bossinstances.h declares only the setter, so this declaration has to be kept in step with the
// definition by hand.
std::function<void()> MissingConfigReaction(); // bossinstances.cpp

namespace {
const QString Unit = QStringLiteral("BOSSAdapter");
// Whether the last request of this thread got no answer.
thread_local bool LastNoAnswer = false;
const QString OkText = QStringLiteral("OK");

QString InstLog(bool Local) { return Local ? QStringLiteral("(local)") : QStringLiteral("(remote)"); }

// The head always ends in "&", so a command can be appended directly. An empty user drops the
// "user=" pair altogether, while "pass=" is always written.
QString Head(const TBossInstance &I, bool Masked) {
    QString s = I.Site + QStringLiteral("/?");
    if (!I.User.isEmpty())
        s += QStringLiteral("user=") + (Masked ? QStringLiteral("***") : URLEncodeUTF8(I.User)) + QLatin1Char('&');
    s += QStringLiteral("pass=") + (Masked ? QStringLiteral("***") : URLEncodeUTF8(I.Pass)) + QLatin1Char('&');
    return s;
}

// Both forms of the URL: the one sent and the one traced and logged.
void BuildUrls(const QString &ComStr, const TBossInstance &I, bool Encoded, QString &Real, QString &Masked) {
    // The command was escaped by its builder here, so both forms are plain concatenations and
    // differ only in the credentials.
    if (!Encoded) {
        Real = Head(I, false) + ComStr;
        Masked = Head(I, true) + ComStr;
        return;
    }
    Real = EncodeRequestUrl(Head(I, false) + ComStr);
    // The encoded head is a prefix of the encoded URL (the credentials are
    // already escaped, so the encoder leaves them alone); swap it for the
    // masked head rather than masking the final URL.
    const QString realHead = EncodeRequestUrl(Head(I, false));
    // The head ends in "&", so no "%XX" escape can straddle the join: encoding the head alone
    // gives the same bytes as encoding it together with the command. That is why cutting
    // realHead.size() characters leaves exactly the encoded command.
    if (Real.startsWith(realHead)) {
        QString maskedHead = EncodeRequestUrl(I.Site + QStringLiteral("/?"));
        if (!I.User.isEmpty())
            maskedHead += QStringLiteral("user=***&");
        maskedHead += QStringLiteral("pass=***&");
        Masked = maskedHead + Real.mid(realHead.size());
    } else {
        Masked = MaskCredentials(Real); // a "#" in the site cut the credentials off anyway
    }
}

// The one place where GETs reach the transport. Callers must have checked the settings and the
// command already, since Sent is set without another look at them. Encoded chooses both the URL
// treatment and what a failure logs; Raw keeps the body as bytes.
TBossAnswer Send(const QString &ComStr, const TBossInstance &I, bool Local, bool Encoded, bool LogFailure = true,
                 bool Raw = false) {
    TBlockingCall mark("BOSS_Get");
    LastNoAnswer = false;
    TBossAnswer a;
    QString real, masked;
    BuildUrls(ComStr, I, Encoded, real, masked);
    const QString kind = Encoded ? QStringLiteral("GET") : QStringLiteral("GETENC");
    a.Sent = true;
    THttpResult r = HttpTransport().Get(real.toUtf8());
    if (r.Ok) {
        a.Ok = true;
        a.Status = r.Status;
        if (Raw) {
            a.Body = std::move(r.Body);
            // TraceRequest would return early by itself, but its arguments are built before the
            // call. Asking first avoids decoding a large body when tracing is off.
            if (TraceEnabled())
                TraceRequest(kind, Local, masked, QString::fromUtf8(a.Body), real);
            return a;
        }
        a.Text = QString::fromUtf8(r.Body);
        TraceRequest(kind, Local, masked, a.Text, real);
        return a;
    }
    a.Error = r.Error;
    a.Status = r.Status;
    // A missing status counts as no answer even if the transport did not say so. An error status
    // such as 404 with a complete reply leaves NoAnswer false: the peer did answer, it just
    // refused.
    a.NoAnswer = r.NoAnswer || r.Status == 0;
    LastNoAnswer = a.NoAnswer;
    // At most 200 bytes are kept. JudgeChange falls back on them as the reason for a refusal when
    // there is no regular answer text.
    if (!r.Body.isEmpty())
        a.ErrorBody = QString::fromUtf8(r.Body.left(200));
    // An encoded request logs its masked URL; a pre-encoded one logs only the URL's length.
    if (LogFailure && Encoded)
        WriteLog(false, Unit, QStringLiteral("BOSS_Get ") + InstLog(Local), r.Error, QStringLiteral("URL: ") + masked);
    else if (LogFailure)
        WriteLog(false, Unit, QStringLiteral("BOSS_GetEnc ") + InstLog(Local), r.Error,
                 QStringLiteral("URL-Length: ") + QString::number(real.size()));
    TraceRequest(kind + QStringLiteral("-ERR"), Local, masked, QString(), real);
    return a;
}

// Logs the outcome of one of the first five playlist commands.
bool JudgeCommand(const QString &Answer, const QString &Name, bool Local, const QString &OkDetail,
                  const QString &ErrDetail) {
    // Surrounding white space is ignored, so "OK" followed by a line break still succeeds. An
    // empty answer returns false without a log line of its own, because Send has already logged a
    // failed transport.
    const QString t = Answer.trimmed();
    const QString routine = Name + QLatin1Char(' ') + InstLog(Local);
    if (t == OkText) {
        WriteLog(true, Unit, routine, OkText, OkDetail);
        return true;
    }
    if (!t.isEmpty())
        WriteLog(false, Unit, routine, QStringLiteral("Error: ") + t, ErrDetail);
    return false;
}
} // namespace

// The flag belongs to the calling thread and the next request there clears it, so it has to be
// read on the same thread, before another request is made.
bool BOSS_LastNoAnswer() { return LastNoAnswer; }

// The user name is optional; only site and password are required, the same test the request
// functions make before sending.
bool BOSS_IsConfigured(bool Local) {
    const TBossInstance i = BossInstance(Local);
    return !i.Site.isEmpty() && !i.Pass.isEmpty();
}

void BOSS_ReactToMissingConfig() {
    // The hook is fetched when the reaction runs, not when it is queued, so a hook replaced in
    // between is honoured. Without a hook the status message still appears.
    auto react = [] {
        if (auto hook = MissingConfigReaction())
            hook();
        StatusAdd(Tr(QStringLiteral("API-Conf-Err-Msg")), true);
    };
    // Hook and status bar belong to the main thread. A worker only queues the reaction and returns
    // at once, so it must not expect the hook to have run. With no application object there is no
    // event loop to queue to, and the reaction runs directly.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        react();
    else
        QMetaObject::invokeMethod(app, react, Qt::QueuedConnection);
}

QString BOSS_RequestUrl(const QString &ComStr, const TBossInstance &Instance, bool Encoded, bool Masked) {
    QString real, masked;
    BuildUrls(ComStr, Instance, Encoded, real, masked);
    return Masked ? masked : real;
}

TBossAnswer BOSS_GetEx(const QString &ComStr, const TBossInstance &Instance, bool Local, bool LogFailure) {
    LastNoAnswer = false; // a call that sends nothing missed no answer
    // Settings are tested before the command, so an empty command with missing settings still
    // triggers the reaction. Either case returns an answer with Sent false, which tells it apart
    // from a request that failed.
    if (Instance.Site.isEmpty() || Instance.Pass.isEmpty()) {
        BOSS_ReactToMissingConfig();
        return {};
    }
    if (ComStr.isEmpty())
        return {};
    return Send(ComStr, Instance, Local, true, LogFailure);
}

TBossAnswer BOSS_GetRaw(const QString &ComStr, bool Local) {
    LastNoAnswer = false;
    const TBossInstance i = BossInstance(Local);
    if (i.Site.isEmpty() || i.Pass.isEmpty()) {
        BOSS_ReactToMissingConfig();
        return {};
    }
    if (ComStr.isEmpty())
        return {};
    return Send(ComStr, i, Local, true, false, true);
}

TBossAnswer BOSS_GetEx(const QString &ComStr, bool Local) { return BOSS_GetEx(ComStr, BossInstance(Local), Local); }

QString BOSS_Get(const QString &ComStr, const TBossInstance &Instance, bool Local) {
    return BOSS_GetEx(ComStr, Instance, Local).Text;
}

QString BOSS_Get(const QString &ComStr, bool Local) { return BOSS_GetEx(ComStr, Local).Text; }

// Unlike BOSS_GetEx, missing settings do not trigger the reaction here; the caller sees only an
// answer with Sent false.
TBossAnswer BOSS_GetEncEx(const QString &ComStr, const TBossInstance &Instance, bool Local) {
    LastNoAnswer = false;
    if (Instance.Site.isEmpty() || Instance.Pass.isEmpty() || ComStr.isEmpty())
        return {};
    return Send(ComStr, Instance, Local, false);
}

TBossAnswer BOSS_GetEncEx(const QString &ComStr, bool Local) {
    return BOSS_GetEncEx(ComStr, BossInstance(Local), Local);
}

QString BOSS_GetEnc(const QString &ComStr, const TBossInstance &Instance, bool Local) {
    return BOSS_GetEncEx(ComStr, Instance, Local).Text;
}

QString BOSS_GetEnc(const QString &ComStr, bool Local) { return BOSS_GetEncEx(ComStr, Local).Text; }

QString BOSS_Post(const QStringList *Fields, bool Local) {
    LastNoAnswer = false;
    const TBossInstance i = BossInstance(Local);
    if (i.Site.isEmpty() || i.Pass.isEmpty() || !Fields || Fields->isEmpty())
        return QString();
    QStringList pairs, masked;
    if (!i.User.isEmpty()) {
        pairs << QStringLiteral("user=") + URLEncodeUTF8(i.User);
        masked << QStringLiteral("user=***");
    }
    pairs << QStringLiteral("pass=") + URLEncodeUTF8(i.Pass);
    masked << QStringLiteral("pass=***");
    for (const QString &line : *Fields) {
        // Only the first "=" separates name and value: "a=b=c" becomes name "a" with value "b=c".
        // A line without "=" is sent as a name with an empty value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq >= 0 ? line.left(eq) : line;
        const QString value = eq >= 0 ? line.mid(eq + 1) : QString();
        const QString pair = URLEncodeUTF8(name) + QLatin1Char('=') + URLEncodeUTF8(value);
        pairs << pair;
        masked << pair;
    }
    const QString body = pairs.join(QLatin1Char('&'));
    const QString url = i.Site + QLatin1Char('/');
    // The fields are written as if they were a query, so traces of POST and GET read alike and
    // TraceShortName can find "action=" or "cmd=" in them.
    const QString traceUrl = url + QLatin1Char('?') + masked.join(QLatin1Char('&'));
    TBlockingCall mark("BOSS_Post");
    const THttpResult r =
        HttpTransport().Post(url.toUtf8(), body.toLatin1(), QByteArrayLiteral("application/x-www-form-urlencoded"));
    // The same verdict as in Send: a reply with an error status is an answer, a missing status is
    // not.
    LastNoAnswer = !r.Ok && (r.NoAnswer || r.Status == 0);
    if (r.Ok) {
        const QString text = QString::fromUtf8(r.Body);
        TraceRequest(QStringLiteral("POST"), Local, traceUrl, text, url + QLatin1Char('?') + body);
        return text;
    }
    WriteLog(false, Unit, QStringLiteral("BOSS_Post ") + InstLog(Local), r.Error,
             QStringLiteral("URL: ") + url + QStringLiteral(" / Body-Length: ") + QString::number(body.size()));
    TraceRequest(QStringLiteral("POST-ERR"), Local, traceUrl, QString(), url + QLatin1Char('?') + body);
    return QString();
}

namespace {
// A change's answer judged, and on failure why it failed.
bool JudgeChange(const TBossAnswer &A, const QString &Name, bool Local, const QString &Detail,
                 TChangeRefusal *Refusal) {
    // Reset first, so that a success never leaves the reason of an earlier failure behind.
    if (Refusal)
        *Refusal = {};
    const bool ok = JudgeCommand(A.Text, Name, Local, Detail, Detail);
    if (!ok && Refusal) {
        // A request that was never sent gives NoAnswer false and empty Words, which keeps missing
        // settings distinct from a silent peer.
        Refusal->NoAnswer = A.Sent && A.NoAnswer;
        // Text is empty on a transport failure and ErrorBody is empty on success, so at most one
        // of them holds the peer's words.
        const QString words = !A.Text.trimmed().isEmpty() ? A.Text.trimmed() : A.ErrorBody.trimmed();
        // A peer may send anything: what is kept for the presenter stays small.
        Refusal->Words = Refusal->NoAnswer ? QString() : words.left(4096);
    }
    return ok;
}
} // namespace

bool BOSS_MovePlayEntry(int AOld, int ANew, bool Local, TChangeRefusal *Refusal) {
    if (Refusal)
        *Refusal = {};
    // A move onto itself is reported as false and sends nothing. The source must be at least 1,
    // while the target may be 0.
    if (AOld == ANew || AOld <= 0 || ANew < 0)
        return false;
    const TBossAnswer a = BOSS_GetEx(QStringLiteral("action=move&pos1=%1&pos2=%2").arg(AOld).arg(ANew), Local);
    return JudgeChange(a, QStringLiteral("BOSS_MovePlayEntry"), Local, QStringLiteral("%1 -> %2").arg(AOld).arg(ANew),
                       Refusal);
}

bool BOSS_DelPlayEntry(const QString &AIdx, bool Local, TChangeRefusal *Refusal) {
    if (Refusal)
        *Refusal = {};
    if (AIdx.isEmpty())
        return false;
    const TBossAnswer a = BOSS_GetEx(QStringLiteral("action=delete&pos=") + AIdx, Local);
    return JudgeChange(a, QStringLiteral("BOSS_DelPlayEntry"), Local, QStringLiteral("Idx: ") + AIdx, Refusal);
}

bool BOSS_StartPlayEntry(int AIdx, bool Local, TChangeRefusal *Refusal) {
    if (Refusal)
        *Refusal = {};
    if (AIdx <= 0)
        return false;
    // For index 3 the value becomes "play%203"; the URL encoder then keeps that valid escape, so
    // the blank is not escaped twice.
    const TBossAnswer a =
        BOSS_GetEx(QStringLiteral("cmd=") + EncodeQueryValue(QStringLiteral("play %1").arg(AIdx)), Local);
    return JudgeChange(a, QStringLiteral("BOSS_StartPlayEntry"), Local, QStringLiteral("Idx: %1").arg(AIdx), Refusal);
}

// Takes no Refusal: the caller learns only whether it worked, and a reason given in the answer
// goes to the log.
bool BOSS_StopOL(bool Local) {
    const QString a = BOSS_Get(QStringLiteral("cmd=stopoverlays"), Local);
    return JudgeCommand(a, QStringLiteral("BOSS_StopOL"), Local, QString(), QString());
}

// "#EXTINF:215,Artist - Title" gives "Artist - Title". Only the first comma separates, so commas
// inside the title survive. An EXTINF line without a comma gives an empty title, and other text is
// returned trimmed.
QString CastTitleFromExtInf(const QString &S) {
    if (S.startsWith(QStringLiteral("#EXTINF:"), Qt::CaseInsensitive)) {
        const qsizetype comma = S.indexOf(QLatin1Char(','));
        return comma < 0 ? QString() : S.mid(comma + 1).trimmed();
    }
    return S.trimmed();
}

bool BOSS_AddPlayEntry(int AIdx, const QString &AFileName, const QString &ACastTitle, bool Local,
                       TChangeRefusal *Refusal) {
    if (Refusal)
        *Refusal = {};
    // Positions from -3 to -1 are passed to the playout system as they are; anything lower is
    // refused without a request.
    if (AIdx < -3)
        return false;
    QString com = QStringLiteral("action=inserttrack&filename=") + URLEncodeUTF8(AFileName) +
                  QStringLiteral("&pos=") + QString::number(AIdx);
    const QString title = CastTitleFromExtInf(ACastTitle);
    if (!title.isEmpty())
        com += QStringLiteral("&streamingtitle=") + URLEncodeUTF8(title);
    // File name and title were escaped one by one above, so the request takes the path that does
    // not encode the URL again.
    const TBossAnswer a = BOSS_GetEncEx(com, Local);
    return JudgeChange(a, QStringLiteral("BOSS_AddPlayEntry"), Local,
                       QStringLiteral("File: ") + AFileName + QStringLiteral(" | Pos: ") + QString::number(AIdx),
                       Refusal);
}

bool BOSS_SendCommand(const QString &ACommandLine, bool Local) {
    // The whole command line is one value: "&" or "#" inside it can neither add
    // request parameters nor cut the command short.
    return BOSS_Get(QStringLiteral("cmd=") + EncodeQueryValue(ACommandLine), Local) == OkText;
}

// The answer is discarded. A failed transport still writes its log line and shows in
// BOSS_LastNoAnswer.
void BOSS_ClearPlaylist(bool Local) { BOSS_Get(QStringLiteral("cmd=clearplaylist"), Local); }

// The title must arrive percent-encoded: a raw "&" in it would start a new parameter and a raw "#"
// would cut the URL short.
bool BOSS_SetCastTitle(const QString &AEncodedTitle, bool Local) {
    return BOSS_Get(QStringLiteral("action=setcasttitle&title=") + AEncodedTitle, Local) == OkText;
}

bool GeneralInfoNames(const QString &Answer, TGeneralInfoKind AKind, QStringList *Names) {
    if (!Names)
        return false;
    // Indexed by TGeneralInfoKind, so the order here must follow that enum.
    static const char *const elements[] = {"Libraries", "PlaylistGeneratorPresets", "SchedulerPresets", "Profiles"};
    const QString el = QString::fromLatin1(elements[AKind]);
    const qsizetype start = Answer.indexOf(QLatin1Char('<') + el + QLatin1Char('>'));
    const qsizetype end = Answer.indexOf(QStringLiteral("</") + el + QLatin1Char('>'));
    if (start < 0 || end < 0 || start >= end)
        return false;
    // Names are appended to what the list already holds, and empty ones are skipped. A section
    // that is present but has no names still returns true.
    static const QRegularExpression re(QStringLiteral("name=\"([^\"]*)\""));
    const QString part = Answer.mid(start, end - start);
    auto it = re.globalMatch(part);
    while (it.hasNext()) {
        const QString v = it.next().captured(1);
        if (!v.isEmpty())
            Names->append(v);
    }
    return true;
}

bool BOSS_GeneralInfo(TGeneralInfoKind AKind, QStringList *Names, bool Local) {
    if (!Names)
        return false;
    // Cleared before the request, so a failure leaves an empty list rather than old names.
    Names->clear();
    const QString a = BOSS_Get(QStringLiteral("action=generalinfo"), Local);
    if (a.isEmpty())
        return false;
    return GeneralInfoNames(a, AKind, Names);
}
