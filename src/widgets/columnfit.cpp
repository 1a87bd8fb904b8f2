/*
 * Sets the column widths of a tree widget from a plan with one entry per column. FitColumnsToView
 * hangs a fitter object on the list, or hands the one already there the new plan, and lays out at
 * once. After that a viewport resize lays out directly, while model and header signals queue a
 * single layout for the next turn of the event loop. Fixed columns are measured first, since the
 * weighted ones share what they leave.
 */
#include "columnfit.h"

#include "layouthelpers.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

namespace {
const char *const kFitterName = "KvColumnFit";

class TColumnFitter : public QObject {
public:
    TColumnFitter(QTreeWidget *List, const QList<TColumnFit> &Plan) : QObject(List), FList(List), FPlan(Plan) {
        setObjectName(QLatin1String(kFitterName));
        List->viewport()->installEventFilter(this);
        // Row changes may widen a fixed column; one layout after a burst of them.
        QAbstractItemModel *m = List->model();
        for (auto sig : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(m, sig, this, [this] { Later(); });
        connect(m, &QAbstractItemModel::modelReset, this, [this] { Later(); });
        connect(m, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &From, const QModelIndex &To, const QList<int> &Roles) {
                    // An empty role list means that any role may have changed, so it counts as a
                    // text change.
                    if (!Roles.isEmpty() && !Roles.contains(Qt::DisplayRole))
                        return;
                    // Only fixed columns take their width from texts; a change within weighted
                    // columns needs no layout.
                    for (int c = From.column(); c <= To.column(); ++c)
                        if (c < FPlan.size() && FPlan[c].Weight == 0) {
                            Later();
                            return;
                        }
                });
        connect(List->header(), &QHeaderView::sectionCountChanged, this, [this] { Later(); });
    }

    void SetPlan(const QList<TColumnFit> &Plan) { FPlan = Plan; }

    void Fit() {
        // Setting a width can bring or remove a scroll bar and so resize the viewport in the
        // middle of the loop below. The nested call is put off until all widths are set.
        if (FInFit) {
            Later();
            return;
        }
        // Cleared before the early returns, so that a layout skipped here does not keep Later from
        // queuing the next one. It also cancels a queued layout that this call has made needless.
        FPending = false;
        QTreeWidget *l = FList;
        // While columns are being added or removed the plan may not match them; w and FPlan are
        // indexed by column, so nothing is laid out until the counts agree.
        if (!l || l->columnCount() != FPlan.size())
            return;
        const int room = l->viewport()->width();
        if (room <= 0)
            return;
        const int n = int(FPlan.size());
        QList<int> w(n, 0);
        int fixed = 0, weights = 0;
        for (int c = 0; c < n; ++c) {
            if (FPlan[c].Weight == 0) {
                w[c] = qMax(FPlan[c].MinWidth, FittedColumnWidth(l, c));
                fixed += w[c];
            } else {
                weights += FPlan[c].Weight;
            }
        }
        if (weights > 0) {
            // Too little room: the shared columns keep their minimums and
            // the list scrolls.
            int rest = room - fixed, mins = 0;
            for (int c = 0; c < n; ++c)
                if (FPlan[c].Weight > 0)
                    mins += FPlan[c].MinWidth;
            rest = qMax(rest, mins);
            int first = -1, given = 0;
            for (int c = 0; c < n; ++c) {
                if (FPlan[c].Weight == 0)
                    continue;
                if (first < 0) {
                    first = c;
                    continue;
                }
                // The 64-bit product cannot overflow before the division. A minimum may lift a
                // column above its share, which the first shared column then pays for.
                w[c] = qMax(FPlan[c].MinWidth, int(qint64(rest) * FPlan[c].Weight / weights));
                given += w[c];
            }
            // With 301 pixels left, three weights of 1 and no minimums, the later two get 100 each
            // and the first 101. Its own minimum holds even when the others have used up the room.
            w[first] = qMax(FPlan[first].MinWidth, rest - given);
        }
        QHeaderView *h = l->header();
        // A stretched last section or an automatic resize mode would let the header override the
        // widths set below.
        if (h->stretchLastSection())
            h->setStretchLastSection(false);
        for (int c = 0; c < n; ++c)
            if (h->sectionResizeMode(c) != QHeaderView::Interactive)
                h->setSectionResizeMode(c, QHeaderView::Interactive);
        FInFit = true;
        for (int c = 0; c < n; ++c)
            if (l->columnWidth(c) != w[c])
                l->setColumnWidth(c, w[c]);
        FInFit = false;
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override {
        // The viewport's own resize: it comes after the list has laid out its
        // scroll bars, so its width is the room there is now.
        if (Event->type() == QEvent::Resize && FList && Watched == FList->viewport())
            Fit();
        return false;
    }

private:
    void Later() {
        if (FPending)
            return;
        FPending = true;
        // The fitter is the timer's context, so nothing runs once it is deleted. If a direct Fit
        // came first, FPending is false and the queued one does nothing.
        QTimer::singleShot(0, this, [this] {
            if (FPending)
                Fit();
        });
    }

    QPointer<QTreeWidget> FList;
    QList<TColumnFit> FPlan;
    bool FPending = false;
    bool FInFit = false;
};

TColumnFitter *FitterOf(QTreeWidget *List) {
    return List ? List->findChild<TColumnFitter *>(QLatin1String(kFitterName), Qt::FindDirectChildrenOnly) : nullptr;
}
} // namespace

// Measures the header and the top-level rows; child items are not looked at. Room for an icon is
// added only in column 0 and only for rows that have one. A null list or a column out of range
// gives 0.
int FittedColumnWidth(const QTreeWidget *List, int Column) {
    if (!List || Column < 0 || Column >= List->columnCount())
        return 0;
    // The cell's own margins on both sides, as the style draws them.
    const int margin = 2 * (List->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, List) + 1) + 8;
    int w = QFontMetrics(List->header()->font()).horizontalAdvance(List->headerItem()->text(Column)) + 8 +
            2 * List->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, List->header());
    // Only the texts that could be the widest are shaped (a list of thousands
    // of rows is fitted after every change).
    const int iconRoom = List->iconSize().width() + 4;
    const bool icons = Column == 0;
    w = qMax(w, WidestText(
                    List->font(), List->topLevelItemCount(),
                    [&](int i) { return List->topLevelItem(i)->text(Column); },
                    [&](int i) { return margin + (icons && !List->topLevelItem(i)->icon(0).isNull() ? iconRoom : 0); }));
    return w;
}

void FitColumnsToView(QTreeWidget *List, const QList<TColumnFit> &Plan) {
    if (!List)
        return;
    if (TColumnFitter *f = FitterOf(List))
        f->SetPlan(Plan);
    else
        new TColumnFitter(List, Plan);
    RefitColumns(List);
}

void RefitColumns(QTreeWidget *List) {
    if (TColumnFitter *f = FitterOf(List))
        f->Fit();
}
