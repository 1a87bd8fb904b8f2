/*
 * The bar keeps its panels in FPanels in layout order, so one index serves both the list and the
 * layout. Panels start with a fixed width, and SetFillPanel turns one into the stretching panel.
 * Presses on a panel pass through the bar's event filter, so MouseDown reports them in the bar's
 * coordinates.
 */
#include "statusbar.h"

#include <QMouseEvent>
#include <QPainter>

TStatusPanel::TStatusPanel(QWidget *Parent) : QLabel(Parent) {
    setTextFormat(Qt::PlainText);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
}

// Both the flag and the callback are needed for owner drawing; the label's text and frame are then
// not painted, and the callback gets the whole rectangle.
void TStatusPanel::paintEvent(QPaintEvent *Event) {
    if (OwnerDraw && OnDraw) {
        QPainter p(this);
        OnDraw(p, rect(), this);
        return;
    }
    QLabel::paintEvent(Event);
}

TStatusBar::TStatusBar(QWidget *Parent) : QStatusBar(Parent) { setSizeGripEnabled(false); }

TStatusPanel *TStatusBar::AddPanel(int Width, bool OwnerDraw) {
    auto *p = new TStatusPanel(this);
    p->setObjectName(QStringLiteral("StatusPanel%1").arg(FPanels.size()));
    p->OwnerDraw = OwnerDraw;
    p->SetPanelWidth(Width);
    p->installEventFilter(this);
    addWidget(p);
    FPanels.append(p);
    return p;
}

void TStatusBar::DeletePanel(int I) {
    if (I < 0 || I >= FPanels.size())
        return;
    TStatusPanel *p = FPanels.takeAt(I);
    // Cleared before the delete, or SetFillPanel would compare against a dangling pointer.
    if (p == FFill)
        FFill = nullptr;
    // Removing only hides the panel and takes it out of the layout; the bar stays its parent.
    removeWidget(p);
    delete p;
}

void TStatusBar::SetFillPanel(int I) {
    TStatusPanel *p = Panel(I);
    if (!p || p == FFill)
        return;
    FFill = p;
    // QStatusBar takes a stretch factor only on insertion, so the panel is taken out and put back
    // at the same index.
    removeWidget(p); // hides it
    // A fixed width sets both limits, so both have to be lifted before the panel can stretch.
    p->setMinimumWidth(0);
    p->setMaximumWidth(QWIDGETSIZE_MAX);
    p->setSizePolicy(QSizePolicy::Ignored, p->sizePolicy().verticalPolicy());
    insertWidget(I, p, 1);
    p->show();
}

QString TStatusBar::PanelText(int I) const {
    const TStatusPanel *p = Panel(I);
    return p ? p->text() : QString();
}

void TStatusBar::SetPanelText(int I, const QString &Text) {
    if (TStatusPanel *p = Panel(I))
        if (p->text() != Text)
            p->setText(Text);
}

void TStatusBar::mousePressEvent(QMouseEvent *Event) {
    QStatusBar::mousePressEvent(Event);
    emit MouseDown(Event->button(), int(Event->position().x()), int(Event->position().y()));
}

bool TStatusBar::eventFilter(QObject *Watched, QEvent *Event) {
    if (Event->type() == QEvent::MouseButtonPress) {
        auto *w = qobject_cast<QWidget *>(Watched);
        auto *me = static_cast<QMouseEvent *>(Event);
        if (w) {
            // A press at x 10 in a panel that starts at x 200 is reported as 210.
            const QPoint p = w->mapTo(this, me->position().toPoint());
            emit MouseDown(me->button(), p.x(), p.y());
        }
    }
    return QStatusBar::eventFilter(Watched, Event);
}
