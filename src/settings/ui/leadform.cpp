/*
 * Lets the user tick devices in a list and hands back the entries behind the ticked lines.
 * ChooseDevices runs the dialog, whose constructor turns devices, captions and pre-ticks into
 * lines through TLeadLines::Build. Row i of the list belongs to FValues at i, so a caption is only
 * shown and Chosen returns the device entry. OK and Cancel both pass through done, which can hold
 * an OK back.
 */
#include "leadform.h"

#include "core/dialogs.h"
#include "widgets/focusannounce.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Lengths are compared first, so the inner loop can index both strings with one k. Only A to Z is
// folded, by adding 32: "HDMI" finds "hdmi", because 'H' 72 becomes 104, while "Ä" and "ä" stay
// different.
int IndexOfText(const QStringList &List, const QString &Text) {
    for (int i = 0; i < List.size(); ++i)
        if (List.at(i).size() == Text.size()) {
            bool same = true;
            for (int k = 0; k < Text.size() && same; ++k) {
                ushort a = List.at(i).at(k).unicode(), b = Text.at(k).unicode();
                if (a >= 'A' && a <= 'Z')
                    a = ushort(a + 32);
                if (b >= 'A' && b <= 'Z')
                    b = ushort(b + 32);
                same = a == b;
            }
            if (same)
                return i;
        }
    return -1;
}

TLeadLines TLeadLines::Build(const QStringList &Devices, const QStringList &Captions, const QStringList &PreChecked) {
    TLeadLines l;
    // All captions or none: with three devices and two captions, every line shows its device entry
    // and Captions.at stays in range.
    const bool useCaptions = Captions.size() == Devices.size();
    for (int i = 0; i < Devices.size(); ++i) {
        l.Texts << (useCaptions ? Captions.at(i) : Devices.at(i));
        // The match is on the device entry, not on its caption. Devices A and B with "b"
        // pre-ticked give false, true; pre-ticks that match nothing leave every line unticked.
        l.Ticked << (PreChecked.isEmpty() || IndexOfText(PreChecked, Devices.at(i)) >= 0);
    }
    return l;
}

TLeadForm::TLeadForm(const QString &ACaption, const QString &APrompt, const QString &ANoneMsg,
                     const QStringList &ADevices, const QStringList &ACaptions, const QStringList &APreChecked,
                     QWidget *Parent)
    : QDialog(Parent), FValues(ADevices), FNoneMsg(ANoneMsg) {
    setObjectName(QStringLiteral("LeadForm"));
    setWindowTitle(ACaption);
    setSizeGripEnabled(true);
    resize(640, 420);
    setMinimumSize(420, 280);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *prompt = new QLabel(APrompt, this);
    prompt->setWordWrap(true);
    prompt->setTextFormat(Qt::PlainText);
    prompt->setContentsMargins(12, 10, 12, 8);
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("DeviceList"));
    FList->setToolTip(APrompt);
    prompt->setBuddy(FList);
    auto *listBox = new QVBoxLayout();
    listBox->setContentsMargins(12, 0, 12, 0);
    listBox->addWidget(FList);
    lay->addWidget(prompt);
    lay->addLayout(listBox, 1);

    const TLeadLines lines = TLeadLines::Build(ADevices, ACaptions, APreChecked);
    for (int i = 0; i < lines.Texts.size(); ++i) {
        auto *it = new QListWidgetItem(lines.Texts.at(i), FList);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(lines.Ticked.at(i) ? Qt::Checked : Qt::Unchecked);
    }
    if (FList->count() > 0)
        FList->setCurrentRow(0);

    // The platform's own OK and Cancel captions.
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->setContentsMargins(12, 10, 12, 10);
    for (QAbstractButton *b : box->buttons())
        b->setFixedSize(100, 28);
    box->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(box);

    // Every control speaks when it gets the focus; in the list, the line
    // and whether it is ticked, on each move and each tick.
    InstallFormFieldEnter(this);
    // Connected only after the lines are filled and row 0 is current, so building the list does
    // not call SpeakLine.
    connect(FList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *Item) { SpeakLine(Item); });
    connect(FList, &QListWidget::itemChanged, this, [this](QListWidgetItem *Item) {
        if (Item == FList->currentItem())
            SpeakLine(Item);
    });
    FList->setFocus();
}

void TLeadForm::SpeakLine(QListWidgetItem *Item) {
    if (Item)
        StatusNew(Item->text() + TrBool(Item->checkState() == Qt::Checked, QStringLiteral("FEnt-Ctrl-Bool")));
}

// Pairs rows with FValues by index, so the list must keep the order it was filled in; sorting it
// would return the wrong devices.
QStringList TLeadForm::Chosen() const {
    QStringList r;
    for (int i = 0; i < FList->count() && i < FValues.size(); ++i)
        if (FList->item(i)->checkState() == Qt::Checked)
            r << FValues.at(i);
    return r;
}

// accept and reject both end here. Returning without QDialog::done keeps exec running. Cancel
// passes with nothing ticked, and with no devices at all rejecting is the only way out.
void TLeadForm::done(int Result) {
    if (Result == QDialog::Accepted && Chosen().isEmpty()) {
        Dialogs().MessageDlg(windowTitle(), FNoneMsg, mtWarning, mbOK, mbOK);
        return;
    }
    QDialog::done(Result);
}

bool ChooseDevices(const QString &ACaption, const QString &APrompt, const QString &ANoneMsg,
                   const QStringList &ADevices, const QStringList &ACaptions, const QStringList &APreChecked,
                   QStringList &AChosen, QWidget *Parent) {
    // Emptied first, so a Cancel does not leave the caller's earlier entries in it.
    AChosen.clear();
    TLeadForm f(ACaption, APrompt, ANoneMsg, ADevices, ACaptions, APreChecked, Parent);
    if (f.exec() != QDialog::Accepted)
        return false;
    AChosen = f.Chosen();
    return true;
}
