#pragma once
// Starts the playout simulator on a free loopback port for one test and points
// the main playout instance at it.

#include <QProcess>
#include <QString>

class TPlayoutSim {
public:
    TPlayoutSim();
    ~TPlayoutSim();
    bool Running() const { return FPort != 0; }
    quint16 Port() const { return FPort; }
    QString Site() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }
    static QString Password() { return QStringLiteral("demo"); }
    // An order on the control path ("requests", "answer=...", "fail=1", ...); the reply text.
    QString Control(const QString &Query) const;
    // The API requests recorded since the last clear, one per line.
    QStringList Recorded() const;

private:
    QProcess FProc;
    quint16 FPort = 0;
};
