#pragma once
// The location items of the admin menu (detect, learn, delete with one
// sub-item per location) and their handlers. The commands themselves are
// TLocationFlow's; this object owns the items and lends the flow what only
// the main window can do, which it asks of its host.

#include "mainwindow/shell/rules/handlerhost.h"
#include "settings/ui/locationflow.h"

#include <QObject>

class QAction;
class QMenu;
class QWidget;
class TStandortIni;

// What the location items need of the main window.
class IStandortMenuHost : public IHandlerHost {
public:
    virtual ~IStandortMenuHost() = default;
    // The window: owner of the items, parent of the device dialog; its place
    // is what a learned location stores.
    virtual QWidget &Window() = 0;
    virtual QMenu *AdminMenu() = 0;
    // The main INI file (nullptr once it is gone).
    virtual TStandortIni *MainIni() = 0;
    // A location change applied to the running program, and its log line.
    virtual void StandortApply() = 0;
    virtual void StandortLog(const QString &Why) = 0;
    // The window's caption without a preset.
    virtual QString BaseTitle() = 0;
};

class TStandortMenu : public QObject, private ILocationHost {
public:
    explicit TStandortMenu(IStandortMenuHost &Host);

    // Creates the three items, appends them to PopAdmin and registers the
    // handlers; the texts follow with Captions().
    void Build();
    // Captions, hints and images (also after a language load).
    void Captions();
    // The delete item gets one sub-item per location (menu opening).
    void FillDeleteMenu();
    QMenu *DeleteMenu() const { return FDeleteMenu; }
    QAction *DetectItem() const { return FDetectItem; }
    QAction *LearnItem() const { return FLearnItem; }
    QAction *DeleteItem() const { return FDeleteItem; }

private:
    QStringList PresentDevices() override;
    QString DeviceCaption(const QString &Entry) override;
    bool ChooseDevices(const QString &Caption, const QString &Prompt, const QString &NoneMsg,
                       const QStringList &Devices, const QStringList &Captions, const QStringList &PreChecked,
                       QStringList &Chosen) override;
    void StandortApply() override;
    void StandortLog(const QString &Why) override;
    void StoreWindowPlace() override;
    void LearnedCaption() override;
    void LocationsNotSaved() override;

    // Runs Fn with a flow over the main INI file (nothing once it is gone).
    template <typename F> void WithFlow(F Fn);

    IStandortMenuHost &FHost;
    QMenu *FDeleteMenu = nullptr;
    QAction *FDetectItem = nullptr, *FLearnItem = nullptr, *FDeleteItem = nullptr;
};
