#pragma once
// The record of a hand-off to Update, kept in the program folder: which
// release the program handed over and, when Update did not install it, why.
// The program writes it before it starts Update; Update adds the reason when
// it restarts the old program instead. At the next start the program finds
// the release it runs still older than the one handed over, says once why,
// and does not hand that release over again (a newer one may follow).
// Never read or written through a symbolic link; anything but a regular
// file under its name is refused without waiting.

#include <QString>

namespace UpdManifest {

QString HandOverName();   // ".kv-update.handover"

struct THandOver {
    quint64 Release = 0;   // the release handed over
    QString Reason;        // why Update did not install it; empty: not known (yet)
    bool Said = false;     // the program has told the presenter
};

// Replaces the record in Dir (a regular file of this user only).
bool WriteHandOver(const QString &Dir, const THandOver &H, QString &Error);
// False when there is none, or it cannot be read as a record.
bool ReadHandOver(const QString &Dir, THandOver &H);
// Update's side: the reason it did not install; false when there is no record.
bool AddHandOverReason(const QString &Dir, const QString &Reason);
void RemoveHandOver(const QString &Dir);

} // namespace UpdManifest
