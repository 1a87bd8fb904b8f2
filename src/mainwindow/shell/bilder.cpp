/*
 * Draws the row and action images in code on first use and hands them out by index. SetRowImage
 * stores the index in the item beside the icon, and RowImage reads that number back.
 */
#include "bilder.h"

#include "core/entrykinds.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QTreeWidgetItem>

namespace {
constexpr int kImageRole = Qt::UserRole + 77;

// Simple drawn pictures: a coloured shape per image, distinct for the row
// states the presenter must tell apart at a glance.
QPixmap Draw(int Index) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (Index) {
    case ImgPlaying: {
        p.setBrush(QColor(0x00, 0xC0, 0x00));
        p.setPen(Qt::NoPen);
        const QPointF tri[3] = {{3, 2}, {14, 8}, {3, 14}};
        p.drawPolygon(tri, 3);
        break;
    }
    case ImgPlayed:
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 2));
        p.drawLine(3, 8, 7, 12);
        p.drawLine(7, 12, 13, 4);
        break;
    case ImgSong:
        p.setBrush(QColor(0x30, 0x70, 0xE0));
        p.setPen(Qt::NoPen);
        p.drawEllipse(3, 9, 6, 5);
        p.fillRect(8, 2, 2, 10, QColor(0x30, 0x70, 0xE0));
        break;
    case ImgJingle:
        p.setBrush(QColor(0xE0, 0xA0, 0x00));
        p.setPen(Qt::NoPen);
        p.drawEllipse(2, 2, 12, 12);
        break;
    case ImgFolder:
    case ImgFolderOpen:
        p.fillRect(1, 4, 14, 10, QColor(0xE8, 0xC0, 0x50));
        break;
    default: {
        // Spreads the hues: index 10 gives 470 % 360 = 110. As 47 and 360 share no factor, no two
        // indices below BilderCount get the same hue.
        const int h = (Index * 47) % 360;
        p.setBrush(QColor::fromHsv(h, 160, 200));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(2, 2, 12, 12, 3, 3);
        break;
    }
    }
    return pm;
}
} // namespace

QIcon BilderIcon(int Index) {
    // Shared by all callers without a lock; pixmaps belong to the window's thread, so call it
    // there.
    static QHash<int, QIcon> cache;
    if (Index < 0 || Index >= BilderCount)
        return QIcon();
    auto it = cache.find(Index);
    if (it == cache.end())
        it = cache.insert(Index, QIcon(Draw(Index)));
    return *it;
}

void SetRowImage(QTreeWidgetItem *Item, int Index) {
    if (!Item)
        return;
    // Leaves the item untouched when nothing changes, which saves a change signal and a repaint.
    // isValid() is needed because a missing value also reads as 0 and would pass for index 0.
    if (Item->data(0, kImageRole).isValid() && Item->data(0, kImageRole).toInt() == Index)
        return;
    Item->setData(0, kImageRole, Index);
    Item->setIcon(0, BilderIcon(Index));
}

int RowImage(const QTreeWidgetItem *Item) {
    if (!Item)
        return -1;
    const QVariant v = Item->data(0, kImageRole);
    return v.isValid() ? v.toInt() : -1;
}
