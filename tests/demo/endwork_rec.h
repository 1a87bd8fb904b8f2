#pragma once
// A voice-track recording as one work of an end round: Ctrl+R records from
// the rig's "Live" monitor into the voice-track folder on the round's file
// server; it still runs when the end comes.
//
// After the end: the take is whole, on the server or in the pending list
// ("PendingTakes", uploaded at the next start), its file decoding to the
// frames it was given.

#include "support/demostation.h"

#include <QString>
#include <cstdint>

#include <random>
#include <string>

class TEndRecWork {
public:
    // What a round drew.
    struct TDraw {
        bool Record = false;

        // Made after the round's other draws.
        static TDraw Draw(std::mt19937 &Rng);
        std::string Describe() const;
    };
    explicit TEndRecWork(const TDraw &Draw) : FDraw(Draw) {}
    TEndRecWork(const TEndRecWork &) = delete;
    TEndRecWork &operator=(const TEndRecWork &) = delete;

    // The station's recording device and encoding (every round has them).
    static void Options(TDemoOptions &O);
    // The recording started into Root's voice-track folder, running.
    void Begin(TDemoStation &Demo, const QString &Root);
    // Once the program has ended (the window gone): the take is whole where
    // it is kept.
    void Check() const;

private:
    TDraw FDraw;
    QString FFolder;       // the voice-track folder on the server
    int64_t FAtBegin = 0;  // frames recorded once it ran
};
