// The on-air list and the playback header: both refreshes run on the network
// pool (TOnAirRefresh schedules them) and hand their answer to the main
// thread, where the list is updated in place so that the presenter's row,
// focus and scroll position survive.
#include "mainwindow/shell/mainform.h"

#include "backend/backendintf.h"
#include "backend/backendtypes.h"
#include "backend/bossadapter.h"
#include "backend/bossinstances.h"
#include "backend/radiobossbackend.h"
#include "mainwindow/shell/bilder.h"
#include "core/entrykinds.h"
#include "core/log.h"
#include "core/texts/texts.h"
#include "widgets/columnfit.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/onair/rules/cuemark.h"
#include "mainwindow/onair/rules/onairlogic.h"
#include "onairrefresh.h"
#include "widgets/columnfit.h"
#include "core/texts/status.h"
#include "widgets/panel.h"
#include "widgets/trackbar.h"

#include <QApplication>
#include <QPointer>
#include <QItemSelectionModel>
#include <QTreeWidget>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <limits>
#include <vector>

namespace {
QString InstanceName(bool Local) { return Local ? QStringLiteral("(local)") : QStringLiteral("(remote)"); }

int ClampInt(qint64 V) { return int(std::clamp<qint64>(V, 0, std::numeric_limits<int>::max())); }
} // namespace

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

TOnAirRefresh &TMainForm::OnAirFeed() {
    if (!FOnAirFeed) {
        TOnAirRefresh::THooks hooks;
        hooks.Fill = [this](const TPlaylistData &Data, const TPlaybackData *Playing, bool Local) {
            OnAir_FillList(OnAirList, Data, Local, Playing);
        };
        hooks.Show = [this](const TPlaybackData &Data, bool Local) { OnAir_ShowPlaybackInfo(Data, Local); };
        hooks.Closing = [this] { return Terminating() || FDestroyed; };
        hooks.Status = [](const QString &Text) { StatusNew(Text); };
        hooks.Unread = [this](bool Local) {
            if (Local == OnAirLocal)
                ShowOnAirCount(OnAirList, false);
        };
        FOnAirFeed = new TOnAirRefresh(std::move(hooks), this);
    }
    return *FOnAirFeed;
}

quint64 TMainForm::ListGeneration() { return OnAirFeed().ListRequests(); }
quint64 TMainForm::PlaybackGeneration() { return OnAirFeed().PlaybackRequests(); }
int TMainForm::PendingRefreshes() { return OnAirFeed().Pending(); }

void TMainForm::OnAir_RefreshList(QTreeWidget *, bool Local) { OnAirFeed().RequestList(Local); }

void TMainForm::OnAir_RefreshPlaybackInfo(bool Local) { OnAirFeed().RequestPlayback(Local); }

namespace {
struct TRowSpec {
    QString Text[5]; // caption, folder, cast title, start, position
    int Image = 0;
    TEntryKind Kind = ekSong;
};

bool RowEquals(const QTreeWidgetItem *It, const TRowSpec &R) {
    if (RowImage(It) != R.Image)
        return false;
    for (int c = 0; c < 5; ++c)
        if (It->text(c) != R.Text[c])
            return false;
    return true;
}

TOnAirKey KeyOf(const QTreeWidgetItem *It) { return {It->text(4), It->text(1) + It->text(0)}; }
} // namespace

void TMainForm::OnAir_FillList(QTreeWidget *List, const TPlaylistData &Data, bool Local, const TPlaybackData *Playing) {
    // Rows are marked played from the position read with them: another
    // hand may have started an earlier title since the last poll.
    if (Playing) {
        OnAirPos = int(std::clamp<qint64>(IntOrZero(Playing->PlaylistPos), std::numeric_limits<int>::min(),
                                          std::numeric_limits<int>::max()));
        PlayState = Playing->State;
    }
    // Rows as they should be. A fault ends them where it happened; the rows
    // made so far are shown.
    QList<TRowSpec> rows;
    rows.reserve(Data.Entries.size());
    const QStringMatcher station = StationIdMatcher(StationID);
    QString fault;
    try {
        for (const TPlayEntry &e : Data.Entries) {
            TRowSpec r;
            const TEntryKind kind = EntryKind(e.FileName);
            int img = EntryImageIndex(kind);
            if (IsFileEntry(kind)) {
                r.Text[0] = OnAirFilePart(e.FileName);
                r.Text[1] = OnAirFolderPart(e.FileName);
                const bool stationTitle = HasStationId(e.CastTitle, station);
                if (!stationTitle)
                    CategoryIcon(DriveToFtp(r.Text[1]), img);
                img = OnAirRowImage(stationTitle, img, OnAirPos, e.Index, e.ItemType);
            } else {
                r.Text[0] = e.FileName;
            }
            r.Text[2] = e.CastTitle;
            r.Text[3] = e.StartTime;
            r.Text[4] = e.Index;
            r.Image = img;
            r.Kind = kind;
            rows.append(std::move(r));
        }
    } catch (const std::exception &E) {
        fault = QString::fromUtf8(E.what());
    }

    PnlOnAir->SetCaption(Data.Name);
    const int oldCount = List->topLevelItemCount();
    const int newCount = int(rows.size());
    bool same = oldCount == newCount;
    for (int i = 0; same && i < newCount; ++i)
        same = RowEquals(List->topLevelItem(i), rows[i]);

    // A refresh that changes nothing touches nothing: the presenter's row,
    // focus and scroll position stay as they are.
    if (!same) {
        // Where the presenter is: the current row, the selected rows and the
        // top row of the view, each by playout position and file.
        const QModelIndex cur = List->currentIndex();
        int curRow = cur.isValid() ? cur.row() : -1;
        const TOnAirKey curKey = curRow >= 0 ? KeyOf(List->topLevelItem(curRow)) : TOnAirKey();
        // Read by ranges: a selection of many rows stays one pass (asking the
        // model for its selected rows checks every row against every range).
        QList<TOnAirKey> oldKeys;
        oldKeys.reserve(oldCount);
        for (int i = 0; i < oldCount; ++i)
            oldKeys.append(KeyOf(List->topLevelItem(i)));
        QList<QPair<TOnAirKey, int>> selected;
        {
            std::vector<bool> seen(size_t(oldCount), false);
            for (const QItemSelectionRange &r : List->selectionModel()->selection())
                for (int row = qMax(0, r.top()); row <= r.bottom() && row < oldCount; ++row)
                    if (!seen[size_t(row)]) {
                        seen[size_t(row)] = true;
                        selected.append({oldKeys[row], row});
                    }
        }
        const QModelIndex top = List->indexAt(QPoint(1, 1));
        int topRow = top.isValid() ? top.row() : -1;
        const TOnAirKey topKey = topRow >= 0 ? oldKeys[topRow] : TOnAirKey();
        // The rows as the list shows them, before a move is laid over them.
        QStringList shownFiles;
        shownFiles.reserve(oldCount);
        for (const TOnAirKey &k : oldKeys)
            shownFiles << k.File;
        // A move of the presenter's that the playout confirmed: the rows as
        // shown are laid out as the move left them, and the presenter's rows
        // with them, before they are found in the list as read.
        const std::optional<TOnAirRefresh::TRowsState::TCarry> carry = std::exchange(OnAirFeed().Rows.Carry, std::nullopt);
        if (carry && carry->From >= 0 && carry->From < oldCount && carry->To >= 0 && carry->To < oldCount) {
            bool shown = carry->Before.size() == oldCount;
            for (int i = 0; shown && i < oldCount; ++i)
                shown = oldKeys[i].File == carry->Before[i];
            if (shown) {
                const int from = carry->From, to = carry->To;
                auto moved = [from, to](int Row) {
                    if (Row < 0)
                        return Row;
                    if (Row == from)
                        return to;
                    const int r = Row > from ? Row - 1 : Row;
                    return r >= to ? r + 1 : r;
                };
                oldKeys.move(from, to);
                for (auto &s : selected)
                    s.second = moved(s.second);
                curRow = moved(curRow);
                topRow = moved(topRow);
            }
        }

        List->setUpdatesEnabled(false);
        const QSignalBlocker quiet(List); // a refresh is no choice of the presenter's
        bool textsChanged = oldCount != newCount;
        // Rows another hand put in or took out between the same first and
        // last rows: only those items are added or removed, so the rows after
        // them keep their items (their texts mostly stay; their position
        // changes).
        {
            const int most = qMin(oldCount, newCount);
            int head = 0, tail = 0;
            while (head < most && shownFiles[head] == rows[head].Text[1] + rows[head].Text[0])
                ++head;
            while (tail < most - head &&
                   shownFiles[oldCount - 1 - tail] == rows[newCount - 1 - tail].Text[1] + rows[newCount - 1 - tail].Text[0])
                ++tail;
            const int gone = oldCount - head - tail, come = newCount - head - tail;
            if ((gone == 0) != (come == 0)) {
                for (int i = 0; i < gone; ++i)
                    delete List->takeTopLevelItem(head);
                QList<QTreeWidgetItem *> added;
                added.reserve(come);
                for (int i = head; i < head + come; ++i)
                    added.append(new QTreeWidgetItem());
                List->insertTopLevelItems(head, added);
            }
        }
        const int haveCount = List->topLevelItemCount();
        // Rows are updated in place; only the difference in count is added or removed.
        for (int i = 0; i < qMin(haveCount, newCount); ++i) {
            QTreeWidgetItem *it = List->topLevelItem(i);
            for (int c = 0; c < 5; ++c)
                if (it->text(c) != rows[i].Text[c]) {
                    it->setText(c, rows[i].Text[c]);
                    textsChanged = true;
                }
            if (RowImage(it) != rows[i].Image)
                SetRowImage(it, rows[i].Image);
        }
        for (int i = haveCount - 1; i >= newCount; --i)
            delete List->takeTopLevelItem(i);
        if (newCount > haveCount) {
            QList<QTreeWidgetItem *> added;
            added.reserve(newCount - haveCount);
            for (int i = haveCount; i < newCount; ++i) {
                auto *it = new QTreeWidgetItem();
                for (int c = 0; c < 5; ++c)
                    it->setText(c, rows[i].Text[c]);
                SetRowImage(it, rows[i].Image);
                added.append(it);
            }
            List->addTopLevelItems(added);
        }

        QList<TOnAirKey> keys;
        keys.reserve(newCount);
        for (const TRowSpec &r : rows)
            keys.append({r.Text[4], r.Text[1] + r.Text[0]});
        const TOnAirRowMap map(oldKeys, keys);
        QItemSelectionModel *sm = List->selectionModel();
        // The rows found again, as runs of neighbouring rows: one range each.
        QList<int> found;
        found.reserve(selected.size());
        for (const auto &s : selected)
            if (const int row = map.Find(s.first, s.second); row >= 0)
                found.append(row);
        std::sort(found.begin(), found.end());
        QItemSelection sel;
        for (int i = 0; i < found.size();) {
            int j = i;
            while (j + 1 < found.size() && found[j + 1] <= found[j] + 1)
                ++j;
            sel.select(List->model()->index(found[i], 0), List->model()->index(found[j], 0));
            i = j + 1;
        }
        sm->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (curRow >= 0 && newCount > 0) {
            int row = map.Find(curKey, curRow);
            if (row < 0)
                row = qMin(curRow, newCount - 1); // the entry went: stay at its place
            sm->setCurrentIndex(List->model()->index(row, 0), QItemSelectionModel::NoUpdate);
        }
        if (topRow >= 0 && newCount > 0) {
            int row = map.Find(topKey, topRow);
            if (row < 0)
                row = qMin(topRow, newCount - 1);
            if (row != topRow || List->indexAt(QPoint(1, 1)).row() != row)
                List->scrollToItem(List->topLevelItem(row), QAbstractItemView::PositionAtTop);
        }
        List->setUpdatesEnabled(true);
        TOnAirRefresh::TRowsState &rs = OnAirFeed().Rows;
        ++rs.Stamp;
        // The cue mark's view of the same rows, made here so that the mark
        // check need not read them again.
        rs.Cue.clear();
        rs.Cue.reserve(newCount);
        for (const TRowSpec &r : rows)
            rs.Cue.append(MakeCueEntry(r.Text[1], r.Text[0], r.Text[4], r.Kind));
        rs.CueRows = newCount;
        rs.CueStamp = rs.Stamp;
        // The "#" column grows with the positions' digits, at once; a refresh
        // that only moved the playing mark changes no width.
        if (textsChanged)
            RefitColumns(List);
    }

    try {
        if (!fault.isEmpty())
            throw std::runtime_error(fault.toStdString());
        ShowOnAirCount(List, true);
        CheckMarkAfterRefresh();
    } catch (const std::exception &E) {
        WriteLog(false, QStringLiteral("BOSSAdapter"), QStringLiteral("BOSS_GetPlaylist ") + InstanceName(Local),
                 QString::fromUtf8(E.what()));
    }
}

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
        if (BossListeners)
            curr += QStringLiteral(" (") + TransLang(QStringLiteral("API-PBI-Curr-Lst"), {Data.Curr.Listeners}) +
                    QLatin1Char(')');
        LblTopCurr->setText(curr);

        // 5. Duration.
        if (Data.Curr.HasDuration)
            CurDuration = DurationSeconds(Data.Curr.Duration);

        // 6. Next title, or the break that follows.
        QString next = HeaderCaption(Data.Next.CastTitle, Data.Next.Artist, Data.Next.Title, Data.Next.FileName);
        if (next.isEmpty() && Data.BreakKnown) {
            next = Tr(QStringLiteral("API-PBI-Next-Break-Capt"));
            QString breakTitle;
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
        const QString rowCaption =
            (OnAirPos >= 1 && OnAirPos <= rows) ? OnAirList->topLevelItem(OnAirPos - 1)->text(0) : QString();
        if (NeedListReRead(OnAirPos, oldPos, rows, rowCaption, OnAirFilePart(Data.Curr.FileName))) {
            OnAir_RefreshList(OnAirList, Local);
        } else {
            // 12. Mark played rows and the playing one.
            const bool noSelection = !OnAirList->selectionModel()->hasSelection();
            // The positions come from the rows' cue entries, made once per change of the rows.
            const QList<TCueEntry> entries = CollectCueEntries();
            for (int i = 0; i < rows; ++i) {
                QTreeWidgetItem *it = OnAirList->topLevelItem(i);
                const int img = RowImage(it);
                if (img != ImgSong && img != ImgJingle && img != ImgPlaying)
                    continue;
                const int p = i < entries.size() ? entries[i].Position : 0;
                const int now = p > 0 ? (p == OnAirPos ? ImgPlaying : p < OnAirPos ? ImgPlayed : img)
                                      : PlayedRowImage(img, it->text(4), OnAirPos);
                if (now == img && img != ImgPlaying)
                    continue;
                SetRowImage(it, now);
                if (now == ImgPlaying && noSelection)
                    OnAirList->scrollToItem(OnAirList->topLevelItem(qMin(i + 3, rows - 1)));
            }
        }

        // 13. Cue mark.
        CheckMarkAfterRefresh();
    } catch (const std::exception &E) {
        WriteLog(false, QStringLiteral("BOSSAdapter"), QStringLiteral("BOSS_GetPlayBackInfo ") + InstanceName(Local),
                 QString::fromUtf8(E.what()));
    }
}

void TMainForm::PnlOnAirDblClick() { OnAir_RefreshList(OnAirList, OnAirLocal); }
