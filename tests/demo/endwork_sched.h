#pragma once
// Work of the randomized end rounds: the scheduler's event editor with its
// write on its way when the end comes.

#include <QString>
#include <functional>
#include <memory>
#include <random>
#include <string>

class TDemoStation;

class TEndSchedWork {
public:
    // Drawn after the round's other work (one draw each, in this order).
    void Draw(std::mt19937 &Rng);
    // The work on: answered late (within the end), or not at all.
    static TEndSchedWork Answered(bool Late);
    bool On() const { return FOn; }
    // The playout system never answers the write: a copy may be kept at any end.
    bool Unanswered() const { return FOn && !FAnswers; }
    void Off() { FOn = false; }
    std::string Describe() const;

    // F9 on the main window, the event "News" renamed in its editor and OK
    // with the playout system holding its answers (or answering late, within
    // the end); Then runs inside the editor once the write is on its way.
    // Returns once the scheduler's windows have closed: by the end, or, when
    // the program stays, after the write answered. Without this work: Then.
    void Begin(TDemoStation &Demo, const std::function<void()> &Then);
    // Once the main window has closed, the station still up: the event is on
    // the playout system once, renamed or not, and never doubled; an end that
    // keeps what was not saved has it renamed there or in a copy that loads
    // back equal to what the editor held.
    void Check(TDemoStation &Demo, bool KeepsUnsaved);

private:
    bool FOn = false;
    bool FAnswers = false; // late answers within the end, or none
    bool FBegun = false;
    std::shared_ptr<struct TSchedEditState> FHeld; // the event as the editor held it at its OK
    QString FId;
};
