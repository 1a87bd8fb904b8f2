#pragma once
// The settings dialog: one server profile (file server, playout instances,
// track database, display and listener options) and the workstation's own
// settings (voice guide, language, audio devices, display switches) on five
// pages, each a class of its own over the dialog's TSettingsState. Nothing
// is stored before the save button; Escape discards all but the live
// changes of speech and audio devices.

#include "settingsaudiopage.h"
#include "settingscommonpage.h"
#include "settingsextendedpage.h"
#include "settingslive.h"
#include "settingsplayoutpage.h"
#include "settingsstate.h"
#include "settingsvoicepage.h"

#include <QDialog>

class QPushButton;
class QTabWidget;

class TFormSettings : public QDialog {
public:
    // Section: "Server:" + the edited profile. Voice and Audio may be null
    // (then the live changes are left out).
    TFormSettings(TIniFile &Servers, TIniFile &MainIni, const QString &Section, const TSettingsState::TInUse &InUse,
                  IVoiceSettingsHost *Voice, IAudioSettingsHost *Audio, QWidget *Parent = nullptr);

    const TSettingsState &State() const { return FState; }
    // Every text key the dialog looks up (the language files must hold them).
    static QStringList TextKeys();

    // Handlers by the names the dialog's controls use.
    void ButtonSaveClick();
    // The transfer-mode switch of the first page.
    void ModeClick(int Mode);

    QTabWidget *PageCtrlSet = nullptr;
    TSettingsCommonPage *TabPrefCommon = nullptr;
    TSettingsPlayoutPage *TabPrefRB = nullptr;
    TSettingsVoicePage *TabPrefSpeak = nullptr;
    TSettingsAudioPage *TabPrefAudio = nullptr;
    TSettingsExtendedPage *TabPrefExtended = nullptr;
    QPushButton *ButtonSave = nullptr;

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildPages(IVoiceSettingsHost *Voice, IAudioSettingsHost *Audio);
    // The pages in page order.
    QList<ISettingsPage *> Pages() const;

    TIniFile &FServers;
    TIniFile &FMainIni;
    QString FSection;
    TSettingsState::TInUse FInUse;
    TSettingsState FState;
    bool FLoading = true;
};
