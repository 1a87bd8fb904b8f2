#pragma once
// Song requests through the playout API.

#include "songrequest.h"

#include "backend/backendintf.h"

bool Req_List(TSongRequests &Reqs, bool Local);
bool Req_Add(const QString &AFileName, const QString &AMessage, bool Local);
// A request that got no answer at all (no connection, error status) failed,
// whatever the empty answer would say.
bool Req_Delete(const QString &AId, bool Local);
bool Req_Clear(bool Local);

class TRadioBOSSRequests : public ISongRequestControl {
public:
    bool List(QList<TSongRequest> &Reqs, TTarget ATarget) override;
    bool Add(const QString &AFileName, const QString &AMessage, TTarget ATarget) override;
    bool Delete(const QString &AId, TTarget ATarget) override;
    bool Clear(TTarget ATarget) override;
};
