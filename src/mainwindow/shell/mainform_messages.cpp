// The pre-listening player's reports, and the focus speech of the main
// window's controls.
#include "mainform.h"
#include "mainwindow/playlists/playlisteditor.h"

#include "core/dialogs.h"
#include "core/entrykinds.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "library/libraryservices.h"
#include "mainstate.h"
#include "bilder.h"
#include "widgets/focusannounce.h"
#include "widgets/layouthelpers.h"
#include "widgets/panel.h"
#include "widgets/statusbar.h"
#include "widgets/windowpolicy.h"
#include "mainwindow/playlists/rules/entryrules.h"
#include "streamreports.h"
#include "mainwindow/player/mainplayer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <memory>

void PostStreamReport(int Code, qint64 Number, const QByteArray &Text) {
    QPointer<TMainForm> form = MainForm;
    if (!form)
        return;
    // The response line comes in the local code page, titles in UTF-8.
    const QString text = Code == srHeader ? QString::fromLocal8Bit(Text) : QString::fromUtf8(Text);
    QMetaObject::invokeMethod(
        form.data(),
        [form, Code, Number, text] {
            if (form)
                form->StreamReport(Code, Number, text);
        },
        Qt::QueuedConnection);
}

void TMainForm::StreamReport(int Code, qint64 Number, const QString &Text) {
    if (FMainPlayer && !FDestroyed)
        FMainPlayer->StreamReport(Code, Number, Text);
}

namespace {
void SetBase(QWidget *W, const QColor &C) {
    if (!C.isValid())
        return;
    QPalette p = W->palette();
    if (p.color(QPalette::Base) == C)
        return;
    p.setColor(QPalette::Base, C);
    W->setPalette(p);
}

bool IsListView(QWidget *W) {
    auto *t = qobject_cast<QTreeWidget *>(W);
    return t && !t->rootIsDecorated() && !t->isHeaderHidden();
}

// The control whose description counts: a tab bar speaks for its page
// control, a list's viewport for its list.
QWidget *Describable(QWidget *W) {
    if (!W)
        return nullptr;
    if (qobject_cast<QTabBar *>(W) && qobject_cast<QTabWidget *>(W->parentWidget()))
        return W->parentWidget();
    if (W->parentWidget() && qobject_cast<QAbstractItemView *>(W->parentWidget()) &&
        static_cast<QAbstractItemView *>(W->parentWidget())->viewport() == W)
        return W->parentWidget();
    return W;
}
// A row of the editor or the on-air list as its focus line says it.
QString EditorRowLine(const QTreeWidgetItem *It) {
    return EditorRowSaid(It->text(0), It->text(1), It->columnCount() > 3 ? It->text(3) : QString());
}
// The cue mark's column never takes the number's place.
QString OnAirRowLine(const QTreeWidgetItem *It, int CueColumn) {
    QStringList cells;
    for (int c = 0; c < qMin(5, It->columnCount()); ++c)
        cells << It->text(c);
    return OnAirRowSaid(RowImage(It), cells, CueColumn > 4 ? It->text(CueColumn) : QString());
}

} // namespace

void TMainForm::InstallFocusSpeech() {
    // A key at a list's edge names the row as its focus line does.
    SetRowSpeech(FEditor->View(), [](const QModelIndex &Row) {
        const auto cell = [&Row](int Col) { return Row.sibling(Row.row(), Col).data().toString(); };
        return Row.isValid() ? EditorRowSaid(cell(0), cell(1), cell(3)) : QString();
    });
    SetRowSpeech(OnAirList, [this](const QModelIndex &Row) {
        const QTreeWidgetItem *it = OnAirList->topLevelItem(Row.row());
        return it ? OnAirRowLine(it, FCueColumnIndex) : QString();
    });
    // Focus going to a box or dialog of the program is no exit of the field
    // (a list would announce its tab over the question): the field is kept
    // and exits when the focus comes back to another one. Coming back is
    // announced, after what the box's answer did (the window policy holds
    // the cut-off while a window closes), so the presenter knows where the
    // keys go now.
    auto kept = std::make_shared<QPointer<QWidget>>();
    connect(qApp, &QApplication::focusChanged, this, [this, kept](QWidget *Old, QWidget *Now) {
        // While the close asks and waits, the focus coming back from a
        // question is no field the presenter went to: a refused close says
        // where the keys are itself.
        if (FDestroyed || FClosing)
            return;
        // The menu bar takes the focus while its menus are worked by keys:
        // that is no exit of the field either (the page of the list it left
        // would be said over the menu's first item).
        const bool toMenu = qobject_cast<QMenuBar *>(Now) || qobject_cast<QMenu *>(Now);
        const bool nowHere = Now && Now->window() == this && !toMenu;
        QWidget *modal = QApplication::activeModalWidget();
        const bool toOurWindow = Now ? !nowHere : (modal && modal != this);
        if (Old && Old->window() == this && !qobject_cast<QMenuBar *>(Old)) {
            if (toOurWindow)
                *kept = Describable(Old);
            else
                FieldExit(Describable(Old));
        }
        if (nowHere) {
            QWidget *left = kept->data();
            kept->clear();
            if (left && left != Describable(Now))
                FieldExit(left);
            // Back from the menu bar while its menu is open: the menu's item
            // is being said; the field speaks again when the menu has closed
            // and the presenter moves.
            if (left == Describable(Now) && qobject_cast<QMenu *>(QApplication::activePopupWidget()))
                return;
            FieldEnter(Describable(Now));
        }
    });
}

void TMainForm::FieldEnter(QWidget *Sender) {
    if (!Sender || FDestroyed)
        return;
    const QString H = Sender->toolTip();
    QString text;
    if (qobject_cast<QLineEdit *>(Sender) || qobject_cast<QComboBox *>(Sender) || qobject_cast<QTextEdit *>(Sender) ||
        qobject_cast<QPlainTextEdit *>(Sender)) {
        SetBase(Sender, FocusColor);
        QString value;
        if (auto *e = qobject_cast<QLineEdit *>(Sender))
            value = e->echoMode() == QLineEdit::Normal ? e->text() : QString(); // never speak a password
        else if (auto *c = qobject_cast<QComboBox *>(Sender))
            value = c->currentText();
        else if (auto *t = qobject_cast<QTextEdit *>(Sender))
            value = t->toPlainText();
        else
            value = static_cast<QPlainTextEdit *>(Sender)->toPlainText();
        bool hasText = !value.isEmpty();
        if (auto *e = qobject_cast<QLineEdit *>(Sender))
            hasText = !e->text().isEmpty() && e->echoMode() == QLineEdit::Normal;
        text = H + TrBool(hasText, QStringLiteral("FEnt-Ctrl-Text"), {value});
    } else if (auto *cb = qobject_cast<QCheckBox *>(Sender)) {
        SetBase(Sender, FocusColor);
        text = H + TrBool(cb->isChecked(), QStringLiteral("FEnt-Ctrl-Bool"));
    } else if (qobject_cast<QDateTimeEdit *>(Sender) || qobject_cast<QCalendarWidget *>(Sender)) {
        SetBase(Sender, FocusColor);
        text = H;
    } else if (qobject_cast<QRadioButton *>(Sender)) {
        text = H;
    } else if (qobject_cast<QAbstractButton *>(Sender)) {
        QPalette p = Sender->palette();
        p.setColor(QPalette::ButtonText, palette().color(QPalette::Active, QPalette::Highlight));
        Sender->setPalette(p);
        text = H;
    } else if (IsListView(Sender)) {
        auto *list = static_cast<QTreeWidget *>(Sender);
        SetBase(Sender, FocusColor);
        if (list == ListSong || list == ListVT || list == ListJingle || list == ListDrop || list == ListPromo)
            PopTracks->setProperty("openedFor", QVariant::fromValue<QObject *>(list));
        const QList<QTreeWidgetItem *> sel = list->selectedItems();
        auto onAirRow = [this](const QTreeWidgetItem *It) { return OnAirRowLine(It, FCueColumnIndex); };
        if (list == OnAirList && sel.size() > 1 && list->currentItem() && list->currentItem()->isSelected()) {
            // Shift+arrows: the row reached, then how many are chosen.
            text = onAirRow(list->currentItem()) + QStringLiteral(". ") + H;
        } else if (list == OnAirList && sel.size() == 1) {
            text = onAirRow(sel.first());
        } else if (list == FEditor->View() && sel.size() == 1) {
            text = EditorRowLine(sel.first());
        } else if (sel.size() == 1) {
            QTreeWidgetItem *it = sel.first();
            int last = list->columnCount() - 1;
            while (last > 0 && it->text(last).isEmpty())
                --last;
            const QString caption = it->text(0), lastSub = last > 0 ? it->text(last) : QString();
            if (last == 0) {
                text = caption;
            } else if (list == ListSong) {
                text = caption + QStringLiteral(", ") + lastSub;
            } else {
                text = lastSub + QStringLiteral(", ") + caption;
            }
        } else {
            text = H;
        }
    } else if (auto *tree = qobject_cast<QTreeWidget *>(Sender)) {
        SetBase(Sender, FocusColor);
        PopPreTree->setProperty("openedFor", QVariant::fromValue<QObject *>(tree));
        const QList<QTreeWidgetItem *> sel = tree->selectedItems();
        if (tree == PreTree) {
            int count = 0;
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                ++count;
            if (sel.size() == 1)
                text = TrCounts({count, sel.first()->childCount() > 0 ? 1 : 0}, QStringLiteral("PCL-Pre-Tree-Hnt"),
                                {count, int(sel.size()), sel.first()->text(0)});
            else
                text = TrCount(count, QStringLiteral("PCL-Pre-Tree-Hnt"), {count, int(sel.size())});
        } else {
            text = sel.size() == 1 ? sel.first()->text(0) : H;
        }
    } else if (qobject_cast<QSlider *>(Sender)) {
        text = H;
        if (Sender->objectName() == QLatin1String("TrackGain")) {
            if (auto *lbl = findChild<QLabel *>(QStringLiteral("LblGain")))
                text = H + QLatin1Char(' ') + lbl->text();
        } else if (Sender == TrackPlayPos && FMainPlayer) {
            // The position bar says where the title stands, as its steps do.
            if (const QString at = FMainPlayer->PositionSaid(); !at.isEmpty())
                text = H + QStringLiteral(", ") + at;
        }
    } else if (auto *tabs = qobject_cast<QTabWidget *>(Sender)) {
        text = tabs->currentWidget() ? tabs->currentWidget()->toolTip() : QString();
    } else if (auto *pnl = qobject_cast<TPanel *>(Sender)) {
        text = H + pnl->Caption();
    } else if (auto *grid = qobject_cast<QTableWidget *>(Sender); grid && grid->columnCount() >= 2) {
        const int r = grid->currentRow();
        const QString name = (r >= 0 && grid->item(r, 0)) ? grid->item(r, 0)->text() : QString();
        const QString value = (r >= 0 && grid->item(r, 1)) ? grid->item(r, 1)->text() : QString();
        text = H + QStringLiteral(", ") + name + QStringLiteral(": ") + value;
    } else {
        QWidget *f = focusWidget();
        text = f ? f->toolTip() : QString();
    }
    // A control without a hint speaks its caption; with neither, nothing is
    // said (an empty text would only cut off what is being said).
    if (text.trimmed().isEmpty()) {
        if (auto *b = qobject_cast<QAbstractButton *>(Sender))
            text = PlainCaption(b->text());
        else if (auto *tabs = qobject_cast<QTabWidget *>(Sender); tabs && tabs->currentIndex() >= 0)
            text = PlainCaption(tabs->tabText(tabs->currentIndex()));
        else
            text = Sender->accessibleName();
    }
    if (text.trimmed().isEmpty())
        return;
    StatusBar1->SetPanelText(0, text);
    // A caller that moves the focus while something is being said announces
    // the control itself, after it (FocusSpeechHeld).
    if (!SearchRunning && !AdminRunning && !FocusSpeechHeld())
        StatusFocus(text);
}

void TMainForm::FieldExit(QWidget *Sender) {
    if (!Sender || FDestroyed)
        return;
    if (qobject_cast<QLineEdit *>(Sender) || qobject_cast<QComboBox *>(Sender) || qobject_cast<QTextEdit *>(Sender) ||
        qobject_cast<QPlainTextEdit *>(Sender) || qobject_cast<QDateTimeEdit *>(Sender) ||
        qobject_cast<QCalendarWidget *>(Sender) || (qobject_cast<QTreeWidget *>(Sender) && !IsListView(Sender))) {
        SetBase(Sender, FieldColor);
    } else if (qobject_cast<QCheckBox *>(Sender)) {
        SetBase(Sender, Sender->parentWidget() ? Sender->parentWidget()->palette().color(QPalette::Window)
                                               : palette().color(QPalette::Window));
    } else if (IsListView(Sender)) {
        SetBase(Sender, FieldColor);
        // A list on a tab sheet announces its page control.
        for (QWidget *p = Sender->parentWidget(); p; p = p->parentWidget())
            if (auto *tabs = qobject_cast<QTabWidget *>(p)) {
                FieldEnter(tabs);
                break;
            }
    } else if (qobject_cast<QAbstractButton *>(Sender) && !qobject_cast<QRadioButton *>(Sender)) {
        QPalette p = Sender->palette();
        p.setColor(QPalette::ButtonText, palette().color(QPalette::ButtonText));
        Sender->setPalette(p);
    }
}
