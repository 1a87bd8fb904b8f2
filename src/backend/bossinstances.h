#pragma once
// The settings of the two playout instances of the active profile. The main
// window writes them when a profile is loaded; every request reads a copy at
// its start, from whatever thread it runs on.

#include <QString>
#include <functional>

struct TBossInstance {
    QString Site, User, Pass;
};

// Local false: the main (remote) instance; true: the local one.
void SetBossInstance(bool Local, const TBossInstance &Instance);
TBossInstance BossInstance(bool Local);

// The instance the presenter works on: the state of the main window's
// "Intern" check box (false: the main instance). Main thread only; every
// window reads it here, without the main window.
extern bool OnAirLocal;

// What the main window does when a request finds no settings (show the
// playlist tab, hide the on-air parts, tell the user). It runs on the main
// thread: directly when the caller is there, otherwise queued.
void SetMissingConfigReaction(std::function<void()> Reaction);
