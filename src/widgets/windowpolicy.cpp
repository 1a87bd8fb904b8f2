#include "windowpolicy.h"

#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "focusannounce.h"
#include "focushandon.h"
#include "layouthelpers.h"
#include "popupaccessible.h"
#include "qttexts.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHash>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <functional>

namespace {
// Windows the policy follows: real windows and dialogs, not pop-ups, tips
// or the desktop.
bool IsFollowed(QObject *Obj) {
    auto *w = qobject_cast<QWidget *>(Obj);
    if (!w || !w->isWindow())
        return false;
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

// Boxes no window of the program builds itself: the policy speaks for them.
bool IsBox(QWidget *W) { return qobject_cast<QMessageBox *>(W) || qobject_cast<QInputDialog *>(W); }

QString ItemText(QAction *A) {
    if (!A || A->isSeparator())
        return QString();
    const QString tip = A->toolTip();
    return tip.isEmpty() ? PlainCaption(A->text()) : tip;
}

// The items of a menu the keys reach (Qt passes over hidden, disabled and
// separator items).
QList<QAction *> ReachableItems(QMenu *M) {
    QList<QAction *> out;
    for (QAction *a : M->actions())
        if (a->isVisible() && !a->isSeparator() && a->isEnabled())
            out << a;
    return out;
}

// A name for a control that has none: the label that is its buddy or stands
// beside it in a form, else its hint. A combo box would otherwise be named by
// its value.
QString NameFor(QWidget *W) {
    QWidget *win = W->window();
    if (const QString label = LabelOf(W); !label.isEmpty())
        return label;
    if (!W->toolTip().isEmpty())
        return W->toolTip();
    if (!W->accessibleDescription().isEmpty())
        return W->accessibleDescription();
    // A list on a page of its own: the page's caption.
    if (qobject_cast<QAbstractItemView *>(W))
        for (QWidget *p = W->parentWidget(); p && p != win; p = p->parentWidget())
            if (QWidget *stack = p->parentWidget())
                if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()); tabs && tabs->indexOf(p) >= 0)
                    return PlainCaption(tabs->tabText(tabs->indexOf(p)));
    return QString();
}

bool NeedsName(QWidget *W) {
    if (!W->accessibleName().isEmpty() || W->focusPolicy() == Qt::NoFocus)
        return false;
    if (auto *b = qobject_cast<QAbstractButton *>(W))
        return PlainCaption(b->text()).trimmed().isEmpty();
    return true;
}

void NameControl(QWidget *W) {
    // A page control is reached through its tab bar: it is named by its hint.
    if (auto *bar = qobject_cast<QTabBar *>(W))
        if (auto *tabs = qobject_cast<QTabWidget *>(bar->parentWidget()); tabs && tabs->accessibleName().isEmpty())
            tabs->setAccessibleName(!tabs->toolTip().isEmpty() ? tabs->toolTip()
                                                                : tabs->window()->windowTitle());
    if (!W || !NeedsName(W) || qobject_cast<QScrollBar *>(W))
        return;
    // Inner parts (a combo box's field, a spin box's editor) speak for their owner.
    for (QWidget *p = W->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p))
            return;
    const QString name = NameFor(W);
    if (!name.isEmpty())
        W->setAccessibleName(name);
}

// A combo box on the accessibility bus: named by its label, its value its
// current text. (Qt names a combo box by its value on this platform, so a
// screen reader would read "Shows" for the box "Gruppe des Ereignisses".)
class TComboAccessible : public QAccessibleWidget {
public:
    explicit TComboAccessible(QWidget *W) : QAccessibleWidget(W, QAccessible::ComboBox) {}
    QComboBox *Combo() const { return static_cast<QComboBox *>(widget()); }

    QString text(QAccessible::Text T) const override {
        switch (T) {
        case QAccessible::Name: {
            const QString own = Combo()->accessibleName();
            return own.isEmpty() ? NameFor(Combo()) : own;
        }
        case QAccessible::Value:
            return Combo()->currentText();
        default:
            return QAccessibleWidget::text(T);
        }
    }
    QAccessible::State state() const override {
        QAccessible::State st = QAccessibleWidget::state();
        st.expandable = true;
        st.expanded = Combo()->view() && Combo()->view()->isVisible();
        st.editable = Combo()->isEditable();
        return st;
    }
    // Its list (and its field when it is editable), as Qt gives them.
    int childCount() const override { return Combo()->isEditable() && Combo()->lineEdit() ? 2 : 1; }
    QAccessibleInterface *child(int Index) const override {
        if (Index == 0 && Combo()->view())
            return QAccessible::queryAccessibleInterface(Combo()->view());
        if (Index == 1 && Combo()->isEditable() && Combo()->lineEdit())
            return QAccessible::queryAccessibleInterface(Combo()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *Child) const override {
        if (!Child)
            return -1;
        if (Child->object() == Combo()->view())
            return 0;
        if (Combo()->lineEdit() && Child->object() == Combo()->lineEdit())
            return 1;
        return -1;
    }
    // Its list opens and closes as Qt's own form has it.
    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &Action) override {
        if (Action == showMenuAction() || Action == pressAction()) {
            if (Combo()->view() && Combo()->view()->isVisible())
                Combo()->hidePopup();
            else
                Combo()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(Action);
    }
};

QAccessibleInterface *ComboFactory(const QString &Class, QObject *Obj) {
    if (Class == QLatin1String("QComboBox"))
        if (auto *c = qobject_cast<QComboBox *>(Obj))
            return new TComboAccessible(c);
    return nullptr;
}

// The value controls of a window (combo boxes, spin boxes, sliders) are
// named by their labels as it opens, before the focus reaches them; the
// combo boxes carry the policy's accessible form (one Qt made before the
// policy stood is made again).
void NameValueControls(QWidget *Win) {
    for (QWidget *w : Win->findChildren<QWidget *>())
        if (qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
            (qobject_cast<QAbstractSlider *>(w) && !qobject_cast<QScrollBar *>(w)))
            NameControl(w);
    for (QComboBox *c : Win->findChildren<QComboBox *>()) {
        QAccessibleInterface *i = QAccessible::queryAccessibleInterface(c);
        if (i && !dynamic_cast<TComboAccessible *>(i))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(i));
    }
}

// The speech count when the presenter's last key or click came in.
int gSpeechAtInput = 0;

// After the window's own reaction to the presenter's key: Text is said when
// the window said nothing itself.
void SayIfWindowSilent(QWidget *W, const std::function<QString()> &Text) {
    QPointer<QWidget> w = W;
    QTimer::singleShot(0, W, [w, Text] {
        if (!w || StatusSpeechCount() != gSpeechAtInput)
            return;
        if (const QString t = Text(); !t.trimmed().isEmpty())
            StatusNew(t);
    });
}

// Down or Up in a menu that stays on its item (a menu with one item the
// keys reach): Qt says nothing, the item is said again.
void SayMenuItemKept(QObject *Obj, QKeyEvent *K) {
    auto *m = qobject_cast<QMenu *>(Obj);
    if (!m || (K->key() != Qt::Key_Down && K->key() != Qt::Key_Up) || K->modifiers() != Qt::NoModifier)
        return;
    QPointer<QMenu> menu = m;
    QPointer<QAction> was = m->activeAction();
    QTimer::singleShot(0, m, [menu, was] {
        if (!menu || !menu->isVisible() || StatusSpeechCount() != gSpeechAtInput)
            return;
        QAction *now = menu->activeAction();
        if (!now) {
            const QList<QAction *> items = ReachableItems(menu);
            if (items.size() != 1)
                return;
            now = items.first();
            menu->setActiveAction(now); // said as Qt's own step is (hovered)
            return;
        }
        if (now == was)
            if (const QString text = ItemText(now); !text.trimmed().isEmpty())
                StatusNew(text);
    });
}

// Qt's file chooser speaks nothing of its own: the row the presenter moves
// to in its lists is said (the file's or folder's name).
void SayCurrentRow(QAbstractItemView *V) {
    QPointer<QAbstractItemView> v = V;
    SayIfWindowSilent(V, [v] {
        if (!v || !v->hasFocus())
            return QString();
        const QModelIndex cur = v->currentIndex();
        return cur.isValid() ? cur.sibling(cur.row(), 0).data(Qt::DisplayRole).toString() : QString();
    });
}

// Qt's file chooser: its sidebar of places is left out (its arrows would
// switch the folder to "Computer" unheard, and its rows say nothing); the
// folder the presenter enters from the list or the path field is said.
void FollowFileChooser(QFileDialog *D) {
    if (D->property("KvPolicyChooser").toBool())
        return;
    D->setProperty("KvPolicyChooser", true);
    ChooserInProgramLanguage(D);
    if (auto *side = D->findChild<QWidget *>(QStringLiteral("sidebar"))) {
        side->setFocusPolicy(Qt::NoFocus);
        side->hide();
    }
    QObject::connect(D, &QFileDialog::directoryEntered, D, [D](const QString &Dir) {
        if (!D->isVisible())
            return;
        const QString name = QDir(Dir).dirName().isEmpty() ? Dir : QDir(Dir).dirName();
        StatusNew(TransLang(QStringLiteral("FTP-Nav-Entr-Msg"), {QDir::toNativeSeparators(name)}));
    });
}

bool SpeaksRows(QAbstractItemView *V) { return V && qobject_cast<QFileDialog *>(V->window()); }

void FollowRows(QAbstractItemView *V) {
    if (!SpeaksRows(V) || !V->selectionModel() || V->property("KvPolicyRows").toBool())
        return;
    V->setProperty("KvPolicyRows", true);
    QObject::connect(V->selectionModel(), &QItemSelectionModel::currentChanged, V, [V] {
        if (V->hasFocus())
            SayCurrentRow(V);
    });
}

// A combo box whose field shows none of its items (an editable box left
// empty): the presenter's first Down or Up takes the item the box stands on
// (the first when it stands on none) instead of stepping past it unheard.
bool ChooseComboItemOnFirstStep(QObject *Obj, QKeyEvent *K) {
    if ((K->key() != Qt::Key_Down && K->key() != Qt::Key_Up) ||
        (K->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto *c = qobject_cast<QComboBox *>(Obj);
    if (!c)
        if (auto *e = qobject_cast<QLineEdit *>(Obj))
            c = qobject_cast<QComboBox *>(e->parentWidget());
    if (!c || c->count() == 0 || !IsFollowed(c->window()) || (c->view() && c->view()->isVisible()))
        return false;
    const int at = c->currentIndex();
    if (at >= 0 && c->currentText() == c->itemText(at))
        return false;
    const int to = at >= 0 ? at : 0;
    K->accept();
    if (to != at)
        c->setCurrentIndex(to); // said as any change of the box's value is
    else
        c->setEditText(c->itemText(to));
    // As Qt's own step by key: the window that listens for the presenter's
    // choice hears of it.
    emit c->activated(to);
    emit c->textActivated(c->itemText(to));
    QPointer<QComboBox> box = c;
    SayIfWindowSilent(c, [box] { return box ? box->currentText() : QString(); });
    return true;
}

// Up, Down, Page Up and Page Down in a multi-line field say the line they
// reach (a blank line as such).
void SayLineAfterKey(QObject *Obj, QKeyEvent *K) {
    switch (K->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        break;
    default:
        return;
    }
    if (K->modifiers() & (Qt::AltModifier | Qt::ShiftModifier))
        return;
    auto *w = qobject_cast<QWidget *>(Obj);
    if (!w || (!qobject_cast<QPlainTextEdit *>(w) && !qobject_cast<QTextEdit *>(w)) || !w->hasFocus())
        return;
    QPointer<QWidget> field = w;
    SayIfWindowSilent(w, [field]() -> QString {
        if (!field)
            return QString();
        QTextCursor cur;
        if (auto *p = qobject_cast<QPlainTextEdit *>(field))
            cur = p->textCursor();
        else
            cur = static_cast<QTextEdit *>(field.data())->textCursor();
        const QString line = cur.block().text();
        return line.trimmed().isEmpty() ? Tr(QStringLiteral("FEnt-Memo-Blank")) : line;
    });
}

// A list without a chosen row chooses one: its current row when Qt keeps one
// in the part shown, else its first row. True when it chose.
bool ChooseFirstRow(QAbstractItemView *V) {
    QItemSelectionModel *sel = V->selectionModel();
    QAbstractItemModel *m = V->model();
    if (!sel || !m || m->rowCount(V->rootIndex()) == 0 || sel->hasSelection() ||
        V->selectionMode() == QAbstractItemView::NoSelection)
        return false;
    const QModelIndex cur = V->currentIndex();
    auto *tree = qobject_cast<QTreeView *>(V);
    bool shown = cur.isValid();
    for (QModelIndex p = cur.parent(); shown && p != V->rootIndex(); p = p.parent())
        shown = p.isValid() && tree && tree->isExpanded(p);
    const QModelIndex row = shown ? cur : m->index(0, 0, V->rootIndex());
    sel->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

// A step or jump key (Up, Down, Home, End, Page Up, Page Down) that a
// list's own key handling sends to the row that is current already.
struct TCursorStep : QAbstractItemView {
    static bool JumpStays(QAbstractItemView *V, int Key) {
        CursorAction action;
        switch (Key) {
        case Qt::Key_Up: action = MoveUp; break;
        case Qt::Key_Down: action = MoveDown; break;
        case Qt::Key_Home: action = MoveHome; break;
        case Qt::Key_End: action = MoveEnd; break;
        case Qt::Key_PageUp: action = MovePageUp; break;
        case Qt::Key_PageDown: action = MovePageDown; break;
        default: return false;
        }
        const QModelIndex cur = V->currentIndex();
        return cur.isValid() && (V->*&TCursorStep::moveCursor)(action, Qt::NoModifier) == cur;
    }
    // The row Home or End goes to in a list without a current row (Qt's
    // views go to the first row then, whatever the key).
    static QModelIndex EdgeRow(QAbstractItemView *V, bool End) {
        QAbstractItemModel *m = V->model();
        const QModelIndex first = m->index(0, 0, V->rootIndex());
        if (!End)
            return first;
        V->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        return (V->*&TCursorStep::moveCursor)(MoveEnd, Qt::NoModifier);
    }
};

// Home and End in a list without a current row go to its first and last row
// and choose it.
bool JumpWithoutCurrentRow(QAbstractItemView *V, QKeyEvent *K) {
    if (K->key() != Qt::Key_Home && K->key() != Qt::Key_End)
        return false;
    QItemSelectionModel *sel = V->selectionModel();
    QAbstractItemModel *m = V->model();
    if (!sel || !m || V->currentIndex().isValid() || m->rowCount(V->rootIndex()) == 0 ||
        V->selectionMode() == QAbstractItemView::NoSelection)
        return false;
    const QModelIndex row = TCursorStep::EdgeRow(V, K->key() == Qt::Key_End);
    if (!row.isValid())
        return false;
    sel->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    V->scrollTo(row);
    K->accept();
    return true;
}

// The presenter's first step (Down or Up) in a list without a chosen row
// chooses the row Qt would otherwise pass over unheard: Qt puts an unselected
// current row on the first row when a list gets the focus, so Down would go
// to the second row and Up would stay silent. The step chooses that row
// (said by the window as any chosen row is) and goes no further. A jump
// (Home, End, Page Up, Page Down) that lands on that unselected current row
// chooses it too: Qt moves nowhere then and chooses nothing, and the key
// would go unheard; elsewhere it moves and chooses as Qt has it.
bool ChooseOnFirstStep(QObject *Obj, QKeyEvent *K) {
    if ((K->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto *v = qobject_cast<QAbstractItemView *>(Obj);
    // Pop-up lists (a combo box's, a completer's) step as Qt has them.
    if (!v || !v->hasFocus() || !IsFollowed(v->window()))
        return false;
    if (JumpWithoutCurrentRow(v, K)) {
        if (SpeaksRows(v))
            SayCurrentRow(v);
        return true;
    }
    const bool step = K->key() == Qt::Key_Down || K->key() == Qt::Key_Up;
    if (!step && !(v->selectionModel() && !v->selectionModel()->hasSelection() && TCursorStep::JumpStays(v, K->key())))
        return false;
    if (!ChooseFirstRow(v))
        return false;
    v->scrollTo(v->currentIndex());
    K->accept();
    if (SpeaksRows(v))
        SayCurrentRow(v);
    return true;
}

// A window's own line for its rows (SetRowSpeech), kept with the list.
class TRowSpeech : public QObject {
public:
    using QObject::QObject;
    std::function<QString(const QModelIndex &)> Speech;
};

TRowSpeech *RowSpeechOf(QAbstractItemView *V) {
    for (QObject *c : V->children())
        if (auto *s = dynamic_cast<TRowSpeech *>(c))
            return s;
    return nullptr;
}

// The row as its window says it, else its shown cells.
QString RowLine(QAbstractItemView *V, const QModelIndex &Row) {
    if (!Row.isValid())
        return QString();
    if (TRowSpeech *s = RowSpeechOf(V); s && s->Speech)
        return s->Speech(Row);
    auto *tree = qobject_cast<QTreeView *>(V);
    QStringList cells;
    for (int col = 0; col < Row.model()->columnCount(Row.parent()); ++col) {
        if (tree && tree->isColumnHidden(col))
            continue;
        const QString t = Row.siblingAtColumn(col).data(Qt::DisplayRole).toString().trimmed();
        if (!t.isEmpty())
            cells << t;
        if (!tree)
            break; // a list or table shows its row in one cell here
    }
    return cells.join(QStringLiteral(", "));
}

// Down, End or Page Down on a list's last row (Up, Home or Page Up on its
// first) moves nowhere, and Qt says nothing: the presenter hears the row
// they are on and that the list ends there (when the window said nothing of
// its own).
void SayListEdge(QObject *Obj, QKeyEvent *K) {
    if ((K->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return;
    bool end = false;
    switch (K->key()) {
    case Qt::Key_Down:
    case Qt::Key_End:
    case Qt::Key_PageDown:
        end = true;
        break;
    case Qt::Key_Up:
    case Qt::Key_Home:
    case Qt::Key_PageUp:
        break;
    default:
        return;
    }
    auto *v = qobject_cast<QAbstractItemView *>(Obj);
    if (!v || !v->hasFocus() || !IsFollowed(v->window()) || !v->selectionModel() ||
        !v->selectionModel()->hasSelection() || !TCursorStep::JumpStays(v, K->key()))
        return;
    QPointer<QAbstractItemView> list = v;
    SayIfWindowSilent(v, [list, end] {
        const QString row = list ? RowLine(list, list->currentIndex()) : QString();
        if (row.isEmpty())
            return Tr(end ? QStringLiteral("List-End-Spk") : QStringLiteral("List-Start-Spk"));
        return TransLang(end ? QStringLiteral("List-End-Row-Spk") : QStringLiteral("List-Start-Row-Spk"), {row});
    });
}

// QWidget's own focus step, which a date field overrides to walk its parts.
struct TFocusStep : QWidget {
    static bool Move(QWidget *From, bool Next) { return (From->*&TFocusStep::focusNextPrevChild)(Next); }
};

// Tab and Shift+Tab leave a date or time field for the next control, as
// everywhere else; the field's parts are reached with the arrow keys. (Qt
// would move Tab through the parts unheard, and the presenter would not
// know the focus stayed.)
bool TabOutOfDateField(QObject *Obj, QKeyEvent *K) {
    auto *e = qobject_cast<QDateTimeEdit *>(Obj);
    if (!e || !e->hasFocus() || (K->key() != Qt::Key_Tab && K->key() != Qt::Key_Backtab) ||
        (K->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    K->accept();
    const bool next = K->key() == Qt::Key_Tab && !(K->modifiers() & Qt::ShiftModifier);
    TFocusStep::Move(e->parentWidget() ? e->parentWidget() : e->window(), next);
    return true;
}

// Value changes of a combo box, spin box or slider are heard: when the
// window said nothing of its own about the change, its new value is said.
void FollowValue(QWidget *W) {
    if (W->property("KvPolicyValue").toBool())
        return;
    auto say = [W] {
        if (!W->hasFocus() && !W->isAncestorOf(QApplication::focusWidget()))
            return;
        // After the window's own reaction to the key: said only when it said nothing.
        QPointer<QWidget> w = W;
        QTimer::singleShot(0, W, [w] {
            if (!w || StatusSpeechCount() != gSpeechAtInput)
                return;
            QString value;
            if (auto *c = qobject_cast<QComboBox *>(w))
                value = c->currentText();
            else if (auto *s = qobject_cast<QAbstractSpinBox *>(w))
                value = s->text();
            else if (auto *t = qobject_cast<QAbstractSlider *>(w))
                value = QString::number(t->value());
            if (!value.trimmed().isEmpty())
                StatusNew(value);
        });
    };
    if (auto *c = qobject_cast<QComboBox *>(W)) {
        W->setProperty("KvPolicyValue", true);
        QObject::connect(c, &QComboBox::currentIndexChanged, W, say);
    } else if (auto *sp = qobject_cast<QSpinBox *>(W)) {
        W->setProperty("KvPolicyValue", true);
        QObject::connect(sp, &QSpinBox::valueChanged, W, say);
    } else if (auto *dsp = qobject_cast<QDoubleSpinBox *>(W)) {
        W->setProperty("KvPolicyValue", true);
        QObject::connect(dsp, &QDoubleSpinBox::valueChanged, W, say);
    } else if (auto *dt = qobject_cast<QDateTimeEdit *>(W)) {
        W->setProperty("KvPolicyValue", true);
        QObject::connect(dt, &QDateTimeEdit::dateTimeChanged, W, say);
    } else if (auto *t = qobject_cast<QAbstractSlider *>(W); t && !qobject_cast<QScrollBar *>(W)) {
        W->setProperty("KvPolicyValue", true);
        QObject::connect(t, &QAbstractSlider::valueChanged, W, say);
    }
}

// Every box (the program's and Qt's own) is heard whole: when its opener has just asked it (the last
// text said is a question) the box adds nothing; after a statement, the
// box's lines not said yet follow it (the question).
void SpeakBoxText(const QString &Text) {
    QString text = Text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString said = LastStatusSpeech();
    said.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    said = said.trimmed();
    if (said.endsWith(QLatin1Char('?')))
        return;
    QStringList rest;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!said.contains(line.trimmed()))
            rest << line.trimmed();
    if (!rest.isEmpty())
        StatusAdd(rest.join(QLatin1Char(' ')), true);
}

class TWindowPolicy : public QObject {
public:
    explicit TWindowPolicy(QObject *Parent) : QObject(Parent) {
        qApp->installEventFilter(this);
        QAccessible::installFactory(ComboFactory);
        // A box's buttons and field are said as they get the focus; the
        // status line keeps the box's question.
        connect(qApp, &QApplication::focusChanged, this, [](QWidget *, QWidget *Now) {
            if (Now && IsBox(Now->window()))
                if (const QString said = DescribeControl(Now, true); !said.trimmed().isEmpty())
                    SpeakFocusText(said);
        });
    }

    QPointer<QWidget> Main;
    QHash<QWidget *, QPointer<QWidget>> Openers;
    QPointer<QWidget> LastActive;
    int FShownCount = 0;
    // Focus speech deferred by closes that wait for their opener.
    int FDeferrals = 0;

protected:
    bool eventFilter(QObject *Obj, QEvent *Ev) override {
        switch (Ev->type()) {
        case QEvent::ShortcutOverride:
            // A key the window takes as a shortcut never arrives as a key press.
            if (IsFirstReceiver(Obj))
                Input();
            break;
        case QEvent::KeyPress:
            if (IsFirstReceiver(Obj)) {
                Input();
                auto *k = static_cast<QKeyEvent *>(Ev);
                if (ChooseOnFirstStep(Obj, k) || ChooseComboItemOnFirstStep(Obj, k))
                    return true;
                SayLineAfterKey(Obj, k);
                SayListEdge(Obj, k);
                SayMenuItemKept(Obj, k);
            }
            return EnterOnButton(Obj, static_cast<QKeyEvent *>(Ev)) ||
                   TabOutOfDateField(Obj, static_cast<QKeyEvent *>(Ev));
        case QEvent::MouseButtonPress:
            Input();
            break;
        case QEvent::FocusIn:
            if (auto *w = qobject_cast<QWidget *>(Obj)) {
                SayIfSilent(w);
                NameControl(w);
                FollowValue(w);
                if (auto *v = qobject_cast<QAbstractItemView *>(w))
                    FollowRows(v);
                // A dialog's list chooses its row as it gets the focus. The
                // main window's lists do not: there the chosen row is what
                // the window's actions work on (delete, insert before or
                // after, the requests' target row), and the on-air list
                // follows the playing title while none is chosen; there the
                // presenter's first step chooses (ChooseOnFirstStep).
                // Qt's file chooser: choosing would put the row's name into
                // its name field; there the first step chooses.
                if (auto *v = qobject_cast<QAbstractItemView *>(w);
                    v && w->window() != Main && !SpeaksRows(v) &&
                    static_cast<QFocusEvent *>(Ev)->reason() != Qt::MouseFocusReason)
                    ChooseFirstRow(v);
            }
            break;
        case QEvent::WindowActivate:
            if (IsFollowed(Obj))
                LastActive = static_cast<QWidget *>(Obj);
            break;
        case QEvent::Show:
            if (auto *bar = qobject_cast<QTabBar *>(Obj)) {
                // A page control's scroll arrows are no stop of the Tab key:
                // the arrow keys on the tab bar move through the pages, and
                // the bar follows. (Qt lets Tab land on them, and they say
                // nothing to the voice guide.)
                for (QToolButton *b : bar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
                    b->setFocusPolicy(Qt::NoFocus);
            } else if (auto *m = qobject_cast<QMenu *>(Obj)) {
                FollowMenu(m);
                SayMenuOpen(m);
            } else if (!Ev->spontaneous() && IsFollowed(Obj)) {
                Shown(static_cast<QWidget *>(Obj));
            }
            break;
        case QEvent::Hide:
            if (!Ev->spontaneous() && IsFollowed(Obj))
                Hidden(static_cast<QWidget *>(Obj));
            break;
        default:
            break;
        }
        return false;
    }

private:
    // A key goes to the focused control first, then on to the parents it
    // leaves the key to: one key.
    static bool IsFirstReceiver(QObject *Obj) {
        // An open pop-up menu takes the keys (the focus stays below it).
        if (QWidget *p = QApplication::activePopupWidget())
            return Obj == p;
        QWidget *f = QApplication::focusWidget();
        return !f || Obj == f;
    }

    // A key or click of the presenter (QTest's too, which are no spontaneous
    // events): the next thing said may cut off what is being said again.
    static void Input() {
        HoldSpeechPurge(false);
        SpeechInput();
        gSpeechAtInput = StatusSpeechCount();
    }

    // Every focus change in a dialog is heard: when the window said nothing
    // about the control that got the focus (an empty list, a text whose
    // paragraph was said before), its description is said.
    void SayIfSilent(QWidget *W) {
        QWidget *win = W->window();
        if (win == Main || IsBox(win) || qobject_cast<QMenu *>(win) || !IsFollowed(win))
            return;
        // A focus move that its window says itself (a page step says the page
        // with the control it lands on).
        if (FocusSpeechHeld())
            return;
        QPointer<QWidget> w = W;
        // A press that disabled or hid its button handed the focus here: the
        // control is said after what the press said, unless its window said
        // it then.
        if (FocusHandingOn()) {
            AfterFocusHandOn(W, [w](bool Said) {
                if (w && w->hasFocus() && !Said)
                    FormFieldEnter(w);
            });
            return;
        }
        const int at = StatusSpeechCount();
        QTimer::singleShot(0, W, [w, at] {
            if (w && w->hasFocus() && StatusSpeechCount() == at)
                FormFieldEnter(w);
        });
    }

    static bool EnterOnButton(QObject *Obj, QKeyEvent *K) {
        if ((K->key() != Qt::Key_Return && K->key() != Qt::Key_Enter) ||
            (K->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Push and tool buttons; a check box or radio button keeps Enter for
        // its window (Space ticks it).
        auto *b = qobject_cast<QAbstractButton *>(Obj);
        if (!b || qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b) || !b->hasFocus())
            return false;
        K->accept();
        if (b->isEnabled() && b->isVisible())
            b->click();
        return true;
    }

    void Shown(QWidget *W) {
        ++FShownCount;
        // A window opened while another one's close waits for its opener:
        // the focus kept for that close is no longer where the keys go.
        EndDeferrals(false);
        // The loop level its opener runs at (a modal window runs a loop of
        // its own after this).
        W->setProperty("KvPolicyLevel", QThread::currentThread()->loopLevel());
        QWidget *was = QApplication::activeWindow();
        // A window the program opens while it has the keyboard takes it, as
        // a window manager would give it (none may be there): raised, and
        // activated once it is on the screen. A window shown while another
        // program has the keyboard leaves it there.
        if (was && was != W && W != Main && !W->testAttribute(Qt::WA_ShowWithoutActivating)) {
            W->raise();
            W->activateWindow();
        }
        // The main window at start takes the keyboard too: without a window
        // manager nothing else would give it, and keys would go nowhere
        // until a click.
        if (W == Main && !was) {
            W->raise();
            W->activateWindow();
        }
        if (!was || was == W)
            was = LastActive && LastActive != W && LastActive->isVisible() ? LastActive.data() : nullptr;
        if (W != Main) {
            Openers.insert(W, was);
            if (!W->property("KvPolicyFollowed").toBool()) {
                W->setProperty("KvPolicyFollowed", true);
                connect(W, &QObject::destroyed, this, [this, W] { Openers.remove(W); });
            }
            HoldSpeechPurge(true);
        }
        if (auto *chooser = qobject_cast<QFileDialog *>(W))
            FollowFileChooser(chooser);
        // A box has no menus; it keeps Qt's own accessible form (its text).
        if (!IsBox(W))
            ListPopupsAsChildren(W);
        NameValueControls(W);
        // A window says its title as it opens, before its focus (a box says
        // its text instead).
        if (W != Main && !IsBox(W))
            SayWindowTitle(W->windowTitle());
        if (auto *box = qobject_cast<QMessageBox *>(W))
            SpeakBoxText(box->text());
        if (auto *in = qobject_cast<QInputDialog *>(W))
            if (auto *e = in->findChild<QLineEdit *>(); e && e->accessibleName().isEmpty()) {
                // The value is said after the name with a colon of its own.
                QString prompt = PlainCaption(in->labelText()).trimmed();
                while (prompt.endsWith(QLatin1Char(':')))
                    prompt.chop(1);
                e->setAccessibleName(prompt.trimmed());
            }
    }

    // The window to return to: the opener, or the opener's opener when that
    // closed too, else the main window.
    QWidget *ReturnTarget(QWidget *Closed) const {
        QWidget *t = Openers.value(Closed);
        for (int guard = 0; t && !t->isVisible() && guard < 16; ++guard)
            t = Openers.value(t);
        if ((!t || !t->isVisible()) && Main && Main->isVisible() && Main != Closed)
            t = Main;
        return t && t->isVisible() ? t : nullptr;
    }

    void Hidden(QWidget *W) {
        if (W == Main)
            return;
        HoldSpeechPurge(true);
        // What the close did is said before the focus that comes back: the
        // opener says it once the window's own loop has returned to it.
        DeferFocusSpeech(true);
        ++FDeferrals;
        QPointer<QWidget> closed = W;
        QPointer<QWidget> target = ReturnTarget(W);
        const int level = W->property("KvPolicyLevel").toInt();
        // After the window is gone; a window shown meanwhile keeps the
        // activation it got.
        ReturnFocus(closed, target, FShownCount, level, 0);
    }

    // Waits (bounded) until the loop of the closed window has returned to
    // its opener's, then gives the opener its focus back.
    void ReturnFocus(QPointer<QWidget> Closed, QPointer<QWidget> Target, int Shown, int Level, int Round) {
        const int wait = Round == 0 ? 0 : 10;
        QTimer::singleShot(wait, this, [this, Closed, Target, Shown, Level, Round] {
            if (FShownCount != Shown)
                return; // a window shown meanwhile ended the deferral
            if (QThread::currentThread()->loopLevel() > Level && Round < 200) {
                ReturnFocus(Closed, Target, Shown, Level, Round + 1);
                return;
            }
            QWidget *modal = QApplication::activeModalWidget();
            QWidget *to = modal && modal != Closed && modal->isVisible() ? modal : Target.data();
            if (to && to->isVisible()) {
                // Qt may count another window active already (the closed one's
                // parent), or the opener while the display server's keyboard
                // focus went with the closed window: the opener is activated.
                to->activateWindow();
                if (QWidget *f = to->focusWidget())
                    f->setFocus(Qt::ActiveWindowFocusReason);
                else if (QWidget *n = to->nextInFocusChain(); n && n != to && to->isAncestorOf(n))
                    n->setFocus(Qt::TabFocusReason);
            }
            if (FDeferrals > 0) {
                --FDeferrals;
                DeferFocusSpeech(false);
            }
        });
    }

    void EndDeferrals(bool SayKept) {
        for (; FDeferrals > 0; --FDeferrals)
            DeferFocusSpeech(false, SayKept);
    }

    // A menu that opened with nothing said about it (its opener said no
    // "menu for ...") says that it is open and how many items it offers.
    static void SayMenuOpen(QMenu *M) {
        QPointer<QMenu> m = M;
        QTimer::singleShot(0, M, [m] {
            if (!m || !m->isVisible() || m->activeAction() || StatusSpeechCount() != gSpeechAtInput)
                return;
            const int n = int(ReachableItems(m).size());
            const QString title = PlainCaption(m->title()).trimmed();
            const QString count = TrCount(n, QStringLiteral("Menu-Open-Spk"), {n});
            StatusNew(title.isEmpty() ? count : title + QStringLiteral(", ") + count);
        });
    }

    void FollowMenu(QMenu *M) {
        if (M->property("KvPolicyMenu").toBool())
            return;
        M->setProperty("KvPolicyMenu", true);
        connect(M, &QMenu::hovered, M, [M](QAction *A) {
            if (!M->isVisible() || M->activeAction() != A)
                return;
            const QString text = ItemText(A);
            if (!text.trimmed().isEmpty())
                StatusNew(text);
        });
    }
};

TWindowPolicy *gPolicy = nullptr;
} // namespace

void InstallWindowPolicy(QWidget *Main) {
    if (!qApp)
        return;
    InstallFocusHandOn();
    if (!gPolicy) {
        gPolicy = new TWindowPolicy(qApp);
        QObject::connect(gPolicy, &QObject::destroyed, [] { gPolicy = nullptr; });
    }
    gPolicy->Main = Main;
}

bool IsProgramWindow(QWidget *W) { return IsFollowed(W); }

void InstallKeyFilter(QObject *Filter) {
    if (!qApp || !Filter)
        return;
    qApp->installEventFilter(Filter);
    // The filter installed last is asked first: the policy moves in front.
    if (gPolicy)
        qApp->installEventFilter(gPolicy);
}

void CloseOtherWindows(QWidget *Main) {
    if (!qApp)
        return;
    // A modal box runs a loop of its own: it goes first, so that the windows
    // under it can close.
    for (int guard = 0; guard < 16; ++guard) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == Main)
            break;
        modal->close();
    }
    QList<QPointer<QWidget>> open;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != Main && w->isVisible() && IsFollowed(w))
            open << w;
    for (const QPointer<QWidget> &w : open)
        if (w && w->isVisible())
            w->close();
}

void SetRowSpeech(QAbstractItemView *List, std::function<QString(const QModelIndex &Row)> Speech) {
    TRowSpeech *s = RowSpeechOf(List);
    if (!s)
        s = new TRowSpeech(List);
    s->Speech = std::move(Speech);
}

bool ReturnFocusTo(QWidget *Control) {
    if (!Control)
        return false;
    QWidget *win = Control->window();
    for (QWidget *page = Control; page && page != win; page = page->parentWidget()) {
        auto *stack = qobject_cast<QStackedWidget *>(page->parentWidget());
        if (!stack || stack->indexOf(page) < 0 || stack->currentWidget() == page)
            continue;
        if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
            tabs->setCurrentWidget(page);
        else
            stack->setCurrentWidget(page);
    }
    if (!Control->isVisible() || !Control->isEnabled())
        return false;
    Control->setFocus(Qt::OtherFocusReason);
    return Control->hasFocus();
}
