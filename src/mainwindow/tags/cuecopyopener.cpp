#include "cuecopyopener.h"

#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "cueeditor.h"
#include "library/cueeditor/cuecopy.h"
#include "library/cueeditor/cuecopykind.h"
#include "library/libraryservices.h"
#include "library/previewplayer.h"
#include "tagshost.h"
#include "tagspanel.h"

#include <QAbstractButton>

TCueCopyOpener::TCueCopyOpener(ITagsHost &Host, TTagsPanel &Panel) : QObject(&Panel), FHost(Host), FPanel(Panel) {
    setObjectName(QStringLiteral("CueCopyOpener"));
    RegisterKeptCopyKind(this, CueCopyKind([this](const TKeptCopyFile &File, const TKeptCopyReport &Report) {
                             Open(File, Report);
                         }));
}

void TCueCopyOpener::Open(const TKeptCopyFile &File, const TKeptCopyReport &Report) {
    const std::optional<TCueCopy> copy = ReadCueCopy(File.Data);
    QAbstractButton *tags = FHost.TagsButton();
    TPreviewPlayer *player = LibraryPlayer();
    // The panel's own unsaved edit (or one on its way) stays the panel's.
    const bool busy = FPanel.Shown() && (FPanel.Changed() || FPanel.Editor().Busy());
    if (!copy || copy->File.isEmpty() || busy || !FTrack.isEmpty() || !tags || tags->isHidden() || !player) {
        if (tags && tags->isHidden())
            StatusAdd(Tr(QStringLiteral("Cue-NoSource-Spk")), true);
        StatusAdd(Tr(busy ? QStringLiteral("Copy-Busy-Msg") : QStringLiteral("Copy-Not-Opened-Msg")), true);
        Report.Settled(false);
        return;
    }
    FTrack = copy->File;
    FReport = Report;
    FPanel.Editor().ExpectCopy(
        *copy,
        [this](bool Held) {
            StatusAdd(Tr(Held ? QStringLiteral("Copy-Same-Msg") : QStringLiteral("Copy-Opened-Msg")), true);
            // Held: nothing of the copy is unsaved; it is done with.
            if (Held && FReport.Saved)
                FReport.Saved();
            Settle(true);
        },
        Report.Saved);
    const TPlayerHolding &held = player->Holding();
    if (player->HasStream() && held.ServerFile == FTrack) {
        ShowPanel(true);
        return;
    }
    // The track comes into the player first; another file that comes first
    // (the presenter chose one) leaves the copy where it is.
    FLoaded = connect(player, &TPreviewPlayer::FileLoaded, this, [this](const QString &Name) {
        if (Name != FTrack) {
            FPanel.Editor().ForgetCopy();
            StatusAdd(Tr(QStringLiteral("Copy-Not-Opened-Msg")), true);
            Settle(false);
            return;
        }
        disconnect(FLoaded);
        disconnect(FFailed);
        ShowPanel(false);
    });
    FFailed = connect(player, &TPreviewPlayer::FileFailed, this, [this](const QString &Name) {
        if (Name != FTrack)
            return;
        FPanel.Editor().ForgetCopy();
        StatusAdd(Tr(QStringLiteral("Copy-Not-Opened-Msg")), true);
        Settle(false);
    });
    // The track's fetch may take a while: the wait is said at once.
    StatusAdd(TransLang(QStringLiteral("Copy-Opening-Msg"), {FTrack.section(QLatin1Char('/'), -1)}), true);
    if (!PlayTrk(FTrack, false)) {
        FPanel.Editor().ForgetCopy();
        StatusAdd(Tr(QStringLiteral("Copy-Not-Opened-Msg")), true);
        Settle(false);
    }
}

void TCueCopyOpener::ShowPanel(bool Reload) {
    // An open panel follows the player by itself; one that holds the track
    // already reads its values anew for the copy.
    if (!FPanel.Shown())
        FPanel.BitBtnTagsClick();
    else if (Reload)
        FPanel.Editor().TagsLoad();
}

void TCueCopyOpener::Settle(bool Opened) {
    disconnect(FLoaded);
    disconnect(FFailed);
    FTrack.clear();
    const TKeptCopyReport report = std::exchange(FReport, TKeptCopyReport());
    if (report.Settled)
        report.Settled(Opened);
}
