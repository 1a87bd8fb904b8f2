#include "placeplan.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
// Enough of the window's top edge (where its title bar is) on one screen to
// take hold of it with the mouse.
bool GripOnAScreen(const QRect &Place, const QList<QRect> &Screens) {
    const QRect band(Place.left(), Place.top(), Place.width(), qMin(Place.height(), 40));
    const int needW = qMin(band.width(), 100), needH = qMin(band.height(), 20);
    for (const QRect &s : Screens) {
        const QRect v = s.intersected(band);
        if (v.width() >= needW && v.height() >= needH)
            return true;
    }
    return false;
}
} // namespace

TPlacePlan PlanWindowPlace(const TStoredPlace &Stored, const QRect &Current, const QList<QRect> &Screens) {
    TPlacePlan plan;
    plan.Place = Current;
    QRect desk;
    for (const QRect &s : Screens)
        desk = desk.united(s);
    if (desk.isEmpty()) {
        plan.Keep = true;
        return plan;
    }
    // Edges as "one past the last pixel", so that a window ending exactly at
    // the desktop's edge fits.
    const int deskRight = desk.x() + desk.width(), deskBottom = desk.y() + desk.height();
    const int l = Stored.Left, t = Stored.Top;
    // The size the window will have there: the stored one where it fits (a
    // maximised window keeps its size), else the current one. Checking the
    // corner with the current size alone would refuse a place that fits,
    // whenever the designed window is larger than the stored one.
    const bool sizeApplies = !Stored.Maximized;
    const int w = sizeApplies && Stored.Width > 0 && l + Stored.Width <= deskRight ? Stored.Width : Current.width();
    if (l + w > deskRight) {
        plan.Keep = true;
        return plan;
    }
    const bool topFits = t >= desk.y() && (t + Current.height() <= deskBottom ||
                                           (sizeApplies && Stored.Height > 0 && t + Stored.Height <= deskBottom));
    const int top = topFits ? t : Current.top();
    plan.Place.moveTo(l, top);
    if (sizeApplies) {
        if (Stored.Height > 0 && Stored.Height + top <= deskBottom)
            plan.Place.setHeight(Stored.Height);
        plan.Place.setWidth(w);
    }
    if (!GripOnAScreen(plan.Place, Screens)) {
        plan.Keep = true;
        plan.Place = Current;
        return plan;
    }
    plan.Maximize = Stored.Maximized;
    return plan;
}

QList<QRect> DesktopScreens() {
    QList<QRect> r;
    for (const QScreen *s : QGuiApplication::screens())
        r << s->geometry();
    return r;
}

QRect FitWindowToScreen(const QRect &Client, const QMargins &Frame, const QRect &Avail, const QSize &MinSize) {
    QRect c = Client;
    const int maxW = qMax(MinSize.width(), Avail.width() - Frame.left() - Frame.right());
    const int maxH = qMax(MinSize.height(), Avail.height() - Frame.top() - Frame.bottom());
    if (c.width() > maxW) {
        c.setWidth(maxW);
        const QRect f = c.marginsAdded(Frame);
        if (f.right() > Avail.right())
            c.translate(Avail.right() - f.right(), 0);
        if (c.left() - Frame.left() < Avail.left())
            c.moveLeft(Avail.left() + Frame.left());
    }
    if (c.height() > maxH) {
        c.setHeight(maxH);
        const QRect f = c.marginsAdded(Frame);
        if (f.bottom() > Avail.bottom())
            c.translate(0, Avail.bottom() - f.bottom());
        if (c.top() - Frame.top() < Avail.top())
            c.moveTop(Avail.top() + Frame.top());
    }
    return c;
}
