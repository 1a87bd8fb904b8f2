/*
 * Highlights the form control that takes the focus and tells the user what it is and holds. A
 * filter on the form passes each focused control to FormFieldEnter, which moves the highlight,
 * builds a description from hint and state, and sends it to the status line and the voice. The
 * saved look and the focus watcher serve one control at a time, so the old highlight has to be
 * undone before a new one is set.
 */
#include "focusannounce.h"

#include "focuswatcher.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "layouthelpers.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QChildEvent>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>

namespace {
// A count, not a flag, so that holds can nest: speech comes back when the last one is destroyed.
int gSpeechHolds = 0;
int gSpellLevel = 0;
QColor gFocusColor;
bool gFocusColorSet = false;

enum class TKind { Memo, Combo, Edit, Check, Radio, Track, Button, Other };

// Sorts a control into the kind that decides both its highlight and how its state is described.
// The casts in DescribeControl rely on this choice, so a class added to a kind must fit the cast
// made there.
TKind KindOf(QWidget *C) {
    if (qobject_cast<QPlainTextEdit *>(C) || qobject_cast<QTextEdit *>(C))
        return TKind::Memo;
    if (qobject_cast<QComboBox *>(C))
        return TKind::Combo;
    if (qobject_cast<QLineEdit *>(C) || qobject_cast<QAbstractSpinBox *>(C))
        return TKind::Edit;
    if (qobject_cast<QCheckBox *>(C))
        return TKind::Check;
    if (qobject_cast<QRadioButton *>(C))
        return TKind::Radio;
    // A scroll bar is a slider too, but it falls to Other, so its value is not read out.
    if (qobject_cast<QAbstractSlider *>(C) && !qobject_cast<QScrollBar *>(C))
        return TKind::Track;
    if (qobject_cast<QPushButton *>(C) || qobject_cast<QToolButton *>(C))
        return TKind::Button;
    return TKind::Other;
}

bool IsMasked(QWidget *C) {
    // Any echo mode but Normal counts, including the one that shows the text only while it is
    // edited.
    if (auto *e = qobject_cast<QLineEdit *>(C))
        return e->echoMode() != QLineEdit::Normal;
    return false;
}

QString EditText(QWidget *C) {
    if (auto *e = qobject_cast<QLineEdit *>(C))
        return e->text();
    if (auto *s = qobject_cast<QAbstractSpinBox *>(C))
        return s->text();
    if (auto *p = qobject_cast<QPlainTextEdit *>(C))
        return p->toPlainText();
    if (auto *t = qobject_cast<QTextEdit *>(C))
        return t->toPlainText();
    return QString();
}

// A state text after a control that has no name to put before it: the value
// alone, without the separator the text carries for after a name.
QString StateAfter(const QString &Hint, const QString &State, const QString &Value) {
    if (!Hint.trimmed().isEmpty())
        return Hint + State;
    // Without a hint, the value "Berlin" is said as just "Berlin"; with an empty value the state
    // text is all there is to say.
    return Value.isEmpty() ? State : Value;
}

struct TSpelled {
    QChar Ch;
    const char *Key;
    // The lowest spelling level that names the character: level 1 covers tab, comma, colon,
    // semicolon and pipe, level 2 the whole table.
    int Level;
};

const TSpelled kSpelled[] = {
    {QLatin1Char('\t'), "Char-Tab", 1},       {QLatin1Char(','), "Char-Comma", 1},
    {QLatin1Char(':'), "Char-Colon", 1},      {QLatin1Char(';'), "Char-Semicolon", 1},
    {QLatin1Char('|'), "Char-Pipe", 1},       {QLatin1Char(' '), "Char-Space", 2},
    {QLatin1Char('.'), "Char-Period", 2},     {QLatin1Char('!'), "Char-Exclam", 2},
    {QLatin1Char('?'), "Char-Question", 2},   {QLatin1Char('-'), "Char-Hyphen", 2},
    {QLatin1Char('_'), "Char-Underscore", 2}, {QLatin1Char('/'), "Char-Slash", 2},
    {QLatin1Char('\\'), "Char-Backslash", 2}, {QLatin1Char('('), "Char-ParenOpen", 2},
    {QLatin1Char(')'), "Char-ParenClose", 2}, {QLatin1Char('['), "Char-BracketOpen", 2},
    {QLatin1Char(']'), "Char-BracketClose", 2}, {QLatin1Char('{'), "Char-BraceOpen", 2},
    {QLatin1Char('}'), "Char-BraceClose", 2}, {QLatin1Char('"'), "Char-Quote", 2},
    {QLatin1Char('\''), "Char-Apostrophe", 2}, {QLatin1Char('*'), "Char-Star", 2},
    {QLatin1Char('%'), "Char-Percent", 2},    {QLatin1Char('&'), "Char-Amp", 2},
    {QLatin1Char('@'), "Char-At", 2},         {QLatin1Char('#'), "Char-Hash", 2},
    {QLatin1Char('='), "Char-Equal", 2},      {QLatin1Char('+'), "Char-Plus", 2},
    {QLatin1Char('~'), "Char-Tilde", 2},      {QLatin1Char('^'), "Char-Circumflex", 2},
};

const TSpelled *SpelledOf(QChar C) {
    for (const TSpelled &s : kSpelled)
        if (s.Ch == C)
            return &s;
    return nullptr;
}

// What FieldFocusSet changed, to be put back by FieldFocusReset.
struct TSaved {
    QPalette Palette;
    bool AutoFill = false;
    // Whether the palette was set on the control itself. If not, the reset gives it an empty
    // palette, so that it inherits again instead of keeping a copy of the colours it had
    // inherited.
    bool HadOwnPalette = false;
};
TSaved gSaved;

// Inside a combo box or spin box the line edit is an inner part, and a tab
// bar is the face of its page control: the announcement belongs to the
// outer control.
QWidget *Announced(QWidget *W) {
    if (qobject_cast<QTabBar *>(W) && qobject_cast<QTabWidget *>(W->parentWidget()))
        return W->parentWidget();
    for (QWidget *p = W ? W->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p))
            return p;
        // Stops at the window, so that a control in a dialog owned by a combo box is not taken for
        // a part of that box.
        if (p->isWindow())
            break;
    }
    return W;
}

// Watches a form and its descendants: FocusIn leads to the announcement, ChildAdded extends the
// watch to new controls. It lives as long as the form, which owns it.
class TFormFieldEnterFilter : public QObject {
public:
    explicit TFormFieldEnterFilter(QWidget *Form) : QObject(Form), FForm(Form) {}
    void Hook(QWidget *W) {
        W->installEventFilter(this);
        // findChildren already goes through all levels. A widget reached more than once still gets
        // each event once, because Qt keeps a single entry per filter object.
        for (QWidget *c : W->findChildren<QWidget *>())
            c->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *Obj, QEvent *Ev) override {
        if (Ev->type() == QEvent::FocusIn) {
            // Focus on the form itself is not announced; the form is filtered for the children it
            // gains.
            if (auto *w = qobject_cast<QWidget *>(Obj); w && w != FForm)
                FormFieldEnter(Announced(w));
        } else if (Ev->type() == QEvent::ChildAdded) {
            if (auto *w = qobject_cast<QWidget *>(static_cast<QChildEvent *>(Ev)->child()))
                Hook(w);
        }
        // The event is only observed; the control still handles its own focus.
        return false;
    }

private:
    QWidget *FForm;
};
} // namespace

int SpellLevel() { return gSpellLevel; }
// Out-of-range levels are clamped: 5 becomes 2 and -1 becomes 0.
void SetSpellLevel(int Level) { gSpellLevel = qBound(0, Level, 2); }

QColor FieldFocusColor() {
    if (gFocusColorSet)
        return gFocusColor;
    return QApplication::palette().color(QPalette::ToolTipBase);
}

void SetFieldFocusColor(const QColor &Color) {
    gFocusColor = Color;
    // An invalid colour withdraws the setting, and FieldFocusColor goes back to the tool tip
    // background of the application palette.
    gFocusColorSet = Color.isValid();
}

// Puts words in place of punctuation. At level 1 "a,b." becomes "a", the word for the comma
// between spaces, and "b."; at level 2 the full stop is named too, followed by a comma and a space
// instead of a space alone.
QString SpellPunctuation(const QString &Text, int Level, bool SemicolonPause) {
    if (Level <= 0 && !SemicolonPause)
        return Text;
    QString out;
    out.reserve(Text.size() * 2);
    for (const QChar c : Text) {
        const TSpelled *s = SpelledOf(c);
        if (s && (Level >= 2 || (Level == 1 && s->Level == 1))) {
            out += QLatin1Char(' ') + Tr(QLatin1String(s->Key)) +
                   (c == QLatin1Char('.') ? QStringLiteral(", ") : QStringLiteral(" "));
            continue;
        }
        // Reached only by characters that were not spelled out. At level 0 with SemicolonPause,
        // "a;b" becomes "a;, b"; from level 1 on the semicolon is a word and gets no extra comma.
        out += c;
        if (SemicolonPause && c == QLatin1Char(';'))
            out += QStringLiteral(", ");
    }
    return out;
}

// Joins a hint and the control's state. The hint is the tool tip; if that is empty, a button gives
// its caption, and other controls their accessible name or else their label. Spell names the
// punctuation in edit fields at the current level and changes nothing for the other kinds.
QString DescribeControl(QWidget *Control, bool Spell) {
    if (!Control)
        return QString();
    // A page control speaks for the page on view; a control without a hint
    // for its caption.
    if (auto *tabs = qobject_cast<QTabWidget *>(Control)) {
        const int i = tabs->currentIndex();
        // No current page, as with no tabs at all: only the page control's own hint is left.
        if (i < 0)
            return Control->toolTip();
        // The tab's hint comes first, then the hint of its page, then the tab's caption.
        QString h = tabs->tabToolTip(i);
        if (h.isEmpty() && tabs->currentWidget())
            h = tabs->currentWidget()->toolTip();
        return h.isEmpty() ? PlainCaption(tabs->tabText(i)) : h;
    }
    QString hint = Control->toolTip();
    if (hint.isEmpty()) {
        if (auto *b = qobject_cast<QAbstractButton *>(Control))
            hint = PlainCaption(b->text());
        else if (!Control->accessibleName().isEmpty())
            hint = Control->accessibleName();
        else
            hint = LabelOf(Control);
    }
    switch (KindOf(Control)) {
    case TKind::Combo: {
        const QString text = static_cast<QComboBox *>(Control)->currentText();
        return StateAfter(hint, TrBool(!text.isEmpty(), QStringLiteral("FEnt-Ctrl-Text"), {text}), text);
    }
    case TKind::Memo:
        // A multi-line field says its text, as a one-line field does.
    case TKind::Edit: {
        const QString text = EditText(Control);
        // Only whether the field is empty goes into the text; what was typed reaches neither the
        // status line nor the voice. This has to stay ahead of the branch that uses the text.
        if (IsMasked(Control))
            return hint + TrBool(!text.isEmpty(), QStringLiteral("FEnt-Ctrl-Masked"));
        const QString said = Spell ? SpellPunctuation(text, gSpellLevel, false) : text;
        return StateAfter(hint, TrBool(!text.isEmpty(), QStringLiteral("FEnt-Ctrl-Text"), {said}), said);
    }
    case TKind::Check:
    case TKind::Radio:
        // The state is appended even to an empty hint; these kinds do not go through StateAfter.
        return hint + TrBool(static_cast<QAbstractButton *>(Control)->isChecked(), QStringLiteral("FEnt-Ctrl-Bool"));
    case TKind::Track:
        return hint + TransLang(QStringLiteral("FEnt-Ctrl-Track"), {static_cast<QAbstractSlider *>(Control)->value()});
    case TKind::Button:
        // A toggle button says what it switches and whether it is on.
        if (auto *b = static_cast<QAbstractButton *>(Control); b->isCheckable())
            return hint + TrBool(b->isChecked(), QStringLiteral("FEnt-Ctrl-Toggle"));
        return hint;
    default:
        return hint;
    }
}

// Tries three places in turn: a label anywhere in the window whose buddy is the control, the form
// layouts of its parents, and the cell to its left in its parent's grid. Blank labels are passed
// over, and colons are removed, so "Name:" gives "Name". Without a match the result is empty.
QString LabelOf(QWidget *Control) {
    if (!Control)
        return QString();
    QWidget *win = Control->window();
    for (QLabel *l : win->findChildren<QLabel *>())
        if (l->buddy() == Control && !l->text().trimmed().isEmpty())
            return PlainCaption(l->text()).remove(QLatin1Char(':')).trimmed();
    // Climbs up to and including the window; the window's parent, often null, marks the end.
    for (QWidget *p = Control->parentWidget(); p && p != win->parentWidget(); p = p->parentWidget())
        if (auto *form = qobject_cast<QFormLayout *>(p->layout()))
            if (auto *l = qobject_cast<QLabel *>(form->labelForField(Control)); l && !l->text().trimmed().isEmpty())
                return PlainCaption(l->text()).remove(QLatin1Char(':')).trimmed();
    // A label in the cell left of it (or of the row of controls it stands
    // in) in a grid: Qt's file chooser lays out its "look in" box so.
    if (QWidget *p = Control->parentWidget())
        if (auto *grid = qobject_cast<QGridLayout *>(p->layout()))
            for (int i = 0; i < grid->count(); ++i) {
                QLayoutItem *it = grid->itemAt(i);
                // The control itself, or a row of controls it stands in.
                if (!it || (it->widget() != Control && !(it->layout() && it->layout()->indexOf(Control) >= 0)))
                    continue;
                int row = 0, col = 0, rows = 0, cols = 0;
                grid->getItemPosition(i, &row, &col, &rows, &cols);
                // Column 0 has no left neighbour. For a control at row 2, column 3 the cell at row
                // 2, column 2 is looked at, and it counts only if it holds a label with text.
                if (QLayoutItem *left = col > 0 ? grid->itemAtPosition(row, col - 1) : nullptr)
                    if (auto *l = qobject_cast<QLabel *>(left->widget()); l && !l->text().trimmed().isEmpty())
                        return PlainCaption(l->text()).remove(QLatin1Char(':')).trimmed();
            }
    return QString();
}

// Answers from the focus watcher, to which FieldFocusSet gives only controls it has highlighted,
// so this can differ from Qt's own focus widget.
QWidget *FocusedControl() { return FocusWatcherInstance().Control(); }

void FieldFocusReset() {
    TFocusWatcher &w = FocusWatcherInstance();
    // Taken before Unwatch, as the control is still needed to put its look back.
    QWidget *c = w.Control();
    w.Unwatch();
    // With no watched control there is nothing that gSaved belongs to, so it must not be applied.
    if (!c)
        return;
    if (gSaved.HadOwnPalette)
        c->setPalette(gSaved.Palette);
    else
        c->setPalette(QPalette());
    c->setAutoFillBackground(gSaved.AutoFill);
}

void FieldFocusSet(QWidget *Control) {
    // Has to come before the palette is read: if the same control is entered twice, its highlight
    // would otherwise be saved as its own look and stay for good.
    FieldFocusReset();
    if (!Control)
        return;
    const TKind kind = KindOf(Control);
    QPalette pal = Control->palette();
    switch (kind) {
    case TKind::Memo:
    case TKind::Combo:
    case TKind::Edit:
        pal.setColor(QPalette::Base, FieldFocusColor());
        // Some styles paint a combo box that cannot be edited in the Button colour, where Base
        // alone would not show.
        if (kind == TKind::Combo)
            pal.setColor(QPalette::Button, FieldFocusColor());
        break;
    case TKind::Check:
    case TKind::Radio:
        pal.setColor(QPalette::Window, FieldFocusColor());
        break;
    case TKind::Button:
        pal.setColor(QPalette::ButtonText, QApplication::palette().color(QPalette::Active, QPalette::Highlight));
        break;
    default:
        // Sliders and other kinds keep their look, so nothing is saved and the watcher gets no
        // control.
        return;
    }
    // Read from the control again, since pal already carries the highlight.
    gSaved.Palette = Control->palette();
    gSaved.HadOwnPalette = Control->testAttribute(Qt::WA_SetPalette);
    gSaved.AutoFill = Control->autoFillBackground();
    Control->setPalette(pal);
    // These controls do not fill their background by default, so the Window colour would not be
    // seen.
    if (kind == TKind::Check || kind == TKind::Radio)
        Control->setAutoFillBackground(true);
    // Watched only once gSaved is filled, because FieldFocusReset applies gSaved to whatever
    // control the watcher names.
    FocusWatcherInstance().Watch(Control);
}

TFocusSpeechHold::TFocusSpeechHold() { ++gSpeechHolds; }
TFocusSpeechHold::~TFocusSpeechHold() { --gSpeechHolds; }
bool FocusSpeechHeld() { return gSpeechHolds > 0; }

void FormFieldEnter(QWidget *Control) {
    FieldFocusSet(Control);
    // A hold silences the status line and the voice; the highlight above has moved all the same.
    if (FocusSpeechHeld())
        return;
    IStatusSink &sink = StatusSink();
    // A control with nothing to say leaves the status line and the voice
    // alone: an empty text would only cut off what is being said.
    const QString shown = DescribeControl(Control, false);
    if (shown.trimmed().isEmpty())
        return;
    sink.SetPanelText(shown);
    SetStatusAcc(0);
    // Described a second time for the voice, with punctuation spelled out; the status line keeps
    // the text as it stands in the field.
    SpeakFocusText(DescribeControl(Control, true));
}

void InstallFormFieldEnter(QWidget *Form) {
    if (!Form)
        return;
    auto *f = new TFormFieldEnterFilter(Form);
    for (QWidget *c : Form->findChildren<QWidget *>())
        f->Hook(c);
    // The form needs the filter as well, or controls added directly to it later would go
    // unnoticed.
    Form->installEventFilter(f);
}
