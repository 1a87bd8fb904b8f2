/*
 * Fits buttons, list columns and label columns to the text they show, counts list rows and filters
 * keys typed into number fields. The button functions measure the caption without its accelerator
 * mark, add fixed room for glyph and margins, and let ApplyWidth clamp the result. AutoSizeColumns
 * gets each column's widest cell from WidestText, then fits the total to the viewport. Nothing is
 * remembered between calls: results follow the widgets' fonts, positions and sizes at that moment,
 * so parents should have their size first.
 */
#include "layouthelpers.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>
#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <limits>
#include <vector>

// Drops the first & that stands before a letter and turns && into one &; every other & is kept.
// "&Save && E&xit" gives "Save & E&xit".
QString PlainCaption(const QString &Caption) {
    QString r;
    r.reserve(Caption.size());
    bool dropped = false;
    for (int i = 0; i < Caption.size(); ++i) {
        const QChar c = Caption[i];
        if (c == QLatin1Char('&') && i + 1 < Caption.size()) {
            if (Caption[i + 1] == QLatin1Char('&')) {
                r += QLatin1Char('&');
                ++i;
                continue;
            }
            if (!dropped && Caption[i + 1].isLetter()) {
                dropped = true;
                continue;
            }
        }
        r += c;
    }
    return r;
}

int TextWidthOf(const QFont &Font, const QString &Caption) {
    return QFontMetrics(Font).horizontalAdvance(PlainCaption(Caption));
}

int AvailableWidth(const QWidget *Control) {
    // INT_MAX stands for no limit: there is no parent, or it has no width yet.
    if (!Control || !Control->parentWidget() || Control->parentWidget()->contentsRect().width() <= 0)
        return INT_MAX;
    return Control->parentWidget()->contentsRect().width() - Control->x() - 4;
}

namespace {
// A negative MinWidth means the current width, so the control does not shrink; a MaxWidth of 0 or
// less means the room left in the parent. The maximum is applied last and wins: content 120,
// minimum 150 and maximum 100 give 100.
void ApplyWidth(QWidget *W, int Content, int MinWidth, int MaxWidth) {
    if (MinWidth < 0)
        MinWidth = W->width();
    if (MaxWidth <= 0)
        MaxWidth = AvailableWidth(W);
    int w = qMax(Content, MinWidth);
    w = qMin(w, MaxWidth);
    W->resize(w, W->height());
    W->setFixedWidth(w);
}
} // namespace

void FitButtonWidth(QPushButton *Button, int MinWidth, int MaxWidth) {
    if (!Button)
        return;
    const int glyph = Button->icon().isNull() ? 0 : Button->iconSize().width() + 4;
    ApplyWidth(Button, glyph + TextWidthOf(Button->font(), Button->text()) + 14, MinWidth, MaxWidth);
}

void FitCheckWidth(QAbstractButton *Button, int MinWidth, int MaxWidth) {
    if (!Button)
        return;
    const int text = TextWidthOf(Button->font(), Button->text());
    const int content = Button->icon().isNull() ? text + 18 : text + Button->iconSize().width() + 24;
    ApplyWidth(Button, content, MinWidth, MaxWidth);
}

void AutoSizeColumns(QTreeWidget *List, const QList<int> &MinWidths, int StretchCol) {
    // MinWidths needs exactly one entry per column; otherwise the list is left as it is.
    if (!List || List->columnCount() == 0 || MinWidths.size() != List->columnCount())
        return;
    const int n = List->columnCount();
    const QFontMetrics fm(List->font());
    QList<int> w(n);
    for (int c = 0; c < n; ++c)
        w[c] = fm.horizontalAdvance(List->headerItem()->text(c)) + 18;
    const int rows = List->topLevelItemCount();
    for (int c = 0; c < n; ++c)
        w[c] = qMax(w[c], WidestText(List->font(), rows, [&](int i) { return List->topLevelItem(i)->text(c); },
                                     [](int) { return 18; }));
    int total = 0;
    for (int c = 0; c < n; ++c) {
        w[c] = qMax(w[c], MinWidths[c]);
        total += w[c];
    }
    const int client = List->viewport()->width();
    if (client < 5)
        return;
    const int room = client - 4;
    const bool hasStretch = StretchCol >= 0 && StretchCol < n;
    if (total > room) {
        int over = total - room;
        if (hasStretch) {
            // The stretch column gives way first, down to its minimum. With room 400 and widths
            // 300 and 150, 50 are over; a stretch column of 300 with minimum 200 goes to 250 and
            // the other keeps its width.
            const int give = qMin(over, w[StretchCol] - MinWidths[StretchCol]);
            if (give > 0) {
                w[StretchCol] -= give;
                over -= give;
            }
        }
        if (over > 0)
            for (int c = 0; c < n; ++c) {
                if (c == StretchCol)
                    continue;
                // The cut is shared in proportion to width, multiplied in 64 bits against
                // overflow, and stops at 50 pixels.
                w[c] = qMax(50, w[c] - int(qint64(over) * w[c] / total));
            }
    } else if (hasStretch) {
        w[StretchCol] += room - total;
    }
    for (int c = 0; c < n; ++c)
        List->setColumnWidth(c, w[c]);
}

int WidestText(const QFont &Font, int Count, const std::function<QString(int)> &Text,
               const std::function<int(int)> &Extra) {
    // Shaping every text of a long list is slow. A Latin text is not wider
    // than the sum of its characters' advances as each is shaped alone
    // (kerning and ligatures narrow it; equal in rounding to the shaped text,
    // whether the font places glyphs at fractions of a pixel or not), so that
    // sum bounds it, and only texts whose bound beats the widest text shaped
    // so far are shaped, equal texts once. Other scripts, and control
    // characters (a tab is laid out to its stop), are always shaped.
    constexpr char16_t kLatinEnd = 0x250;
    // As the largest value it beats any measured width, so a text marked with it is not skipped.
    constexpr qint64 kShape = std::numeric_limits<qint64>::max();
    const QFontMetrics fm(Font);
    const QFontMetricsF fmf(Font); // fractional widths for the sums, no rounding per character
    std::array<qreal, kLatinEnd> advance;
    // -1 marks a character not measured yet; each is measured on first use.
    advance.fill(-1);
    auto bound = [&](const QString &T) -> qint64 {
        qreal sum = 0;
        for (const QChar ch : T) {
            const char16_t u = ch.unicode();
            if (u >= kLatinEnd || u < 0x20 || (u >= 0x7f && u < 0xa0))
                return kShape;
            if (advance[u] < 0)
                advance[u] = fmf.horizontalAdvance(QString(ch));
            sum += advance[u];
        }
        return qRound64(sum);
    };
    std::vector<qint64> bounds(size_t(qMax(Count, 0)));
    int top = -1;
    for (int i = 0; i < Count; ++i) {
        const qint64 b = bound(Text(i));
        // Extra is not added to kShape, which would overflow.
        bounds[size_t(i)] = b == kShape ? kShape : b + Extra(i);
        if (top < 0 || bounds[size_t(i)] > bounds[size_t(top)])
            top = i;
    }
    if (top < 0)
        return 0;
    // Keyed by text alone, so Extra, which may differ per row, is added outside the cache.
    QHash<QString, int> shaped;
    auto measure = [&](int i) {
        const QString t = Text(i);
        auto it = shaped.constFind(t);
        if (it == shaped.constEnd())
            it = shaped.insert(t, fm.horizontalAdvance(t));
        return *it + Extra(i);
    };
    // The highest bound is shaped first because a wide start rules out more rows. With bounds 120,
    // 90 and 80, a first text shaped to 118 leaves no other to shape.
    int widest = measure(top);
    // The rest by falling bound, as long as one could still be wider.
    std::vector<std::pair<qint64, int>> rest;
    for (int i = 0; i < Count; ++i)
        if (i != top && bounds[size_t(i)] > widest)
            rest.emplace_back(bounds[size_t(i)], i);
    std::sort(rest.begin(), rest.end(), std::greater<>());
    for (const auto &[b, i] : rest) {
        // Bounds only fall from here, so the first that cannot win ends the search.
        if (b <= widest)
            break;
        widest = qMax(widest, measure(i));
    }
    return widest;
}

// Labels are found by their exact x, and the widest sets the column. With LabelLeft 10, a widest
// label of 120 and Gap 8, G is 138, and controls at ControlLeft 100 move there. If ControlLeft is
// already 138 or more, only the labels are resized.
void AlignLabelColumn(QWidget *Sheet, int LabelLeft, int ControlLeft, int Gap, int RightMargin, int MinWidth) {
    if (!Sheet)
        return;
    const QList<QWidget *> kids = Sheet->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QList<QLabel *> labels;
    int W = 0;
    for (QWidget *k : kids)
        if (auto *l = qobject_cast<QLabel *>(k); l && l->x() == LabelLeft) {
            labels << l;
            W = qMax(W, TextWidthOf(l->font(), l->text()) + 2);
        }
    if (W == 0)
        return;
    const int G = LabelLeft + W + Gap;
    if (ControlLeft < G) {
        for (QWidget *k : kids) {
            if (qobject_cast<QLabel *>(k) || k->x() != ControlLeft)
                continue;
            int R = Sheet->contentsRect().width() - RightMargin;
            for (QWidget *o : kids) {
                // A widget already at G is taken as part of the moved column, not as a neighbour
                // that limits the width.
                if (o == k || o->x() <= ControlLeft || o->x() == G)
                    continue;
                const bool overlaps = o->y() < k->y() + k->height() && k->y() < o->y() + o->height();
                if (overlaps)
                    R = qMin(R, o->x() - Gap);
            }
            int width = k->width();
            if (G + width > R)
                width = R - G;
            // MinWidth wins over the limit R, even when little or no room is left.
            width = qMax(width, MinWidth);
            k->setGeometry(G, k->y(), width, k->height());
        }
    }
    for (QLabel *l : labels)
        l->resize(W, l->height());
}

int ItemCountNoUp(const QTreeWidget *List) {
    if (!List)
        return 0;
    const int n = List->topLevelItemCount();
    // A first row reading ".." is not counted, so three rows with it give 2.
    if (n > 0 && List->topLevelItem(0)->text(0) == QLatin1String(".."))
        return n - 1;
    return n;
}

// Refuses a key by setting it to 0. A minus gets through only into an empty text.
void NumericKeyFilter(QChar &Key, const QString &Text) {
    if (Key == QLatin1Char('-') && !Text.trimmed().isEmpty()) {
        Key = QChar(0);
        return;
    }
    // Control characters such as backspace pass, so editing keeps working.
    if (Key.unicode() < 32)
        return;
    if (Key != QLatin1Char('-') && !(Key >= QLatin1Char('0') && Key <= QLatin1Char('9'))) {
        Key = QChar(0);
        return;
    }
    if (!Text.isEmpty()) {
        // The text with the key appended must still fit a 64-bit number: after 922337203685477580
        // a 7 is accepted and an 8 refused.
        bool ok = false;
        (Text + Key).toLongLong(&ok, 10);
        if (!ok)
            Key = QChar(0);
    }
}
