/*
 * Parses song requests out of a text reply, judges the answer to a deletion and remembers which
 * requests were handled. The scan callbacks share cur and valid: the first clears them, the second
 * fills in fields, the third appends.
 */
#include "songrequest.h"

#include "backend/scheduler/attrscanner.h"

#include <QSet>

int ParseRequests(const QString &Text, TSongRequests &Reqs) {
    TSongRequest cur;
    bool valid = false;
    int added = 0;
    TAttrScanOptions opt;
    opt.Opening = QStringLiteral("<Request");
    opt.SlashFollows = true;
    ScanAttrElements(
        Text, opt,
        [&] {
            cur = TSongRequest();
            valid = false;
        },
        [&](const QString &Name, const QString &Value) {
            const QString n = Name.toLower();
            if (n == QLatin1String("id")) {
                cur.Id = Value.trimmed();
            } else if (n == QLatin1String("filename")) {
                cur.FileName = Value;
                // A request without a filename attribute is dropped and not counted.
                valid = true;
            } else if (n == QLatin1String("message")) {
                cur.Message = Value;
            } else if (n == QLatin1String("played")) {
                cur.Played = Value.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
            } else if (n == QLatin1String("age")) {
                bool ok = false;
                const int v = Value.trimmed().toInt(&ok);
                // An age that is not a whole number becomes 0 and the request is kept.
                cur.Age = ok ? v : 0;
            }
        },
        [&] {
            if (valid) {
                Reqs.append(cur);
                ++added;
            }
        });
    return added;
}

bool DeleteAnswerOk(const QString &Answer) {
    if (Answer.contains(QLatin1String("error"), Qt::CaseInsensitive))
        return false;
    // Catches an E followed by a digit, such as "E12"; "Ended" passes.
    if (Answer.size() >= 2 && (Answer.at(0) == u'E' || Answer.at(0) == u'e') && Answer.at(1) >= u'0' &&
        Answer.at(1) <= u'9')
        return false;
    return true;
}

QString RequestKey(const TSongRequest &Req) {
    if (!Req.Id.isEmpty())
        return Req.Id;
    // The separator keeps "ab" with "c" distinct from "a" with "bc".
    return Req.FileName + QChar(1) + Req.Message;
}

namespace {
// Keys compare ignoring case; held for the run only (main thread).
QSet<QString> &HandledRequests() {
    static QSet<QString> set;
    return set;
}
} // namespace

bool IsRequestHandled(const TSongRequest &Req) { return HandledRequests().contains(RequestKey(Req).toCaseFolded()); }

// Must fold the key just as IsRequestHandled does, or lookups would miss it.
void MarkRequestHandled(const TSongRequest &Req) { HandledRequests().insert(RequestKey(Req).toCaseFolded()); }

void ForgetHandledRequestsForTests() { HandledRequests().clear(); }
