// The on-air list and the playback header: both refreshes run as pool tasks
// with a playout control of their own and hand their answer to the main
// thread, where a generation number drops any answer older than one shown.
#include "mainform.h"

#include "backend/backendintf.h"
#include "backend/backendtypes.h"
#include "backend/bossadapter.h"
#include "backend/bossinstances.h"
#include "backend/radiobossbackend.h"
#include "bilder.h"
#include "core/entrykinds.h"
#include "core/log.h"
#include "core/texts/texts.h"
#include "mainstate.h"
#include "onairlogic.h"
#include "panel.h"
#include "trackbar.h"

#include <QApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTreeWidget>
#include <algorithm>
#include <exception>
#include <limits>

namespace {
// Only labels log entries, so they show which of the two playouts a failed read belonged to.
QString InstanceName(bool Local) { return Local ? QStringLiteral("(local)") : QStringLiteral("(remote)"); }

// Brings a 64-bit length or position into the range the progress bar's int takes: -5 becomes 0,
// and 3000000000 becomes 2147483647 instead of wrapping to a negative number.
int ClampInt(qint64 V) { return int(std::clamp<qint64>(V, 0, std::numeric_limits<int>::max())); }
} // namespace

// The stored callback holds a QPointer and not a bare this, so a call that comes after the form is
// destroyed does nothing.
void TMainForm::InstallMissingConfigReaction() {
    QPointer<TMainForm> self = this;
    SetMissingConfigReaction([self] {
        if (self)
            self->ReactToMissingConfig();
    });
}

void TMainForm::ReactToMissingConfig() {
    PageCtrlLeft->setCurrentWidget(TabPlay);
    SetTabOnAirPLVisible(false);
    PnlTopTitles->setVisible(false);
}

namespace {
// One read on a playout control of the task's own. Ran is false when the
// backend kind has no implementation; an exception counts as a bad answer.
template <class TRead>
TCtlResult RunPlayoutRead(TBackendKind Kind, bool &Ran, QString &Error, TRead Read) {
    Ran = false;
    try {
        if (IPlayoutControlPtr ctl = CreatePlayout(Kind)) {
            Ran = true;
            return Read(*ctl);
        }
    } catch (const std::exception &E) {
        // An exception can come from CreatePlayout as well as from the read. Ran is set here for
        // both, because the callers drop an answer with Ran false before their switch and the
        // error text would never reach the log.
        Error = QString::fromUtf8(E.what());
        Ran = true;
        return crBadAnswer;
    }
    // Reached only when no control was made. Ran is still false, so the callers stop before they
    // look at this result.
    return crNoAnswer;
}
} // namespace

// Call on the main thread: the generation and the backend kind are taken here, before the task
// starts, so a backend switched meanwhile does not change a read under way. With requests 4 and 5
// running, 5 may land first and set FListShownGen to 5; 4 is then below it and dropped. If they
// land in order, both are shown.
void TMainForm::OnAir_RefreshList(QTreeWidget *List, bool Local) {
    const quint64 gen = ++FListGen;
    const TBackendKind kind = ActiveKind();
    QPointer<TMainForm> self = this;
    QPointer<QTreeWidget> list = List;
    // Counts the requests whose answer has not yet come back to the main thread. The queued lambda
    // takes it down before its other early returns, so a request that did not run or arrives
    // during closing is counted off too.
    ++FPendingRefreshes;
    QThreadPool::globalInstance()->start([self, list, gen, kind, Local] {
        TPlaylistData data;
        QString error;
        bool ran = false;
        const TCtlResult r = RunPlayoutRead(kind, ran, error, [&](IPlayoutControl &Ctl) {
            return Ctl.GetPlaylist(TargetOf(Local), data, error);
        });
        // Widgets may be touched only on the main thread, so the answer is queued to qApp, which
        // outlives the form; whether form and list still exist is tested when the lambda runs
        // there.
        QMetaObject::invokeMethod(
            qApp,
            [self, list, gen, r, ran, data = std::move(data), error, Local] {
                if (!self)
                    return;
                --self->FPendingRefreshes;
                if (!ran || self->Terminating())
                    return;
                switch (r) {
                case crOk:
                    // An older answer never overwrites a newer one.
                    if (gen < self->FListShownGen || !list)
                        return;
                    // Moves only on a good answer. If request 6 fails and 5 arrives after it, 5 is
                    // still shown, since the last shown generation is below both.
                    self->FListShownGen = gen;
                    self->OnAir_FillList(list, data, Local);
                    break;
                case crNotConfigured:
                    BOSS_ReactToMissingConfig();
                    break;
                case crBadAnswer:
                    WriteLog(false, QStringLiteral("BOSSAdapter"), QStringLiteral("BOSS_GetPlaylist ") + InstanceName(Local),
                             error);
                    break;
                // The remaining results, crNoAnswer among them, leave the list as it stands and
                // write no log line.
                default:
                    break;
                }
            },
            Qt::QueuedConnection);
    });
}

// Same course as OnAir_RefreshList, but with its own generation pair, so a list answer never makes
// a playback answer count as old.
void TMainForm::OnAir_RefreshPlaybackInfo(bool Local) {
    const quint64 gen = ++FPlaybackGen;
    const TBackendKind kind = ActiveKind();
    QPointer<TMainForm> self = this;
    ++FPendingRefreshes;
    QThreadPool::globalInstance()->start([self, gen, kind, Local] {
        TPlaybackData data;
        QString error;
        bool ran = false;
        const TCtlResult r = RunPlayoutRead(kind, ran, error, [&](IPlayoutControl &Ctl) {
            return Ctl.GetPlaybackInfo(TargetOf(Local), data, error);
        });
        // Set in the pool task itself, before the main thread sees the answer and whatever its
        // generation. An incomplete answer still proves that the playout replied; crBadAnswer
        // leaves the flag as it was.
        if (ran) {
            if (r == crOk || r == crIncomplete)
                PlaybackAnswered = true;
            else if (r == crNotConfigured || r == crNoAnswer)
                PlaybackAnswered = false;
        }
        QMetaObject::invokeMethod(
            qApp,
            [self, gen, r, ran, data = std::move(data), error, Local] {
                if (!self)
                    return;
                --self->FPendingRefreshes;
                if (!ran || self->Terminating())
                    return;
                switch (r) {
                case crOk:
                    if (gen < self->FPlaybackShownGen)
                        return;
                    self->FPlaybackShownGen = gen;
                    self->OnAir_ShowPlaybackInfo(data, Local);
                    break;
                case crNotConfigured:
                    BOSS_ReactToMissingConfig();
                    break;
                case crBadAnswer:
                    WriteLog(false, QStringLiteral("BOSSAdapter"),
                             QStringLiteral("BOSS_GetPlayBackInfo ") + InstanceName(Local), error);
                    break;
                case crIncomplete:
                    WriteLog(true, QStringLiteral("BOSSAdapter"), QStringLiteral("BOSS_GetPlayBackInfo"),
                             QStringLiteral("Incomplete playbackinfo answer - update skipped"));
                    break;
                default:
                    break;
                }
            },
            Qt::QueuedConnection);
    });
}

// Rebuilds all rows from the answer. The old items are deleted by clear(), so no item pointer
// taken before this call may be used after it.
void TMainForm::OnAir_FillList(QTreeWidget *List, const TPlaylistData &Data, bool Local) {
    QString remembered;
    {
        // Kept as caption text because the item itself does not survive clear(). With no row or
        // several rows selected nothing is remembered, and the new list starts without a
        // selection.
        const QList<QTreeWidgetItem *> sel = List->selectedItems();
        if (sel.size() == 1)
            remembered = sel.first()->text(0);
    }
    List->setUpdatesEnabled(false);
    try {
        List->clear();
        PnlOnAir->SetCaption(Data.Name);
        QList<QTreeWidgetItem *> rows;
        rows.reserve(Data.Entries.size());
        QTreeWidgetItem *reselect = nullptr;
        for (const TPlayEntry &e : Data.Entries) {
            auto *it = new QTreeWidgetItem();
            const TEntryKind kind = EntryKind(e.FileName);
            int img = EntryImageIndex(kind);
            if (IsFileEntry(kind)) {
                const QString caption = OnAirFilePart(e.FileName);
                const QString folder = OnAirFolderPart(e.FileName);
                it->setText(0, caption);
                it->setText(1, folder);
                // The first row with the remembered caption is taken; the folder is not compared.
                // Clearing the text keeps a later row of the same caption from replacing it.
                if (!remembered.isEmpty() && caption == remembered) {
                    reselect = it;
                    remembered.clear();
                }
                // Every string contains the empty string, so without the isEmpty test an unset
                // StationID would make each title count as a station title and no folder would get
                // its category icon.
                if (!(!StationID.isEmpty() && e.CastTitle.contains(StationID, Qt::CaseInsensitive)))
                    CategoryIcon(DriveToFtp(folder), img);
                // Comes last because it starts from the image found so far. OnAirPos is the
                // position of the latest playback answer, as the playlist answer is not asked for
                // one.
                img = OnAirRowImage(e.CastTitle, StationID, img, OnAirPos, e.Index, e.ItemType);
            } else {
                // An entry that is no file has no path to split: its raw text is the caption, the
                // folder column stays empty and the image is that of its kind.
                it->setText(0, e.FileName);
            }
            it->setText(2, e.CastTitle);
            it->setText(3, e.StartTime);
            // Read again by OnAir_ShowPlaybackInfo, which compares this text with the position on
            // air to mark the row as played or playing.
            it->setText(4, e.Index);
            SetRowImage(it, img);
            rows.append(it);
        }
        List->addTopLevelItems(rows);
        // Must follow addTopLevelItems: an item that is in no tree yet ignores setSelected. The
        // tooltip below counts the selected rows and so needs this done first.
        if (reselect)
            reselect->setSelected(true);
        const int n = List->topLevelItemCount();
        List->setToolTip(TrCount(n, QStringLiteral("PCL-OAL-List-Hnt"), {n, int(List->selectedItems().size())}));
        CheckMarkAfterRefresh();
    } catch (const std::exception &E) {
        WriteLog(false, QStringLiteral("BOSSAdapter"), QStringLiteral("BOSS_GetPlaylist ") + InstanceName(Local),
                 QString::fromUtf8(E.what()));
    }
    // Stands after the catch so that a fault while filling cannot leave the list frozen.
    List->setUpdatesEnabled(true);
}

// Steps build on each other: the countdown needs the new progress and outro, and the list check
// needs the old position beside the new one. On an exception, the steps already done stay in
// effect.
void TMainForm::OnAir_ShowPlaybackInfo(const TPlaybackData &Data, bool Local) {
    try {
        // 1. Relay.
        PlayRelayOn = Data.RelayOn;
        PlayRelayActive = Data.RelayActive;

        // 2. Previous title.
        const QString prev = HeaderCaption(Data.Prev.CastTitle, Data.Prev.Artist, Data.Prev.Title, Data.Prev.FileName);
        LblTopPrev->setText(prev);
        PnlTopPrev->setToolTip(TransLang(QStringLiteral("API-PBI-Prev-Hnt"), {prev}));

        // 3./4. Current title and its hint.
        QString curr = HeaderCaption(Data.Curr.CastTitle, Data.Curr.Artist, Data.Curr.Title, Data.Curr.FileName);
        CurFileName = OnAirFilePart(Data.Curr.FileName);
        if (PlayRelayOn)
            PnlTopCurr->setToolTip(TrBool(PlayRelayActive, QStringLiteral("API-PBI-Curr-Hnt"), {curr, Data.Curr.Listeners}));
        else
            PnlTopCurr->setToolTip(TransLang(QStringLiteral("API-PBI-Curr-Hnt"), {curr, Data.Curr.Listeners}));
        // Added after the hints are set, because these get the listener count as a value of their
        // own. The label reads "Title (12)" while the hint's caption stays "Title".
        if (BossListeners)
            curr += QStringLiteral(" (") + Data.Curr.Listeners + QLatin1Char(')');
        LblTopCurr->setText(curr);

        // 5. Duration.
        if (Data.Curr.HasDuration)
            CurDuration = DurationSeconds(Data.Curr.Duration);

        // 6. Next title, or the break that follows.
        QString next = HeaderCaption(Data.Next.CastTitle, Data.Next.Artist, Data.Next.Title, Data.Next.FileName);
        if (next.isEmpty() && Data.BreakKnown) {
            next = Tr(QStringLiteral("API-PBI-Next-Break-Capt"));
            QString breakTitle;
            // The break's title falls back from the cast title to the file name. If both are
            // empty, or the break has no track, TrBool gets false and picks the other wording of
            // the hint.
            if (Data.BreakHasTrack) {
                breakTitle = Data.BreakCastTitle.trimmed();
                if (breakTitle.isEmpty())
                    breakTitle = OnAirFilePart(Data.BreakFileName);
            }
            PnlTopNext->setToolTip(
                TrBool(!breakTitle.isEmpty(), QStringLiteral("API-PBI-Next-Break-Hnt"), {breakTitle}));
        } else {
            PnlTopNext->setToolTip(TransLang(QStringLiteral("API-PBI-Next-Hnt"), {next}));
        }
        LblTopNext->setText(next);

        // 7. Intro and outro.
        CurIntroMs = Data.Curr.HasIntro ? int(SecondsTextToMs(Data.Curr.Intro)) : 0;
        CurOutroMs = Data.Curr.HasOutro ? int(SecondsTextToMs(Data.Curr.Outro)) : 0;

        // 8. Progress.
        const qint64 len = IntOrZero(Data.Len), pos = IntOrZero(Data.Pos);
        TrackProg->setMaximum(ClampInt(len));
        TrackProg->setValue(ClampInt(pos));

        // 9. Next countdown.
        RefreshTicks = NextRefreshTicks(TrackProg->maximum(), TrackProg->value(), CurOutroMs, RefreshTicks);

        // 10. Position and state.
        const int oldPos = OnAirPos;
        OnAirPos = int(std::clamp<qint64>(IntOrZero(Data.PlaylistPos), std::numeric_limits<int>::min(),
                                          std::numeric_limits<int>::max()));
        PlayState = Data.State;

        // 11. Re-read the list when it no longer matches.
        const int rows = OnAirList->topLevelItemCount();
        // Positions count from 1 and rows from 0: position 3 is topLevelItem(2). Position 0, a
        // negative one or one past the end gives an empty caption.
        const QString rowCaption =
            (OnAirPos >= 1 && OnAirPos <= rows) ? OnAirList->topLevelItem(OnAirPos - 1)->text(0) : QString();
        if (NeedListReRead(OnAirPos, oldPos, rows, rowCaption, OnAirFilePart(Data.Curr.FileName))) {
            // Only starts the read. The rows are not marked here, since OnAir_FillList picks their
            // images from the OnAirPos just set once the answer arrives.
            OnAir_RefreshList(OnAirList, Local);
        } else {
            // 12. Mark played rows and the playing one.
            const bool noSelection = OnAirList->selectedItems().isEmpty();
            for (int i = 0; i < rows; ++i) {
                QTreeWidgetItem *it = OnAirList->topLevelItem(i);
                const int img = RowImage(it);
                const int now = PlayedRowImage(img, it->text(4), OnAirPos);
                // Unchanged rows are skipped, except the playing one: it must reach the scroll
                // below on each refresh, even when its image stays the same.
                if (now == img && img != ImgPlaying)
                    continue;
                SetRowImage(it, now);
                // Scrolls to the third row after the playing one, so that the next titles show
                // too. With 20 rows, i = 5 scrolls to row 8 and i = 18 to the last, 19. A
                // selection stops this, so the view does not leave the chosen row.
                if (now == ImgPlaying && noSelection)
                    OnAirList->scrollToItem(OnAirList->topLevelItem(qMin(i + 3, rows - 1)));
            }
        }

        // 13. Cue mark.
        CheckMarkAfterRefresh();
    } catch (const std::exception &E) {
        // Caught here because this runs from a queued call, and Qt does not support exceptions
        // passing through its event loop.
        WriteLog(false, QStringLiteral("BOSSAdapter"), QStringLiteral("BOSS_GetPlayBackInfo ") + InstanceName(Local),
                 QString::fromUtf8(E.what()));
    }
}

void TMainForm::PnlOnAirDblClick() { OnAir_RefreshList(OnAirList, OnAirLocal); }
