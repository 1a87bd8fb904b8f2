#pragma once
// The location items of the admin menu (detect, learn, delete with one
// sub-item per location) and their handlers. The commands themselves are
// TLocationFlow's; this object owns the items and lends the flow what only
// the main window can do.

#include "settings/ui/locationflow.h"

#include <QObject>

class QMenu;
class TMainForm;

class TStandortMenu : public QObject, private ILocationHost {
public:
    explicit TStandortMenu(TMainForm &Form);

    // Creates the three items, appends them to PopAdmin and registers the
    // handlers; the texts follow with Captions().
    void Build();
    // Captions, hints and images (also after a language load).
    void Captions();
    // The delete item gets one sub-item per location (menu opening).
    void FillDeleteMenu();
    QMenu *DeleteMenu() const { return FDeleteMenu; }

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

    TMainForm &FForm;
    QMenu *FDeleteMenu = nullptr;
};
