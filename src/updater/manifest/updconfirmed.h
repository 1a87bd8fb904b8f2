#pragma once
// Proof that Update took the hand-over: it said so on the pipe the program
// gave it, naming the release that was handed over. Only the routine that
// starts Update and reads its answer makes one, so a hand-over can be taken
// for done only where Update itself said so.

#include <QtGlobal>
#include <optional>

class QString;

namespace UpdManifest {

struct TUpdateCommand;
class TUpdateConfirmed;
std::optional<TUpdateConfirmed> StartUpdate(const TUpdateCommand &Command, QString &Why);

class TUpdateConfirmed {
public:
    quint64 Release() const { return FRelease; }

private:
    explicit TUpdateConfirmed(quint64 Release) : FRelease(Release) {}
    friend std::optional<TUpdateConfirmed> StartUpdate(const TUpdateCommand &Command, QString &Why);
    quint64 FRelease;
};

} // namespace UpdManifest
