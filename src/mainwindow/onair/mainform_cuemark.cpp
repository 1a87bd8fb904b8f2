// The cue mark of the next title in the on-air list: its column, the row
// colour, the context-menu item, the keys and the start of the marked title.
#include "mainwindow/shell/mainform.h"

#include "backend/backendintf.h"
#include "backend/backendtypes.h"
#include "backend/radiobossbackend.h"
#include "core/log.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/playlists/playlistentries.h"
#include "onairrefresh.h"
#include "pads/padservices.h"
#include "widgets/columnfit.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>

namespace {
// Columns of the on-air list: caption, folder, cast title, start, position.
constexpr int ColFolder = 1;
constexpr int ColIndex = 4;
const QColor MarkColor(45, 45, 115);

bool Markable() { return ActiveKind() == bkRadioBOSS; }
} // namespace

QList<TCueEntry> TMainForm::CollectCueEntries() const {
    // Made once per change of the rows: a playback refresh checks the mark
    // without reading every row again.
    const int n = OnAirList->topLevelItemCount();
    TOnAirRefresh::TRowsState &rs = const_cast<TMainForm *>(this)->OnAirFeed().Rows;
    if (rs.CueRows == n && rs.CueStamp == rs.Stamp)
        return rs.Cue;
    QList<TCueEntry> r;
    r.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QTreeWidgetItem *it = OnAirList->topLevelItem(i);
        r.append(MakeCueEntry(it->text(ColFolder), it->text(0), it->text(ColIndex)));
    }
    rs.Cue = r;
    rs.CueRows = n;
    rs.CueStamp = rs.Stamp;
    return r;
}

QString TMainForm::CueTitleAt(int N) const {
    if (N < 1 || N > OnAirList->topLevelItemCount())
        return QString();
    return CueStripExt(OnAirList->topLevelItem(N - 1)->text(0));
}

void TMainForm::InstallCueMark() {
    if (FCueColumnIndex >= 0)
        return;
    const int col = OnAirList->columnCount();
    OnAirList->setColumnCount(col + 1);
    OnAirList->headerItem()->setText(col, CueText(QStringLiteral("Cue-Mark-Col")));
    OnAirList->setColumnWidth(col, 90);
    // The mark column is the new last column.
    FCueColumnIndex = col;

    LayoutOnAirColumns();

    if (PopOnAir) {
        CueMarkMenuItem = new QAction(CueText(QStringLiteral("Cue-Mark-Menu")), PopOnAir);
        CueMarkMenuItem->setObjectName(QStringLiteral("CueMarkMenuItem"));
        connect(CueMarkMenuItem, &QAction::triggered, this, [this] { MarkSelected(); });
        const QList<QAction *> items = PopOnAir->actions();
        if (items.size() > 3)
            PopOnAir->insertAction(items[3], CueMarkMenuItem);
        else
            PopOnAir->addAction(CueMarkMenuItem);
        // Connected after the menu's own handler, so that one runs first.
        connect(PopOnAir, &QMenu::aboutToShow, this, [this] {
            if (!CueMarkMenuItem)
                return;
            const QList<QTreeWidgetItem *> sel = OnAirList->selectedItems();
            const QList<TCueEntry> entries = CollectCueEntries();
            const int row = sel.size() == 1 ? OnAirList->indexOfTopLevelItem(sel.first()) + 1 : 0;
            const bool on = Markable() && row > 0 && entries[row - 1].Playable;
            CueMarkMenuItem->setEnabled(on);
            CueMarkMenuItem->setText(CueText(QStringLiteral("Cue-Mark-Menu")));
            const QString hint = on ? CueTextFmt(QStringLiteral("Cue-Mark-Menu-Hint-1"), 0, CueTitleAt(row))
                                    : CueText(QStringLiteral("Cue-Mark-Menu-Hint-0"));
            CueMarkMenuItem->setToolTip(hint);
            CueMarkMenuItem->setStatusTip(hint);
        });
    }
}

void TMainForm::LayoutOnAirColumns() {
    // Title, folder and cast title share the room 5:3:2; the start, the
    // position and the mark always show whole, inside the list.
    QList<TColumnFit> plan{{60, 50}, {60, 30}, {60, 20}, {65, 0}, {30, 0}};
    if (OnAirList->columnCount() > plan.size())
        plan.append(TColumnFit{90, 0});
    FitColumnsToView(OnAirList, plan);
}

void TMainForm::UpdateMarkColumn() {
    if (FCueColumnIndex < 0)
        return;
    const QString colText = CueText(QStringLiteral("Cue-Mark-Col"));
    if (OnAirList->headerItem()->text(FCueColumnIndex) != colText)
        OnAirList->headerItem()->setText(FCueColumnIndex, colText);
    const int markRow = FCue.MarkRow(CollectCueEntries());
    const int n = OnAirList->topLevelItemCount();
    // A row shows the mark's text exactly when it has the mark's colour.
    auto show = [&](int Row, bool Marked) {
        if (Row < 1 || Row > n)
            return;
        QTreeWidgetItem *it = OnAirList->topLevelItem(Row - 1);
        const QString want = Marked ? colText : QString();
        if (it->text(FCueColumnIndex) == want)
            return;
        it->setText(FCueColumnIndex, want);
        // The row colour; a selected row shows the selection colour over it.
        const QBrush brush = Marked ? QBrush(MarkColor) : QBrush();
        for (int c = 0; c < OnAirList->columnCount(); ++c)
            it->setBackground(c, brush);
    };
    TOnAirRefresh::TRowsState &rs = OnAirFeed().Rows;
    if (rs.MarkStamp == rs.Stamp) {
        // The rows are those of the last pass: only the old and the new mark change.
        if (rs.MarkShownRow != markRow)
            show(rs.MarkShownRow, false);
        show(markRow, true);
    } else {
        for (int i = 1; i <= n; ++i)
            show(i, i == markRow);
    }
    rs.MarkShownRow = markRow;
    rs.MarkStamp = rs.Stamp;
}

void TMainForm::CheckMarkAfterRefresh() {
    if (FCueColumnIndex < 0)
        return;
    const QList<TCueEntry> entries = CollectCueEntries();
    const TCueDrop why = FCue.Check(entries, OnAirPos, PlayState, Markable());
    UpdateMarkColumn();
    // Why the chosen mark went, and where the mark stands now, in one line.
    if (why != TCueDrop::None)
        StatusNew(FCue.DropText(why, entries));
}

void TMainForm::CarryMarkAlong(const QStringList &Before, int From, int To, bool Made) {
    // The presenter's rows go with the entry at the next fill that shows it.
    if (Made)
        OnAirFeed().Rows.Carry = TOnAirRefresh::TRowsState::TCarry{Before, From, To};
    if (FCueColumnIndex < 0)
        return;
    const TCueDrop why = FCue.Moved(Before, From, To, Made);
    if (why != TCueDrop::None) {
        const QList<TCueEntry> entries = CollectCueEntries();
        FCue.AutoMark(entries, OnAirPos, PlayState, Markable());
        UpdateMarkColumn();
        StatusNew(FCue.DropText(why, entries));
        return;
    }
    UpdateMarkColumn();
}

void TMainForm::ResetCueMark() { FCue.Reset(); }

void TMainForm::MoveMark(int Dir, bool Speak) {
    if (!Markable())
        return;
    const QString text = FCue.Move(CollectCueEntries(), Dir < 0 ? -1 : +1, OnAirPos, PlayState);
    UpdateMarkColumn();
    if (Speak)
        StatusNew(text);
    else
        FCue.PendingMarkText = text;
}

void TMainForm::SpeakPending() {
    if (!FCue.PendingMarkText.isEmpty())
        StatusNew(FCue.PendingMarkText);
    FCue.PendingMarkText.clear();
}

void TMainForm::MarkSelected() {
    if (!Markable())
        return;
    const QList<QTreeWidgetItem *> sel = OnAirList->selectedItems();
    const int row = sel.size() == 1 ? OnAirList->indexOfTopLevelItem(sel.first()) + 1 : 0;
    const QString text = FCue.Select(CollectCueEntries(), row);
    UpdateMarkColumn();
    StatusNew(text);
}

std::optional<TLiveEntry> TMainForm::TakeMarkedEntry() {
    FCue.LastPosError = false;
    if (!Markable() || !FCue.MarkedTitle.Active)
        return std::nullopt;
    QString bad;
    const QList<TCueEntry> entries = CollectCueEntries();
    std::optional<TLiveEntry> entry = FCue.Take(entries, bad);
    if (FCue.LastTakeDrop != TCueDrop::None) {
        // The chosen entry went since the last read: nothing starts, and
        // where the mark stands now is said with why.
        FCue.AutoMark(entries, OnAirPos, PlayState, Markable());
        UpdateMarkColumn();
        StatusNew(FCue.DropText(FCue.LastTakeDrop, entries));
        return entry;
    }
    UpdateMarkColumn();
    if (FCue.LastPosError) {
        WriteLog(false, QStringLiteral("CueMark"), QStringLiteral("TakeMarkedEntry"),
                 QStringLiteral("position is not a number"), QStringLiteral("Pos: ") + bad);
        StatusNew(CueTextFmt(QStringLiteral("Cue-Mark-Pos-Err"), 0, bad));
    }
    return entry;
}

bool TMainForm::StartMarkedEntry() {
    // The presenter's own move of an entry of the mark's file still waits
    // for its answer: the list before it cannot say which of the two the
    // mark is on (the answer carries the mark along), so nothing starts.
    if (FCue.MarkedTitle.Active && FCue.MarkedTitle.Entry && Entries()->MoveWaitsFor(FCue.MarkedTitle.Entry->File())) {
        StatusNew(CueText(QStringLiteral("Cue-Mark-Wait")));
        return true;
    }
    const std::optional<TLiveEntry> entry = TakeMarkedEntry();
    if (!entry)
        return FCue.LastTakeDrop != TCueDrop::None; // said: nothing starts
    // Started in the background like every on-air change: the marked entry
    // itself, found again where it stands when the request goes, or nothing
    // (said); the outcome is said.
    TLiveRequest start = TLiveRequest::StartOf(*entry);
    start.Caption = entry->Caption();
    TLiveChange change;
    change.Kind = TLiveChange::Start;
    change.Local = OnAirLocal;
    change.Requests = {start};
    Entries()->SendChange(change);
    if (RefreshTicks > 10)
        RefreshTicks = 5;
    return true;
}

void TMainForm::StartMarked() {
    if (!Markable())
        return;
    if (!StartMarkedEntry() && !FCue.LastPosError)
        StatusNew(CueText(QStringLiteral("Cue-Mark-None")));
}

bool TMainForm::CueMarkShortCut(int Key, bool AltDown) {
    return CueMarkShortCut(Key, AltDown, QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier));
}

bool TMainForm::CueMarkShortCut(int Key, bool AltDown, bool CtrlDown) {
    if (!AltDown || !CtrlDown)
        return false;
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        StartMarked();
        return true;
    case Qt::Key_Up:
        MoveMark(-1, true);
        return true;
    case Qt::Key_Down:
        MoveMark(+1, true);
        return true;
    default:
        return false;
    }
}

bool TMainForm::MarkStateForApi(TApiMark &Mark) {
    Mark = TApiMark();
    Mark.Backend = BackendKindNames[ActiveKind()];
    Mark.Instance = OnAirLocal ? QStringLiteral("lokal") : QStringLiteral("haupt");
    if (!Markable())
        return true;
    const QList<TCueEntry> entries = CollectCueEntries();
    auto fill = [this, &entries](TApiTrack &T, int Row) {
        const QTreeWidgetItem *it = OnAirList->topLevelItem(Row - 1);
        T.Present = true;
        T.Position = entries[Row - 1].Position > 0 ? entries[Row - 1].Position : Row;
        T.Id.clear();
        T.Path = it->text(ColFolder);
        T.Name = it->text(0);
    };
    if (const int m = FCue.MarkRow(entries)) {
        fill(Mark.Mark, m);
        Mark.OwnChoice = !FCue.MarkIsAuto;
    }
    if (TCueMarkState::IsPlayingState(PlayState) && OnAirPos > 0)
        if (const int row = RowOfPosition(entries, OnAirPos))
            fill(Mark.Playing, row);
    return true;
}
