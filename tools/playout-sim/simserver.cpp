/*
 * Plays a playout system over HTTP on the loopback address and misbehaves on demand. Bytes are
 * gathered per socket until one request is whole; HandleRequest then takes it through a chain of
 * simulated faults, and the model answers what gets past them. Requests to /__control bypass that
 * chain and set the counters and request kinds that later ordinary requests use up. When several
 * faults are set, the order of the checks in HandleRequest decides which one strikes. Reply ends
 * the connection, so each one carries a single request.
 */
#include "simserver.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <limits>
#include <utility>

namespace {
// Form encoding, as the playout system reads its queries: "+" is a blank,
// a plus comes as %2B.
QString Decode(const QByteArray &S) {
    // Blanks go in before percent decoding; the other way round, a plus decoded from %2B would
    // become a blank too. "a+b%2Bc" gives "a b+c".
    QByteArray b = S;
    b.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(b));
}

// Returns a list, not a map, because Control depends on the order and on repeated keys. Keys are
// lowered; values keep their case.
QList<QPair<QString, QString>> ParseQuery(const QByteArray &Query) {
    QList<QPair<QString, QString>> out;
    for (const QByteArray &part : Query.split('&')) {
        if (part.isEmpty())
            continue;
        // Only the first "=" splits, so "answer=x=1" gives the value "x=1". A part without "="
        // becomes a key with an empty value.
        const qsizetype eq = part.indexOf('=');
        const QByteArray k = eq >= 0 ? part.left(eq) : part;
        const QByteArray v = eq >= 0 ? part.mid(eq + 1) : QByteArray();
        out.append({Decode(k).toLower(), Decode(v)});
    }
    return out;
}

QByteArray StatusText(int Status) {
    switch (Status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Limits head and body together, and is checked each time bytes arrive.
constexpr qsizetype MaxRequest = 4 * 1024 * 1024;

// Whether a request is of the kind a control names: its action
// ("inserttrack"), its type ("add") or its command's first word ("play").
bool OfKind(const QMap<QString, QString> &P, const QString &Kind) {
    // An empty kind must match nothing: a missing parameter reads as an empty string, so a cleared
    // kind would otherwise catch nearly every request. The comparison is case-sensitive.
    return !Kind.isEmpty() &&
           (P.value(QStringLiteral("action")) == Kind || P.value(QStringLiteral("type")) == Kind ||
            P.value(QStringLiteral("cmd")).section(QLatin1Char(' '), 0, 0) == Kind);
}
} // namespace

TSimServer::TSimServer(const QString &User, const QString &Password, QObject *Parent)
    : QObject(Parent), FUser(User), FPassword(Password) {
    connect(&FServer, &QTcpServer::newConnection, this, &TSimServer::OnNewConnection);
}

// Returns the port really bound, which matters when Port is 0 and the system picks one; a result
// of 0 means listening failed.
quint16 TSimServer::Listen(quint16 Port) {
    if (!FServer.listen(QHostAddress::LocalHost, Port))
        return 0;
    return FServer.serverPort();
}

// Overwrites the counters rather than adding to them; the status used for failures stays as it
// was.
void TSimServer::Configure(int Fail, int Stall, int DelayMs, int Malformed) {
    FFailCount = Fail;
    FStallCount = Stall;
    FDelayMs = DelayMs;
    FMalformedCount = Malformed;
}

void TSimServer::OnNewConnection() {
    while (QTcpSocket *s = FServer.nextPendingConnection()) {
        // An entry in FConns means that the socket's request is still being gathered.
        FConns.insert(s, {});
        connect(s, &QTcpSocket::readyRead, this, [this, s] { OnReadyRead(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            // Does nothing if the request was already taken out. The socket is freed with
            // deleteLater because this runs inside its own signal.
            FConns.remove(s);
            s->deleteLater();
        });
    }
}

void TSimServer::OnReadyRead(QTcpSocket *S) {
    auto it = FConns.find(S);
    // Once a request has been taken or turned down its entry is gone, and further bytes on that
    // socket are ignored.
    if (it == FConns.end())
        return;
    it->Buffer += S->readAll();
    if (it->Buffer.size() > MaxRequest) {
        FConns.erase(it);
        Reply(S, 400, "Error: request too large", false);
        return;
    }
    const qsizetype headEnd = it->Buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QList<QByteArray> lines = it->Buffer.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    qsizetype contentLength = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray l = lines[i].trimmed();
        // 15 is the length of "content-length:". A value that is not a number counts as 0, meaning
        // no body.
        if (l.toLower().startsWith("content-length:"))
            contentLength = l.mid(15).trimmed().toLongLong();
    }
    // The 4 is the blank line that ends the head: with headEnd 100 and a length of 20, 124 bytes
    // must be there. Until then the next readyRead tries again.
    if (it->Buffer.size() < headEnd + 4 + contentLength)
        return;
    const QByteArray body = it->Buffer.mid(headEnd + 4, contentLength);
    // The pieces needed are copies by now; erasing drops the buffer and makes the iterator
    // invalid.
    FConns.erase(it);
    if (first.size() < 2) {
        Reply(S, 400, "Error: bad request", false);
        return;
    }
    HandleRequest(S, first[0], first[1], body);
}

// Record is false when "unstall" replays a held request, which keeps it from being logged twice or
// caught by "late".
void TSimServer::HandleRequest(QTcpSocket *S, const QByteArray &Method, const QByteArray &Target,
                               const QByteArray &Body, bool Record) {
    const qsizetype q = Target.indexOf('?');
    const QByteArray path = q >= 0 ? Target.left(q) : Target;
    QByteArray query = q >= 0 ? Target.mid(q + 1) : QByteArray();
    // Handled ahead of the log and the faults, so a test can still steer the server while it
    // stalls.
    if (path == "/__control") {
        const auto ordered = ParseQuery(query);
        QMap<QString, QString> p;
        for (const auto &kv : ordered)
            p.insert(kv.first, kv.second);
        Reply(S, 200, Control(p, ordered), false);
        return;
    }
    if (Method == "POST") {
        if (Record)
            FRecorded.append(QString::fromLatin1("POST " + Target + ' ' + Body));
        // For a POST the parameters come from the body alone; a query in the target is not read.
        query = Body;
    } else if (Record) {
        FRecorded.append(QString::fromLatin1(Method + ' ' + Target));
    }
    // Counts down to the stall. With 2, two requests pass (2 to 1 to 0) and the third finds 0 and
    // starts a stall that is endless in practice; -1 means off.
    if (FStallAfter == 0) {
        FStallAfter = -1;
        FStallCount = std::numeric_limits<int>::max();
    } else if (FStallAfter > 0) {
        --FStallAfter;
    }
    if (FStallCount > 0) {
        // Hold the connection without a word until the client gives up.
        --FStallCount;
        // The socket may be deleted before the timer fires; the guarded pointer is null then.
        QPointer<QTcpSocket> guard(S);
        FStalled.append({guard, Method, Target, Body});
        QTimer::singleShot(120000, this, [guard] {
            if (guard)
                guard->abort();
        });
        return;
    }
    // Fails before the parameters are parsed, so the model is not touched.
    if (FFailCount > 0) {
        --FFailCount;
        Reply(S, FFailStatus, "Error: simulated failure", false);
        return;
    }
    QMap<QString, QString> p;
    for (const auto &kv : ParseQuery(query))
        p.insert(kv.first, kv.second);
    if (Record && OfKind(p, FLate)) {
        // Held: made only at "latego", and logged then.
        FLate.clear();
        // Takes back the entry this same call has just added above.
        if (!FRecorded.isEmpty())
            FRecorded.removeLast();
        FLateHeld.append({QPointer<QTcpSocket>(S), Method, Target, Body});
        return;
    }
    // Unlike a late request, this one stays in the log, so a test can see that it arrived.
    if (OfKind(p, FIgnore)) {
        // Lost on its way: nothing is done and no answer comes.
        FIgnore.clear();
        QPointer<QTcpSocket> guard(S);
        QTimer::singleShot(120000, this, [guard] {
            if (guard)
                guard->abort();
        });
        return;
    }
    TSimReply r;
    // The first matching branch gives the answer. An empty FUser waives the user check, but the
    // password is always compared.
    if (path != "/" && path != "") {
        r.Status = 404;
        r.Body = "Error: not found";
    } else if ((!FUser.isEmpty() && p.value(QStringLiteral("user")) != FUser) ||
               p.value(QStringLiteral("pass")) != FPassword) {
        r.Status = 403;
        r.Body = "Error: access denied";
    } else if (FSchedListSet && p.value(QStringLiteral("action")) == QLatin1String("schedule") &&
               p.value(QStringLiteral("type")).toLower() == QLatin1String("list")) {
        r.Body = FSchedListText;
    } else if (OfKind(p, FRefuseAction) && FRefuseLeft != 0) {
        // With 2 left, two requests are refused and the kind is then cleared; -1 never counts
        // down. The refusal goes out with status 200 and the model is not called.
        if (FRefuseLeft > 0 && --FRefuseLeft == 0)
            FRefuseAction.clear();
        r.Body = FRefuseText;
    } else if (!FFixedAnswers.isEmpty()) {
        r.Body = FFixedAnswers.takeFirst();
        FModel.Handle(p); // the request still takes effect
    } else {
        r = FModel.Handle(p);
        // Only a 200 answer from the model uses up the count. The request has taken effect by
        // then; just its answer is spoiled.
        if (FMalformedCount > 0 && r.Status == 200) {
            --FMalformedCount;
            r.Body = r.Body.left(r.Body.size() / 2) + "<broken attr=";
        }
    }
    // Both are tested before either is cleared. If both match, silence wins and the head-only kind
    // stays set for a later request.
    const bool silent = OfKind(p, FApplySilent);
    const bool headOnly = OfKind(p, FHeadOnly);
    if (silent || headOnly) {
        QPointer<QTcpSocket> guard(S);
        if (silent) {
            // Done, but the answer never comes: the client cannot know.
            FApplySilent.clear();
        } else {
            // The head and part of the body, then silence.
            FHeadOnly.clear();
            // Promises 16 bytes more than the body has, so even an empty body leaves the client
            // waiting. A body of 100 bytes announces 116 and sends 50.
            QByteArray head = "HTTP/1.1 " + QByteArray::number(r.Status) + ' ' + StatusText(r.Status) + "\r\n";
            head += "Content-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                    QByteArray::number(r.Body.size() + 16) + "\r\n\r\n";
            S->write(head + r.Body.left(r.Body.size() / 2));
        }
        QTimer::singleShot(120000, this, [guard] {
            if (guard)
                guard->abort();
        });
        return;
    }
    // Only the answer is delayed; the model has already handled the request.
    if (FDelayMs > 0) {
        QPointer<QTcpSocket> guard(S);
        QTimer::singleShot(FDelayMs, this, [this, guard, r] {
            if (guard)
                Reply(guard, r.Status, r.Body, r.IsXml);
        });
        return;
    }
    Reply(S, r.Status, r.Body, r.IsXml);
}

// Commands run in the order given, while companions such as "status", "text" and "times" are
// looked up in P and may stand anywhere. If several commands return text, the last one's is sent.
QByteArray TSimServer::Control(const QMap<QString, QString> &P, const QList<QPair<QString, QString>> &Ordered) {
    QByteArray out = "OK";
    for (const auto &kv : Ordered) {
        const QString &k = kv.first;
        const QString &v = kv.second;
        if (k == QLatin1String("fail")) {
            FFailCount = v.isEmpty() ? 1 : v.toInt();
            FFailStatus = P.value(QStringLiteral("status"), QStringLiteral("500")).toInt();
        } else if (k == QLatin1String("stall")) {
            FStallCount = v.isEmpty() ? 1 : v.toInt();
        } else if (k == QLatin1String("stallafter")) {
            // A peer that stops answering mid-way: n more answers, then silence.
            FStallAfter = qMax(0, v.toInt());
        } else if (k == QLatin1String("schedlist")) {
            // The scheduler list answered with this text (empty: the real list again).
            FSchedListSet = !v.isEmpty();
            FSchedListText = v.toUtf8();
        } else if (k == QLatin1String("unstall")) {
            // The stall ends: held requests still open are answered now.
            FStallCount = 0;
            // Both stall settings must be off before the replay, or HandleRequest would hold the
            // same requests again.
            FStallAfter = -1;
            const QList<TStalled> held = std::exchange(FStalled, {});
            for (const TStalled &h : held)
                if (h.S && h.S->state() == QAbstractSocket::ConnectedState)
                    HandleRequest(h.S, h.Method, h.Target, h.Body, false);
        } else if (k == QLatin1String("late")) {
            // An empty value disarms it, since OfKind matches nothing then; this also goes for
            // "applysilent", "ignore" and "headonly".
            FLate = v;
        } else if (k == QLatin1String("latego")) {
            // The held changes are made now; a client that still waits gets its answer.
            const QList<TStalled> held = std::exchange(FLateHeld, {});
            for (const TStalled &h : held) {
                FRecorded.append(QString::fromLatin1(h.Method + ' ' + h.Target));
                const QByteArray hq = h.Target.mid(h.Target.indexOf('?') + 1);
                QMap<QString, QString> hp;
                for (const auto &kv : ParseQuery(h.Method == "POST" ? h.Body : hq))
                    hp.insert(kv.first, kv.second);
                // Goes straight to the model, past the checks in HandleRequest, and happens even
                // if the client has gone.
                const TSimReply r = FModel.Handle(hp);
                if (h.S && h.S->state() == QAbstractSocket::ConnectedState)
                    Reply(h.S, r.Status, r.Body, r.IsXml);
            }
        } else if (k == QLatin1String("applysilent")) {
            FApplySilent = v;
        } else if (k == QLatin1String("ignore")) {
            FIgnore = v;
        } else if (k == QLatin1String("headonly")) {
            FHeadOnly = v;
        } else if (k == QLatin1String("delay")) {
            // Stays in force for all later requests until it is changed or reset.
            FDelayMs = v.toInt();
        } else if (k == QLatin1String("malformed")) {
            FMalformedCount = v.isEmpty() ? 1 : v.toInt();
        } else if (k == QLatin1String("refuse")) {
            FRefuseAction = v;
            FRefuseText = P.value(QStringLiteral("text"), QStringLiteral("Error: refused")).toUtf8();
            // "times": refused that often, then taken again (default: always).
            FRefuseLeft = P.contains(QStringLiteral("times")) ? P.value(QStringLiteral("times")).toInt() : -1;
        } else if (k == QLatin1String("answer")) {
            // Queued: "answer=a&answer=b" serves a, then b.
            FFixedAnswers.append(v.toUtf8());
        } else if (k == QLatin1String("advance")) {
            FModel.Advance(v.toLongLong());
        } else if (k == QLatin1String("hold")) {
            // Any value but "0" holds the clock, an empty one included.
            FModel.Hold(v != QLatin1String("0"));
        } else if (k == QLatin1String("relay")) {
            FModel.SetRelay(v.contains(QLatin1String("on")), v.contains(QLatin1String("active")));
        } else if (k == QLatin1String("clear")) {
            // Empties only the logs; faults that are set and the rest of the model's state stay,
            // unlike with "reset".
            FRecorded.clear();
            FModel.ClearCastTitles();
        } else if (k == QLatin1String("reset")) {
            FModel.Reset();
            FRecorded.clear();
            FFailCount = FStallCount = FMalformedCount = FDelayMs = 0;
            FApplySilent.clear();
            FIgnore.clear();
            FLate.clear();
            FLateHeld.clear();
            FHeadOnly.clear();
            FStallAfter = -1;
            FFixedAnswers.clear();
            // Clearing the kind is enough: FRefuseLeft is looked at only after a kind has matched.
            FRefuseAction.clear();
            FSchedListSet = false;
            FSchedListText.clear();
        } else if (k == QLatin1String("lastcommand")) {
            out = FModel.LastCommand().toUtf8();
        } else if (k == QLatin1String("casttitle")) {
            out = FModel.CastTitle().toUtf8();
        } else if (k == QLatin1String("casttitles")) {
            out = FModel.CastTitles().join(QLatin1Char('\n')).toUtf8();
        } else if (k == QLatin1String("requests")) {
            out = FRecorded.join(QLatin1Char('\n')).toUtf8();
        }
    }
    return out;
}

void TSimServer::Reply(QTcpSocket *S, int Status, const QByteArray &Body, bool IsXml) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(Status) + ' ' + StatusText(Status) + "\r\n";
    head += IsXml ? "Content-Type: text/xml; charset=utf-8\r\n" : "Content-Type: text/plain; charset=utf-8\r\n";
    head += "Content-Length: " + QByteArray::number(Body.size()) + "\r\nConnection: close\r\n\r\n";
    S->write(head + Body);
    // Closes only after the pending bytes have been written, so the answer is not cut off.
    S->disconnectFromHost();
}
