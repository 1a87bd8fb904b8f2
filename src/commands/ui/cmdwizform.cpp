/*
 * Lets the user put together a command line from a list of commands and a set of fields made for
 * the chosen command, or type it raw. A change in a field runs through UpdatePreview, which
 * collects the values, has FState build the line and shows it in the preview; in raw mode the
 * preview itself is the input, and list and fields are off. LoadLine goes the other way, from a
 * line to the controls, with FLoading set so that their signals are not taken for user actions. OK
 * leaves the finished line in FResult.
 */
#include "cmdwizform.h"

#include "commands/cmdcatalogue.h"
#include "commands/filemacros.h"
#include "commands/generatorline.h"
#include "editgeneratorcommand.h"
#include "widgets/focusannounce.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "widgets/dialoglook.h"
#include "files/ui/pickremote.h"
#include "macromenu.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Dynamic property names: the first holds the parameter number of a pick or macro button, the
// second marks the number fields whose keys eventFilter checks.
const char *const kParIndex = "ParIndex";
const char *const kIntEdit = "IntEdit";

// Text keys are put together from the parameter's key, so a key K with "-Cap" looks up
// "Wiz-Par-K-Cap". A new parameter needs its texts under these names.
QString ParText(const TCmdPar &P, const char *What) {
    return Tr(QStringLiteral("Wiz-Par-") + P.Key + QLatin1String(What));
}

// The hint is also set as the accessible description, so that a screen reader can give it without
// the mouse.
void SetHint(QWidget *W, const QString &Hint) {
    W->setToolTip(Hint);
    W->setAccessibleDescription(Hint);
}
} // namespace

TCmdWizForm::TCmdWizForm(QWidget *AOwner) : QDialog(AOwner) {
    // Kept in a member, so that another picker can be put in its place; BtnPickClick does nothing
    // when it is empty.
    Picker = PickRemote;
    setObjectName(QStringLiteral("CmdWizForm"));
    setWindowTitle(Tr(QStringLiteral("Wiz-Caption")));
    setMinimumWidth(760);
    resize(860, 560);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    outer->addLayout(top, 1);

    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("WizList"));
    FList->setFixedWidth(280);
    SetHint(FList, Tr(QStringLiteral("Wiz-List-Hnt")));
    // Each item carries its command number for ItemCommand. LoadLine selects the row by command
    // number directly, so the items must stay in catalogue order, unsorted.
    for (int i = 0; i < CommandCount(); ++i) {
        auto *it = new QListWidgetItem(CommandCaption(i), FList);
        it->setData(Qt::UserRole, i);
    }
    top->addWidget(FList);

    FBox = new QScrollArea(this);
    FBox->setObjectName(QStringLiteral("WizBox"));
    FBox->setFrameShape(QFrame::NoFrame);
    // BuildParamEditors sets the size of the sheet itself, by the height its fields take up.
    FBox->setWidgetResizable(false);
    // Only a holder of the parameter fields: Tab goes to the fields, never to
    // the empty area that would say nothing.
    FBox->setFocusPolicy(Qt::NoFocus);
    FBoxSheet = new QWidget;
    FBox->setWidget(FBoxSheet);
    top->addWidget(FBox, 1);

    FBottom = new QFrame(this);
    FBottom->setFixedHeight(112);
    outer->addWidget(FBottom);

    FLblPrev = new QLabel(Tr(QStringLiteral("Wiz-Prev-Cap")), FBottom);
    FLblPrev->move(8, 6);
    FEdPrev = new QLineEdit(FBottom);
    FEdPrev->setObjectName(QStringLiteral("WizPreview"));
    FEdPrev->setGeometry(8, 22, 600, FEdPrev->sizeHint().height());
    FEdPrev->setReadOnly(true);
    SetHint(FEdPrev, Tr(QStringLiteral("Wiz-Prev-Hnt")));
    FLblPrev->setBuddy(FEdPrev);

    FChkRaw = new QCheckBox(Tr(QStringLiteral("Wiz-Raw-Cap")), FBottom);
    FChkRaw->setObjectName(QStringLiteral("WizRaw"));
    FChkRaw->setGeometry(8, 48, 300, 20);
    SetHint(FChkRaw, Tr(QStringLiteral("Wiz-Raw-Hnt")));

    // The start position is the same for each button. LookFitButton may change the width to suit
    // the caption, so the neighbours are placed afterwards from the real geometry.
    auto makeBtn = [this](const char *Name, const QString &Cap, const QString &Hnt) {
        auto *b = new QPushButton(Tr(Cap), FBottom);
        b->setObjectName(QLatin1String(Name));
        SetHint(b, Tr(Hnt));
        b->setGeometry(8, 68, 130, 32);
        LookFitButton(b, 130, 320);
        return b;
    };
    FBtnSpeak = makeBtn("WizSpeak", QStringLiteral("Wiz-Speak-Cap"), QStringLiteral("Wiz-Speak-Hnt"));
    FBtnOk = makeBtn("WizOk", QStringLiteral("Wiz-Ok-Cap"), QStringLiteral("Wiz-Ok-Hnt"));
    // QRect::right() is the last pixel inside, hence the 1; the 6 is the gap. A button 130 wide at
    // 8 ends at 137, so the next one starts at 144.
    FBtnOk->move(FBtnSpeak->geometry().right() + 1 + 6, 68);
    FBtnOk->setDefault(true);
    FBtnCancel = makeBtn("WizCancel", QStringLiteral("Wiz-Cancel-Cap"), QStringLiteral("Wiz-Cancel-Hnt"));
    FBtnCancel->move(FBtnOk->geometry().right() + 1 + 6, 68);
    FBtnGen = makeBtn("WizGen", QStringLiteral("Wiz-Gen-Cap"), QStringLiteral("Wiz-Gen-Hnt"));
    FBtnGen->setEnabled(false);
    // The generator button sits 16 pixels from the right edge (see resizeEvent), so of these 40
    // pixels 24 remain between it and Cancel, even with long translated captions.
    const int need = FBtnCancel->geometry().right() + 1 + FBtnGen->width() + 40;
    if (width() < need)
        resize(need, height());

    // The fixed controls are hooked once here; the parameter fields are hooked each time
    // BuildParamEditors makes them.
    for (QWidget *w : {static_cast<QWidget *>(FList), static_cast<QWidget *>(FEdPrev),
                       static_cast<QWidget *>(FChkRaw), static_cast<QWidget *>(FBtnSpeak),
                       static_cast<QWidget *>(FBtnOk), static_cast<QWidget *>(FBtnCancel),
                       static_cast<QWidget *>(FBtnGen)})
        Hook(w);
    FixTabOrder();

    connect(FList, &QListWidget::currentRowChanged, this, [this] { ListClick(); });
    connect(FChkRaw, &QCheckBox::toggled, this, [this] { ChkRawClick(); });
    // Outside raw mode UpdatePreview already takes care of the button; typing into the raw line
    // does not pass through there.
    connect(FEdPrev, &QLineEdit::textChanged, this, [this] {
        if (FState.Raw)
            UpdateGenButton();
    });
    connect(FBtnSpeak, &QPushButton::clicked, this, [this] { BtnSpeakClick(); });
    connect(FBtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    connect(FBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FBtnGen, &QPushButton::clicked, this, [this] { BtnGenClick(); });
}

void TCmdWizForm::Hook(QWidget *Control) { Control->installEventFilter(this); }

// Tab goes from the list through each field, followed by its own pick and macro buttons, to the
// bottom row. New widgets join the end of Qt's focus chain, so this must run again after the
// fields are rebuilt.
void TCmdWizForm::FixTabOrder() {
    QList<QWidget *> chain{FList};
    for (int i = 0; i < FCtl.size(); ++i) {
        chain << FCtl[i];
        if (QPushButton *b = PickButton(i))
            chain << b;
        if (QPushButton *b = MacroButton(i))
            chain << b;
    }
    chain << FEdPrev << FChkRaw << FBtnSpeak << FBtnOk << FBtnCancel << FBtnGen;
    for (int i = 0; i + 1 < chain.size(); ++i)
        setTabOrder(chain[i], chain[i + 1]);
}

// Only file and directory parameters have these buttons, so the position in FPickBtns is not the
// parameter number: if parameter 2 is the first file, its button is at position 0.
QPushButton *TCmdWizForm::PickButton(int N) const {
    for (QPushButton *b : FPickBtns)
        if (b->property(kParIndex).toInt() == N)
            return b;
    return nullptr;
}

QPushButton *TCmdWizForm::MacroButton(int N) const {
    for (QPushButton *b : FMacBtns)
        if (b->property(kParIndex).toInt() == N)
            return b;
    return nullptr;
}

int TCmdWizForm::ItemCommand(int ListIndex) const {
    if (ListIndex < 0 || ListIndex >= FList->count())
        return -1;
    return FList->item(ListIndex)->data(Qt::UserRole).toInt();
}

// Makes one editor for each parameter of FState.Cmd, in parameter order, as CollectValues and the
// button lookups go by that index. Parameters without a value in Values start out empty, so an
// empty list gives a blank form.
void TCmdWizForm::BuildParamEditors(const QStringList &Values) {
    // The old editors go later: one of them may be the sender of this change.
    const QObjectList old = FBoxSheet->children();
    // The loop runs over a copy of the child list. The copy also serves at the end to tell new
    // children from old ones, which still exist until the event loop deletes them and must stay
    // hidden.
    for (QObject *o : old)
        if (o->isWidgetType()) {
            static_cast<QWidget *>(o)->hide();
            o->deleteLater();
        }
    // Emptied at once, or the values and the tab order would still be taken from widgets waiting
    // to be deleted.
    FCtl.clear();
    FPickBtns.clear();
    FMacBtns.clear();
    int y = 10;
    const int n = CmdParCount(FState.Cmd);
    for (int i = 0; i < n; ++i) {
        const TCmdPar p = CmdParAt(FState.Cmd, i);
        const QString value = i < Values.size() ? Values[i] : QString();
        if (p.Kind == pkFlag) {
            auto *c = new QCheckBox(ParText(p, "-Cap"), FBoxSheet);
            c->setGeometry(12, y, 380, 22);
            SetHint(c, ParText(p, "-Hnt"));
            // Only "1" ticks the box, matching CollectValues, which writes "1" or nothing.
            c->setChecked(value.compare(QLatin1String("1"), Qt::CaseInsensitive) == 0);
            // Connected after the value is set, as with the other editors below. Otherwise setting
            // it would run UpdatePreview while FCtl is still incomplete.
            connect(c, &QCheckBox::toggled, this, [this] { UpdatePreview(); });
            FCtl << c;
            y += 30;
            continue;
        }
        QString cap = ParText(p, "-Cap");
        if (p.Opt)
            cap += QLatin1Char(' ') + Tr(QStringLiteral("Wiz-Par-Opt"));
        auto *lbl = new QLabel(cap, FBoxSheet);
        lbl->setGeometry(12, y, 500, 16);
        y += 18;
        if (p.Kind == pkChoice) {
            auto *cb = new QComboBox(FBoxSheet);
            cb->setGeometry(12, y, 320, 24);
            SetHint(cb, ParText(p, "-Hnt"));
            // An optional choice gets an empty first item, so that it can be left out.
            if (p.Opt)
                cb->addItem(QString());
            cb->addItems(p.Choices.split(QLatin1Char('|')));
            // A value that matches no item falls back to the first one: blank for an optional
            // parameter, the first choice for a required one. With choices "a|b" and Opt set, "B"
            // selects index 2.
            int sel = 0;
            for (int k = 0; k < cb->count(); ++k)
                if (cb->itemText(k).compare(value, Qt::CaseInsensitive) == 0) {
                    sel = k;
                    break;
                }
            cb->setCurrentIndex(sel);
            lbl->setBuddy(cb);
            connect(cb, &QComboBox::currentIndexChanged, this, [this] { UpdatePreview(); });
            FCtl << cb;
            y += 34;
            continue;
        }
        auto *ed = new QLineEdit(FBoxSheet);
        ed->setGeometry(12, y, 320, 24);
        ed->setText(value);
        SetHint(ed, ParText(p, "-Hnt"));
        lbl->setBuddy(ed);
        // The property makes eventFilter check the keys of this field.
        if (p.Kind == pkInt)
            ed->setProperty(kIntEdit, true);
        connect(ed, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
        FCtl << ed;
        if (p.Kind == pkFile || p.Kind == pkDir) {
            auto *pick = new QPushButton(QStringLiteral("..."), FBoxSheet);
            pick->setGeometry(12 + 320 + 6, y - 1, 34, 26);
            SetHint(pick, Tr(QStringLiteral("Wiz-Pick-Hnt")));
            pick->setProperty(kParIndex, i);
            connect(pick, &QPushButton::clicked, this, [this, i] { BtnPickClick(i); });
            auto *mac = new QPushButton(Tr(QStringLiteral("Mac-Btn-Cap")), FBoxSheet);
            mac->setGeometry(12 + 320 + 44, y - 1, 34, 26);
            SetHint(mac, Tr(QStringLiteral("Mac-Btn-Hnt")));
            mac->setProperty(kParIndex, i);
            connect(mac, &QPushButton::clicked, this, [this, i] { BtnMacClick(i); });
            FPickBtns << pick;
            FMacBtns << mac;
            Hook(pick);
            Hook(mac);
        }
        y += 34;
    }
    for (QWidget *c : FCtl)
        Hook(c);
    // At least 420 wide, which holds the macro buttons: they end at 12 + 320 + 44 + 34 = 410. A
    // taller sheet than the view is scrolled.
    FBoxSheet->resize(qMax(420, FBox->viewport()->width()), y + 10);
    // Children made after the sheet was shown stay hidden until shown.
    for (QObject *o : FBoxSheet->children())
        if (o->isWidgetType() && !old.contains(o))
            static_cast<QWidget *>(o)->show();
    FixTabOrder();
}

// Gives an entry for each field, blank ones included, so that later values keep their parameter's
// position.
QStringList TCmdWizForm::CollectValues() const {
    QStringList v;
    for (QWidget *c : FCtl) {
        if (auto *e = qobject_cast<QLineEdit *>(c))
            v << e->text();
        else if (auto *cb = qobject_cast<QComboBox *>(c))
            v << cb->currentText();
        else if (auto *ch = qobject_cast<QCheckBox *>(c))
            v << (ch->isChecked() ? QStringLiteral("1") : QString());
        else
            v << QString();
    }
    return v;
}

QString TCmdWizForm::BuildLine() const { return FState.BuildLine(CollectValues(), FEdPrev->text()); }

// The text is left alone in raw mode, where it is the user's own input, and during loading, when
// the fields may not match the command yet. The generator button is brought up to date in either
// case.
void TCmdWizForm::UpdatePreview() {
    if (!FLoading && !FState.Raw)
        FEdPrev->setText(BuildLine());
    UpdateGenButton();
}

void TCmdWizForm::UpdateGenButton() {
    if (FBtnGen)
        FBtnGen->setEnabled(FState.GenEnabled(FEdPrev->text()));
}

// Either the preview can be edited or the list and fields can, never both. Disabling keeps the
// field values, so they are still there when raw mode ends.
void TCmdWizForm::SetRawControls() {
    FEdPrev->setReadOnly(!FState.Raw);
    FList->setEnabled(!FState.Raw);
    FBox->setEnabled(!FState.Raw);
}

void TCmdWizForm::LoadLine(const QString &Line) {
    // Without this flag, setting the check box would announce a mode change, and selecting the row
    // could go through ListClick. It has to be cleared on each way out, or the window would stop
    // reacting to the user.
    FLoading = true;
    const TCmdWizState::TLoaded r = FState.LoadLine(Line);
    // A raw line goes into the preview unchanged. The list and fields keep what they had and are
    // only disabled.
    if (r.Kind == TCmdWizState::lkRaw) {
        FEdPrev->setText(r.RawText);
        FChkRaw->setChecked(true);
        SetRawControls();
        FLoading = false;
        UpdateGenButton();
        return;
    }
    FChkRaw->setChecked(false);
    SetRawControls();
    FList->setCurrentRow(FState.Cmd);
    BuildParamEditors(r.Values);
    // The fields of the command are there, but the preview stays blank until something is changed.
    if (r.Kind == TCmdWizState::lkEmpty) {
        FEdPrev->clear();
        FLoading = false;
        UpdateGenButton();
        return;
    }
    // Cleared before UpdatePreview, which would otherwise leave the preview text as it was.
    FLoading = false;
    UpdatePreview();
}

void TCmdWizForm::ListClick() {
    if (FLoading)
        return;
    const int row = ItemCommand(FList->currentRow());
    // The command already shown is skipped, because rebuilding its fields would wipe the values
    // typed so far.
    if (row < 0 || row == FState.Cmd)
        return;
    FState.Cmd = row;
    // The fields come first, since the preview is built from their values.
    BuildParamEditors({});
    UpdatePreview();
    StatusNew(Tr(QStringLiteral("Wiz-Cmd-") + CmdDefAt(row).Key + QStringLiteral("-Hnt")));
}

void TCmdWizForm::ChkRawClick() {
    if (FLoading)
        return;
    // Set before the calls below, as they read the mode from FState.
    FState.Raw = FChkRaw->isChecked();
    SetRawControls();
    UpdateGenButton();
    if (FState.Raw) {
        StatusAdd(Tr(QStringLiteral("Wiz-Raw-On-Msg")), true);
        if (FEdPrev->isEnabled())
            FEdPrev->setFocus();
    } else {
        StatusAdd(Tr(QStringLiteral("Wiz-Raw-Off-Msg")), true);
        // Leaving raw mode builds the line from the fields again, so text typed by hand is
        // replaced.
        UpdatePreview();
    }
}

void TCmdWizForm::BtnPickClick(int N) {
    auto *ed = qobject_cast<QLineEdit *>(Editor(N));
    if (!ed || !Picker)
        return;
    const TCmdPar p = CmdParAt(FState.Cmd, N);
    QString path = ed->text();
    // A false result leaves the field as it was. A new path needs no further call, as the field's
    // textChanged signal updates the preview. For a directory no extensions are passed.
    if (Picker(path, p.Kind == pkDir ? pmDir : pmFile, true, p.Kind == pkDir ? QString() : p.Exts))
        ed->setText(path);
    if (ed->isEnabled())
        ed->setFocus();
}

void TCmdWizForm::BtnMacClick(int N) {
    auto *ed = qobject_cast<QLineEdit *>(Editor(N));
    QPushButton *btn = MacroButton(N);
    if (!ed || !btn)
        return;
    // One menu serves all the fields, so the field to receive the macro is noted before the menu
    // opens. The menu is filled on first use and kept.
    FMacEdit = ed;
    if (!FMacMenu) {
        FMacMenu = new QMenu(this);
        FillMacroMenu(FMacMenu, this, [this](QAction *A) { MacroItemClick(A); }, true);
    }
    FMacMenu->popup(btn->mapToGlobal(QPoint(0, btn->height())));
}

void TCmdWizForm::MacroItemClick(QAction *Item) {
    const int idx = Item ? Item->data().toInt() : -1;
    if (idx < 0 || idx >= FileMacroCount)
        return;
    // An ordinary macro goes into the field the menu was opened for. An extended one belongs to
    // the line as a whole and is kept in FState.Suffix.
    if (!IsExtendedMacro(idx)) {
        InsertMacro(FMacEdit, idx);
        return;
    }
    const QString macro = FileMacroAt(idx).Macro;
    // The suffix is no field and sends no signal, so the preview has to be updated by hand. If the
    // macro is already there, the user is only told so.
    if (AddMacroOnce(FState.Suffix, macro)) {
        UpdatePreview();
        StatusNew(TransLang(QStringLiteral("Mac-Ins-Msg"), {macro}));
    } else {
        StatusNew(TransLang(QStringLiteral("Mac-Dup-Msg"), {macro}));
    }
    if (FMacEdit && FMacEdit->isEnabled())
        FMacEdit->setFocus();
}

void TCmdWizForm::BtnSpeakClick() {
    const QString l = BuildLine();
    if (!l.trimmed().isEmpty())
        StatusSpeakAlways(TransLang(QStringLiteral("Wiz-Prev-Msg"), {SpellPunctuation(l, SpellLevel(), false)}), false,
                          false);
    else
        StatusSpeakAlways(Tr(QStringLiteral("Wiz-Prev-Empty-Msg")), false, false);
}

void TCmdWizForm::BtnOkClick() {
    const QString l = BuildLine().trimmed();
    // An empty line is reported and the window stays open, so FResult is not set to an empty
    // command here.
    if (l.isEmpty()) {
        StatusMsg(Tr(QStringLiteral("Wiz-Empty-Msg")), true, true);
        return;
    }
    FResult = l;
    accept();
}

void TCmdWizForm::BtnGenClick() {
    // The macros that end the line as it stands now (the suffix, or those
    // typed into a raw line) go back behind the generator's line: into the
    // suffix again, or into the raw text when that line opens raw.
    QString l = BuildLine();
    const QString kept = SplitTrailingMacros(l);
    // Works on the copy l, so a false return leaves the window and its line untouched.
    if (!EditGeneratorCommand(l))
        return;
    LoadLine(kept.isEmpty() ? l : l + QLatin1Char(' ') + kept);
    UpdatePreview();
    StatusAdd(TransLang(QStringLiteral("Wiz-Prev-Msg"), {BuildLine()}), true);
}

// Says what the control just entered holds. The preview is read out with its punctuation spelled,
// the list gives its selected command, or its hint when none is selected, and the rest goes to
// FormFieldEnter.
void TCmdWizForm::ControlEnter(QWidget *Control) {
    if (Control == FEdPrev) {
        StatusNew(TransLang(QStringLiteral("Wiz-Prev-Msg"), {SpellPunctuation(FEdPrev->text(), SpellLevel(), false)})
                      .trimmed());
        return;
    }
    if (Control == FList) {
        QListWidgetItem *it = FList->currentItem();
        StatusNew(it && it->isSelected() ? it->text() : FList->toolTip());
        return;
    }
    FormFieldEnter(Control);
}

// The bottom controls are placed by hand, not by a layout: the preview keeps 8 pixels free on both
// sides, and the generator button stays at the right edge.
void TCmdWizForm::resizeEvent(QResizeEvent *Event) {
    QDialog::resizeEvent(Event);
    if (FEdPrev)
        FEdPrev->resize(FBottom->contentsRect().width() - 16, FEdPrev->height());
    if (FBtnGen)
        FBtnGen->move(FBottom->width() - 16 - FBtnGen->width(), 68);
}

bool TCmdWizForm::eventFilter(QObject *Watched, QEvent *Event) {
    auto *w = qobject_cast<QWidget *>(Watched);
    if (w && Event->type() == QEvent::FocusIn) {
        // The window getting the keys back (a box or the generator's wizard
        // closed) is no new control: what that led to is said instead.
        const bool back = static_cast<QFocusEvent *>(Event)->reason() == Qt::ActiveWindowFocusReason && w == FEntered;
        FEntered = w;
        if (!back)
            ControlEnter(w);
    }
    // Returning true swallows a refused key before the field sees it. Only the fields marked in
    // BuildParamEditors get this far, and all other events go on to the base class.
    if (w && w->property(kIntEdit).toBool() && LookIntKeyRefused(qobject_cast<QLineEdit *>(w), Event))
        return true;
    return QDialog::eventFilter(Watched, Event);
}
