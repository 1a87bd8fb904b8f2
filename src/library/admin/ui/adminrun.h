#pragma once
// The one running admin tool: its thread, the steps it hands to the main
// thread (queued, carrying values, dropped once the run is over), the
// questions it waits on, and the review window it serves. The main thread
// never waits for the tool; the tool waits only for answers, and a program
// that stops answers every wait with "no".

#include "library/admin/orphanstate.h"

#include <QString>
#include <functional>
#include <memory>

class IAdminHost;
struct TAdminChannel;

// How a tool ends: the closing status text ("" for none), and whether the
// run stays marked as running 2.5 s after it so that the text is heard
// before anything else starts.
struct TAdminEnd {
    QString FinMsg;
    bool Linger = true;
};

// What a tool's body uses on its own thread.
class TAdminWorker {
public:
    explicit TAdminWorker(std::shared_ptr<TAdminChannel> Channel) : FC(std::move(Channel)) {}
    // AdminContinue is set and the program does not stop.
    bool Continue() const;
    bool Stopping() const;
    // Runs Step on the main thread (queued).
    void Post(std::function<void(IAdminHost &Host)> Step) const;
    // Runs Question on the main thread and waits for its answer; False when
    // the program stops meanwhile.
    bool Ask(std::function<bool()> Question) const;
    // Shows the review window on the main thread and runs the writes it asks
    // for here, on this thread, until it closes. Returns its changes.
    using TWriteFn = std::function<TOrphanWriteResult(const TOrphanWriteJob &Job,
                                                      const std::function<void(int Done, int Total)> &Progress)>;
    int Review(const TOrphanReviewSetup &Setup, const TWriteFn &Write) const;

private:
    std::shared_ptr<TAdminChannel> FC;
};

// Starts Body on a thread of its own; the caller has set the run flags.
// When Body has ended: its closing text, the bar hidden, the flags cleared
// (after 2.5 s when it lingers).
void AdminRunStart(IAdminHost &Host, std::function<TAdminEnd(TAdminWorker &Worker)> Body);
// Stops the run, closes its window and clears the flags at once; its thread
// is never waited for (the reaper joins it once it has ended).
void AdminRunStop();
bool AdminRunThreadActive();
// The run (its thread or its closing pause) is there.
bool AdminRunExists();
