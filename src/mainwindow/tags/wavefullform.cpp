#include "wavefullform.h"

#include "core/settings/monitors.h"
#include "widgets/fullscreen.h"
#include "core/texts/texts.h"

#include <QWidget>

TWaveFullForm::TWaveFullForm(QWidget *Panel, QObject *Parent)
    : QObject(Parent), FFull(std::make_unique<TPanelFullScreen>(Panel)) {
    setObjectName(QStringLiteral("WaveFullForm"));
    FFull->OnKey = [this](TPanelFullScreen *, int &Key, Qt::KeyboardModifiers Mods) {
        if (OnKey)
            OnKey(Key, Mods);
    };
    FFull->OnChange = [this](TPanelFullScreen *F) {
        FState.Active = F->Active();
        ++FState.Changes;
        if (QWidget *host = F->Host()) {
            // Named so that a screen reader and the window list say what it is.
            const QString caption = QStringLiteral("Kalvora - ") + Tr(QStringLiteral("Wave-Full-Capt"));
            host->setObjectName(QStringLiteral("WaveFullHost"));
            host->setWindowTitle(caption);
            host->setAccessibleName(caption);
            // The waveform and its tool bar take no focus: the window holds
            // it, so that its keys have a receiver a screen reader names.
            host->setFocusPolicy(Qt::StrongFocus);
            host->setFocus(Qt::ActiveWindowFocusReason);
        }
        if (OnChange)
            OnChange();
    };
}

TWaveFullForm::~TWaveFullForm() {
    // Put the panel back before its window goes (the owner's children
    // are freed after this).
    FFull->OnChange = nullptr;
    FFull->Leave();
}

bool TWaveFullForm::Toggle(const QString &Device) {
    if (!FFull->Active())
        FState.Device = Device;
    FFull->Toggle(Device);
    FState.Active = FFull->Active();
    return FState.Active;
}

void TWaveFullForm::Leave() {
    FFull->Leave();
    FState.Active = FFull->Active();
}

QWidget *TWaveFullForm::Host() const { return FFull->Host(); }
