/*
 * Presents the recording and output settings and passes each choice on to the audio host at once.
 * Show has to run before OpenDevices, which opens whatever the two boxes display, and Pull reads
 * the same controls back into the state. The button ids 0 to 2 of the format group are also the
 * RecFormat values. Without a host the controls still work and report to the status line, but no
 * device is listed or opened.
 */
#include "settingsaudiopage.h"

#include "core/log.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "settingsfields.h"
#include "settingsstate.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSlider>

TSettingsAudioPage::TSettingsAudioPage(IAudioSettingsHost *Audio, QWidget *Parent) : QWidget(Parent), FAudio(Audio) {
    auto *form = new QFormLayout(this);
    gbFormat = NamedWidget(new QGroupBox(Tr(QStringLiteral("Set-Aud-RFmt-Capt")), this), "gbFormat");
    {
        auto *gl = new QHBoxLayout(gbFormat);
        FFormats = new QButtonGroup(gbFormat);
        // The four arrays run in parallel, and their index becomes the button id.
        QRadioButton **rbs[] = {&rbOGG, &rbMP3, &rbACM};
        const char *names[] = {"rbOGG", "rbMP3", "rbACM"};
        const char *caps[] = {"OGG", "MP3", "WAV"};
        const char *hints[] = {"Set-Aud-ROgg-Hint", "Set-Aud-RMp3-Hint", "Set-Aud-RAcm-Hint"};
        for (int i = 0; i < 3; ++i) {
            auto *rb = NamedWidget(new QRadioButton(QLatin1String(caps[i]), gbFormat), names[i]);
            rb->setToolTip(Tr(QLatin1String(hints[i])));
            gl->addWidget(rb);
            // The id is what Pull stores as RecFormat, so reordering the arrays would change what
            // saved settings mean: 0 is OGG, 1 MP3, 2 WAV.
            FFormats->addButton(rb, i);
            *rbs[i] = rb;
        }
        // idClicked follows clicks by the user, not setChecked, so ticking a format in Show does
        // not call the host.
        connect(FFormats, &QButtonGroup::idClicked, this, [this](int Id) { FormatClick(Id); });
    }
    form->addRow(gbFormat);
    TrackRecVol = NewSettingsTrack(this, "TrackRecVol", 1, 50);
    AddSettingsRow(form, TrackRecVol);
    cbInput = NamedWidget(new QComboBox(this), "cbInput");
    AddSettingsRow(form, cbInput);
    cbOutput = NamedWidget(new QComboBox(this), "cbOutput");
    AddSettingsRow(form, cbOutput);

    // valueChanged also fires for setValue, so without the flag Show would send the stored level
    // to the host as if the user had moved the bar.
    connect(TrackRecVol, &QSlider::valueChanged, this, [this] {
        if (!FShowing)
            TrackRecVolChange();
    });
    // activated comes from the user's choice alone; refilling the boxes in Show therefore opens no
    // device and needs no flag.
    connect(cbInput, &QComboBox::activated, this, [this] { cbInputClick(); });
    connect(cbOutput, &QComboBox::activated, this, [this] { cbOutputClick(); });
}

void TSettingsAudioPage::Show(const TSettingsState &State) {
    FShowing = true;
    // The stored number is forced into the range of the ids, so button() finds one: 7 ticks WAV,
    // -1 ticks OGG.
    FFormats->button(qBound(0, State.RecFormat, 2))->setChecked(true);
    TrackRecVol->setValue(State.RecVolume);

    const QStringList ins = FAudio ? FAudio->InputDevices() : QStringList();
    const QStringList outs = FAudio ? FAudio->OutputDevices() : QStringList();
    cbInput->clear();
    cbOutput->clear();
    cbInput->addItems(ins);
    cbOutput->addItems(outs);
    // A negative index means the stored device is not listed. The first entry is then shown, or
    // none (-1) if the list is empty, and a later Pull stores what is shown.
    const int in = SettingsItemIndex(cbInput, State.RecInput);
    cbInput->setCurrentIndex(in >= 0 ? in : (ins.isEmpty() ? -1 : 0));
    const int out = SettingsItemIndex(cbOutput, State.AudioOutput);
    cbOutput->setCurrentIndex(out >= 0 ? out : (outs.isEmpty() ? -1 : 0));
    FShowing = false;
}

void TSettingsAudioPage::Pull(TSettingsState &State) {
    // checkedId() is -1 when no button is ticked; qMax turns that into 0.
    State.RecFormat = qMax(0, FFormats->checkedId());
    State.RecVolume = TrackRecVol->value();
    State.RecInput = cbInput->currentText();
    State.AudioOutput = cbOutput->currentText();
}

void TSettingsAudioPage::OpenDevices() {
    if (!FAudio)
        return;
    // Recording input.
    const QString dev = cbInput->currentText();
    FAudio->SetRecDevice(dev);
    // The record button follows the device the dialog shows: one that works
    // makes it usable again, even when the start had none.
    if (FAudio->StartRecording(dev)) {
        FAudio->SetRecordEnabled(true);
    } else {
        // A machine without any recording device records nothing: the start
        // only logs it, and so does the dialog.
        if (cbInput->count() > 0)
            StatusMsg(Tr(QStringLiteral("Set-Err-Aud-Inp")), true, true);
        else
            WriteLog(true, QStringLiteral("SetFrm"), QStringLiteral("FormCreate"),
                     QStringLiteral("no recording device"), QString());
        // Both failures end here, with or without a listed device; just the way of reporting
        // differs.
        FAudio->SetRecordEnabled(false);
    }
    // Output.
    OpenOutputOn(cbOutput->currentText(), true);
}

// Needs a host: FAudio is used unchecked, and both callers test it first.
void TSettingsAudioPage::OpenOutputOn(const QString &Device, bool AtCreation) {
    const TOutputSwitchResult r = ReopenOutput(FAudio->Player(), Device, FAudio->StationLive(), AtCreation);
    // After a fallback r.Device can differ from the device asked for, so the host is told the one
    // in use, or an empty name if none opened.
    FAudio->SetOutDevice(r.Ok ? r.Device : QString());
    // Three outcomes: a failure and a fallback are reported, the latter with the name of the
    // device asked for, and plain success stays silent.
    if (!r.Ok)
        StatusMsg(Tr(QStringLiteral("Set-Err-Aud-Out")), true, true);
    else if (r.FellBack)
        StatusMsg(TransLang(QStringLiteral("Set-Err-Aud-Out-Dflt"), {Device}), true, true);
}

void TSettingsAudioPage::FormatClick(int Format) {
    // Ticks the button for direct callers as well; after a click it is ticked already. setChecked
    // does not raise idClicked, so this cannot loop.
    if (QAbstractButton *b = FFormats->button(Format))
        b->setChecked(true);
    if (FAudio)
        FAudio->SetRecFormat(Format);
}

void TSettingsAudioPage::TrackRecVolChange() {
    if (FAudio)
        FAudio->SetRecVolume(TrackRecVol->value());
    StatusNew(TransLang(QStringLiteral("Set-Sel-Aud-RVol"), {TrackRecVol->value()}));
}

void TSettingsAudioPage::cbInputClick() {
    const QString dev = cbInput->currentText();
    StatusNew(TransLang(QStringLiteral("Set-Sel-Aud-Inp"), {dev}));
    if (!FAudio)
        return;
    // Enabled before the attempt and taken back below if recording does not start, so a working
    // choice revives a button that an earlier failure had disabled.
    FAudio->SetRecordEnabled(true);
    FAudio->SetRecDevice(dev);
    if (!FAudio->StartRecording(dev)) {
        StatusMsg(Tr(QStringLiteral("Set-Err-Aud-Inp")), true, true);
        FAudio->SetRecordEnabled(false);
        // The host must not go on holding the name of a device that failed to start.
        FAudio->SetRecDevice(QString());
    }
}

// The false tells ReopenOutput that this is a choice made by the user, not the opening at
// creation.
void TSettingsAudioPage::cbOutputClick() {
    const QString dev = cbOutput->currentText();
    StatusNew(TransLang(QStringLiteral("Set-Sel-Aud-Out"), {dev}));
    if (FAudio)
        OpenOutputOn(dev, false);
}
