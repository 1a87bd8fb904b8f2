#pragma once
// An owning list of scheduler events, and the reader of the playout system's
// scheduler list answer.

#include "schedevent.h"

#include <memory>
#include <vector>

class TSchedEvents {
public:
    int Count() const { return int(FItems.size()); }
    TSchedEvent *Items(int Index) const { return FItems.at(size_t(Index)).get(); }
    TSchedEvent *operator[](int Index) const { return Items(Index); }
    // Takes ownership.
    TSchedEvent *Add(TSchedEvent *Ev);
    void Delete(int Index);
    void Clear() { FItems.clear(); }
    // First event whose Id equals AId ignoring case; none for an empty AId.
    TSchedEvent *FindById(const QString &AId) const;

private:
    std::vector<std::unique_ptr<TSchedEvent>> FItems;
};

// The answer is a scheduler list: it holds the list element ("<items>",
// "<items/>": an empty scheduler) or at least one event element. A refusal
// sent with status 200 ("Error: access denied") is none.
bool IsSchedListAnswer(const QString &Text);

// Empties Events and fills it from a "type=list" answer; returns how many were added.
int ParseSchedList(const QString &Text, TSchedEvents *Events);
