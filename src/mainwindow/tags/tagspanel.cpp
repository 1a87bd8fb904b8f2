#include "tagspanel.h"

#include "mainwindow/shell/bilder.h"
#include "core/dialogs.h"
#include "core/entrykinds.h"
#include "core/settings/standortini.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "cuecopyopener.h"
#include "cueeditor.h"
#include "library/libraryservices.h"
#include "library/previewplayer.h"
#include "mainwindow/shell/mainstate.h"
#include "taggriddelegate.h"
#include "tagshost.h"
#include "widgets/focusannounce.h"
#include "widgets/windowpolicy.h"
#include "widgets/layouthelpers.h"
#include "widgets/paintbox.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QBoxLayout>
#include <QDateTime>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolBar>
#include <cmath>
#include <utility>

namespace {
constexpr int TableRole = Qt::UserRole;
constexpr int ReadOnlyRole = Qt::UserRole + 1;

QString CueName(int Row, const char *Part) {
    return QStringLiteral("Cue%1").arg(Row, 2, 10, QLatin1Char('0')) + QLatin1String(Part);
}

// The parts of a cue row, in the order the row holds them.
const char *const CueParts[] = {"Radio", "StaticText", "PlayButton", "DelButton"};
} // namespace

QString TagDateText(const QString &Value) {
    bool ok = false;
    // Stored by the program in the C locale's form; the workstation's own
    // number format (a decimal comma) must not turn it into garbage.
    const double serial = QLocale::c().toDouble(Value.trimmed(), &ok);
    if (!ok || !std::isfinite(serial) || std::fabs(serial) > 2958465.0)
        return Value;
    // The whole number counts calendar days from 1899-12-30, the fraction is
    // the time of day (also for dates before, where only the days are
    // negative). Neither is a span of time: adding milliseconds to a local
    // base would shift every date across a daylight-saving change.
    const double whole = std::trunc(serial);
    qint64 ms = std::llround(std::fabs(serial - whole) * 86400000.0);
    QDate date = QDate(1899, 12, 30).addDays(qint64(whole));
    if (ms >= 86400000) {
        ms -= 86400000;
        date = date.addDays(1);
    }
    return date.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') +
           QTime(0, 0).addMSecs(int(ms)).toString(QStringLiteral("hh:mm:ss"));
}

int CueRadioWidth(const QList<int> &CaptionWidths, int PlayLeft, int StaticWidth) {
    int w = 113;
    for (int c : CaptionWidths)
        w = qMax(w, c + 22);
    w = qMin(w, PlayLeft - StaticWidth - 27);
    return w <= 112 ? 113 : w;
}

TTagsPanel::TTagsPanel(ITagsHost &Host) : QObject(&Host.Window()), FHost(Host), FFrame(Host.Panel()) {
    setObjectName(QStringLiteral("TagsPanel"));
    Build();
    FEditor = new TCueEditor(Host, this);
    new TCueCopyOpener(Host, *this);

    // The panel's own handlers, and the editor's behind its controls.
    Host.SetHandler(QStringLiteral("BitBtnTagsClick"), [this] { BitBtnTagsClick(); });
    Host.BindHandler(Host.TagsButton(), QStringLiteral("OnClick"), QStringLiteral("BitBtnTagsClick"));
    Host.SetHandler(QStringLiteral("FormResizeTags"), [this] {
        LayoutCueRows();
        if (Shown())
            ::TagsWaveLoad();
    });
    Host.SetHandler(QStringLiteral("TagsEnableActions"), [this] { FEditor->TagsEnableActions(); });
    Host.SetHandler(QStringLiteral("TagsNav"), [this](const THandlerCall &C) { FEditor->TagsNav(C.Sender, C.Key != 0); });
    Host.SetHandler(QStringLiteral("TagsCueClick"), [this](const THandlerCall &C) { FEditor->TagsCueClick(C.Sender); });
    // Keys: L and K step by the key's milliseconds; F1..F10 ask first
    // whether the cue is locked (it then says so itself).
    Host.SetHandler(QStringLiteral("TagsStep"), [this](const THandlerCall &C) { FEditor->TagsStep(C.Key); });
    Host.SetHandler(QStringLiteral("CueLockedSpeak"),
                    [this](const THandlerCall &C) { C.Handled = FEditor->CueLockedSpeak(C.Key); });
    // The waveform's and the tag tools' controls.
    struct TFwd {
        const char *Handler;
        void (*Fn)(QObject *);
    };
    const TFwd fwds[] = {
        {"TagsTrimVT1Execute", ::BitBtnTrimVTClick},
        {"BtnSetGainClick", ::BtnSetGainClick},
        {"BitBtnCalcBPMClick", ::BitBtnCalcBPMClick},
        {"BitBtnFetchTagsClick", ::BitBtnFetchTagsClick},
        {"BitBtnFetchYearClick", ::BitBtnFetchYearClick},
        {"TrackGainTracking", ::TrackGainTracking},
    };
    for (const TFwd &f : fwds) {
        auto fn = f.Fn;
        Host.SetHandler(QLatin1String(f.Handler), [fn](const THandlerCall &C) { fn(C.Sender); });
    }
    if (QTimer *t = Host.CueTimer())
        connect(t, &QTimer::timeout, this, [this] { FEditor->CueTimerTimer(); });
}

bool TTagsPanel::eventFilter(QObject *Watched, QEvent *Event) {
    // A left click in the waveform seeks there.
    if (Event->type() == QEvent::MouseButtonPress && Watched->objectName() == QLatin1String("PaintBoxWave")) {
        auto *m = static_cast<QMouseEvent *>(Event);
        if (m->button() == Qt::LeftButton) {
            const QPoint p = m->position().toPoint();
            ::PaintBoxWaveMouseDown(Watched, p.x(), p.y());
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}

void TTagsPanel::Build() {
    QFrame *pnl = FFrame;
    auto *l = new QVBoxLayout(pnl);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);

    // The waveform with its tool bar.
    auto *wave = new QWidget(pnl);
    wave->setObjectName(QStringLiteral("PnlWave"));
    auto *wl = new QVBoxLayout(wave);
    wl->setContentsMargins(0, 0, 0, 0);
    auto *tb = new QToolBar(wave);
    tb->setObjectName(QStringLiteral("ToolBarWave"));
    for (const char *a : {"TagsBeg1", "TagsFRew1", "TagsRew1", "TagsPre1", "TagsPlay1", "TagsFor1", "TagsFFor1",
                          "TagsEnd1", "TagsSet1", "TagsUndo1", "TagsSave1", "TagsQuit1", "TagsTrimVT1"})
        if (QAction *act = FHost.Action(QLatin1String(a)))
            tb->addAction(act);
    FPos = new QLabel(SpokenNumber(0, 2), tb);
    FPos->setObjectName(QStringLiteral("LblTagsPos"));
    tb->addWidget(FPos);
    auto *paint = new TPaintBox(wave);
    paint->setObjectName(QStringLiteral("PaintBoxWave"));
    paint->setMinimumHeight(60);
    paint->installEventFilter(this);
    wl->addWidget(tb);
    wl->addWidget(paint, 1);
    l->addWidget(wave, 1);
    FControls.Wave = wave;
    FControls.PaintBox = paint;
    FControls.Pos = FPos;

    // Cue rows and gain controls beside the tag grid.
    auto *ctrls = new QWidget(pnl);
    ctrls->setObjectName(QStringLiteral("PnlTagsCtrls"));
    auto *cl = new QHBoxLayout(ctrls);
    cl->setContentsMargins(0, 0, 0, 0);
    FCues = new QScrollArea(ctrls);
    FCues->setObjectName(QStringLiteral("ScrBoxTagsCues"));
    FCues->setFocusPolicy(Qt::StrongFocus);
    FCues->setWidgetResizable(true);
    FCueBox = new QWidget(FCues);
    auto *g = new QGridLayout(FCueBox);
    g->setContentsMargins(3, 2, 3, 2);
    g->setVerticalSpacing(1);
    for (int r = 1; r <= 10; ++r) {
        auto *rb = new QRadioButton(FCueBox);
        rb->setObjectName(CueName(r, "Radio"));
        auto *st = new QLabel(SpokenNumber(0, 2), FCueBox);
        st->setObjectName(CueName(r, "StaticText"));
        st->setFixedWidth(70);
        st->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *play = new QPushButton(FCueBox);
        play->setObjectName(CueName(r, "PlayButton"));
        play->setIcon(BilderIcon(ImgCuePrev));
        play->setEnabled(false);
        auto *del = new QPushButton(QStringLiteral("X"), FCueBox);
        del->setObjectName(CueName(r, "DelButton"));
        del->setEnabled(false);
        g->addWidget(rb, r - 1, 0);
        g->addWidget(st, r - 1, 1);
        g->addWidget(play, r - 1, 2);
        g->addWidget(del, r - 1, 3);
        FRadios << rb;
        FCueRows << rb << st << play << del;
        for (QWidget *w : {static_cast<QWidget *>(rb), static_cast<QWidget *>(play), static_cast<QWidget *>(del)})
            FHost.BindHandler(w, QStringLiteral("OnClick"), QStringLiteral("TagsCueClick"));
    }
    g->setColumnStretch(4, 1);
    auto *gain = new QWidget(FCueBox);
    gain->setObjectName(QStringLiteral("PnlTagsGain"));
    auto *gl = new QGridLayout(gain);
    gl->setContentsMargins(0, 4, 0, 0);
    auto *trackGain = new QSlider(Qt::Horizontal, gain);
    trackGain->setObjectName(QStringLiteral("TrackGain"));
    trackGain->setRange(-100, 100);
    auto *lblGain = new QLabel(SpokenNumber(0, 1) + QStringLiteral(" dB"), gain);
    lblGain->setObjectName(QStringLiteral("LblGain"));
    auto *lufs = new QSpinBox(gain);
    lufs->setObjectName(QStringLiteral("SpinEditTargetLufs"));
    lufs->setRange(-30, -3);
    lufs->setValue(-16);
    gl->addWidget(trackGain, 0, 0, 1, 2);
    gl->addWidget(lblGain, 0, 2);
    gl->addWidget(lufs, 1, 0);
    FControls.TrackGain = trackGain;
    FControls.LblGain = lblGain;
    FControls.TargetLufs = lufs;
    int col = 1;
    QAbstractButton **btns[] = {&FControls.SetGain, &FControls.CalcBPM, &FControls.FetchTags, &FControls.FetchYear};
    for (const char *b : {"BtnSetGain", "BitBtnCalcBPM", "BitBtnFetchTags", "BitBtnFetchYear"}) {
        auto *btn = new QPushButton(QLatin1String(b), gain);
        btn->setObjectName(QLatin1String(b));
        gl->addWidget(btn, col < 3 ? 1 : 2, col < 3 ? col : col - 3);
        FHost.BindHandler(btn, QStringLiteral("OnClick"), QLatin1String(b) + QStringLiteral("Click"));
        *btns[col - 1] = btn;
        ++col;
    }
    FHost.BindHandler(trackGain, QStringLiteral("OnTracking"), QStringLiteral("TrackGainTracking"));
    FHost.BindHandler(lufs, QStringLiteral("OnChange"), QStringLiteral("TagsEnableActions"));
    g->addWidget(gain, 10, 0, 1, 5);
    FCues->setWidget(FCueBox);

    auto *tagsBox = new QScrollArea(ctrls);
    tagsBox->setObjectName(QStringLiteral("ScrBoxTagsTags"));
    tagsBox->setWidgetResizable(true);
    // The grid in it takes the focus; the box around it is no stop of its own.
    tagsBox->setFocusPolicy(Qt::NoFocus);
    FGrid = new QTableWidget(0, 2, tagsBox);
    FGrid->setObjectName(QStringLiteral("ValueListEditor1"));
    FGrid->verticalHeader()->hide();
    FGrid->setColumnWidth(0, 150);
    FGrid->setColumnWidth(1, 103);
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setTabKeyNavigation(false);
    FGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    // A value typed is the row's value key by key, not only once its editor closes.
    auto *cells = new TTagGridDelegate(FGrid);
    FGrid->setItemDelegate(cells);
    // After the grid's own handling (the focus back on the grid).
    connect(cells, &QAbstractItemDelegate::closeEditor, this, [this] {
        const int row = std::exchange(FLaterRow, -1);
        if (row > 0 && FEditor->Saving())
            SayNotInSave(row);
    });
    tagsBox->setWidget(FGrid);
    cl->addWidget(FCues, 3);
    cl->addWidget(tagsBox, 2);
    l->addWidget(ctrls, 2);

    connect(FGrid, &QTableWidget::currentCellChanged, this, [this](int Row, int Col, int, int) {
        if (!FFilling && Row >= 0)
            SelectCell(Col, Row + 1);
    });
    connect(FGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *It) {
        if (!FFilling && It)
            SetEditText(It->column(), It->row() + 1, It->text());
    });

    // Shown, the panel takes the whole left area in place of the pages.
    pnl->setMinimumHeight(0);
    pnl->setMaximumHeight(QWIDGETSIZE_MAX);
    if (auto *box = qobject_cast<QBoxLayout *>(pnl->parentWidget() ? pnl->parentWidget()->layout() : nullptr))
        box->setStretchFactor(pnl, 1);
}

QWidget *TTagsPanel::CueControl(int Row, const char *Part) const {
    if (Row < 1 || Row > 10 || !Part)
        return nullptr;
    for (int p = 0; p < 4; ++p)
        if (qstrcmp(Part, CueParts[p]) == 0)
            return FCueRows.value((Row - 1) * 4 + p);
    return nullptr;
}

void TTagsPanel::StartUp() {
    if (TStandortIni *ini = FHost.MainIni(); ini && FControls.TargetLufs)
        FControls.TargetLufs->setValue(ini->ReadInteger(QStringLiteral("Start"), QStringLiteral("TargetLUFS"), -16));
}

void TTagsPanel::ApplyTexts() {
    FGrid->setToolTip(Tr(QStringLiteral("Tags-VLE-Hnt")));
    FGrid->setHorizontalHeaderLabels({Tr(QStringLiteral("Tags-VLE-Name")), Tr(QStringLiteral("Tags-VLE-Value"))});
    // The row buttons say what they do to which cue: the play button shows
    // only a picture, the delete button only an "X".
    for (int r = 1; r <= FRadios.size(); ++r) {
        const QString cue = PlainCaption(FRadios.at(r - 1)->text());
        const std::pair<const char *, const char *> parts[] = {{"PlayButton", "Cue-Row-Play-Hnt"},
                                                               {"DelButton", "Cue-Row-Del-Hnt"}};
        for (const auto &[part, key] : parts)
            if (QWidget *b = CueControl(r, part)) {
                const QString text = TransLang(QLatin1String(key), {cue});
                b->setToolTip(text);
                b->setAccessibleName(text);
            }
    }
    FCues->setToolTip(Tr(QStringLiteral("Cue-Rows-Hnt")));
    FCues->setAccessibleName(FCues->toolTip());
    FEditor->ShowCueLines();
    LayoutCueRows();
}

bool TTagsPanel::Shown() const { return FFrame && !FFrame->isHidden(); }

bool TTagsPanel::Changed() const { return FEditor->Changed(); }

void TTagsPanel::BitBtnTagsClick() {
    if (Shown())
        Close();
    else
        Open();
}

void TTagsPanel::Open() {
    // 1. Without a database or playout system there is nothing to edit.
    QAbstractButton *tags = FHost.TagsButton();
    if (!tags || tags->isHidden() || !FFrame) {
        StatusAdd(Tr(QStringLiteral("Cue-NoSource-Spk")), true);
        return;
    }
    // 2. The panel in place of the left pages.
    QWidget *opener = QApplication::focusWidget();
    FOpener = opener && opener->window() == &FHost.Window() && !FFrame->isAncestorOf(opener) ? opener : nullptr;
    FFrame->show();
    FHost.ShowLeftPages(false);
    FHost.SetLiveAllowed(false);
    CueAuditionPos = 0;
    CurCue = -1;
    // 3.
    StatusNew(TransLang(QStringLiteral("Cue-Open-Spk"), {FHost.PlayerTitle()}));
    // 4. Load, the beep of the cue audition, the focus on the cue rows.
    FEditor->TagsLoad();
    FEditor->TagsEnableActions();
    TPreviewPlayer *player = LibraryPlayer();
    BeepStream = player ? quint32(qMax(0, player->MakeTestTone(1000, 200))) : 0;
    LayoutCueRows();
    // The focus lands on the first cue row the presenter may choose, which
    // says its name, not on the box around the rows.
    QWidget *first = FCues;
    for (QAbstractButton *rb : std::as_const(FRadios))
        if (rb->isEnabled()) {
            first = rb;
            break;
        }
    // The opening and what the load said are heard whole; the row's name
    // follows them instead of cutting them off.
    {
        TFocusSpeechHold hold;
        first->setFocus();
    }
    if (first->hasFocus() && !first->toolTip().isEmpty())
        StatusAdd(first->toolTip(), true);
}

void TTagsPanel::Close() {
    // 1./2. Unsaved changes: save, discard or stay. A voice track's are
    // dropped unasked, and the close says so.
    const bool dropped = TagsVTOrMessage && FEditor->Changed();
    if (!AskUnsaved(QStringLiteral("Cue-Chg-Panel-Qry"), false, [this] {
            if (Shown())
                Close();
        }))
        return;
    // What the close did is said before the focus that comes back.
    DeferFocusSpeech(true);
    FEditor->Closed();
    // 3.
    if (FFrame)
        FFrame->hide();
    FHost.ShowLeftPages(true);
    FHost.SetLiveAllowed(true);
    // A refused tone frees the one before.
    if (TPreviewPlayer *player = LibraryPlayer())
        player->MakeTestTone(0, 0);
    BeepStream = 0;
    for (QAbstractButton *rb : FRadios) {
        rb->setAutoExclusive(false);
        rb->setChecked(false);
        rb->setAutoExclusive(true);
    }
    // The close is heard, then the control the presenter came from, which
    // has the keys again (the left pages are back); nothing cuts the close
    // off, and the status line shows where the keys go.
    HoldSpeechPurge(true);
    QPointer<QWidget> opener = FOpener;
    FOpener.clear();
    const QString closed = Tr(QStringLiteral("Cue-Close-Spk"));
    SayOnceSettled(dropped ? Tr(QStringLiteral("Cue-VT-Drop-Spk")) + QLatin1Char(' ') + closed : closed, [opener] {
        ReturnFocusTo(opener);
        DeferFocusSpeech(false);
    });
}

void TTagsPanel::SayOnceSettled(const QString &Text, const std::function<void()> &Then) {
    // After a question box the window takes the focus back a moment later,
    // and the field that gets it is announced anew: what the close did is
    // said after that, so the announcement does not cut it off.
    QPointer<QWidget> window = &FHost.Window();
    auto settled = [window] { return !QApplication::activeModalWidget() && QApplication::activeWindow() == window; };
    auto say = [Text, Then] {
        StatusAdd(Text, true);
        if (Then)
            Then();
    };
    if (settled()) {
        say();
        return;
    }
    auto *t = new QTimer(this);
    t->setInterval(10);
    connect(t, &QTimer::timeout, this, [t, say, settled, n = 0]() mutable {
        if (!settled() && ++n < 100)
            return;
        t->stop();
        t->deleteLater();
        say();
    });
    t->start();
}

bool TTagsPanel::AskUnsaved(const QString &QueryKey, bool SayDropped, std::function<void()> Then) {
    if (!FEditor->Changed() || TagsVTOrMessage) {
        const bool dropped = FEditor->Changed();
        FEditor->Discard();
        if (dropped && SayDropped)
            StatusAdd(Tr(QStringLiteral("Cue-VT-Drop-Spk")), true);
        return true;
    }
    // A save on its way decides first: said, and nothing is left now.
    if (FEditor->SayBusy())
        return false;
    StatusAdd(Tr(QStringLiteral("Cue-Chg-Close-Spk")), true);
    const TModalResult r =
        Dialogs().MessageDlg(QString(), Tr(QueryKey), mtWarning, mbYes | mbNo | mbCancel, mbYes);
    if (r == mrCancel)
        return false;
    if (r == mrYes) {
        // Left only once the save is done; one that did not happen keeps
        // the changes.
        SaveTags(std::move(Then));
        return false;
    }
    FEditor->Discard();
    return true;
}

bool TTagsPanel::MayLeaveFile(std::function<void()> Then, const QString &QueryKey) {
    return !Shown() || AskUnsaved(QueryKey, true, std::move(Then));
}

void TTagsPanel::SaveTags(std::function<void()> Saved) { FEditor->TagsSaveInBackground(std::move(Saved)); }

bool TTagsPanel::ShortCut(int Key, Qt::KeyboardModifiers Modifiers) {
    if (!Modifiers.testFlag(Qt::ControlModifier) || Modifiers.testFlag(Qt::AltModifier))
        return false;
    if (Key == Qt::Key_T && (Shown() || !PlayTrkLocal.isEmpty())) {
        BitBtnTagsClick();
        return true;
    }
    if (Key == Qt::Key_S && Shown() && FEditor->Loading()) {
        // Nothing to save before the values are there: what it waits for.
        FEditor->SayBusy();
        return true;
    }
    if (Key == Qt::Key_S && Shown() && Changed()) {
        FEditor->TagsSaveInBackground();
        return true;
    }
    return false;
}

void TTagsPanel::LayoutCueRows() {
    QWidget *play = CueControl(1, "PlayButton");
    QWidget *st = CueControl(1, "StaticText");
    QWidget *del = CueControl(1, "DelButton");
    if (!play || !st || FRadios.size() != 10)
        return;
    QList<int> widths;
    for (QAbstractButton *rb : FRadios)
        widths << QFontMetrics(rb->font()).horizontalAdvance(rb->text());
    // The play buttons stand right of the radio and the value, before the
    // delete button, in what the cue box shows.
    const int playLeft = FCues->viewport()->width() - play->sizeHint().width() - (del ? del->sizeHint().width() : 0) - 12;
    const int w = CueRadioWidth(widths, playLeft, st->width());
    for (QAbstractButton *rb : FRadios)
        rb->setFixedWidth(w);
}

void TTagsPanel::ClearRows() {
    FFilling = true;
    FGrid->setRowCount(0);
    FFilling = false;
    FOrigRow = -1;
    FOrigValue.clear();
}

void TTagsPanel::MakeARow(const QString &Name, const QString &Value, int Table, bool IsReadOnly) {
    QString value = Value;
    if (Name.startsWith(QLatin1String("modified_"), Qt::CaseInsensitive) && !value.isEmpty())
        value = TagDateText(value);
    FFilling = true;
    int row = -1;
    for (int r = 0; r < FGrid->rowCount(); ++r)
        if (FGrid->item(r, 0) && FGrid->item(r, 0)->text().compare(Name, Qt::CaseInsensitive) == 0) {
            row = r;
            break;
        }
    if (row < 0) {
        row = FGrid->rowCount();
        FGrid->insertRow(row);
        auto *n = new QTableWidgetItem(Name);
        n->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        FGrid->setItem(row, 0, n);
        FGrid->setItem(row, 1, new QTableWidgetItem(value));
    } else {
        FGrid->item(row, 1)->setText(value);
    }
    if (Table >= 0)
        FGrid->item(row, 0)->setData(TableRole, Table);
    if (IsReadOnly) {
        // Never made editable again here.
        FGrid->item(row, 0)->setData(ReadOnlyRole, true);
        QTableWidgetItem *v = FGrid->item(row, 1);
        v->setFlags(v->flags() & ~Qt::ItemIsEditable);
    }
    FFilling = false;
}

int TTagsPanel::RowCount() const { return FGrid->rowCount(); }

QString TTagsPanel::RowName(int ARow) const {
    auto *it = ARow >= 1 && ARow <= RowCount() ? FGrid->item(ARow - 1, 0) : nullptr;
    return it ? it->text() : QString();
}

QString TTagsPanel::RowValue(int ARow) const {
    auto *it = ARow >= 1 && ARow <= RowCount() ? FGrid->item(ARow - 1, 1) : nullptr;
    return it ? it->text() : QString();
}

int TTagsPanel::RowTable(int ARow) const {
    auto *it = ARow >= 1 && ARow <= RowCount() ? FGrid->item(ARow - 1, 0) : nullptr;
    return it && it->data(TableRole).isValid() ? it->data(TableRole).toInt() : -1;
}

bool TTagsPanel::RowReadOnly(int ARow) const {
    auto *it = ARow >= 1 && ARow <= RowCount() ? FGrid->item(ARow - 1, 0) : nullptr;
    return it && it->data(ReadOnlyRole).toBool();
}

void TTagsPanel::BaselineReset() {
    if (FOrigRow >= 1 && FOrigRow <= RowCount())
        FOrigValue = RowValue(FOrigRow);
}

void TTagsPanel::SelectCell(int, int ARow) {
    if (ARow < 1 || ARow > RowCount())
        return;
    FOrigRow = ARow;
    FOrigValue = RowValue(ARow);
    const QString text =
        FGrid->toolTip() + QStringLiteral(", ") + RowName(ARow) + QStringLiteral(": ") + RowValue(ARow);
    // A focus line: the row Qt makes current as the list takes the focus
    // (a button that an action disables hands it on) comes after the
    // action's outcome.
    if (SearchRunning)
        StatusSink().SetPanelText(text);
    else
        StatusFocus(text);
}

void TTagsPanel::SayNotInSave(int ARow) {
    StatusAdd(TransLang(QStringLiteral("Cue-Tag-Later-Spk"), {RowName(ARow)}), true);
}

void TTagsPanel::SetEditText(int ACol, int ARow, const QString &Value) {
    if (ACol != 1 || ARow < 1 || ARow > RowCount() || RowReadOnly(ARow))
        return;
    // Once changed, every further change is an edit, one back to the stored
    // value too: a save on its way may hold the value before it.
    if (ARow == FOrigRow && (Value != FOrigValue || FEditor->TagsChanged())) {
        FEditor->TagsEdited();
        FEditor->TagsEnableActions();
        // The save on its way holds the row as it was: said, as the level's
        // move is; a value typed is said once its editor has closed (not on
        // each key, and not cut off by the focus coming back to the grid).
        if (FEditor->Saving()) {
            if (FGrid->indexWidget(FGrid->model()->index(ARow - 1, 1)))
                FLaterRow = ARow;
            else
                SayNotInSave(ARow);
        }
    }
}

