#pragma once
// The settings dialog's voice-guide page: the voice guide on or off, mouse
// hints, the interface language, the speech output, voice, speed and volume
// and how punctuation is read. Output, voice, speed and volume change the
// running speech thread at once; saving stores what the thread then holds.

#include "settingslive.h"
#include "settingspage.h"

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QSlider;

class TSettingsVoicePage : public QWidget, public ISettingsPage {
public:
    // LangId: the language in use (selected in the list, and the voices
    // offered follow it). Voice may be null (no live changes).
    TSettingsVoicePage(IVoiceSettingsHost *Voice, const QString &LangId, QWidget *Parent = nullptr);

    void Show(const TSettingsState &State) override;
    // The speech values are the thread's own; it is given a bounded time to
    // take over what was queued for it.
    void Pull(TSettingsState &State) override;

    // Handlers by the names the page's controls use.
    void Combo_LanguageSelect();
    void CheckSpkInitClick();
    void ComboSpkChanSelect();
    void ComboSpkVoiceSelect();
    void TrackSpkSpdTracking();
    void TrackSpkVolTracking();

    QCheckBox *CheckSpkInit = nullptr, *CheckSpkActive = nullptr, *Check_Mouse_Move = nullptr;
    QComboBox *Combo_Language = nullptr, *ComboSpkChan = nullptr, *ComboSpkVoice = nullptr;
    QSlider *TrackSpkSpd = nullptr, *TrackSpkVol = nullptr;
    QComboBox *Combo_SpellLevel = nullptr;

private:
    TSpeakThread *Thread() const;
    void EnableSpeechControls();
    void WaitForSpeechThread(TSpeakThread *T) const;

    IVoiceSettingsHost *FVoice;
    QString FLangId;
    // Showing values moves the bars; only the presenter's moves are live changes.
    bool FShowing = false;
    // What was last handed to the speech thread, so that saving waits until
    // the thread has taken it over.
    QString FQueuedOut, FQueuedVoice;
    static constexpr int kNothingQueued = -1000;
    int FQueuedRate = kNothingQueued, FQueuedVol = kNothingQueued;
};
