/*
 * Builds the scheduler's event editor, six tabs of controls, and moves an event's values between
 * them and a TSchedEditState. Push writes FState to the controls and Pull reads them back; the
 * enable rules, checks and summaries work on that state. OkClick stores into a scratch event and,
 * when it passes, hands it to FDoc.Send, whose answer comes back through FDoc.Answered to
 * TakeAnswer and closes the editor or leaves it open. FLoading silences the change handlers while
 * controls are set by code, and FOwnDialogs holds back an answer that comes while a dialog of the
 * editor is up.
 */
#include "schededitform.h"

#include "backend/scheduler/schedevent.h"
#include "core/texts/texts.h"
#include "scheduler/schedtexts.h"
#include "schedendcopies.h"
#include "widgets/dialoglook.h"
#include "widgets/focusannounce.h"
#include "widgets/pagestep.h"
#include "widgets/layouthelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <utility>

namespace {
// Input column of every tab.
constexpr int Col = 160;

// The hint is kept as the tooltip, which OptionClick and TimeTypeClick read back to speak, so
// changing it here changes what is said there.
void SetHint(QWidget *W, const QString &Hint) {
    W->setToolTip(Hint);
    W->setAccessibleDescription(Hint);
}

// Gives the widget back with its own type, so it can be created and named in one expression.
template <class T> T *Named(T *W, const char *Name) {
    W->setObjectName(QLatin1String(Name));
    return W;
}

QCheckBox *Check(QWidget *Parent, const char *Name, const QString &Cap, const QString &Hnt, int X, int Y,
                 int W = 300) {
    auto *c = Named(new QCheckBox(Cap, Parent), Name);
    c->setGeometry(X, Y, W, 22);
    SetHint(c, Hnt);
    return c;
}

QLineEdit *Edit(QWidget *Parent, const char *Name, const QString &Hnt, int X, int Y, int W) {
    auto *e = Named(new QLineEdit(Parent), Name);
    e->setGeometry(X, Y, W, 24);
    SetHint(e, Hnt);
    return e;
}

// The buddy ties the label to its input, so a shortcut letter in the label moves the focus there.
// Unit labels behind a field pass none.
QLabel *Label(QWidget *Parent, const QString &Text, int X, int Y, QWidget *Buddy = nullptr, int W = 145) {
    auto *l = new QLabel(Text, Parent);
    l->setGeometry(X, Y, W, 24);
    if (Buddy)
        l->setBuddy(Buddy);
    return l;
}

QComboBox *DropDown(QWidget *Parent, const char *Name, const QString &Hnt, int X, int Y, int W,
                    const QStringList &Items) {
    auto *c = Named(new QComboBox(Parent), Name);
    c->setGeometry(X, Y, W, 24);
    c->addItems(Items);
    SetHint(c, Hnt);
    return c;
}

QDateEdit *DatePicker(QWidget *Parent, const char *Name, const QString &Hnt, int X, int Y) {
    auto *d = Named(new QDateEdit(Parent), Name);
    d->setGeometry(X, Y, 130, 24);
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    d->setCalendarPopup(true);
    SetHint(d, Hnt);
    return d;
}

QPushButton *Button(QWidget *Parent, const char *Name, const QString &Cap, const QString &Hnt, int X, int Y, int W,
                    int H) {
    auto *b = Named(new QPushButton(Cap, Parent), Name);
    b->setGeometry(X, Y, W, H);
    // Qt makes a button in a dialog auto-default, so Enter could press whichever one has the
    // focus. That is switched off here, and BuildButtons turns it on again for OK alone.
    b->setAutoDefault(false);
    b->setDefault(false);
    SetHint(b, Hnt);
    return b;
}

QGroupBox *Group(QWidget *Parent, const char *Name, const QString &Cap, const QString &Hnt, int Y, int H) {
    auto *g = Named(new QGroupBox(Cap, Parent), Name);
    g->setGeometry(12, Y, 658, H);
    SetHint(g, Hnt);
    return g;
}

// An invalid date shows as today, since a date edit cannot be empty. Pull then reads today back,
// so after a Push the state can hold a date the event did not have.
void SetDate(QDateEdit *D, const QDate &Day) { D->setDate(Day.isValid() ? Day : QDate::currentDate()); }
} // namespace

// Doc and Ev belong to the caller and have to outlive the form. All tabs are built first, then the
// values are loaded, and after that the document learns what the controls show; a change made
// before that point would count as the starting state, not as an edit.
TSchedEditForm::TSchedEditForm(const TSchedContext &Ctx, TSchedEvent *Ev, TSchedEditDoc &Doc,
                               const QStringList &Groups, bool IsNew, QWidget *Owner)
    : QDialog(Owner), FDoc(Doc), FCtx(Ctx), FEvent(Ev) {
    setObjectName(QStringLiteral("SchedEditForm"));
    // An event that has a name: the title names it, so that its opening says which one.
    const QString name = Ev ? Ev->TaskName().trimmed() : QString();
    setWindowTitle(IsNew ? Tr(QStringLiteral("Sched-Ed-Caption-New"))
                   : name.isEmpty() ? Tr(QStringLiteral("Sched-Ed-Caption-Edit"))
                                    : TransLang(QStringLiteral("Sched-Ed-Caption-Edit-Name"), {name}));
    setFixedSize(720, 620);
    FLastActLine = -1;
    // Stays set until the values are in place, so that handlers set off by the loading update the
    // controls but say nothing.
    FLoading = true;

    FPages = Named(new QTabWidget(this), "Pages");
    FPages->setGeometry(0, 0, width(), height() - 50);
    FPages->setFocusPolicy(Qt::StrongFocus);
    FPages->tabBar()->installEventFilter(this);
    FTabGen = new QWidget;
    FTabTime = new QWidget;
    FTabExp = new QWidget;
    FTabRep = new QWidget;
    FTabOpt = new QWidget;
    FTabOver = new QWidget;
    FPages->addTab(FTabGen, Tr(QStringLiteral("Sched-Ed-Tab-Gen")));
    FPages->addTab(FTabTime, Tr(QStringLiteral("Sched-Ed-Tab-Time")));
    FPages->addTab(FTabExp, Tr(QStringLiteral("Sched-Ed-Tab-Exp")));
    FPages->addTab(FTabRep, Tr(QStringLiteral("Sched-Ed-Tab-Rep")));
    FPages->addTab(FTabOpt, Tr(QStringLiteral("Sched-Ed-Tab-Opt")));
    FPages->addTab(FTabOver, Tr(QStringLiteral("Sched-Ed-Tab-Over")));

    // Each tab has to exist before anything is loaded, because Push, Pull and UpdateEnables reach
    // controls on all of them without testing for null.
    BuildGeneral(FTabGen, Groups);
    BuildTime(FTabTime);
    BuildExpiry(FTabExp);
    BuildRepeat(FTabRep);
    BuildOptions(FTabOpt);
    BuildOverride(FTabOver);
    BuildButtons();

    FLastGroup = 0;
    if (FEvent)
        LoadEventToControls(*FEvent);
    // An edit kept as a copy: the form as the presenter left it, every value.
    const std::optional<TSchedEditState> kept = FDoc.TakeKeptStart();
    if (kept && FEvent) {
        // The event was pushed just before; the kept values replace all of it, in the state and in
        // the controls.
        FState = *kept;
        Push();
    }
    FLoading = false;
    // The tab signal is connected further down, so this return to the first tab is not spoken.
    FPages->setCurrentWidget(FTabGen);
    // What the controls hold now: the event as the playout system has it at
    // the first opening; after a failed write, the edit it did not take; a
    // kept edit, which the playout system was never confirmed to hold.
    if (kept && FEvent)
        FDoc.ShowKept(ControlValues());
    else
        FDoc.Show(ControlValues());
    FOpenedOnKept = kept && FEvent;
    // The destructor takes this back, together with the callback set below.
    FDoc.SetEditorOpen(true);
    FDoc.Answered = [this](bool Confirmed, const std::function<void()> &Say, const std::function<void()> &After) {
        // Taking the answer now could close the editor underneath its own question or picker. It
        // waits in FHeld, and WithOwnDialog takes it once the dialog is gone.
        if (FOwnDialogs > 0) {
            FHeld.append({Confirmed, Say, After});
            return;
        }
        TakeAnswer(Confirmed, Say, After);
    };
    // Guarded: taking a copy's content may end the one that holds it.
    FUnsaved = Copies().Hold([this] { return UnsavedEvent(); }, [self = QPointer<TSchedEditForm>(this)] {
        if (self)
            self->FDoc.CopyWritten();
    });

    // Connected after the loading, so from here on a tab change comes from the user or from the
    // form's own page steps, and AnnounceTab stays quiet for the latter while speech is held.
    connect(FPages, &QTabWidget::currentChanged, this, [this] { AnnounceTab(); });
    // Ctrl+Tab and Ctrl+Shift+Tab step through the tabs from every control:
    // a drop-down list would take them as typed text and keep them.
    auto *next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    connect(next, &QShortcut::activated, this, [this] { StepTab(1); });
    // With Shift held Qt reports the Tab key as Backtab, so the backward step needs that key in
    // its sequence.
    auto *prev = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
    connect(prev, &QShortcut::activated, this, [this] { StepTab(-1); });
}

// The context can bring its own store for kept copies; without one the program's shared store is
// used.
ISchedCopies &TSchedEditForm::Copies() const { return FCtx.Copies ? *FCtx.Copies : TSchedEndCopies::Program(); }

// The document lives on after the form, and its callback captures this form. Were it left set, an
// answer arriving later would call into a destroyed object.
TSchedEditForm::~TSchedEditForm() {
    FDoc.Answered = nullptr;
    FDoc.SetEditorOpen(false);
}

// Runs the checks on a scratch event, so the caller's event is not touched. Each question the
// checks ask is answered with no, without a dialog. When all pass nothing is said; otherwise
// ShowFailure gives the reason and moves the focus.
void TSchedEditForm::SayWhatCannotBeStored() {
    if (!FEvent)
        return;
    Pull();
    TSchedEvent scratch;
    scratch.Assign(FEvent);
    const TSchedStoreResult r = FState.Store(scratch, false, [](const QString &) { return false; });
    if (!r.Ok)
        ShowFailure(r);
}

// Says tab and control in one sentence, where the usual focus handling would say them one by one.
// FLastGroup is cleared, so the next box in a day, week or hour group is again said with its
// summary.
void TSchedEditForm::StepTab(int Delta) {
    // The focus moves twice on the way, unannounced; then the tab and the
    // control it landed on are said together.
    QWidget *control = StepPage(FPages, Delta);
    const QString tab = TransLang(QStringLiteral("Sched-Ed-Tab-Msg"), {FPages->tabText(FPages->currentIndex())});
    FLastGroup = 0;
    // A page with no control to land on is said by its tab name alone.
    if (!control) {
        FCtx.SayNew(tab);
        return;
    }
    FieldFocusSet(control);
    FCtx.SayNew(tab + QStringLiteral(", ") + DescribeControl(control, true));
}

// ---------------------------------------------------------------- building

void TSchedEditForm::Hook(QWidget *Control) { Control->installEventFilter(this); }

// Sets the tab order as listed and puts each control under eventFilter, which speaks on focus. A
// control left out of its list would be reached in creation order and not be announced by this
// form.
void TSchedEditForm::Chain(const QList<QWidget *> &Order) {
    for (QWidget *w : Order)
        Hook(w);
    for (int i = 0; i + 1 < Order.size(); ++i)
        setTabOrder(Order[i], Order[i + 1]);
}

void TSchedEditForm::BuildGeneral(QWidget *T, const QStringList &Groups) {
    FEdName = Edit(T, "EdName", Tr(QStringLiteral("Sched-Ed-Name-Hnt")), Col, 10, 520);
    Label(T, Tr(QStringLiteral("Sched-Ed-Name-Cap")), 12, 10, FEdName);
    FCbGroup = Named(new QComboBox(T), "CbGroup");
    // A group that does not exist yet can be typed; NoInsert keeps the typed text out of the list
    // when Enter is pressed.
    FCbGroup->setEditable(true);
    FCbGroup->setInsertPolicy(QComboBox::NoInsert);
    FCbGroup->setGeometry(Col, 42, 520, 24);
    FCbGroup->addItems(Groups);
    SetHint(FCbGroup, Tr(QStringLiteral("Sched-Ed-Group-Hnt")));
    Label(T, Tr(QStringLiteral("Sched-Ed-Group-Cap")), 12, 42, FCbGroup);
    FChkEnabled = Check(T, "ChkEnabled", Tr(QStringLiteral("Sched-Ed-Enabled-Cap")),
                        Tr(QStringLiteral("Sched-Ed-Enabled-Hnt")), Col, 74);

    FMemoAct = Named(new QPlainTextEdit(T), "MemoAct");
    FMemoAct->setGeometry(12, 134, 658, 268);
    FMemoAct->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemoAct->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemoAct->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the memo; Enter starts a new line.
    FMemoAct->setTabChangesFocus(true);
    Label(T, Tr(QStringLiteral("Sched-Ed-Actions-Cap")), 12, 106, FMemoAct, 300);

    // The x of 0 is a placeholder for the three buttons: their widths depend on the caption, so
    // they are placed after FitCheckWidth has run.
    FBtnWizEdit = Button(T, "BtnWizEdit", Tr(QStringLiteral("Sched-Ed-Wiz-Edit-Cap")),
                         Tr(QStringLiteral("Sched-Ed-Wiz-Edit-Hnt")), 0, 104, 120, 25);
    FBtnWizNew = Button(T, "BtnWizNew", Tr(QStringLiteral("Sched-Ed-Wiz-New-Cap")),
                        Tr(QStringLiteral("Sched-Ed-Wiz-New-Hnt")), 0, 104, 120, 25);
    FBtnWizDel = Button(T, "BtnWizDel", Tr(QStringLiteral("Sched-Ed-Wiz-Del-Cap")),
                        Tr(QStringLiteral("Sched-Ed-Wiz-Del-Hnt")), 0, 104, 120, 25);
    FBtnWizEdit->setIcon(LookIcon(74));
    FBtnWizNew->setIcon(LookIcon(74));
    FBtnWizDel->setIcon(LookIcon(67));
    for (QPushButton *b : {FBtnWizEdit, FBtnWizNew, FBtnWizDel})
        FitCheckWidth(b, 120, 0);
    // Right-aligned above the memo: delete ends at the memo's right edge.
    const int right = FMemoAct->geometry().right() + 1;
    // QRect::right() is one less than the true edge, hence the + 1 above: 12 + 658 = 670. At 120
    // wide each, delete starts at 550, new at 424 and edit at 298.
    FBtnWizDel->move(right - FBtnWizDel->width(), 104);
    FBtnWizNew->move(FBtnWizDel->x() - 6 - FBtnWizNew->width(), 104);
    FBtnWizEdit->move(FBtnWizNew->x() - 6 - FBtnWizEdit->width(), 104);

    // Its state first, its click handler after: creating the dialog writes nothing.
    FChkSpeakAct = Check(T, "ChkSpeakAct", Tr(QStringLiteral("Sched-Ed-SpeakAct-Cap")),
                         Tr(QStringLiteral("Sched-Ed-SpeakAct-Hnt")), 12, 410, 500);
    FChkSpeakAct->setChecked(FCtx.ReadBool(QStringLiteral("SchedSpeakActions"), false));
    // Reads the check box and writes the memo's hint, so both have to exist by now.
    UpdateActionsHint();

    Chain({FEdName, FCbGroup, FChkEnabled, FMemoAct, FBtnWizEdit, FBtnWizNew, FBtnWizDel, FChkSpeakAct});
    // Mouse events of a text edit go to its viewport and key events to the edit itself, so both
    // are watched.
    FMemoAct->viewport()->installEventFilter(this);
    // Edit and new open a dialog and so go through WithOwnDialog; delete opens none and is called
    // directly.
    connect(FBtnWizEdit, &QPushButton::clicked, this, [this] { WithOwnDialog([this] { WizardEditClick(false); }); });
    connect(FBtnWizNew, &QPushButton::clicked, this, [this] { WithOwnDialog([this] { WizardEditClick(true); }); });
    connect(FBtnWizDel, &QPushButton::clicked, this, [this] { WizardDeleteClick(); });
    connect(FChkSpeakAct, &QCheckBox::clicked, this, [this] { SpeakActClick(); });
}

// The check boxes of days, weeks and hours are kept in arrays whose index is the one Push and Pull
// use in the state. The signals are connected at the end, when every control of this tab exists.
void TSchedEditForm::BuildTime(QWidget *T) {
    FRbFixed = Named(new QRadioButton(Tr(QStringLiteral("Sched-Ed-TType-Fixed-Cap")), T), "RbFixed");
    FRbFixed->setGeometry(12, 10, 250, 22);
    SetHint(FRbFixed, Tr(QStringLiteral("Sched-Ed-TType-Fixed-Hnt")));
    FRbGrid = Named(new QRadioButton(Tr(QStringLiteral("Sched-Ed-TType-Grid-Cap")), T), "RbGrid");
    FRbGrid->setGeometry(280, 10, 300, 22);
    SetHint(FRbGrid, Tr(QStringLiteral("Sched-Ed-TType-Grid-Hnt")));
    FEdTime = Edit(T, "EdTime", Tr(QStringLiteral("Sched-Ed-Time-Hnt")), Col, 40, 110);
    Label(T, Tr(QStringLiteral("Sched-Ed-Time-Cap")), 12, 40, FEdTime);
    FChkUseDate = Check(T, "ChkUseDate", Tr(QStringLiteral("Sched-Ed-UseDate-Cap")),
                        Tr(QStringLiteral("Sched-Ed-UseDate-Hnt")), 12, 72, 190);
    FDtDate = DatePicker(T, "DtDate", Tr(QStringLiteral("Sched-Ed-Date-Hnt")), 210, 71);
    FChkEveryYear = Check(T, "ChkEveryYear", Tr(QStringLiteral("Sched-Ed-EveryYear-Cap")),
                          Tr(QStringLiteral("Sched-Ed-EveryYear-Hnt")), 360, 72, 300);

    FGbDays = Group(T, "GbDays", Tr(QStringLiteral("Sched-Ed-Days-Cap")), Tr(QStringLiteral("Sched-Ed-Days-Hnt")), 100,
                    84);
    FChkUseDays = Check(FGbDays, "ChkUseDays", Tr(QStringLiteral("Sched-Ed-UseDays-Cap")),
                        Tr(QStringLiteral("Sched-Ed-UseDays-Hnt")), 10, 22, 400);
    // The captions come in the state's own order, so FChkDay[k], its caption and Day[k] mean the
    // same day.
    const QStringList days = TSchedEditState::DayCaptions();
    for (int k = 0; k < 7; ++k) {
        FChkDay[k] = Check(FGbDays, "ChkDay", days.at(k), days.at(k), 10 + 92 * k, 52, 88);
        // Replaces the shared name given by Check, so that each box can be found by its own:
        // ChkDay0 to ChkDay6.
        FChkDay[k]->setObjectName(QStringLiteral("ChkDay%1").arg(k));
    }
    FGbWeeks = Group(T, "GbWeeks", Tr(QStringLiteral("Sched-Ed-Weeks-Cap")), Tr(QStringLiteral("Sched-Ed-Weeks-Hnt")),
                     190, 84);
    FChkUseWeeks = Check(FGbWeeks, "ChkUseWeeks", Tr(QStringLiteral("Sched-Ed-UseWeeks-Cap")),
                         Tr(QStringLiteral("Sched-Ed-UseWeeks-Hnt")), 10, 22, 400);
    const QStringList weeks = TSchedEditState::WeekCaptions();
    for (int i = 0; i < 5; ++i) {
        FChkWeek[i] = Check(FGbWeeks, "ChkWeek", weeks.at(i), weeks.at(i), 10 + 128 * i, 52, 124);
        FChkWeek[i]->setObjectName(QStringLiteral("ChkWeek%1").arg(i));
    }
    FGbHours = Group(T, "GbHours", Tr(QStringLiteral("Sched-Ed-Hours-Cap")), Tr(QStringLiteral("Sched-Ed-Hours-Hnt")),
                     280, 150);
    for (int h = 0; h < 24; ++h) {
        const QString hour = QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
        // Three rows of eight. Hour 13 has column 5 and row 1, so it stands at x = 10 + 80 * 5 =
        // 410 and y = 22 + 26 = 48.
        FChkHour[h] = Check(FGbHours, "ChkHour", hour, TransLang(QStringLiteral("Sched-Ed-Hour-One-Hnt"), {h}),
                            10 + 80 * (h % 8), 22 + 26 * (h / 8), 76);
        FChkHour[h]->setObjectName(QStringLiteral("ChkHour%1").arg(h));
    }
    FBtnHoursAll = Button(FGbHours, "BtnHoursAll", Tr(QStringLiteral("Sched-Ed-HoursAll-Cap")),
                          Tr(QStringLiteral("Sched-Ed-HoursAll-Hnt")), 10, 102, 140, 26);
    FitCheckWidth(FBtnHoursAll, 140, 300);
    // Placed from the right edge of the button before it, so that one has to be fitted to its
    // caption first. The 11 leaves a gap of 10, as right() is one short of the edge.
    FBtnHoursNone = Button(FGbHours, "BtnHoursNone", Tr(QStringLiteral("Sched-Ed-HoursNone-Cap")),
                           Tr(QStringLiteral("Sched-Ed-HoursNone-Hnt")), FBtnHoursAll->geometry().right() + 11, 102, 140,
                           26);
    FitCheckWidth(FBtnHoursNone, 140, 300);
    FEdMinutes = Edit(T, "EdMinutes", Tr(QStringLiteral("Sched-Ed-Minutes-Hnt")), Col, 440, 200);
    Label(T, Tr(QStringLiteral("Sched-Ed-Minutes-Cap")), 12, 440, FEdMinutes);
    FEdSeconds = Edit(T, "EdSeconds", Tr(QStringLiteral("Sched-Ed-Seconds-Hnt")), 520, 440, 80);
    Label(T, Tr(QStringLiteral("Sched-Ed-Seconds-Cap")), 380, 440, FEdSeconds, 135);

    QList<QWidget *> order{FRbFixed, FRbGrid, FEdTime, FChkUseDate, FDtDate, FChkEveryYear, FChkUseDays};
    for (QCheckBox *c : FChkDay)
        order << c;
    order << FChkUseWeeks;
    for (QCheckBox *c : FChkWeek)
        order << c;
    for (QCheckBox *c : FChkHour)
        order << c;
    order << FBtnHoursAll << FBtnHoursNone << FEdMinutes << FEdSeconds;
    Chain(order);

    // Changing the choice toggles both radio buttons. Only the one switched on is handled;
    // otherwise each change would be said twice, once with the hint of the wrong button.
    for (QRadioButton *r : {FRbFixed, FRbGrid})
        connect(r, &QRadioButton::toggled, this, [this, r](bool On) {
            if (On)
                TimeTypeClick(r);
        });
    // toggled also fires when Push sets a box, which is wanted for the enabling; FLoading keeps
    // that silent.
    for (QCheckBox *c : {FChkUseDate, FChkUseDays, FChkUseWeeks})
        connect(c, &QCheckBox::toggled, this, [this, c] { OptionClick(c); });
    connect(FBtnHoursAll, &QPushButton::clicked, this, [this] { HoursSet(true); });
    connect(FBtnHoursNone, &QPushButton::clicked, this, [this] { HoursSet(false); });
}

void TSchedEditForm::BuildExpiry(QWidget *T) {
    // The state stores the choice as the index in this list, so the order of the entries is part
    // of the data. ExpireChange also relies on index 3 for its warning.
    FCbExpire = DropDown(T, "CbExpire", Tr(QStringLiteral("Sched-Ed-Exp-Hnt")), Col, 10, 260,
                         {Tr(QStringLiteral("Sched-Ed-Exp-0")), Tr(QStringLiteral("Sched-Ed-Exp-1")),
                          Tr(QStringLiteral("Sched-Ed-Exp-2")), Tr(QStringLiteral("Sched-Ed-Exp-3"))});
    Label(T, Tr(QStringLiteral("Sched-Ed-Exp-Cap")), 12, 10, FCbExpire);
    FEdExpTime = Edit(T, "EdExpTime", Tr(QStringLiteral("Sched-Ed-ExpTime-Hnt")), Col, 42, 110);
    Label(T, Tr(QStringLiteral("Sched-Ed-ExpTime-Cap")), 12, 42, FEdExpTime);
    FChkExpUseDate = Check(T, "ChkExpUseDate", Tr(QStringLiteral("Sched-Ed-ExpDate-Cap")),
                           Tr(QStringLiteral("Sched-Ed-ExpDate-Hnt")), 12, 74, 190);
    FDtExpDate = DatePicker(T, "DtExpDate", Tr(QStringLiteral("Sched-Ed-ExpDateVal-Hnt")), 210, 73);
    FChkExpEveryYr = Check(T, "ChkExpEveryYr", Tr(QStringLiteral("Sched-Ed-ExpEveryYear-Cap")),
                           Tr(QStringLiteral("Sched-Ed-ExpEveryYear-Hnt")), 360, 74, 300);
    FChkDuration = Check(T, "ChkDuration", Tr(QStringLiteral("Sched-Ed-Duration-Cap")),
                         Tr(QStringLiteral("Sched-Ed-Duration-Hnt")), 12, 106, 190);
    FEdDuration = Edit(T, "EdDuration", Tr(QStringLiteral("Sched-Ed-DurationVal-Hnt")), 210, 105, 80);
    Label(T, Tr(QStringLiteral("Sched-Ed-Duration-Unit")), 296, 105, nullptr, 120);
    FGbDTMF = Group(T, "GbDTMF", Tr(QStringLiteral("Sched-Ed-DTMF-Cap")), Tr(QStringLiteral("Sched-Ed-DTMF-Hnt")), 140,
                    140);
    FChkDTMFOn = Check(FGbDTMF, "ChkDTMFOn", Tr(QStringLiteral("Sched-Ed-DTMFOn-Cap")),
                       Tr(QStringLiteral("Sched-Ed-DTMFOn-Hnt")), 10, 24, 190);
    FEdDTMF = Edit(FGbDTMF, "EdDTMF", Tr(QStringLiteral("Sched-Ed-DTMFStr-Hnt")), 210, 23, 140);
    FChkDTMFOnly = Check(FGbDTMF, "ChkDTMFOnly", Tr(QStringLiteral("Sched-Ed-DTMFOnly-Cap")),
                         Tr(QStringLiteral("Sched-Ed-DTMFOnly-Hnt")), 10, 56, 400);
    FChkDTMFExit = Check(FGbDTMF, "ChkDTMFExit", Tr(QStringLiteral("Sched-Ed-DTMFExit-Cap")),
                         Tr(QStringLiteral("Sched-Ed-DTMFExit-Hnt")), 10, 88, 190);
    FEdDTMFExit = Edit(FGbDTMF, "EdDTMFExit", Tr(QStringLiteral("Sched-Ed-DTMFExitStr-Hnt")), 210, 87, 140);

    Chain({FCbExpire, FEdExpTime, FChkExpUseDate, FDtExpDate, FChkExpEveryYr, FChkDuration, FEdDuration, FChkDTMFOn,
           FEdDTMF, FChkDTMFOnly, FChkDTMFExit, FEdDTMFExit});
    // Connected after the list is filled: adding the first entry changes the index, and
    // ExpireChange at that moment would reach, through Pull, controls that have not been created.
    connect(FCbExpire, &QComboBox::currentIndexChanged, this, [this] { ExpireChange(); });
    for (QCheckBox *c : {FChkExpUseDate, FChkDuration, FChkDTMFOn, FChkDTMFExit})
        connect(c, &QCheckBox::toggled, this, [this, c] { OptionClick(c); });
}

// Two groups, the repeat and the longest wait. Each has a switch whose toggling runs OptionClick,
// and that enables or disables the fields depending on it. The repeat limit is a second switch
// inside the first.
void TSchedEditForm::BuildRepeat(QWidget *T) {
    FGbRepeat = Group(T, "GbRepeat", Tr(QStringLiteral("Sched-Ed-Repeat-Cap")), Tr(QStringLiteral("Sched-Ed-Repeat-Hnt")),
                      10, 110);
    FChkRepeat = Check(FGbRepeat, "ChkRepeat", Tr(QStringLiteral("Sched-Ed-RepOn-Cap")),
                       Tr(QStringLiteral("Sched-Ed-RepOn-Hnt")), 10, 24, 260);
    FEdRepeatPer = Edit(FGbRepeat, "EdRepeatPer", Tr(QStringLiteral("Sched-Ed-RepPer-Hnt")), 280, 23, 70);
    Label(FGbRepeat, Tr(QStringLiteral("Sched-Ed-Unit-Min")), 356, 23, nullptr, 120);
    FChkRepeatLim = Check(FGbRepeat, "ChkRepeatLim", Tr(QStringLiteral("Sched-Ed-RepLim-Cap")),
                          Tr(QStringLiteral("Sched-Ed-RepLim-Hnt")), 10, 62, 260);
    FEdRepeatCnt = Edit(FGbRepeat, "EdRepeatCnt", Tr(QStringLiteral("Sched-Ed-RepCnt-Hnt")), 280, 61, 70);
    Label(FGbRepeat, Tr(QStringLiteral("Sched-Ed-Unit-Times")), 356, 61, nullptr, 120);
    FGbWait = Group(T, "GbWait", Tr(QStringLiteral("Sched-Ed-Wait-Cap")), Tr(QStringLiteral("Sched-Ed-Wait-Hnt")), 130,
                    110);
    FChkMaxWait = Check(FGbWait, "ChkMaxWait", Tr(QStringLiteral("Sched-Ed-WaitOn-Cap")),
                        Tr(QStringLiteral("Sched-Ed-WaitOn-Hnt")), 10, 24, 400);
    FEdWaitMin = Edit(FGbWait, "EdWaitMin", Tr(QStringLiteral("Sched-Ed-WaitMin-Hnt")), 10, 61, 70);
    Label(FGbWait, Tr(QStringLiteral("Sched-Ed-Unit-Min")), 86, 61, nullptr, 70);
    FEdWaitSec = Edit(FGbWait, "EdWaitSec", Tr(QStringLiteral("Sched-Ed-WaitSec-Hnt")), 160, 61, 70);
    Label(FGbWait, Tr(QStringLiteral("Sched-Ed-Duration-Unit")), 236, 61, nullptr, 80);
    // As with the other drop-down lists, the index is what the state holds, so entries may not be
    // reordered on their own.
    FCbWaitAction = DropDown(FGbWait, "CbWaitAction", Tr(QStringLiteral("Sched-Ed-WaitAct-Hnt")), 446, 61, 200,
                             {Tr(QStringLiteral("Sched-Ed-WaitAct-0")), Tr(QStringLiteral("Sched-Ed-WaitAct-1"))});
    Label(FGbWait, Tr(QStringLiteral("Sched-Ed-WaitAct-Cap")), 322, 61, FCbWaitAction, 120);

    Chain({FChkRepeat, FEdRepeatPer, FChkRepeatLim, FEdRepeatCnt, FChkMaxWait, FEdWaitMin, FEdWaitSec, FCbWaitAction});
    for (QCheckBox *c : {FChkRepeat, FChkRepeatLim, FChkMaxWait})
        connect(c, &QCheckBox::toggled, this, [this, c] { OptionClick(c); });
}

// Of the controls on this tab only the artwork box enables others, so it is the only box with a
// toggle handler here. The rest are read by Pull when a value is needed.
void TSchedEditForm::BuildOptions(QWidget *T) {
    FChkNameTitle = Check(T, "ChkNameTitle", Tr(QStringLiteral("Sched-Ed-NameTitle-Cap")),
                          Tr(QStringLiteral("Sched-Ed-NameTitle-Hnt")), 12, 10, 600);
    FChkArtwork = Check(T, "ChkArtwork", Tr(QStringLiteral("Sched-Ed-Artwork-Cap")),
                        Tr(QStringLiteral("Sched-Ed-Artwork-Hnt")), 12, 42, 180);
    FEdArtwork = Edit(T, "EdArtwork", Tr(QStringLiteral("Sched-Ed-ArtworkFN-Hnt")), 200, 41, 420);
    // The caption is just three dots, so the hint, set as accessible description too, is what
    // tells a screen reader user what the button picks.
    FBtnArtwork = Button(T, "BtnArtwork", QStringLiteral("..."), Tr(QStringLiteral("Sched-Ed-ArtworkFN-Pick-Hnt")), 626,
                         40, 30, 25);
    FChkNoIfSched = Check(T, "ChkNoIfSched", Tr(QStringLiteral("Sched-Ed-NoIfSched-Cap")),
                          Tr(QStringLiteral("Sched-Ed-NoIfSched-Hnt")), 12, 74, 600);
    FChkNoIfStop = Check(T, "ChkNoIfStop", Tr(QStringLiteral("Sched-Ed-NoIfStop-Cap")),
                         Tr(QStringLiteral("Sched-Ed-NoIfStop-Hnt")), 12, 104, 600);
    // Five entries, stored by index 0 to 4.
    FCbInsertPos =
        DropDown(T, "CbInsertPos", Tr(QStringLiteral("Sched-Ed-InsPos-Hnt")), Col, 138, 450,
                 {Tr(QStringLiteral("Sched-Ed-InsPos-0")), Tr(QStringLiteral("Sched-Ed-InsPos-1")),
                  Tr(QStringLiteral("Sched-Ed-InsPos-2")), Tr(QStringLiteral("Sched-Ed-InsPos-3")),
                  Tr(QStringLiteral("Sched-Ed-InsPos-4"))});
    Label(T, Tr(QStringLiteral("Sched-Ed-InsPos-Cap")), 12, 138, FCbInsertPos);
    FCbInsertAs = DropDown(T, "CbInsertAs", Tr(QStringLiteral("Sched-Ed-InsAs-Hnt")), Col, 170, 450,
                           {Tr(QStringLiteral("Sched-Ed-InsAs-0")), Tr(QStringLiteral("Sched-Ed-InsAs-1"))});
    Label(T, Tr(QStringLiteral("Sched-Ed-InsAs-Cap")), 12, 170, FCbInsertAs);
    FChkImm = Check(T, "ChkImm", Tr(QStringLiteral("Sched-Ed-Imm-Cap")), Tr(QStringLiteral("Sched-Ed-Imm-Hnt")), 12, 204,
                    600);
    FChkEarlier = Check(T, "ChkEarlier", Tr(QStringLiteral("Sched-Ed-Earlier-Cap")),
                        Tr(QStringLiteral("Sched-Ed-Earlier-Hnt")), 12, 234, 600);
    FChkShuffle = Check(T, "ChkShuffle", Tr(QStringLiteral("Sched-Ed-Shuffle-Cap")),
                        Tr(QStringLiteral("Sched-Ed-Shuffle-Hnt")), 12, 264, 600);

    Chain({FChkNameTitle, FChkArtwork, FEdArtwork, FBtnArtwork, FChkNoIfSched, FChkNoIfStop, FCbInsertPos, FCbInsertAs,
           FChkImm, FChkEarlier, FChkShuffle});
    connect(FChkArtwork, &QCheckBox::toggled, this, [this] { OptionClick(FChkArtwork); });
    connect(FBtnArtwork, &QPushButton::clicked, this, [this] { WithOwnDialog([this] { PickPathClick(false); }); });
}

void TSchedEditForm::BuildOverride(QWidget *T) {
    FChkAbove = Check(T, "ChkAbove", Tr(QStringLiteral("Sched-Ed-Above-Cap")), Tr(QStringLiteral("Sched-Ed-Above-Hnt")),
                      12, 10, 600);
    FTrkMute = Named(new QSlider(Qt::Horizontal, T), "TrkMute");
    // The slider clamps what it is given, so a stored level of 120 would show as 100 and be pulled
    // back as 100.
    FTrkMute->setRange(0, 100);
    FTrkMute->setTickInterval(10);
    FTrkMute->setTickPosition(QSlider::TicksBelow);
    FTrkMute->setGeometry(Col, 40, 300, 30);
    SetHint(FTrkMute, Tr(QStringLiteral("Sched-Ed-Mute-Hnt")));
    Label(T, Tr(QStringLiteral("Sched-Ed-Mute-Cap")), 12, 42, FTrkMute);
    // Made without the Label helper because its text follows the slider: UpdateEnables and
    // MuteChange write it.
    FLblMute = new QLabel(T);
    FLblMute->setObjectName(QStringLiteral("LblMute"));
    FLblMute->setGeometry(Col + 310, 42, 150, 24);
    FChkPause = Check(T, "ChkPause", Tr(QStringLiteral("Sched-Ed-Pause-Cap")), Tr(QStringLiteral("Sched-Ed-Pause-Hnt")),
                      12, 78, 600);
    FChkOverRelay = Check(T, "ChkOverRelay", Tr(QStringLiteral("Sched-Ed-Relay-Cap")),
                          Tr(QStringLiteral("Sched-Ed-Relay-Hnt")), 12, 108, 600);
    FGbFiller = Group(T, "GbFiller", Tr(QStringLiteral("Sched-Ed-Filler-Cap")), Tr(QStringLiteral("Sched-Ed-Filler-Hnt")),
                      140, 200);
    FChkFillers = Check(FGbFiller, "ChkFillers", Tr(QStringLiteral("Sched-Ed-FillOn-Cap")),
                        Tr(QStringLiteral("Sched-Ed-FillOn-Hnt")), 10, 24, 500);
    FEdFillerSrc = Edit(FGbFiller, "EdFillerSrc", Tr(QStringLiteral("Sched-Ed-FillSrc-Hnt")), 150, 55, 390);
    Label(FGbFiller, Tr(QStringLiteral("Sched-Ed-FillSrc-Cap")), 10, 55, FEdFillerSrc, 135);
    FBtnFillerSrc = Button(FGbFiller, "BtnFillerSrc", QStringLiteral("..."), Tr(QStringLiteral("Sched-Ed-FillSrc-Pick-Hnt")),
                           546, 54, 30, 25);
    FChkFillerRec = Check(FGbFiller, "ChkFillerRec", Tr(QStringLiteral("Sched-Ed-FillRec-Cap")),
                          Tr(QStringLiteral("Sched-Ed-FillRec-Hnt")), 10, 88, 500);
    FEdFillerMax = Edit(FGbFiller, "EdFillerMax", Tr(QStringLiteral("Sched-Ed-FillMax-Hnt")), 150, 118, 70);
    Label(FGbFiller, Tr(QStringLiteral("Sched-Ed-FillMax-Cap")), 10, 118, FEdFillerMax, 135);
    Label(FGbFiller, Tr(QStringLiteral("Sched-Ed-Duration-Unit")), 226, 118, nullptr, 80);
    FEdFillerMin = Edit(FGbFiller, "EdFillerMin", Tr(QStringLiteral("Sched-Ed-FillMin-Hnt")), 450, 118, 70);
    Label(FGbFiller, Tr(QStringLiteral("Sched-Ed-FillMin-Cap")), 310, 118, FEdFillerMin, 135);
    FChkFillerAny = Check(FGbFiller, "ChkFillerAny", Tr(QStringLiteral("Sched-Ed-FillAny-Cap")),
                          Tr(QStringLiteral("Sched-Ed-FillAny-Hnt")), 10, 150, 300);
    FChkFillerMult = Check(FGbFiller, "ChkFillerMult", Tr(QStringLiteral("Sched-Ed-FillMult-Cap")),
                           Tr(QStringLiteral("Sched-Ed-FillMult-Hnt")), 320, 150, 320);

    Chain({FChkAbove, FTrkMute, FChkPause, FChkOverRelay, FChkFillers, FEdFillerSrc, FBtnFillerSrc, FChkFillerRec,
           FEdFillerMax, FEdFillerMin, FChkFillerAny, FChkFillerMult});
    // These two switches enable other controls and so have a handler; FChkAbove also changes what
    // is enabled on the options tab.
    for (QCheckBox *c : {FChkAbove, FChkFillers})
        connect(c, &QCheckBox::toggled, this, [this, c] { OptionClick(c); });
    connect(FTrkMute, &QSlider::valueChanged, this, [this] { MuteChange(); });
    connect(FBtnFillerSrc, &QPushButton::clicked, this, [this] { WithOwnDialog([this] { PickPathClick(true); }); });
}

void TSchedEditForm::BuildButtons() {
    // The row stands below the tabs, which end 50 above the bottom: 620 - 42 = 578.
    const int y = height() - 42;
    FBtnTpl = Button(this, "BtnTpl", Tr(QStringLiteral("Sched-Ed-Tpl-Cap")), Tr(QStringLiteral("Sched-Ed-Tpl-Hnt")), 10, y,
                     150, 32);
    FBtnOK = Button(this, "BtnOK", Tr(QStringLiteral("Sched-Ed-OK-Cap")), Tr(QStringLiteral("Sched-Ed-OK-Hnt")), 0, y,
                    150, 32);
    FBtnCancel = Button(this, "BtnCancel", Tr(QStringLiteral("Sched-Ed-Cancel-Cap")),
                        Tr(QStringLiteral("Sched-Ed-Cancel-Hnt")), 0, y, 150, 32);
    for (QPushButton *b : {FBtnTpl, FBtnOK, FBtnCancel})
        FitButtonWidth(b, 150, 300);
    // Laid out from the right, after the widths were fitted. At 150 each, cancel starts at 720 -
    // 10 - 150 = 560 and OK at 560 - 10 - 150 = 400.
    FBtnCancel->move(width() - 10 - FBtnCancel->width(), y);
    FBtnOK->move(FBtnCancel->x() - 10 - FBtnOK->width(), y);
    // Focus on the tab widget is caught by the filter as well and says the current tab.
    Hook(FPages);
    for (QWidget *w : {static_cast<QWidget *>(FBtnTpl), static_cast<QWidget *>(FBtnOK), static_cast<QWidget *>(FBtnCancel)})
        Hook(w);
    setTabOrder(FPages, FBtnTpl);
    setTabOrder(FBtnTpl, FBtnOK);
    setTabOrder(FBtnOK, FBtnCancel);
    // Enter on a field is OK (the action lines keep it for a new line).
    FBtnOK->setAutoDefault(true);
    // Button() switched this off for every button it makes, so it has to be set again after OK is
    // created.
    FBtnOK->setDefault(true);
    connect(FBtnTpl, &QPushButton::clicked, this, [this] { WithOwnDialog([this] { SaveAttributeTemplate(); }); });
    connect(FBtnOK, &QPushButton::clicked, this, [this] { WithOwnDialog([this] { OkClick(); }); });
    // "Cancel" is the presenter's own word on it: a change goes without a
    // question, and that it went is said.
    connect(FBtnCancel, &QPushButton::clicked, this, [this] {
        // A write already sent cannot be cancelled here, so the button behaves like Escape in that
        // case.
        if (FDoc.Writing()) {
            EscapeWhileWriting();
            return;
        }
        if (Changed())
            FCtx.Announce(Tr(QStringLiteral("Sched-Ed-Dropped-Msg")));
        // Calls the base class by name: this form's own reject() would ask whether to drop the
        // change.
        QDialog::reject();
    });
}

TSchedEditState TSchedEditForm::ControlValues() {
    // The controls' own values, every one of them: an event stored from them
    // would stop at its first failing check and hide the changes after it.
    if (!FEvent)
        return {};
    Pull();
    return FState;
}

// More than a question: it also hands the controls' current values to the document.
// EscapeWhileWriting and done() call it for that effect and ignore the result. Without an event
// there is nothing to compare, and the answer is false.
bool TSchedEditForm::Changed() {
    if (!FEvent)
        return false;
    FDoc.Edit(ControlValues());
    return FDoc.Changed();
}

// Called by the copy store, and by done(), for what would be lost. An empty result means there is
// nothing to keep: the form is hidden, has no event or is unchanged. Changed() has pulled the
// controls into FState by then, so the copy built from it is current.
QByteArray TSchedEditForm::UnsavedEvent() {
    if (!isVisible() || !Changed())
        return {};
    // Every control's value as it stands, also one no check would pass.
    FDoc.MarkKept();
    return SchedKeptCopy(*FEvent, FState);
}

// Reached by Escape and by closing the window. The cases are tested in this order: an end with
// nobody present, a write on its way, then an unsent change. Only the last one asks a question; an
// unchanged editor closes at once.
void TSchedEditForm::reject() {
    // Nobody to ask at a log-out: the end kept the change as a copy.
    if (ProgramEndUnattended()) {
        QDialog::reject();
        return;
    }
    if (FDoc.Writing()) {
        // A presenter's end waits for the write within its bound, as for
        // every job, and the answer closes the editor; nothing asks for a key.
        if (ProgramEnding()) {
            // The form stays open for now and closes when Writing() no longer holds.
            CloseWhenJobEnds(this, [this] { return FDoc.Writing(); });
            return;
        }
        EscapeWhileWriting();
        return;
    }
    // Escape after a change: asked first; what is dropped is said.
    if (Changed()) {
        const QString q = Tr(QStringLiteral("Sched-Ed-Drop-Qry"));
        FCtx.Announce(q);
        // Stands for the case where no answer is given: the edit is then kept.
        int answer = mrNo;
        // The "kept" message is said inside the body, because a held answer is taken as soon as
        // the body ends and may close the editor. That is also why FClosedByAnswer is tested
        // afterwards: the dialog has then been accepted, and a reject would turn its result round.
        WithOwnDialog([&] {
            answer = FCtx.Dlg().MessageDlg(QString(), q, mtConfirmation, mbYes | mbNo, mbNo);
            if (answer != mrYes)
                FCtx.Announce(Tr(QStringLiteral("Sched-Ed-Kept-Msg")));
        });
        // The write's answer closed the editor after the question: nothing was dropped.
        if (FClosedByAnswer || answer != mrYes)
            return;
        FCtx.Announce(Tr(QStringLiteral("Sched-Ed-Dropped-Msg")));
    }
    QDialog::reject();
}

// Every way of closing passes through here, since accept() and reject() both call it. The extra
// work is limited to a rejected close during an attended program end with the write still open.
void TSchedEditForm::done(int Result) {
    // A presenter's end past its bound closes the editor while its write
    // still waits: what it holds goes to a copy, named. (With nobody to ask
    // the end kept its copy before any window went.)
    if (Result == QDialog::Rejected && ProgramEnding() && !ProgramEndUnattended() && FDoc.Writing()) {
        // The doc takes what the controls hold now; a copy of exactly that
        // kept before is not written twice.
        Changed();
        // KeptNow() means a copy of these values exists already. If nothing was kept, no copy is
        // named.
        const QByteArray data = FDoc.KeptNow() ? QByteArray() : UnsavedEvent();
        const QString copy = data.isEmpty() ? QString() : Copies().Keep(data);
        if (!copy.isEmpty())
            FCtx.Announce(TransLang(QStringLiteral("PL-Save-Kept-Msg"), {copy}));
    }
    // Has to come last: it hides the form, and UnsavedEvent returns nothing for a hidden one.
    QDialog::done(Result);
}

// Decides what Escape or cancel does during a write. With edits beyond those sent, the editor
// stays open and says so. With nothing but the write outstanding, the first press says that it is
// waiting and the second closes.
void TSchedEditForm::EscapeWhileWriting() {
    Changed(); // the edit state takes what the controls hold now
    if (!FDoc.OnlyTheWrite()) {
        FCtx.SayNew(Tr(QStringLiteral("Sched-Ed-WaitEscMore-Msg")));
        return;
    }
    // Sets the flag and gives its old value: false on the first press, true on the second.
    // TakeAnswer clears it again.
    if (!std::exchange(FCloseAsked, true)) {
        FCtx.SayNew(Tr(QStringLiteral("Sched-Ed-WaitEsc-Msg")));
        return;
    }
    // Closes without the answer. The result is accepted, not rejected, because the values have
    // been sent; the destructor then detaches the form from the document.
    QDialog::accept();
}

// Wrap whatever opens a dialog of this editor in this. Calls may nest: the counter goes back to 0
// only with the outermost one, and the answers held meanwhile are taken there, in the order they
// came.
void TSchedEditForm::WithOwnDialog(const std::function<void()> &Body) {
    ++FOwnDialogs;
    Body();
    if (--FOwnDialogs > 0)
        return;
    // Stops as soon as an answer has closed the editor, so that no further one is taken as if it
    // were still open.
    while (!FHeld.isEmpty() && !FClosedByAnswer) {
        const THeldAnswer held = FHeld.takeFirst();
        TakeAnswer(held.Confirmed, held.Say, held.After);
    }
    // Closed meanwhile: what is left is still said.
    for (const THeldAnswer &held : std::exchange(FHeld, {})) {
        // For these answers just the two callbacks run; neither the flags nor the dialog's result
        // change any more.
        if (held.Say)
            held.Say();
        if (held.After)
            held.After();
    }
}

// Ends one write. An unconfirmed one leaves the editor open with its values, so OK can send them
// again. A confirmed one closes it, unless the controls have changed since the sending. On each of
// the three paths After runs once, behind what is said here.
void TSchedEditForm::TakeAnswer(bool Confirmed, const std::function<void()> &Say, const std::function<void()> &After) {
    // The outcome first, whole with what the editor does with it; then
    // what follows it (the window's line of its list).
    if (Say)
        Say();
    // An answer ends the wait a first Escape asked about: the next write's
    // first Escape says the waiting again.
    FCloseAsked = false;
    if (!Confirmed) {
        if (After)
            After();
        return;
    }
    // Also brings the document up to date with the controls before it compares.
    if (Changed()) {
        // Edited while the write was on its way: that stays here, unsent.
        FCtx.Announce(Tr(QStringLiteral("Sched-Ed-Unsent-Msg")));
        if (After)
            After();
        return;
    }
    // Set before After and accept(), so that reject() and WithOwnDialog, which may still be
    // running further up the call chain, find it when they go on.
    FClosedByAnswer = true;
    if (After)
        After();
    QDialog::accept();
}

// ---------------------------------------------------------------- values

void TSchedEditForm::LoadEventToControls(const TSchedEvent &Ev) {
    FState.Load(Ev);
    Push();
}

// Writes the whole state to the controls. Setting them fires their change handlers, which runs
// UpdateEnables and with it Pull in the middle of the work; FLoading keeps those handlers from
// speaking.
void TSchedEditForm::Push() {
    // The former value is restored at the end, not false: the constructor calls this while it is
    // still loading and has to stay silent afterwards.
    const bool was = FLoading;
    FLoading = true;
    // A copy: the change handlers that run while the controls are set pull
    // the half-set controls back into FState.
    const TSchedEditState s = FState;
    FEdName->setText(s.Name);
    FCbGroup->setEditText(s.Group);
    FChkEnabled->setChecked(s.Enabled);
    // A last blank line needs a line break of its own: the memo counts a
    // final break as no line.
    FMemoAct->setPlainText(s.Actions.join(u'\n') +
                           (!s.Actions.isEmpty() && s.Actions.last().isEmpty() ? QStringLiteral("\n") : QString()));
    (s.Grid ? FRbGrid : FRbFixed)->setChecked(true);
    FEdTime->setText(s.Time);
    FChkUseDate->setChecked(s.UseDate);
    SetDate(FDtDate, s.Date);
    FChkEveryYear->setChecked(s.EveryYear);
    FChkUseDays->setChecked(s.UseDays);
    for (int k = 0; k < 7; ++k)
        FChkDay[k]->setChecked(s.Day[k]);
    FChkUseWeeks->setChecked(s.UseWeeks);
    for (int i = 0; i < 5; ++i)
        FChkWeek[i]->setChecked(s.Week[i]);
    for (int h = 0; h < 24; ++h)
        FChkHour[h]->setChecked(s.Hour[h]);
    FEdMinutes->setText(s.Minutes);
    FEdSeconds->setText(s.Seconds);
    // An index outside the list leaves no entry selected; Pull then reads it as 0. The same goes
    // for the other drop-down lists.
    FCbExpire->setCurrentIndex(s.Expire);
    FEdExpTime->setText(s.ExpTime);
    FChkExpUseDate->setChecked(s.ExpUseDate);
    SetDate(FDtExpDate, s.ExpDate);
    FChkExpEveryYr->setChecked(s.ExpEveryYear);
    FChkDuration->setChecked(s.Duration);
    FEdDuration->setText(s.DurationText);
    FChkDTMFOn->setChecked(s.DTMFOn);
    FEdDTMF->setText(s.DTMF);
    FChkDTMFOnly->setChecked(s.DTMFOnly);
    FChkDTMFExit->setChecked(s.DTMFExit);
    FEdDTMFExit->setText(s.DTMFExitText);
    FChkRepeat->setChecked(s.Repeat);
    FEdRepeatPer->setText(s.RepeatPer);
    FChkRepeatLim->setChecked(s.RepeatLim);
    FEdRepeatCnt->setText(s.RepeatCnt);
    FChkMaxWait->setChecked(s.MaxWait);
    FEdWaitMin->setText(s.WaitMin);
    FEdWaitSec->setText(s.WaitSec);
    FCbWaitAction->setCurrentIndex(s.WaitAction);
    FChkNameTitle->setChecked(s.NameTitle);
    FChkArtwork->setChecked(s.Artwork);
    FEdArtwork->setText(s.ArtworkFN);
    FChkNoIfSched->setChecked(s.NoIfSched);
    FChkNoIfStop->setChecked(s.NoIfStop);
    FCbInsertPos->setCurrentIndex(s.InsertPos);
    FCbInsertAs->setCurrentIndex(s.InsertAs);
    FChkImm->setChecked(s.Imm);
    FChkEarlier->setChecked(s.Earlier);
    FChkShuffle->setChecked(s.Shuffle);
    FChkAbove->setChecked(s.Above);
    FTrkMute->setValue(s.MuteLev);
    FChkPause->setChecked(s.Pause);
    FChkOverRelay->setChecked(s.OverRelay);
    FChkFillers->setChecked(s.Fillers);
    FEdFillerSrc->setText(s.FillerSrc);
    FChkFillerRec->setChecked(s.FillerRec);
    FEdFillerMax->setText(s.FillerMax);
    FEdFillerMin->setText(s.FillerMin);
    FChkFillerAny->setChecked(s.FillerAny);
    FChkFillerMult->setChecked(s.FillerMult);
    // Needed even though the handlers call it: a control set to the value it already had sends no
    // signal. Its Pull also leaves FState holding what the controls made of the values.
    UpdateEnables();
    FLoading = was;
}

// Overwrites the whole of FState from the controls, disabled ones included, so text behind a
// switched-off option is not lost. Nothing is checked here; numbers and times stay as typed. A
// field added to the state needs a line here and one in Push.
void TSchedEditForm::Pull() {
    TSchedEditState &s = FState;
    s.Name = FEdName->text();
    s.Group = FCbGroup->currentText();
    s.Enabled = FChkEnabled->isChecked();
    // The memo's lines as a memo counts them: a final line break opens no line.
    QString text = FMemoAct->toPlainText();
    if (text.endsWith(u'\n'))
        text.chop(1);
    // An empty memo is no line, while one blank line is an empty line of its own, and the block
    // count tells them apart. Push writes {""} as a single break, which makes two blocks and comes
    // back as {""}. {"a", ""} is written with two breaks, one is chopped, and the split gives both
    // lines again.
    s.Actions = text.isEmpty() && FMemoAct->blockCount() <= 1 ? QStringList() : text.split(u'\n');
    s.Grid = FRbGrid->isChecked();
    s.Time = FEdTime->text();
    s.UseDate = FChkUseDate->isChecked();
    s.Date = FDtDate->date();
    s.EveryYear = FChkEveryYear->isChecked();
    s.UseDays = FChkUseDays->isChecked();
    for (int k = 0; k < 7; ++k)
        s.Day[k] = FChkDay[k]->isChecked();
    s.UseWeeks = FChkUseWeeks->isChecked();
    for (int i = 0; i < 5; ++i)
        s.Week[i] = FChkWeek[i]->isChecked();
    for (int h = 0; h < 24; ++h)
        s.Hour[h] = FChkHour[h]->isChecked();
    s.Minutes = FEdMinutes->text();
    s.Seconds = FEdSeconds->text();
    // The index is -1 when nothing is selected; the state gets 0, the first entry.
    s.Expire = qMax(0, FCbExpire->currentIndex());
    s.ExpTime = FEdExpTime->text();
    s.ExpUseDate = FChkExpUseDate->isChecked();
    s.ExpDate = FDtExpDate->date();
    s.ExpEveryYear = FChkExpEveryYr->isChecked();
    s.Duration = FChkDuration->isChecked();
    s.DurationText = FEdDuration->text();
    s.DTMFOn = FChkDTMFOn->isChecked();
    s.DTMF = FEdDTMF->text();
    s.DTMFOnly = FChkDTMFOnly->isChecked();
    s.DTMFExit = FChkDTMFExit->isChecked();
    s.DTMFExitText = FEdDTMFExit->text();
    s.Repeat = FChkRepeat->isChecked();
    s.RepeatPer = FEdRepeatPer->text();
    s.RepeatLim = FChkRepeatLim->isChecked();
    s.RepeatCnt = FEdRepeatCnt->text();
    s.MaxWait = FChkMaxWait->isChecked();
    s.WaitMin = FEdWaitMin->text();
    s.WaitSec = FEdWaitSec->text();
    s.WaitAction = qMax(0, FCbWaitAction->currentIndex());
    s.NameTitle = FChkNameTitle->isChecked();
    s.Artwork = FChkArtwork->isChecked();
    s.ArtworkFN = FEdArtwork->text();
    s.NoIfSched = FChkNoIfSched->isChecked();
    s.NoIfStop = FChkNoIfStop->isChecked();
    s.InsertPos = qMax(0, FCbInsertPos->currentIndex());
    s.InsertAs = qMax(0, FCbInsertAs->currentIndex());
    s.Imm = FChkImm->isChecked();
    s.Earlier = FChkEarlier->isChecked();
    s.Shuffle = FChkShuffle->isChecked();
    s.Above = FChkAbove->isChecked();
    s.MuteLev = FTrkMute->value();
    s.Pause = FChkPause->isChecked();
    s.OverRelay = FChkOverRelay->isChecked();
    s.Fillers = FChkFillers->isChecked();
    s.FillerSrc = FEdFillerSrc->text();
    s.FillerRec = FChkFillerRec->isChecked();
    s.FillerMax = FEdFillerMax->text();
    s.FillerMin = FEdFillerMin->text();
    s.FillerAny = FChkFillerAny->isChecked();
    s.FillerMult = FChkFillerMult->isChecked();
}

// Use this where FState may be behind the controls, as in the summaries: ticking an hour, for
// example, calls no handler that would pull.
const TSchedEditState &TSchedEditForm::State() {
    Pull();
    return FState;
}

// Pulls the controls, lets the state work out what may be used, and applies that. The rules
// themselves are in TSchedEditState::Enables, so this list just maps each flag to its controls.
// Callers may rely on FState being current afterwards.
void TSchedEditForm::UpdateEnables() {
    Pull();
    const TSchedEditEnables e = FState.Enables();
    FEdTime->setEnabled(e.Time);
    for (QWidget *w : {static_cast<QWidget *>(FEdMinutes), static_cast<QWidget *>(FEdSeconds),
                       static_cast<QWidget *>(FGbHours), static_cast<QWidget *>(FBtnHoursAll),
                       static_cast<QWidget *>(FBtnHoursNone)})
        w->setEnabled(e.Grid);
    for (QCheckBox *c : FChkHour)
        c->setEnabled(e.Grid);
    FDtDate->setEnabled(e.Date);
    FChkEveryYear->setEnabled(e.Date);
    // The day and week boxes are set one by one and their group boxes stay enabled, because the
    // switch that turns them on stands inside the same group.
    for (QCheckBox *c : FChkDay)
        c->setEnabled(e.Days);
    for (QCheckBox *c : FChkWeek)
        c->setEnabled(e.Weeks);
    // One flag covers the expiry time and the box for its date; the date itself and its yearly
    // repeat have a flag of their own.
    FEdExpTime->setEnabled(e.ExpTime);
    FChkExpUseDate->setEnabled(e.ExpTime);
    FDtExpDate->setEnabled(e.ExpDate);
    FChkExpEveryYr->setEnabled(e.ExpDate);
    FEdDuration->setEnabled(e.Duration);
    FEdDTMF->setEnabled(e.DTMF);
    FChkDTMFOnly->setEnabled(e.DTMF);
    FEdDTMFExit->setEnabled(e.DTMFExit);
    FEdRepeatPer->setEnabled(e.RepeatPer);
    FChkRepeatLim->setEnabled(e.RepeatPer);
    FEdRepeatCnt->setEnabled(e.RepeatCnt);
    FEdWaitMin->setEnabled(e.Wait);
    FEdWaitSec->setEnabled(e.Wait);
    FCbWaitAction->setEnabled(e.Wait);
    // These go with NotAbove, while the mute level, pause and relay further down go with
    // AboveParts.
    for (QWidget *w : {static_cast<QWidget *>(FChkNameTitle), static_cast<QWidget *>(FChkArtwork),
                       static_cast<QWidget *>(FCbInsertPos), static_cast<QWidget *>(FCbInsertAs),
                       static_cast<QWidget *>(FChkImm), static_cast<QWidget *>(FChkEarlier),
                       static_cast<QWidget *>(FChkShuffle)})
        w->setEnabled(e.NotAbove);
    FEdArtwork->setEnabled(e.ArtworkFN);
    FBtnArtwork->setEnabled(e.ArtworkFN);
    FTrkMute->setEnabled(e.AboveParts);
    FChkPause->setEnabled(e.AboveParts);
    FChkOverRelay->setEnabled(e.AboveParts);
    for (QWidget *w : {static_cast<QWidget *>(FEdFillerSrc), static_cast<QWidget *>(FBtnFillerSrc),
                       static_cast<QWidget *>(FChkFillerRec), static_cast<QWidget *>(FEdFillerMax),
                       static_cast<QWidget *>(FEdFillerMin), static_cast<QWidget *>(FChkFillerAny),
                       static_cast<QWidget *>(FChkFillerMult)})
        w->setEnabled(e.Fillers);
    // Written here as well as in MuteChange: a level of 0 is the slider's starting value, so
    // loading it sends no change signal and the label would stay empty.
    FLblMute->setText(TransLang(QStringLiteral("Sched-Ed-Mute-Val"), {FTrkMute->value()}));
}

// ---------------------------------------------------------------- speech

bool TSchedEditForm::eventFilter(QObject *Watched, QEvent *Event) {
    // This branch is empty on purpose, so that such a focus event does not fall into the one below
    // and get spoken.
    if (Event->type() == QEvent::FocusIn && FocusSpeechHeld()) {
        // A page step on its way: it says where it arrived.
    } else if (Event->type() == QEvent::FocusIn) {
        // Both objects count as the tab row; other widgets are announced as controls.
        if (Watched == FPages->tabBar() || Watched == FPages)
            AnnounceTab();
        else if (auto *w = qobject_cast<QWidget *>(Watched))
            ControlEnter(w);
    } else if (!FMemoAct) {
        // The tab bar is watched before the memo exists.
    } else if (Watched == FMemoAct->viewport() && Event->type() == QEvent::MouseButtonRelease) {
        // Spoken on release, when the press has already moved the caret. The same holds for the
        // keys below, and a key that stays on the line says nothing.
        SpeakActionLine(false);
    } else if (Watched == FMemoAct && Event->type() == QEvent::KeyRelease) {
        SpeakActionLine(false);
    }
    return QDialog::eventFilter(Watched, Event);
}

// Says a control as it gets the focus. The memo adds its current line, and a day, week or hour box
// adds the summary of its group when the focus comes from outside that group. Everything else goes
// to the general FormFieldEnter.
void TSchedEditForm::ControlEnter(QWidget *Control) {
    if (Control == FMemoAct) {
        FLastGroup = 0;
        // Its hint and its text, as any field says them as it is entered.
        FieldFocusSet(FMemoAct);
        FCtx.SayNew(DescribeControl(FMemoAct, true));
        // The line is forced, so it is said even if it is the one spoken last. Forced lines use
        // Announce and are thus added behind the field's description.
        FLastActLine = -1;
        SpeakActionLine(true);
        return;
    }
    auto inGroup = [Control](const auto &Boxes) {
        for (QWidget *b : Boxes)
            if (b == Control)
                return true;
        return false;
    };
    // The numbers 1 to 3 serve just to compare with FLastGroup; 0 stands for no group.
    int group = 0;
    QString summary;
    if (inGroup(FChkHour)) {
        group = 1;
        summary = State().HoursSummary();
    } else if (inGroup(FChkDay)) {
        group = 2;
        summary = State().DaysSummary();
    } else if (inGroup(FChkWeek)) {
        group = 3;
        summary = State().WeeksSummary();
    }
    // Moving from hour 5 to hour 6 says the box alone. Coming from a text field into the hours
    // says the summary first, and leaving the group sets FLastGroup back to 0.
    if (group == 0 || group == FLastGroup) {
        FLastGroup = group;
        FormFieldEnter(Control);
        return;
    }
    FieldFocusSet(Control);
    FCtx.SayNew(summary + u' ' + DescribeControl(Control, true));
    FLastGroup = group;
}

// Reached from the tab change and from focus on the tab row. It keeps quiet while loading and
// while a page step or ShowFailure holds the focus speech, as those say the tab themselves.
void TSchedEditForm::AnnounceTab() {
    if (FLoading || !FPages->currentWidget() || FocusSpeechHeld())
        return;
    FCtx.SayNew(TransLang(QStringLiteral("Sched-Ed-Tab-Msg"), {FPages->tabText(FPages->currentIndex())}));
}

void TSchedEditForm::OptionClick(QCheckBox *Box) {
    // Comes before the loading test, since enabling is needed then too. It also pulls the
    // controls, so the summaries below can read FState directly.
    UpdateEnables();
    if (FLoading)
        return;
    if (Box == FChkUseDays)
        FCtx.SayNew(FState.DaysSummary());
    else if (Box == FChkUseWeeks)
        FCtx.SayNew(FState.WeeksSummary());
    else if (Box == FChkAbove)
        FCtx.SayNew(TrBool(Box->isChecked(), QStringLiteral("Sched-Ed-Above-Msg")));
    else
        FCtx.SayNew(Box->toolTip());
}

void TSchedEditForm::TimeTypeClick(QRadioButton *Button) {
    UpdateEnables();
    if (!FLoading)
        FCtx.SayNew(Button->toolTip());
}

void TSchedEditForm::ExpireChange() {
    UpdateEnables();
    if (FLoading)
        return;
    // The last entry is said by its warning text in place of its caption.
    FCtx.SayNew(FCbExpire->currentIndex() == 3 ? Tr(QStringLiteral("Sched-Ed-Exp-Warn-Spk")) : FCbExpire->currentText());
}

void TSchedEditForm::MuteChange() {
    // The label follows the slider during loading as well; just the speech is held back.
    FLblMute->setText(TransLang(QStringLiteral("Sched-Ed-Mute-Val"), {FTrkMute->value()}));
    if (!FLoading)
        FCtx.SayNew(FLblMute->text());
}

// The hour boxes have no toggle handler of their own, so 24 changes lead to one spoken summary.
// State() is needed because none of them has been pulled yet.
void TSchedEditForm::HoursSet(bool On) {
    for (QCheckBox *c : FChkHour)
        c->setChecked(On);
    if (!FLoading)
        FCtx.SayNew(State().HoursSummary());
}

// ---------------------------------------------------------------- action lines

int TSchedEditForm::CaretLine() const { return FMemoAct->textCursor().blockNumber(); }

// Shows FState.Actions after a wizard or delete step and puts the caret at the start of the given
// line. setPlainText throws the caret back to the top, so it is set afterwards; a negative line
// means the first.
void TSchedEditForm::SetMemoLines(int Line) {
    const bool was = FLoading;
    FLoading = true;
    FMemoAct->setPlainText(FState.Actions.join(u'\n'));
    FLoading = was;
    QTextCursor c(FMemoAct->document()->findBlockByNumber(qMax(0, Line)));
    c.movePosition(QTextCursor::StartOfBlock);
    FMemoAct->setTextCursor(c);
}

// Says the action line under the caret, if the option is on. Unforced calls come with every key
// and click, so they are dropped while the caret stays on the line said last.
void TSchedEditForm::SpeakActionLine(bool Force) {
    if (!FChkSpeakAct->isChecked())
        return;
    const int y = CaretLine();
    Pull();
    // The memo can show one block more than there are actions. After "a" and a line break the
    // caret may be in block 1 while there is just action 0, and then nothing is said.
    if (y < 0 || y >= FState.Actions.size())
        return;
    if (y == FLastActLine && !Force)
        return;
    FLastActLine = y;
    const QString text = FState.ActionLineText(y);
    // A forced line follows something just said and is added behind it; otherwise the caret has
    // moved on and the new line is said through SayNew.
    if (Force)
        FCtx.Announce(text);
    else
        FCtx.SayNew(text);
}

void TSchedEditForm::UpdateActionsHint() {
    SetHint(FMemoAct, TrBool(FChkSpeakAct->isChecked(), QStringLiteral("Sched-Ed-Actions-Hnt")));
}

// Stores the choice at once, apart from the event: cancelling the editor does not take it back.
// The line is then forced, which says nothing if the option has just been switched off.
void TSchedEditForm::SpeakActClick() {
    FCtx.WriteBool(QStringLiteral("SchedSpeakActions"), FChkSpeakAct->isChecked());
    FCtx.SayNew(TrBool(FChkSpeakAct->isChecked(), QStringLiteral("Sched-Ed-SpeakAct-Msg")));
    UpdateActionsHint();
    FLastActLine = -1;
    SpeakActionLine(true);
}

// Opens the command line editor for the line at the caret, or with an empty one for a new line.
// FState and the memo are changed after it reports success, so giving up leaves both as they were.
void TSchedEditForm::WizardEditClick(bool New) {
    Pull();
    int caret = CaretLine();
    // The caret can stand in the empty block behind the last action, which is no line of the
    // state; -1 says that there is none.
    if (caret >= FState.Actions.size())
        caret = -1;
    const int y = FState.WizardTargetLine(caret, New);
    QString line = New || y < 0 ? QString() : FState.Actions.at(y);
    if (!FCtx.EditCommandLine || !FCtx.EditCommandLine(line))
        return;
    const int at = FState.ApplyWizardLine(New ? -1 : y, line);
    SetMemoLines(at);
    FMemoAct->setFocus();
    // at counts from 0, and speech counts from 1.
    FCtx.Announce(TransLang(QStringLiteral("Sched-Ed-Wiz-OK-Msg"), {at + 1}));
}

void TSchedEditForm::WizardDeleteClick() {
    Pull();
    // The state decides which line goes, where the caret lands and what is said. The message is
    // announced also when nothing was deleted.
    const TSchedEditState::TDeleteResult r = FState.DeleteActionLine(CaretLine());
    if (r.Deleted) {
        SetMemoLines(r.Caret);
        // The line now under the caret may have the number of the one spoken last; resetting makes
        // the next key or click say it.
        FLastActLine = -1;
    }
    FCtx.Announce(r.Message);
}

void TSchedEditForm::PickPathClick(bool Folder) {
    QLineEdit *edit = Folder ? FEdFillerSrc : FEdArtwork;
    QString path = edit->text().trimmed();
    // With no picker set, or when it returns false, the field keeps its text and nothing is said.
    if (!FCtx.PickPath || !FCtx.PickPath(path, Folder))
        return;
    edit->setText(path);
    FCtx.Announce(TransLang(QStringLiteral("Sched-Ed-Pick-Msg"), {path}));
}

// ---------------------------------------------------------------- OK and template

QWidget *TSchedEditForm::FieldOf(TSchedEdField Field) const {
    // For the groups of hours, days and weeks the first box stands for all. efNone gives null,
    // which ShowFailure has to expect.
    switch (Field) {
    case efName: return FEdName;
    case efActions: return FMemoAct;
    case efTime: return FEdTime;
    case efFirstHour: return FChkHour[0];
    case efFirstDay: return FChkDay[0];
    case efFirstWeek: return FChkWeek[0];
    case efExpTime: return FEdExpTime;
    case efDuration: return FEdDuration;
    case efRepeatPer: return FEdRepeatPer;
    case efRepeatCnt: return FEdRepeatCnt;
    case efWaitMin: return FEdWaitMin;
    case efWaitSec: return FEdWaitSec;
    case efFillerMax: return FEdFillerMax;
    case efFillerMin: return FEdFillerMin;
    case efNone: break;
    }
    return nullptr;
}

// Brings the user to what a check refused: it opens the tab, focuses the field, sets the caret,
// and then says the reason and the place. A result without a field still opens its tab.
void TSchedEditForm::ShowFailure(const TSchedStoreResult &R) {
    static const QList<QWidget *TSchedEditForm::*> tabs{&TSchedEditForm::FTabGen, &TSchedEditForm::FTabTime,
                                                         &TSchedEditForm::FTabExp, &TSchedEditForm::FTabRep,
                                                         &TSchedEditForm::FTabOpt, &TSchedEditForm::FTabOver};
    QWidget *page = this->*tabs.at(int(R.Tab));
    QWidget *f = FieldOf(R.Focus);
    // Read before the page is switched; the tab is named just when it is not the one already open.
    const bool paged = FPages->currentWidget() != page;
    {
        // The page and the field are reached unannounced: the reason is said
        // first, then where the focus went, queued behind it.
        TFocusSpeechHold hold;
        // The page first, since a field on a hidden page cannot take the focus. The hold ends with
        // this block, before anything is said.
        FPages->setCurrentWidget(page);
        if (f)
            f->setFocus();
    }
    // A negative line means that the failure does not point into the action lines.
    if (R.CaretLine >= 0) {
        QTextCursor c(FMemoAct->document()->findBlockByNumber(R.CaretLine));
        FMemoAct->setTextCursor(c);
    }
    if (!R.Key.isEmpty())
        FCtx.Announce(Tr(R.Key));
    QString where = paged ? TransLang(QStringLiteral("Sched-Ed-Tab-Msg"), {FPages->tabText(FPages->currentIndex())})
                          : QString();
    if (f) {
        FieldFocusSet(f);
        // Makes the next move into a box group say its summary again.
        FLastGroup = 0;
        where += (where.isEmpty() ? QString() : QStringLiteral(", ")) + DescribeControl(f, true);
    }
    if (!where.isEmpty())
        FCtx.Announce(where);
    if (f == FMemoAct) {
        // After the memo's description the refused line itself is said, if speaking the lines is
        // on.
        FLastActLine = -1;
        SpeakActionLine(true);
    }
}

// Checks the controls and passes the event on. Until all checks have passed, neither the caller's
// event nor the document changes. A failure is shown and leaves the editor open.
void TSchedEditForm::OkClick() {
    if (!FEvent)
        return;
    Pull();
    // The checks write as they go: a scratch copy takes that, so a refused OK
    // leaves nothing half-stored in the caller's event for a later OK to send.
    TSchedEvent scratch;
    scratch.Assign(FEvent);
    const TSchedContext &ctx = FCtx;
    // Called for doubts that do not forbid storing. The question is spoken as well as shown, and
    // whatever is not a yes counts as no.
    const TSchedStoreResult r = FState.Store(scratch, true, [&ctx](const QString &Message) {
        ctx.Announce(Message);
        return ctx.Dlg().MessageDlg(QString(), Message, mtWarning, mbYes | mbNo, mbNo) == mrYes;
    });
    if (r.Ok) {
        // The write takes these values; the edit goes on with them.
        FDoc.Edit(FState);
        FEvent->Assign(&scratch);
        // With a sender the editor stays open until TakeAnswer closes it. Without one the accepted
        // dialog is the result, and the caller finds the values in its event.
        if (FDoc.Send) {
            FDoc.Send();
            return;
        }
        accept();
        return;
    }
    ShowFailure(r);
}

void TSchedEditForm::SaveAttributeTemplate() {
    const QString q = Tr(QStringLiteral("Sched-Ed-Tpl-Qry"));
    // Asked before the event is tested or anything is pulled; a no is confirmed in speech.
    if (!FCtx.Ask(q, mbNo)) {
        FCtx.Announce(Tr(QStringLiteral("Sched-Ed-Tpl-Abrt-Msg")));
        return;
    }
    if (!FEvent)
        return;
    Pull();
    TSchedStoreResult failed;
    const QString key = FState.SaveAsTemplate(*FEvent, &failed);
    // An empty key means that the state refused; the reason is then in failed and is shown as for
    // OK. Otherwise the key names the text to be said.
    if (key.isEmpty()) {
        ShowFailure(failed);
        return;
    }
    FCtx.Announce(Tr(key));
}

// Runs the editor modally on Ev and returns true when it was accepted. With a sender in Doc that
// can also mean that it was closed by a second Escape before the write was answered, so true alone
// does not prove that the change was taken.
bool EditSchedEvent(const TSchedContext &Ctx, TSchedEvent &Ev, const QStringList &Groups, bool IsNew,
                    TSchedEditDoc &Doc) {
    TSchedEditForm form(Ctx, &Ev, Doc, Groups, IsNew);
    Ctx.Announce(form.windowTitle());
    // A kept edit that its checks refuse: what cannot be stored is said, and
    // the focus is on it, once the editor is up.
    if (form.OpenedOnKept())
        QTimer::singleShot(0, &form, [f = &form] { f->SayWhatCannotBeStored(); });
    const bool ok = Ctx.Dlg().ShowModal(QStringLiteral("SchedEdit"), [&form] { return form.exec() == QDialog::Accepted; });
    // The form is about to be destroyed, so the remembered field focus is cleared after it closes.
    FieldFocusReset();
    return ok;
}
