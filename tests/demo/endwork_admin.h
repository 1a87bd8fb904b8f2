#pragma once
// Work of the randomized end rounds: an admin tool running when the end
// comes, the orphan search (Ctrl+Alt+Shift+A, "AdmFuncOrphan1") over a track
// database of its own on the rig's MariaDB (the window's main connection)
// and the round's file server: checking the server's folders, held at one
// of them (that folder's listing gets no answer; started early, it runs
// while the round's other work begins), or asking whether to mark the
// missing track (started last; the end comes from inside the question's
// loop then).
//
// After the end: the tool was stopped by it (no thread of it once the window
// has closed) and every track's row is as before, or marked whole.

#include "../admin/adminfixture.h"

#include <QString>
#include <functional>
#include <random>
#include <string>

class TDemoStation;
class TStallProxy;

class TEndAdminWork {
public:
    enum class TKind { None, Checking, Asking };
    // What a round drew (after the round's other work).
    struct TDraw {
        TKind Kind = TKind::None;
        static TDraw Draw(std::mt19937 &Rng);
        std::string Describe() const;
        bool On() const { return Kind != TKind::None; }
        void Off() { Kind = TKind::None; }
    };
    explicit TEndAdminWork(const TDraw &Draw) : FDraw(Draw) {}
    TEndAdminWork(const TEndAdminWork &) = delete;
    TEndAdminWork &operator=(const TEndAdminWork &) = delete;

    // The tracks on the server under Root (one of them missing there), their
    // rows in the database, the database as the window's main connection.
    void Lay(TDemoStation &Demo, const QString &Root);
    // Checking: starts the search from the admin menu and returns once it
    // is held at its folder on Relay (early in the round: it runs while the
    // other work begins).
    void Begin(TDemoStation &Demo, TStallProxy &Relay);
    // Asking: starts the search; Then runs inside its question's loop once
    // the question is up. Else: Then.
    void BeginAsking(TDemoStation &Demo, const std::function<void()> &Then);
    // Once the main window has closed: the tool has ended.
    void CheckClosed() const;
    // The rows: none marked but the missing track's.
    void Check();

private:
    bool On() const { return FDraw.On(); }
    void Start(TDemoStation &Demo);
    TDraw FDraw;
    TAdminDb FDb;
    bool FBegun = false;
};
