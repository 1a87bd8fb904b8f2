#pragma once
// Listeners' song requests as the playout system lists them, and the marks of
// the requests the presenter has handled in this run.

#include <QList>
#include <QString>

struct TSongRequest {
    QString Id;        // trimmed
    QString FileName;
    QString Message;
    bool Played = false;
    int Age = 0;
};
using TSongRequests = QList<TSongRequest>;

// The request elements of an "action=songrequestlist" answer; returns how many.
int ParseRequests(const QString &Text, TSongRequests &Reqs);
// A delete answer that holds "error" or starts with "E" and a digit is a refusal.
bool DeleteAnswerOk(const QString &Answer);
// Id, or file name + #1 + message for a request without id.
QString RequestKey(const TSongRequest &Req);
bool IsRequestHandled(const TSongRequest &Req);
void MarkRequestHandled(const TSongRequest &Req);
// The marks of an earlier test gone: each test's simulator numbers its
// requests from the start again, so an old mark would hold a new request.
void ForgetHandledRequestsForTests();
