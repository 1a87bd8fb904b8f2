#include "nplistener.h"

#include "npprotocol.h"

#include "core/log.h"

void SendCastTitle(const TNPSettings &Settings, const QString &Title) {
    if (Settings.Site.isEmpty() || Settings.Pass.isEmpty())
        return;
    // The transport arrives with the playout client; until then nothing is sent.
    Q_UNUSED(Title);
}
