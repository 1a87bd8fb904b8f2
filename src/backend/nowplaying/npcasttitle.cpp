/*
 * Forwards one title to the playout instance as a request; without a site or password nothing is
 * sent.
 */
#include "nplistener.h"

#include "npprotocol.h"

#include "backend/bossadapter.h"
#include "core/log.h"

#include <exception>

void SendCastTitle(const TNPSettings &Settings, const QString &Title) {
    if (Settings.Site.isEmpty() || Settings.Pass.isEmpty())
        return;
    try {
        // The copy taken at start; the answer is not examined.
        BOSS_Get(QStringLiteral("action=setcasttitle&title=") + EncodeCastTitle(Title),
                 TBossInstance{Settings.Site, Settings.User, Settings.Pass}, Settings.Local);
    } catch (const std::exception &e) {
        // Logged rather than passed on, so that a failed request does not end the calling
        // connection thread's work.
        WriteLog(false, QStringLiteral("NowPlaying"), QStringLiteral("SendCastTitle"), QString::fromUtf8(e.what()), Title);
    }
}
