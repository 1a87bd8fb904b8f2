/*
 * Adds the detect, learn and delete items to the admin pop-up and ties each to a named handler
 * that runs one command of a short-lived TLocationFlow. Build makes the items once; after that,
 * opening the pop-up refills the delete sub-menu from the names in the INI object. The flow calls
 * back through the host methods at the end, which forward to the main window or write its place
 * into [Start]. The items and the INI pointer live in the main form, so code that uses them checks
 * for null first.
 */
#include "standortmenu.h"

#include "mainwindow/shell/bilder.h"
#include "core/settings/standortini.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/rules/inisavereport.h"
#include "mainwindow/shell/mainform.h"
#include "settings/ui/leadform.h"
#include "windowplace.h"

#include <QAction>
#include <QMenu>

namespace {
// Caption and Hint are text keys, looked up through Tr on each call, so a repeat call picks up a
// newly loaded language. A null action is skipped, which lets Captions run before Build has made
// the items.
void SetTexts(QAction *A, const char *Caption, const char *Hint, int Image) {
    if (!A)
        return;
    A->setText(Tr(QLatin1String(Caption)));
    const QString hint = Tr(QLatin1String(Hint));
    A->setToolTip(hint);
    A->setStatusTip(hint);
    A->setIcon(BilderIcon(Image));
}
} // namespace

TStandortMenu::TStandortMenu(TMainForm &Form) : QObject(&Form), FForm(Form) {
    setObjectName(QStringLiteral("StandortMenu"));
}

// The flow exists only while Fn runs, and the INI pointer is read at the click, not when the
// handler was registered.
template <typename F> void TStandortMenu::WithFlow(F Fn) {
    if (!FForm.IniDatei)
        return;
    TLocationFlow flow(*FForm.IniDatei, *this);
    Fn(flow);
}

void TStandortMenu::Build() {
    // The detect item doubles as the mark that Build has run; without this check a second call
    // would append the items again.
    if (!FForm.PopAdmin || FForm.StandortDetectItem)
        return;
    // QMenu::addAction(QAction *) takes no ownership, so the form is the parent that deletes the
    // item. Binding goes by name, so Handler must match a name registered with SetHandler below.
    auto item = [this](const char *Name, const char *Handler) {
        auto *a = new QAction(&FForm);
        a->setObjectName(QLatin1String(Name));
        FForm.PopAdmin->addAction(a);
        FForm.BindHandler(a, QStringLiteral("OnExecute"), QLatin1String(Handler));
        return a;
    };
    FForm.StandortDetectItem = item("StandortDetectItem", "StandortDetectClick");
    FForm.StandortLearnItem = item("StandortLearnItem", "StandortLearnClick");
    // Without locations the delete item answers itself; with some it only
    // opens its sub-menu (an item with a sub-menu does not trigger).
    FForm.StandortDeleteItem = item("StandortDeleteItem", "StandortNoneClick");
    // Not attached to the delete item yet; FillDeleteMenu does that once there is a location to
    // list.
    FDeleteMenu = new QMenu(&FForm);
    FDeleteMenu->setObjectName(QStringLiteral("StandortDeleteMenu"));

    FForm.SetHandler(QStringLiteral("StandortDetectClick"), [this] { WithFlow([](TLocationFlow &F) { F.Detect(); }); });
    FForm.SetHandler(QStringLiteral("StandortLearnClick"), [this] { WithFlow([](TLocationFlow &F) { F.Learn(); }); });
    FForm.SetHandler(QStringLiteral("StandortNoneClick"),
                     [this] { WithFlow([](TLocationFlow &F) { F.NoProfiles(); }); });
    FForm.SetHandler(QStringLiteral("StandortDeletePickClick"), [this](const THandlerCall &C) {
        auto *a = qobject_cast<QAction *>(C.Sender);
        if (!a)
            return;
        // The name rides along with the item, so an accelerator a desktop
        // adds to the caption cannot change it.
        const QString name = a->data().isValid() ? a->data().toString() : LocationFromMenuCaption(a->text());
        // Capturing name by reference is sound because WithFlow calls the lambda before it
        // returns.
        WithFlow([&name](TLocationFlow &F) { F.DeletePick(name); });
    });
    // Filling at each opening makes locations learned or deleted since the last one show up
    // correctly.
    FForm.SetHandler(QStringLiteral("PopAdminPopup"), [this] { FillDeleteMenu(); });
    FForm.BindHandler(FForm.PopAdmin, QStringLiteral("OnPopup"), QStringLiteral("PopAdminPopup"));
    Captions();
}

void TStandortMenu::Captions() {
    SetTexts(FForm.StandortDetectItem, "Adm-Loc-Detect-Cap", "Adm-Loc-Detect-Hnt", 118);
    SetTexts(FForm.StandortLearnItem, "Adm-Loc-Learn-Cap", "Adm-Loc-Learn-Hnt", 119);
    SetTexts(FForm.StandortDeleteItem, "Adm-Loc-Del-Cap", "Adm-Loc-Del-Hnt", 120);
}

void TStandortMenu::FillDeleteMenu() {
    if (!FDeleteMenu || !FForm.StandortDeleteItem)
        return;
    // clear() also deletes the actions the sub-menu owns, so picks from earlier openings do not
    // pile up.
    FDeleteMenu->clear();
    const QStringList names = FForm.IniDatei ? FForm.IniDatei->Names() : QStringList();
    for (const QString &n : names) {
        QAction *a = FDeleteMenu->addAction(LocationMenuCaption(n));
        // The picks share one object name and one handler; only their data tells them apart.
        a->setObjectName(QStringLiteral("StandortDeletePick"));
        a->setData(n);
        FForm.BindHandler(a, QStringLiteral("OnExecute"), QStringLiteral("StandortDeletePickClick"));
    }
    // With no names the sub-menu is detached again, so after the last location is deleted the item
    // can be clicked and reaches StandortNoneClick.
    FForm.StandortDeleteItem->setMenu(names.isEmpty() ? nullptr : FDeleteMenu);
}

// ---- what the flow needs of the main window ----

QStringList TStandortMenu::PresentDevices() { return ::PresentDevices(); }

// The leading :: selects the free function; without it the method would call itself endlessly.
QString TStandortMenu::DeviceCaption(const QString &Entry) { return ::DeviceCaption(Entry); }

bool TStandortMenu::ChooseDevices(const QString &Caption, const QString &Prompt, const QString &NoneMsg,
                                  const QStringList &Devices, const QStringList &Captions,
                                  const QStringList &PreChecked, QStringList &Chosen) {
    return ::ChooseDevices(Caption, Prompt, NoneMsg, Devices, Captions, PreChecked, Chosen, &FForm);
}

void TStandortMenu::StandortApply() { FForm.StandortApply(); }

void TStandortMenu::StandortLog(const QString &Why) { FForm.StandortLog(Why); }

void TStandortMenu::StoreWindowPlace() {
    TStandortIni *ini = FForm.IniDatei;
    if (!ini)
        return;
    const QString st = QStringLiteral("Start");
    const bool maximized = FForm.isMaximized();
    // A maximised, minimised or full-screen window leaves the four stored numbers as they were, so
    // the last normal place survives; only "Maximized" is written then.
    if (!maximized && !FForm.isMinimized() && !FForm.isFullScreen()) {
        const QRect g = WindowPlaceToStore(FForm);
        ini->WriteInteger(st, QStringLiteral("Left"), g.left());
        ini->WriteInteger(st, QStringLiteral("Top"), g.top());
        ini->WriteInteger(st, QStringLiteral("Width"), g.width());
        ini->WriteInteger(st, QStringLiteral("Height"), g.height());
    }
    ini->WriteBool(st, QStringLiteral("Maximized"), maximized);
}

void TStandortMenu::LearnedCaption() { FForm.setWindowTitle(FForm.BuildWindowTitle(QString())); }

void TStandortMenu::LocationsNotSaved() {
    if (FForm.IniDatei)
        StatusMsg(IniSaveErrorText(FForm.IniDatei->LocationsFile(), FForm.IniDatei->LocationsSaveError()), false,
                  false);
}
