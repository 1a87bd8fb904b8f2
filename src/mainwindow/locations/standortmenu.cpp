#include "standortmenu.h"

#include "mainwindow/shell/bilder.h"
#include "core/settings/standortini.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/rules/inisavereport.h"
#include "settings/ui/leadform.h"
#include "windowplace.h"

#include <QAction>
#include <QMenu>

namespace {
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

TStandortMenu::TStandortMenu(IStandortMenuHost &Host) : QObject(&Host.Window()), FHost(Host) {
    setObjectName(QStringLiteral("StandortMenu"));
}

template <typename F> void TStandortMenu::WithFlow(F Fn) {
    TStandortIni *ini = FHost.MainIni();
    if (!ini)
        return;
    TLocationFlow flow(*ini, *this);
    Fn(flow);
}

void TStandortMenu::Build() {
    QMenu *admin = FHost.AdminMenu();
    if (!admin || FDetectItem)
        return;
    auto item = [this, admin](const char *Name, const char *Handler) {
        auto *a = new QAction(&FHost.Window());
        a->setObjectName(QLatin1String(Name));
        admin->addAction(a);
        FHost.BindHandler(a, QStringLiteral("OnExecute"), QLatin1String(Handler));
        return a;
    };
    FDetectItem = item("StandortDetectItem", "StandortDetectClick");
    FLearnItem = item("StandortLearnItem", "StandortLearnClick");
    // Without locations the delete item answers itself; with some it only
    // opens its sub-menu (an item with a sub-menu does not trigger).
    FDeleteItem = item("StandortDeleteItem", "StandortNoneClick");
    FDeleteMenu = new QMenu(&FHost.Window());
    FDeleteMenu->setObjectName(QStringLiteral("StandortDeleteMenu"));

    FHost.SetHandler(QStringLiteral("StandortDetectClick"), [this](const THandlerCall &) { WithFlow([](TLocationFlow &F) { F.Detect(); }); });
    FHost.SetHandler(QStringLiteral("StandortLearnClick"), [this](const THandlerCall &) { WithFlow([](TLocationFlow &F) { F.Learn(); }); });
    FHost.SetHandler(QStringLiteral("StandortNoneClick"),
                     [this](const THandlerCall &) { WithFlow([](TLocationFlow &F) { F.NoProfiles(); }); });
    FHost.SetHandler(QStringLiteral("StandortDeletePickClick"), [this](const THandlerCall &C) {
        auto *a = qobject_cast<QAction *>(C.Sender);
        if (!a)
            return;
        // The name rides along with the item, so an accelerator a desktop
        // adds to the caption cannot change it.
        const QString name = a->data().isValid() ? a->data().toString() : LocationFromMenuCaption(a->text());
        WithFlow([&name](TLocationFlow &F) { F.DeletePick(name); });
    });
    FHost.SetHandler(QStringLiteral("PopAdminPopup"), [this](const THandlerCall &) { FillDeleteMenu(); });
    FHost.BindHandler(admin, QStringLiteral("OnPopup"), QStringLiteral("PopAdminPopup"));
    Captions();
}

void TStandortMenu::Captions() {
    SetTexts(FDetectItem, "Adm-Loc-Detect-Cap", "Adm-Loc-Detect-Hnt", 118);
    SetTexts(FLearnItem, "Adm-Loc-Learn-Cap", "Adm-Loc-Learn-Hnt", 119);
    SetTexts(FDeleteItem, "Adm-Loc-Del-Cap", "Adm-Loc-Del-Hnt", 120);
}

void TStandortMenu::FillDeleteMenu() {
    if (!FDeleteMenu || !FDeleteItem)
        return;
    FDeleteMenu->clear();
    TStandortIni *ini = FHost.MainIni();
    const QStringList names = ini ? ini->Names() : QStringList();
    for (const QString &n : names) {
        QAction *a = FDeleteMenu->addAction(LocationMenuCaption(n));
        a->setObjectName(QStringLiteral("StandortDeletePick"));
        a->setData(n);
        FHost.BindHandler(a, QStringLiteral("OnExecute"), QStringLiteral("StandortDeletePickClick"));
    }
    FDeleteItem->setMenu(names.isEmpty() ? nullptr : FDeleteMenu);
}

// ---- what the flow needs of the main window ----

QStringList TStandortMenu::PresentDevices() { return ::PresentDevices(); }

QString TStandortMenu::DeviceCaption(const QString &Entry) { return ::DeviceCaption(Entry); }

bool TStandortMenu::ChooseDevices(const QString &Caption, const QString &Prompt, const QString &NoneMsg,
                                  const QStringList &Devices, const QStringList &Captions,
                                  const QStringList &PreChecked, QStringList &Chosen) {
    return ::ChooseDevices(Caption, Prompt, NoneMsg, Devices, Captions, PreChecked, Chosen, &FHost.Window());
}

void TStandortMenu::StandortApply() { FHost.StandortApply(); }

void TStandortMenu::StandortLog(const QString &Why) { FHost.StandortLog(Why); }

void TStandortMenu::StoreWindowPlace() {
    TStandortIni *ini = FHost.MainIni();
    if (!ini)
        return;
    const QWidget &w = FHost.Window();
    const QString st = QStringLiteral("Start");
    const bool maximized = w.isMaximized();
    if (!maximized && !w.isMinimized() && !w.isFullScreen()) {
        const QRect g = WindowPlaceToStore(w);
        ini->WriteInteger(st, QStringLiteral("Left"), g.left());
        ini->WriteInteger(st, QStringLiteral("Top"), g.top());
        ini->WriteInteger(st, QStringLiteral("Width"), g.width());
        ini->WriteInteger(st, QStringLiteral("Height"), g.height());
    }
    ini->WriteBool(st, QStringLiteral("Maximized"), maximized);
}

void TStandortMenu::LearnedCaption() { FHost.Window().setWindowTitle(FHost.BaseTitle()); }

void TStandortMenu::LocationsNotSaved() {
    if (TStandortIni *ini = FHost.MainIni())
        StatusMsg(IniSaveErrorText(ini->LocationsFile(), ini->LocationsSaveError()), false, false);
}
