#pragma once
// Work of the randomized end rounds: a pad's fetch of a song from the file
// server on its way when the end comes, the server silent.

#include <QtGlobal>
#include <functional>
#include <random>
#include <string>

class TDemoStation;

class TEndPadWork {
public:
    // Drawn after the round's other work (one draw each, in this order).
    void Draw(std::mt19937 &Rng);
    bool On() const { return FOn; }
    void Off() { FOn = false; }
    std::string Describe() const;

    // The song the pad takes, laid on the server in the folder the file tab shows.
    void Lay(const QString &Folder);
    // The pad key opens the pad window; in edit mode the source button takes
    // the song selected in the file tab onto a free pad,
    // with the file server silent from just before (Hold). Then runs once
    // the fetch is on its way. Without this work: Then.
    void Begin(TDemoStation &Demo, const std::function<void()> &Hold, const std::function<void()> &Then);
    // Once the main window has closed, the station still up: the server
    // answers again (Release); once the network work has ended, the fetch's
    // late answer has said nothing and opened nothing.
    void Check(TDemoStation &Demo, const std::function<void()> &Release);

private:
    bool FOn = false;
    bool FBegun = false;
};
