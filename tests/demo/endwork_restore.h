#pragma once
// Work of the randomized end rounds: the scheduler's Restore all from a
// backup on its way when the end comes.

#include <QStringList>
#include <functional>
#include <random>
#include <string>

class TDemoStation;

class TEndRestoreWork {
public:
    // Drawn after the round's other work (one draw each, in this order).
    void Draw(std::mt19937 &Rng);
    bool On() const { return FOn; }
    void Off() { FOn = false; }
    std::string Describe() const;

    // F9, Restore in the scheduler on a backup that holds the live events and
    // two the playout system has lost, Restore all answered Yes, the playout
    // system answering slowly or falling silent after a few answers; Then
    // runs inside the restore's window once the restore is on its way.
    // Returns once the scheduler's windows have closed. Without this work: Then.
    void Begin(TDemoStation &Demo, const std::function<void()> &Then);
    // Once the main window has closed, the station still up: every event of
    // the backup is on the playout system at most once, and whole when
    // there; every backup written meanwhile is whole.
    void Check(TDemoStation &Demo);

private:
    bool FOn = false;
    bool FSilent = false; // the playout system falls silent on its way
    int FAnswersBefore = 0; // answers it still gives then
    bool FBegun = false;
    QStringList FBackupXml; // the backup's events
};
