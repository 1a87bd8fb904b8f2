/*
 * Shows the voice settings and passes changes of output, voice, speed and volume straight to the
 * running speech thread. Each such handler notes the value it queued; Pull waits until the thread
 * reports these values, then copies the thread's own values into the state. Without a thread the
 * handlers do nothing and the state keeps its stored speech values. The other controls take the
 * plain way from Show to Pull, except that ticking the voice guide can start the voice at once.
 */
#include "settingsvoicepage.h"

#include "core/texts/status.h"
#include "core/threadwait.h"
#include "core/texts/texts.h"
#include "platform/speech/speakthread.h"
#include "settingsfields.h"
#include "settingsstate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QSlider>
#include <QThread>

TSettingsVoicePage::TSettingsVoicePage(IVoiceSettingsHost *Voice, const QString &LangId, QWidget *Parent)
    : QWidget(Parent), FVoice(Voice), FLangId(LangId) {
    auto *form = new QFormLayout(this);
    CheckSpkInit = NamedWidget(new QCheckBox(this), "CheckSpkInit");
    CaptionSettingsBox(CheckSpkInit);
    form->addRow(CheckSpkInit);
    CheckSpkActive = NamedWidget(new QCheckBox(this), "CheckSpkActive");
    CaptionSettingsBox(CheckSpkActive);
    form->addRow(CheckSpkActive);
    Check_Mouse_Move = NamedWidget(new QCheckBox(this), "Check_Mouse_Move");
    CaptionSettingsBox(Check_Mouse_Move);
    form->addRow(Check_Mouse_Move);
    Combo_Language = NamedWidget(new QComboBox(this), "Combo_Language");
    AddSettingsRow(form, Combo_Language);
    ComboSpkChan = NamedWidget(new QComboBox(this), "ComboSpkChan");
    AddSettingsRow(form, ComboSpkChan);
    ComboSpkVoice = NamedWidget(new QComboBox(this), "ComboSpkVoice");
    AddSettingsRow(form, ComboSpkVoice);
    TrackSpkSpd = NewSettingsTrack(this, "TrackSpkSpd", -10, 10);
    AddSettingsRow(form, TrackSpkSpd);
    TrackSpkVol = NewSettingsTrack(this, "TrackSpkVol", 0, 100);
    AddSettingsRow(form, TrackSpkVol);
    Combo_SpellLevel = NamedWidget(new QComboBox(this), "Combo_SpellLevel");
    for (const char *k : kSettingsSpellItems)
        Combo_SpellLevel->addItem(Tr(QLatin1String(k)));
    AddSettingsRow(form, Combo_SpellLevel);

    AnnounceClickedBoxes(this);
    // The signals clicked and activated come from the user's action only, so filling the controls
    // in Show does not reach these handlers.
    connect(CheckSpkInit, &QCheckBox::clicked, this, [this] { CheckSpkInitClick(); });
    connect(Combo_Language, &QComboBox::activated, this, [this] { Combo_LanguageSelect(); });
    connect(ComboSpkChan, &QComboBox::activated, this, [this] { ComboSpkChanSelect(); });
    connect(ComboSpkVoice, &QComboBox::activated, this, [this] { ComboSpkVoiceSelect(); });
    // Unlike those, valueChanged also fires when setValue moves the bar. Without the FShowing
    // test, opening the dialog would queue a rate and a volume and announce both.
    connect(TrackSpkSpd, &QSlider::valueChanged, this, [this] {
        if (!FShowing)
            TrackSpkSpdTracking();
    });
    connect(TrackSpkVol, &QSlider::valueChanged, this, [this] {
        if (!FShowing)
            TrackSpkVolTracking();
    });
}

// Asked afresh on each use instead of being kept, because CheckSpkInitClick can bring a thread
// into being while the page is open. Callers have to handle null.
TSpeakThread *TSettingsVoicePage::Thread() const { return FVoice ? FVoice->SpeechThread() : nullptr; }

void TSettingsVoicePage::Show(const TSettingsState &State) {
    // Has to be set before the bars move and cleared after the last setValue, or their changes
    // would count as live ones.
    FShowing = true;
    CheckSpkInit->setChecked(State.VoiceGuide);
    CheckSpkActive->setChecked(State.VoiceEnabled);
    Check_Mouse_Move->setChecked(State.MouseMove);
    Combo_SpellLevel->setCurrentIndex(State.SpellLevel);

    {
        const QSignalBlocker b(Combo_Language);
        Combo_Language->clear();
        for (const auto &l : ListLanguages(LanguageDir()))
            // The language by its own name; its code is what is stored.
            Combo_Language->addItem(l.second, l.first);
        // If no language file carries the code in use, findData returns -1 and nothing is
        // selected; Pull then leaves State.Language as it was.
        Combo_Language->setCurrentIndex(Combo_Language->findData(FLangId));
    }

    // A running thread shows what it holds now, else the stored values.
    TSpeakThread *t = Thread();
    const QString out = t ? t->OutputName() : State.VoiceOut;
    const QString voice = t ? t->VoiceName() : State.VoiceName;
    QStringList outs = FVoice ? FVoice->VoiceOutputs() : QStringList();
    QStringList voices = FVoice ? FVoice->Voices(FLangId) : QStringList();
    // Without a list the stored names are all there is to show.
    if (outs.isEmpty() && !State.VoiceOut.isEmpty())
        outs << State.VoiceOut;
    if (voices.isEmpty() && !State.VoiceName.isEmpty())
        voices << State.VoiceName;
    ComboSpkChan->clear();
    ComboSpkChan->addItems(outs);
    // The position is looked up in the combo itself, so the items have to be in place first.
    ComboSpkChan->setCurrentIndex(SettingsItemIndex(ComboSpkChan, out));
    ComboSpkVoice->clear();
    // A voice is shown by the name the language file gives it ("German" is
    // "Deutsch" in German); its own name is what the voice guide takes.
    for (const QString &v : voices) {
        const QString key = QStringLiteral("Set-Spk-Voice-") + v;
        ComboSpkVoice->addItem(HasText(key) ? TextOrEmpty(key) : v, v);
    }
    // Searched by the item data, the voice's own name, since the visible text may be a
    // translation. A voice that is not offered leaves the box without a selection.
    ComboSpkVoice->setCurrentIndex(ComboSpkVoice->findData(voice));
    // The bar clamps to its range of -10 to 10, so a stored 20 is shown as 10. Without a thread
    // Pull does not read the bar, and the stored 20 stays in the state.
    TrackSpkSpd->setValue(t ? t->Rate() : State.VoiceSpd);
    TrackSpkVol->setValue(t ? t->Volume() : State.VoiceVol);
    // Comes after the check box is set, because the result depends on it.
    EnableSpeechControls();
    FShowing = false;
}

void TSettingsVoicePage::Pull(TSettingsState &State) {
    State.VoiceGuide = CheckSpkInit->isChecked();
    State.VoiceEnabled = CheckSpkActive->isChecked();
    State.MouseMove = Check_Mouse_Move->isChecked();
    // An empty selection has index -1 and is stored as level 0.
    State.SpellLevel = qMax(0, Combo_SpellLevel->currentIndex());
    if (Combo_Language->currentIndex() >= 0)
        State.Language = Combo_Language->currentData().toString();
    // The speech values are what the thread holds now; without a thread the
    // stored ones stay.
    TSpeakThread *t = Thread();
    // Tells Save whether to write the speech keys. It follows the thread and not the check box, so
    // values are still saved when the guide was unticked while its thread runs.
    State.VoiceRunning = t != nullptr;
    if (t) {
        // Without this wait, a change made just before saving could be missed and the thread's
        // previous value stored instead.
        WaitForSpeechThread(t);
        State.VoiceOut = t->OutputName();
        State.VoiceName = t->VoiceName();
        State.VoiceVol = t->Volume();
        State.VoiceSpd = t->Rate();
    }
}

// The speech controls need both the tick and a thread. A ticked box without a thread leaves them
// disabled, as there would be nothing to take their changes.
void TSettingsVoicePage::EnableSpeechControls() {
    const bool on = CheckSpkInit->isChecked() && Thread();
    for (QWidget *w : {static_cast<QWidget *>(CheckSpkActive), static_cast<QWidget *>(ComboSpkChan),
                       static_cast<QWidget *>(ComboSpkVoice), static_cast<QWidget *>(TrackSpkSpd),
                       static_cast<QWidget *>(TrackSpkVol)})
        w->setEnabled(on);
}

void TSettingsVoicePage::Combo_LanguageSelect() {
    StatusNew(TransLang(QStringLiteral("Set-Sel-Ext-Lang"), {Combo_Language->currentText()}));
}

void TSettingsVoicePage::CheckSpkInitClick() {
    // Ticking starts the voice at once; unticking takes effect at the next start.
    if (CheckSpkInit->isChecked() && FVoice && !FVoice->SpeechThread())
        FVoice->InitVoice();
    // Runs after InitVoice so that it sees a thread just created. If there is still none, the
    // controls stay disabled although the box is ticked.
    EnableSpeechControls();
}

// The name is noted in FQueuedOut as well as queued, which gives WaitForSpeechThread something to
// compare with. The three handlers below follow the same pattern.
void TSettingsVoicePage::ComboSpkChanSelect() {
    TSpeakThread *t = Thread();
    if (!t)
        return;
    const QString name = ComboSpkChan->currentText();
    FQueuedOut = name;
    t->QueueSetOutput(name);
    StatusAdd(TransLang(QStringLiteral("Set-Sel-Spk-Out"), {name}), true);
}

void TSettingsVoicePage::ComboSpkVoiceSelect() {
    TSpeakThread *t = Thread();
    if (!t)
        return;
    // The thread gets the voice's own name from the item data, while the status line uses the
    // visible, possibly translated one.
    const QString name = ComboSpkVoice->currentData().toString();
    FQueuedVoice = name;
    t->QueueSetVoice(name);
    StatusAdd(TransLang(QStringLiteral("Set-Sel-Spk-Voice"), {ComboSpkVoice->currentText()}), true);
}

void TSettingsVoicePage::TrackSpkSpdTracking() {
    TSpeakThread *t = Thread();
    if (!t)
        return;
    // Dragging the bar can queue many rates in a row. Only the last is remembered, so saving waits
    // for the final position and not for each step.
    FQueuedRate = TrackSpkSpd->value();
    t->QueueSetRate(FQueuedRate);
    StatusNew(TransLang(QStringLiteral("Set-Sel-Spk-Spd"), {TrackSpkSpd->value()}));
}

void TSettingsVoicePage::TrackSpkVolTracking() {
    TSpeakThread *t = Thread();
    if (!t)
        return;
    FQueuedVol = TrackSpkVol->value();
    t->QueueSetVolume(FQueuedVol);
    StatusNew(TransLang(QStringLiteral("Set-Sel-Spk-Vol"), {TrackSpkVol->value()}));
}

void TSettingsVoicePage::WaitForSpeechThread(TSpeakThread *T) const {
    // The thread takes queued changes over between two texts; a value it
    // refuses (an output that is gone) keeps the old one, so the wait is bounded.
    auto behind = [&] {
        // A null text or kNothingQueued means that this setting was not changed here and is not
        // waited for. The number -1000 lies outside both bars' ranges, so it cannot be mistaken
        // for a real value. Example: with rate 5 queued and 3 still held, the thread is behind
        // until Rate() returns 5.
        return (!FQueuedOut.isNull() && T->OutputName() != FQueuedOut) ||
               (!FQueuedVoice.isNull() && T->VoiceName() != FQueuedVoice) ||
               (FQueuedRate != kNothingQueued && T->Rate() != FQueuedRate) ||
               (FQueuedVol != kNothingQueued && T->Volume() != FQueuedVol);
    };
    QElapsedTimer clock;
    clock.start();
    TWindowWaitAllowed allowed("SpeechSettingsTaken");
    // Ends at once if nothing is outstanding, otherwise when the thread has caught up, is dead or
    // 1000 ms have passed. The caller is not told which; it reads whatever the thread holds then,
    // so a refused output is stored as the old one.
    while (behind() && !T->Dead() && clock.elapsed() < 1000)
        PauseFor(5, "TSettingsVoicePage::WaitForSpeechThread");
}
