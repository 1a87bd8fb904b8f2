#pragma once
// Starting Update for a hand-over, and hearing from it that it took over.
// The program gives Update the writing end of a pipe (descriptor ConfirmFd,
// named by "--confirm-fd") and the release it hands over ("--release");
// Update checks what it is to install and writes TakenOverLine only once
// its checks have passed and it is about to install. From then on Update
// either installs the release or puts the old files back and starts the old
// program again. An Update whose checks fail says why on the pipe
// (RefusedLine) and ends without touching anything; that one, and an Update
// that cannot be started, ends before it said a word, or does not say so
// within the wait, is ended by the program, which keeps (or puts back) the
// old release and runs on.

#include "updconfirmed.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace UpdManifest {

// The descriptor on which Update finds the pipe.
constexpr int ConfirmFd = 3;
// The line Update writes for the release handed over to it.
QByteArray TakenOverLine(quint64 Release);
// Update's side: writes the line on Fd and closes it; false when no one reads it any more.
bool ConfirmTakenOver(int Fd, quint64 Release);
// The line Update writes when its checks refuse the release: why, on one line.
QByteArray RefusedLine(const QString &Why);
// Update's side: writes that line on Fd and closes it.
void RefuseTakeOver(int Fd, const QString &Why);

struct TUpdateCommand {
    QString Program;       // Update's path
    QStringList Args;      // its arguments; the pipe's and the release's go ahead of them
    QString Dir;           // its working folder
    quint64 Release = 0;   // the release handed over
    int WaitMs = 8000;     // how long its line is waited for
};

// Starts Update in a session of its own and waits (up to WaitMs) for its
// line. Without it Update is ended and Why says what happened.
std::optional<TUpdateConfirmed> StartUpdate(const TUpdateCommand &Command, QString &Why);

} // namespace UpdManifest
