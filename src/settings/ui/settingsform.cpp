/*
 * Runs the settings dialog around one shared FState. The constructor loads the state, builds the
 * five pages and shows the state on each; saving pulls the pages back, checks the result and
 * writes it only if nothing is refused. A mode click makes a smaller round trip through the first
 * page alone. The event filter gives the radio buttons their own keyboard handling, which ends in
 * the same click path as the mouse.
 */
#include "settingsform.h"

#include "widgets/focusannounce.h"
#include "widgets/pagestep.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "platform/inifile.h"
#include "settingsfields.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

QStringList TFormSettings::TextKeys() { return SettingsTextKeys(); }

TFormSettings::TFormSettings(TIniFile &Servers, TIniFile &MainIni, const QString &Section,
                             const TSettingsState::TInUse &InUse, IVoiceSettingsHost *Voice,
                             IAudioSettingsHost *Audio, QWidget *Parent)
    : QDialog(Parent), FServers(Servers), FMainIni(MainIni), FSection(Section), FInUse(InUse) {
    setObjectName(QStringLiteral("FormSettings"));
    setWindowFlag(Qt::Tool, true);
    resize(624, 585);
    // Must come before the pages are shown, since they take their values from FState.
    FState.Load(Servers, MainIni, Section, InUse);
    // The format buttons tick the format in use, whatever is stored.
    FState.RecFormat = qBound(0, InUse.RecFormat, 2);
    BuildPages(Voice, Audio);
    for (ISettingsPage *p : Pages())
        p->Show(FState);
    TabPrefAudio->OpenDevices();
    MainIni.UpdateFile();
    FLoading = false;
    InstallFormFieldEnter(this);
    // Runs after BuildPages because findChildren sees only buttons that already exist.
    for (QRadioButton *rb : findChildren<QRadioButton *>())
        rb->installEventFilter(this);
    PageCtrlSet->setCurrentIndex(0);
    TabPrefCommon->FocusFirst();
}

void TFormSettings::BuildPages(IVoiceSettingsHost *Voice, IAudioSettingsHost *Audio) {
    setWindowTitle(Tr(QStringLiteral("Set-Form-Capt")));
    setToolTip(Tr(QStringLiteral("Set-Form-Hint")));
    auto *lay = new QVBoxLayout(this);
    PageCtrlSet = new QTabWidget(this);
    PageCtrlSet->setObjectName(QStringLiteral("PageCtrlSet"));
    PageCtrlSet->setToolTip(Tr(QStringLiteral("Set-Page-Hint")));
    lay->addWidget(PageCtrlSet, 1);
    ButtonSave = new QPushButton(Tr(QStringLiteral("Set-Save-Capt")), this);
    ButtonSave->setObjectName(QStringLiteral("ButtonSave"));
    ButtonSave->setToolTip(Tr(QStringLiteral("Set-Save-Hint")));
    // Otherwise QDialog could make this the default button, and Enter in a text field would save
    // and close.
    ButtonSave->setAutoDefault(false);
    {
        // Caption width plus 24 pixels, kept within 75 and 400: a 40 pixel caption gives 64 and is
        // raised to 75, a 120 pixel one gives 144.
        const int w = ButtonSave->fontMetrics().horizontalAdvance(ButtonSave->text()) + 24;
        ButtonSave->setFixedWidth(qBound(75, w, 400));
    }
    lay->addWidget(ButtonSave, 0, Qt::AlignHCenter);

    TabPrefCommon = new TSettingsCommonPage([this](int Mode) { ModeClick(Mode); }, PageCtrlSet);
    TabPrefRB = new TSettingsPlayoutPage(PageCtrlSet);
    TabPrefSpeak = new TSettingsVoicePage(Voice, FInUse.LangId, PageCtrlSet);
    TabPrefAudio = new TSettingsAudioPage(Audio, PageCtrlSet);
    TabPrefExtended = new TSettingsExtendedPage(PageCtrlSet);
    // Same order as kSettingsPageStems and Pages(); the loop below pairs page and stem by index.
    QWidget *const pages[] = {TabPrefCommon, TabPrefRB, TabPrefSpeak, TabPrefAudio, TabPrefExtended};
    for (int i = 0; i < 5; ++i) {
        QWidget *page = pages[i];
        const TSettingsPageStem &s = kSettingsPageStems[i];
        page->setObjectName(QLatin1String(s.Name));
        page->setToolTip(Tr(QLatin1String(s.Stem) + QStringLiteral("-Hint")));
        PageCtrlSet->addTab(page, Tr(QLatin1String(s.Stem) + QStringLiteral("-Capt")));
        PageCtrlSet->setTabToolTip(i, page->toolTip());
    }

    // A newly chosen page is announced like a focused control.
    connect(PageCtrlSet, &QTabWidget::currentChanged, this, [this](int I) {
        // Page changes during construction stay silent. The first addTab already made its page
        // current before this handler was connected.
        if (!FLoading)
            FormFieldEnter(PageCtrlSet->widget(I));
    });
    connect(ButtonSave, &QPushButton::clicked, this, &TFormSettings::ButtonSaveClick);
    // Ctrl+Tab from inside a field: the new page with its control, said once.
    InstallPageKeys(this, PageCtrlSet);
}

// Usable only after BuildPages, as the page pointers are null until then.
QList<ISettingsPage *> TFormSettings::Pages() const {
    return {TabPrefCommon, TabPrefRB, TabPrefSpeak, TabPrefAudio, TabPrefExtended};
}

// Pulling first keeps what the user has typed: SetMode works on the current fields, and
// ShowFileServer would otherwise overwrite them with older values from the state.
void TFormSettings::ModeClick(int Mode) {
    TabPrefCommon->PullFileServer(FState);
    FState.SetMode(Mode);
    TabPrefCommon->ShowFileServer(FState);
}

void TFormSettings::ButtonSaveClick() {
    for (ISettingsPage *p : Pages())
        p->Pull(FState);
    // The result is a text key, empty when the state is accepted. On a refusal the dialog stays
    // open and nothing is written, though FState already holds the pulled values.
    const QString refusal = FState.Check();
    if (!refusal.isEmpty()) {
        StatusMsg(Tr(refusal), true, true);
        return;
    }
    FState.Save(FServers, FMainIni, FSection);
    TabPrefCommon->ShowFolders(FState);
    accept();
}

bool TFormSettings::eventFilter(QObject *Watched, QEvent *Event) {
    // Space or Enter on a choice button chooses it and says the choice, also
    // when it was chosen already (Qt does nothing then, and Enter nothing at all).
    auto *rb = qobject_cast<QRadioButton *>(Watched);
    if (rb && (Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease)) {
        auto *k = static_cast<QKeyEvent *>(Event);
        const int key = k->key();
        const bool choose = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
        // The keypad flag is masked out because Enter on the number pad carries it; any other
        // modifier leaves the key to Qt.
        if (choose && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && rb->isEnabled()) {
            if (Event->type() == QEvent::KeyPress && !k->isAutoRepeat()) {
                // click() rather than setChecked(), since only a click makes the button group emit
                // idClicked and so reach ModeClick.
                if (!rb->isChecked())
                    rb->click();
                FormFieldEnter(rb);
            }
            // Releases and repeats are swallowed as well: Qt clicks a button when Space is
            // released, which would choose it a second time.
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TFormSettings::keyPressEvent(QKeyEvent *Event) {
    // Escape closes without saving (an open combo list takes its Escape itself).
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        Event->accept();
        reject();
        return;
    }
    QDialog::keyPressEvent(Event);
}
