/*
 * Puts a kept playlist copy into the editor if that is free, and passes the report's callbacks on
 * for the editor's later saves.
 */
#include "playlistcopyopener.h"

#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/playlist/playlistcopykind.h"
#include "playlisteditor.h"

TPlaylistCopyOpener::TPlaylistCopyOpener(TPlaylistEditor &Editor, std::function<void()> Show, QObject *Parent)
    : QObject(Parent), FEditor(Editor), FShow(std::move(Show)) {
    setObjectName(QStringLiteral("PlaylistCopyOpener"));
    RegisterKeptCopyKind(this, PlaylistCopyKind([this](const TKeptCopyFile &File, const TKeptCopyReport &Report) {
                             Open(File, Report);
                         }));
}

void TPlaylistCopyOpener::Open(const TKeptCopyFile &File, const TKeptCopyReport &Report) {
    // The editor's own work stays the editor's: judged as the offer is
    // answered, the document as it stands.
    if (FEditor.Loading() || FEditor.Saving() || FEditor.Document().HoldsWork()) {
        StatusAdd(Tr(QStringLiteral("Copy-Busy-PL-Msg")), true);
        Report.Settled(false);
        return;
    }
    FEditor.OpenKeptCopy(File.Data, File.Target);
    // Only after OpenKeptCopy: it raises the editor's generation, and both callbacks are stored
    // with the generation current here. Set earlier, they would never match and never run.
    FEditor.WhenSaved(Report.Saved);
    FEditor.WhenKeptAgain(Report.KeptAgain);
    // Show may be empty, and calling an empty std::function throws.
    if (FShow)
        FShow();
    StatusAdd(Tr(QStringLiteral("Copy-Opened-Msg")), true);
    Report.Settled(true);
}
