#include "settingsform.h"

#include "core/log.h"
#include "platform/inifile.h"
#include "widgets/focusannounce.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "platform/speech/speakthread.h"
#include "rootmapframe.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QThread>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
QString K(const char *Stem, const char *Suffix) { return QLatin1String(Stem) + QLatin1String(Suffix); }

// Caption, hint and (for edit fields) the grey placeholder of one stem.
void ApplyStem(QWidget *W, QLabel *Label, const char *Stem) {
    if (Label)
        Label->setText(Tr(K(Stem, "-Capt")));
    W->setToolTip(Tr(K(Stem, "-Hint")));
    if (auto *e = qobject_cast<QLineEdit *>(W))
        e->setPlaceholderText(Tr(K(Stem, "-THnt")));
}

// The stems of the dialog's labelled fields, in page order.
struct TFieldStem {
    const char *Name, *Stem;
    bool Placeholder;
};
const TFieldStem kFieldStems[] = {
    {"EditHost", "Set-FTP-Host", true},       {"SpinPort", "Set-FTP-Port", false},
    {"EditUser", "Set-FTP-User", true},       {"EditPass", "Set-FTP-Pass", true},
    {"EditFtpRoot", "Set-FTP-Root", true},    {"EditFtpInitial", "Set-FTP-Init", true},
    {"EditBossSite", "Set-Boss-Site", true},  {"EditBossUser", "Set-Boss-User", true},
    {"EditBossPass", "Set-Boss-Pass", true},  {"EditSQLHost", "Set-SQL-Host", true},
    {"SpinSQLPort", "Set-SQL-Port", false},   {"EditSQLDb", "Set-SQL-DB", true},
    {"EditSQLUser", "Set-SQL-User", true},    {"EditSQLPass", "Set-SQL-Pass", true},
    {"EditRelayLink", "Set-Rel-Link", true},  {"EditTriggerLink", "Set-Trg-Link", true},
    {"EditStationLive", "Set-Stat-Live", true}, {"EditRBLocHost", "Set-BoLo-Site", true},
    {"EditRBLocUser", "Set-BoLo-User", true}, {"EditRBLocPW", "Set-BoLo-Pass", true},
    {"SpinNPPort", "Set-NP-Port", false},     {"Combo_Language", "Set-Spk-Lang", true},
    {"ComboSpkChan", "Set-Spk-Chan", false},  {"ComboSpkVoice", "Set-Spk-Voice", false},
    {"TrackSpkSpd", "Set-Spk-Spd", false},    {"TrackSpkVol", "Set-Spk-Vol", false},
    {"Combo_SpellLevel", "Set-Spk-Spell", false}, {"TrackRecVol", "Set-Aud-RVol", false},
    {"cbInput", "Set-Aud-RInp", false},       {"cbOutput", "Set-Aud-Outp", false},
};
// Check boxes and radio buttons: caption and hint of one stem.
const TFieldStem kBoxStems[] = {
    {"RBActive", "Set-FTP-Actv", false},      {"RBPassive", "Set-FTP-Psve", false},
    {"RBAuto", "Set-FTP-Auto", false},        {"RBSFTP", "Set-FTP-SFTP", false},
    {"RBLocal", "Set-FTP-Local", false},      {"Check_Boss", "Set-Boss", false},
    {"CheckSpkInit", "Set-Spk-Init", false},  {"CheckSpkActive", "Set-Spk-Act", false},
    {"Check_Mouse_Move", "Set-Spk-MMov", false}, {"Check_VU", "Set-Ext-ShVU", false},
    {"Check_On_Air_Info", "Set-Ext-OAInf", false}, {"Check_On_Air_Start", "Set-Ext-OAStart", false},
    {"Check_Open_FTP_Dir_On_Enter", "Set-Ext-OFFOE", false}, {"Check_Vers_Upd_Rem", "Set-Ext-UpRem", false},
};
// Pages: object name and stem.
const TFieldStem kPageStems[] = {
    {"TabPrefCommon", "Set-Page-Comm", false}, {"TabPrefRB", "Set-Page-RB", false},
    {"TabPrefSpeak", "Set-Page-Spk", false},   {"TabPrefAudio", "Set-Page-Aud", false},
    {"TabPrefExtended", "Set-Page-Ext", false},
};
const char *const kSpellItems[] = {"Set-Spk-Spell-Off", "Set-Spk-Spell-Struct", "Set-Spk-Spell-All"};
// Keys looked up elsewhere in the dialog (messages, state-dependent hints).
const char *const kOtherKeys[] = {
    "Set-Form-Capt", "Set-Form-Hint", "Set-Page-Hint", "Set-Save-Capt", "Set-Save-Hint", "Set-FTL-Host-Capt",
    "Set-FTL-Host-Hint", "Set-FTL-Host-THnt", "Set-FTP-Mode-Hint", "Set-FTP-FTPS-Capt", "Set-FTP-FTPS-Hint-0",
    "Set-FTP-FTPS-Hint-1", "Set-NP-ON-Capt", "Set-NP-ON-Hint-0", "Set-NP-ON-Hint-1", "Set-NP-Int-Capt",
    "Set-NP-Int-Hint-0", "Set-NP-Int-Hint-1", "Set-Aud-RFmt-Capt", "Set-Aud-ROgg-Hint", "Set-Aud-RMp3-Hint",
    "Set-Aud-RAcm-Hint", "Set-Sel-Ext-Lang", "Set-Sel-Spk-Out", "Set-Sel-Spk-Voice", "Set-Sel-Spk-Spd",
    "Set-Sel-Spk-Vol", "Set-Sel-Aud-RVol", "Set-Sel-Aud-Inp", "Set-Sel-Aud-Out", "Set-Err-Aud-Inp",
    "Set-Err-Aud-Out", "Set-Err-Aud-Out-Dflt", "Set-Err-Port-Msg",
};

const QString kLaunchpadHint = QStringLiteral(
    "Use the Launchpad for this server profile: pads, level keys, pad window. Takes effect when the settings are "
    "closed with OK.");
const QString kLaunchpadCapt = QStringLiteral("Use Launchpad");

template <typename T> T *Named(T *W, const char *Name) {
    W->setObjectName(QLatin1String(Name));
    return W;
}

QLineEdit *NewEdit(QWidget *P, const char *Name, bool Password = false) {
    auto *e = Named(new QLineEdit(P), Name);
    if (Password) {
        // Masked, never offered to the input method's memory or the clipboard.
        e->setEchoMode(QLineEdit::Password);
        e->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    }
    return e;
}
QSpinBox *NewSpin(QWidget *P, const char *Name, int Lo, int Hi) {
    auto *s = Named(new QSpinBox(P), Name);
    s->setRange(Lo, Hi);
    return s;
}
QSlider *NewTrack(QWidget *P, const char *Name, int Lo, int Hi) {
    auto *s = Named(new QSlider(Qt::Horizontal, P), Name);
    s->setRange(Lo, Hi);
    return s;
}
int IndexOf(const QComboBox *C, const QString &Text) {
    for (int i = 0; i < C->count(); ++i)
        if (C->itemText(i) == Text)
            return i;
    return -1;
}
} // namespace

QStringList TFormSettings::TextKeys() {
    QStringList keys;
    for (const TFieldStem &f : kFieldStems) {
        keys << K(f.Stem, "-Capt") << K(f.Stem, "-Hint");
        if (f.Placeholder)
            keys << K(f.Stem, "-THnt");
    }
    for (const TFieldStem &f : kBoxStems)
        keys << K(f.Stem, "-Capt") << K(f.Stem, "-Hint");
    for (const TFieldStem &f : kPageStems)
        keys << K(f.Stem, "-Capt") << K(f.Stem, "-Hint");
    for (const char *k : kSpellItems)
        keys << QLatin1String(k);
    for (const char *k : kOtherKeys)
        keys << QLatin1String(k);
    return keys;
}

TFormSettings::TFormSettings(TIniFile &Servers, TIniFile &MainIni, const QString &Section,
                             const TSettingsState::TInUse &InUse, IVoiceSettingsHost *Voice,
                             IAudioSettingsHost *Audio, QWidget *Parent)
    : QDialog(Parent), FServers(Servers), FMainIni(MainIni), FSection(Section), FInUse(InUse), FVoice(Voice),
      FAudio(Audio) {
    setObjectName(QStringLiteral("FormSettings"));
    setWindowFlag(Qt::Tool, true);
    resize(624, 585);
    FState.Load(Servers, MainIni, Section, InUse);
    BuildPages();
    ShowValues();
    LoadVoicePage();
    LoadAudioPage();
    MainIni.UpdateFile();
    FLoading = false;
    InstallFormFieldEnter(this);
    RootFrame->LBRoots->installEventFilter(this);
    PageCtrlSet->setCurrentIndex(0);
    EditHost->isEnabled() ? EditHost->setFocus() : RBLocal->setFocus();
}

void TFormSettings::BuildPages() {
    setWindowTitle(Tr(QStringLiteral("Set-Form-Capt")));
    setToolTip(Tr(QStringLiteral("Set-Form-Hint")));
    auto *lay = new QVBoxLayout(this);
    PageCtrlSet = Named(new QTabWidget(this), "PageCtrlSet");
    PageCtrlSet->setToolTip(Tr(QStringLiteral("Set-Page-Hint")));
    lay->addWidget(PageCtrlSet, 1);
    ButtonSave = Named(new QPushButton(Tr(QStringLiteral("Set-Save-Capt")), this), "ButtonSave");
    ButtonSave->setToolTip(Tr(QStringLiteral("Set-Save-Hint")));
    ButtonSave->setAutoDefault(false);
    {
        const int w = ButtonSave->fontMetrics().horizontalAdvance(ButtonSave->text()) + 24;
        ButtonSave->setFixedWidth(qBound(75, w, 400));
    }
    lay->addWidget(ButtonSave, 0, Qt::AlignHCenter);

    QWidget **pages[] = {&TabPrefCommon, &TabPrefRB, &TabPrefSpeak, &TabPrefAudio, &TabPrefExtended};
    QFormLayout *forms[5];
    for (int i = 0; i < 5; ++i) {
        auto *page = new QWidget(PageCtrlSet);
        page->setObjectName(QLatin1String(kPageStems[i].Name));
        page->setToolTip(Tr(K(kPageStems[i].Stem, "-Hint")));
        PageCtrlSet->addTab(page, Tr(K(kPageStems[i].Stem, "-Capt")));
        PageCtrlSet->setTabToolTip(i, page->toolTip());
        forms[i] = new QFormLayout(page);
        *pages[i] = page;
    }

    // Labelled rows; the label takes the stem's caption.
    auto row = [this](QFormLayout *F, QWidget *W, QLabel **Out = nullptr) {
        const char *stem = nullptr;
        bool ph = false;
        for (const TFieldStem &s : kFieldStems)
            if (W->objectName() == QLatin1String(s.Name)) {
                stem = s.Stem;
                ph = s.Placeholder;
            }
        auto *l = new QLabel(W->parentWidget());
        l->setBuddy(W);
        if (stem) {
            ApplyStem(W, l, stem);
            if (!ph)
                if (auto *e = qobject_cast<QLineEdit *>(W))
                    e->setPlaceholderText(QString());
        }
        F->addRow(l, W);
        if (Out)
            *Out = l;
    };
    auto box = [](QAbstractButton *B) {
        for (const TFieldStem &s : kBoxStems)
            if (B->objectName() == QLatin1String(s.Name)) {
                B->setText(Tr(K(s.Stem, "-Capt")));
                B->setToolTip(Tr(K(s.Stem, "-Hint")));
            }
        return B;
    };

    // File server.
    QWidget *p = TabPrefCommon;
    EditHost = NewEdit(p, "EditHost");
    row(forms[0], EditHost, &LblHost);
    SpinPort = NewSpin(p, "SpinPort", 1, 65535);
    row(forms[0], SpinPort);
    GBModus = Named(new QGroupBox(p), "GBModus");
    GBModus->setToolTip(Tr(QStringLiteral("Set-FTP-Mode-Hint")));
    {
        auto *gl = new QHBoxLayout(GBModus);
        auto *group = new QButtonGroup(GBModus);
        QRadioButton **rbs[] = {&RBActive, &RBPassive, &RBAuto, &RBSFTP, &RBLocal};
        const char *names[] = {"RBActive", "RBPassive", "RBAuto", "RBSFTP", "RBLocal"};
        for (int i = 0; i < 5; ++i) {
            auto *rb = Named(new QRadioButton(GBModus), names[i]);
            box(rb);
            gl->addWidget(rb);
            group->addButton(rb, i);
            *rbs[i] = rb;
        }
        connect(group, &QButtonGroup::idClicked, this, [this](int Id) { ModeClick(Id); });
    }
    forms[0]->addRow(GBModus);
    EditUser = NewEdit(p, "EditUser");
    row(forms[0], EditUser);
    EditPass = NewEdit(p, "EditPass", true);
    row(forms[0], EditPass);
    Check_FTPS = Named(new QCheckBox(Tr(QStringLiteral("Set-FTP-FTPS-Capt")), p), "Check_FTPS");
    forms[0]->addRow(Check_FTPS);
    EditFtpRoot = NewEdit(p, "EditFtpRoot");
    row(forms[0], EditFtpRoot);
    EditFtpInitial = NewEdit(p, "EditFtpInitial");
    row(forms[0], EditFtpInitial);
    RootFrame = new TRootMapFrame(p);
    forms[0]->addRow(RootFrame);

    // Playout and database.
    p = TabPrefRB;
    Check_Boss = Named(new QCheckBox(p), "Check_Boss");
    box(Check_Boss);
    forms[1]->addRow(Check_Boss);
    EditBossSite = NewEdit(p, "EditBossSite");
    row(forms[1], EditBossSite);
    EditBossUser = NewEdit(p, "EditBossUser");
    row(forms[1], EditBossUser);
    EditBossPass = NewEdit(p, "EditBossPass", true);
    row(forms[1], EditBossPass);
    EditSQLHost = NewEdit(p, "EditSQLHost");
    row(forms[1], EditSQLHost);
    SpinSQLPort = NewSpin(p, "SpinSQLPort", 1, 65535);
    row(forms[1], SpinSQLPort);
    EditSQLDb = NewEdit(p, "EditSQLDb");
    row(forms[1], EditSQLDb);
    EditSQLUser = NewEdit(p, "EditSQLUser");
    row(forms[1], EditSQLUser);
    EditSQLPass = NewEdit(p, "EditSQLPass", true);
    row(forms[1], EditSQLPass);
    EditRelayLink = NewEdit(p, "EditRelayLink");
    row(forms[1], EditRelayLink);
    EditTriggerLink = NewEdit(p, "EditTriggerLink");
    row(forms[1], EditTriggerLink);
    EditStationLive = NewEdit(p, "EditStationLive");
    row(forms[1], EditStationLive);

    // Voice guide.
    p = TabPrefSpeak;
    CheckSpkInit = Named(new QCheckBox(p), "CheckSpkInit");
    box(CheckSpkInit);
    forms[2]->addRow(CheckSpkInit);
    CheckSpkActive = Named(new QCheckBox(p), "CheckSpkActive");
    box(CheckSpkActive);
    forms[2]->addRow(CheckSpkActive);
    Check_Mouse_Move = Named(new QCheckBox(p), "Check_Mouse_Move");
    box(Check_Mouse_Move);
    forms[2]->addRow(Check_Mouse_Move);
    Combo_Language = Named(new QComboBox(p), "Combo_Language");
    row(forms[2], Combo_Language);
    ComboSpkChan = Named(new QComboBox(p), "ComboSpkChan");
    row(forms[2], ComboSpkChan);
    ComboSpkVoice = Named(new QComboBox(p), "ComboSpkVoice");
    row(forms[2], ComboSpkVoice);
    TrackSpkSpd = NewTrack(p, "TrackSpkSpd", -10, 10);
    row(forms[2], TrackSpkSpd);
    TrackSpkVol = NewTrack(p, "TrackSpkVol", 0, 100);
    row(forms[2], TrackSpkVol);
    Combo_SpellLevel = Named(new QComboBox(p), "Combo_SpellLevel");
    for (const char *k : kSpellItems)
        Combo_SpellLevel->addItem(Tr(QLatin1String(k)));
    row(forms[2], Combo_SpellLevel);

    // Audio.
    p = TabPrefAudio;
    gbFormat = Named(new QGroupBox(Tr(QStringLiteral("Set-Aud-RFmt-Capt")), p), "gbFormat");
    {
        auto *gl = new QHBoxLayout(gbFormat);
        auto *group = new QButtonGroup(gbFormat);
        QRadioButton **rbs[] = {&rbOGG, &rbMP3, &rbACM};
        const char *names[] = {"rbOGG", "rbMP3", "rbACM"};
        const char *caps[] = {"OGG", "MP3", "WAV"};
        const char *hints[] = {"Set-Aud-ROgg-Hint", "Set-Aud-RMp3-Hint", "Set-Aud-RAcm-Hint"};
        for (int i = 0; i < 3; ++i) {
            auto *rb = Named(new QRadioButton(QLatin1String(caps[i]), gbFormat), names[i]);
            rb->setToolTip(Tr(QLatin1String(hints[i])));
            gl->addWidget(rb);
            group->addButton(rb, i);
            *rbs[i] = rb;
        }
        connect(group, &QButtonGroup::idClicked, this, [this](int Id) { FormatClick(Id); });
    }
    forms[3]->addRow(gbFormat);
    TrackRecVol = NewTrack(p, "TrackRecVol", 1, 50);
    row(forms[3], TrackRecVol);
    cbInput = Named(new QComboBox(p), "cbInput");
    row(forms[3], cbInput);
    cbOutput = Named(new QComboBox(p), "cbOutput");
    row(forms[3], cbOutput);

    // Extended.
    p = TabPrefExtended;
    for (QCheckBox **c : {&Check_VU, &Check_On_Air_Info, &Check_On_Air_Start, &Check_Open_FTP_Dir_On_Enter,
                          &Check_Vers_Upd_Rem}) {
        *c = new QCheckBox(p);
    }
    Named(Check_VU, "Check_VU");
    Named(Check_On_Air_Info, "Check_On_Air_Info");
    Named(Check_On_Air_Start, "Check_On_Air_Start");
    Named(Check_Open_FTP_Dir_On_Enter, "Check_Open_FTP_Dir_On_Enter");
    Named(Check_Vers_Upd_Rem, "Check_Vers_Upd_Rem");
    for (QCheckBox *c : {Check_VU, Check_On_Air_Info, Check_On_Air_Start, Check_Open_FTP_Dir_On_Enter})
        forms[4]->addRow(box(c));
    Check_Launchpad = Named(new QCheckBox(p), "Check_Launchpad");
    Check_Launchpad->setText(TrOrDefault(QStringLiteral("Set-Ext-Launchpad-Capt"), kLaunchpadCapt));
    Check_Launchpad->setToolTip(TrOrDefault(QStringLiteral("Set-Ext-Launchpad-Hint"), kLaunchpadHint));
    forms[4]->addRow(Check_Launchpad);
    forms[4]->addRow(box(Check_Vers_Upd_Rem));
    EditRBLocHost = NewEdit(p, "EditRBLocHost");
    row(forms[4], EditRBLocHost);
    EditRBLocUser = NewEdit(p, "EditRBLocUser");
    row(forms[4], EditRBLocUser);
    EditRBLocPW = NewEdit(p, "EditRBLocPW", true);
    row(forms[4], EditRBLocPW);
    SpinNPPort = NewSpin(p, "SpinNPPort", 1, 65535);
    row(forms[4], SpinNPPort);
    CheckNowPlay = Named(new QCheckBox(Tr(QStringLiteral("Set-NP-ON-Capt")), p), "CheckNowPlay");
    forms[4]->addRow(CheckNowPlay);
    CheckNowPlayInt = Named(new QCheckBox(Tr(QStringLiteral("Set-NP-Int-Capt")), p), "CheckNowPlayInt");
    forms[4]->addRow(CheckNowPlayInt);

    // A toggled box and a newly chosen page are announced like a focused control.
    for (QCheckBox *c : findChildren<QCheckBox *>())
        connect(c, &QCheckBox::clicked, this, [c] { FormFieldEnter(c); });
    connect(PageCtrlSet, &QTabWidget::currentChanged, this, [this](int I) {
        if (!FLoading)
            FormFieldEnter(PageCtrlSet->widget(I));
    });
    connect(CheckSpkInit, &QCheckBox::clicked, this, [this] { CheckSpkInitClick(); });
    connect(ButtonSave, &QPushButton::clicked, this, &TFormSettings::ButtonSaveClick);
}

void TFormSettings::ShowFileServer() {
    const bool local = FState.FTPMode == smLocal;
    EditHost->setText(FState.FTPHost);
    EditHost->setEnabled(FState.HostEnabled());
    ApplyStem(EditHost, LblHost, local ? "Set-FTL-Host" : "Set-FTP-Host");
    SpinPort->setValue(FState.FTPPort);
    SpinPort->setEnabled(FState.LoginEnabled());
    EditUser->setEnabled(FState.LoginEnabled());
    EditPass->setEnabled(FState.LoginEnabled());
    Check_FTPS->setEnabled(FState.FTPSEnabled());
    EditFtpRoot->setText(FState.FTPRoot);
    EditFtpRoot->setEnabled(FState.RootEnabled());
}

void TFormSettings::ShowValues() {
    const TSettingsState &s = FState;
    QRadioButton *modes[] = {RBActive, RBPassive, RBAuto, RBSFTP, RBLocal};
    modes[qBound(0, s.FTPMode, 4)]->setChecked(true);
    ShowFileServer();
    Check_FTPS->setChecked(s.FTPS);
    Check_FTPS->setToolTip(TrBool(Check_FTPS->isChecked(), QStringLiteral("Set-FTP-FTPS-Hint")));
    EditUser->setText(s.FTPUser);
    EditPass->setText(s.FTPPass);
    EditFtpInitial->setText(s.FTPInitial);
    RootFrame->LoadRoots(FServers, FSection, TSettingsState::ProfileDefRoot(FServers, FSection));

    Check_Boss->setChecked(s.BossTab);
    EditBossSite->setText(s.BossSite);
    EditBossUser->setText(s.BossUser);
    EditBossPass->setText(s.BossPass);
    EditSQLHost->setText(s.SQLHost);
    SpinSQLPort->setValue(s.SQLPort);
    EditSQLDb->setText(s.SQLDB);
    EditSQLUser->setText(s.SQLUser);
    EditSQLPass->setText(s.SQLPass);
    EditRelayLink->setText(s.RelayRoot);
    EditTriggerLink->setText(s.TriggerRoot);
    EditStationLive->setText(s.StationLive);

    CheckSpkInit->setChecked(s.VoiceGuide);
    CheckSpkActive->setChecked(s.VoiceEnabled);
    Check_Mouse_Move->setChecked(s.MouseMove);
    Combo_SpellLevel->setCurrentIndex(s.SpellLevel);

    Check_VU->setChecked(s.ShowVU);
    Check_On_Air_Info->setChecked(s.ShowOnAir);
    Check_On_Air_Start->setChecked(s.StartTabOnAir);
    Check_Open_FTP_Dir_On_Enter->setChecked(s.OpenFtpFolderOnEnter);
    Check_Launchpad->setChecked(s.LaunchpadOn);
    Check_Vers_Upd_Rem->setChecked(s.VersUpdRem);
    EditRBLocHost->setText(s.BossLSite);
    EditRBLocUser->setText(s.BossLUser);
    EditRBLocPW->setText(s.BossLPass);
    SpinNPPort->setValue(s.NPPort);
    CheckNowPlay->setChecked(s.NPOn);
    CheckNowPlay->setToolTip(TrBool(s.NPOn, QStringLiteral("Set-NP-ON-Hint")));
    CheckNowPlayInt->setChecked(s.NPInt);
    CheckNowPlayInt->setToolTip(TrBool(s.NPInt, QStringLiteral("Set-NP-Int-Hint")));
}

// ---- voice guide ----

void TFormSettings::LoadVoicePage() {
    const QSignalBlocker b1(Combo_Language);
    for (const auto &l : ListLanguages(LanguageDir()))
        Combo_Language->addItem(l.first + QLatin1Char('=') + l.second, l.first);
    Combo_Language->setCurrentIndex(Combo_Language->findData(FInUse.LangId));
    connect(Combo_Language, &QComboBox::activated, this, [this] { Combo_LanguageSelect(); });

    TSpeakThread *t = FVoice ? FVoice->SpeechThread() : nullptr;
    const QString out = t ? t->OutputName() : FState.VoiceOut;
    const QString voice = t ? t->VoiceName() : FState.VoiceName;
    QStringList outs = FVoice ? FVoice->VoiceOutputs() : QStringList();
    QStringList voices = FVoice ? FVoice->Voices(FInUse.LangId) : QStringList();
    // Without a list the stored names are all there is to show.
    if (outs.isEmpty() && !FState.VoiceOut.isEmpty())
        outs << FState.VoiceOut;
    if (voices.isEmpty() && !FState.VoiceName.isEmpty())
        voices << FState.VoiceName;
    ComboSpkChan->addItems(outs);
    ComboSpkChan->setCurrentIndex(IndexOf(ComboSpkChan, out));
    ComboSpkVoice->addItems(voices);
    ComboSpkVoice->setCurrentIndex(IndexOf(ComboSpkVoice, voice));
    TrackSpkSpd->setValue(t ? t->Rate() : FState.VoiceSpd);
    TrackSpkVol->setValue(t ? t->Volume() : FState.VoiceVol);
    EnableSpeechControls();

    connect(ComboSpkChan, &QComboBox::activated, this, [this] { ComboSpkChanSelect(); });
    connect(ComboSpkVoice, &QComboBox::activated, this, [this] { ComboSpkVoiceSelect(); });
    connect(TrackSpkSpd, &QSlider::valueChanged, this, [this] { TrackSpkSpdTracking(); });
    connect(TrackSpkVol, &QSlider::valueChanged, this, [this] { TrackSpkVolTracking(); });
}

void TFormSettings::EnableSpeechControls() {
    const bool on = CheckSpkInit->isChecked() && FVoice && FVoice->SpeechThread();
    for (QWidget *w : {static_cast<QWidget *>(CheckSpkActive), static_cast<QWidget *>(ComboSpkChan),
                       static_cast<QWidget *>(ComboSpkVoice), static_cast<QWidget *>(TrackSpkSpd),
                       static_cast<QWidget *>(TrackSpkVol)})
        w->setEnabled(on);
}

void TFormSettings::Combo_LanguageSelect() {
    const QString text = Combo_Language->currentText();
    const int eq = int(text.indexOf(QLatin1Char('=')));
    StatusNew(TransLang(QStringLiteral("Set-Sel-Ext-Lang"), {eq >= 0 ? text.mid(eq + 1) : text}));
}

void TFormSettings::CheckSpkInitClick() {
    // Ticking starts the voice at once; unticking takes effect at the next start.
    if (CheckSpkInit->isChecked() && FVoice && !FVoice->SpeechThread())
        FVoice->InitVoice();
    EnableSpeechControls();
}

void TFormSettings::ComboSpkChanSelect() {
    TSpeakThread *t = FVoice ? FVoice->SpeechThread() : nullptr;
    if (!t)
        return;
    const QString name = ComboSpkChan->currentText();
    FQueuedOut = name;
    t->QueueSetOutput(name);
    StatusAdd(TransLang(QStringLiteral("Set-Sel-Spk-Out"), {name}), true);
}

void TFormSettings::ComboSpkVoiceSelect() {
    TSpeakThread *t = FVoice ? FVoice->SpeechThread() : nullptr;
    if (!t)
        return;
    const QString name = ComboSpkVoice->currentText();
    FQueuedVoice = name;
    t->QueueSetVoice(name);
    StatusAdd(TransLang(QStringLiteral("Set-Sel-Spk-Voice"), {name}), true);
}

void TFormSettings::TrackSpkSpdTracking() {
    TSpeakThread *t = FVoice ? FVoice->SpeechThread() : nullptr;
    if (!t)
        return;
    FQueuedRate = TrackSpkSpd->value();
    t->QueueSetRate(FQueuedRate);
    StatusNew(TransLang(QStringLiteral("Set-Sel-Spk-Spd"), {TrackSpkSpd->value()}));
}

void TFormSettings::TrackSpkVolTracking() {
    TSpeakThread *t = FVoice ? FVoice->SpeechThread() : nullptr;
    if (!t)
        return;
    FQueuedVol = TrackSpkVol->value();
    t->QueueSetVolume(FQueuedVol);
    StatusNew(TransLang(QStringLiteral("Set-Sel-Spk-Vol"), {TrackSpkVol->value()}));
}

// ---- audio ----

void TFormSettings::LoadAudioPage() {
    // The format in use is ticked; a click changes it at once.
    FState.RecFormat = qBound(0, FInUse.RecFormat, 2);
    QRadioButton *fmts[] = {rbOGG, rbMP3, rbACM};
    fmts[FState.RecFormat]->setChecked(true);
    TrackRecVol->setValue(FState.RecVolume);
    connect(TrackRecVol, &QSlider::valueChanged, this, [this] { TrackRecVolChange(); });

    const QStringList ins = FAudio ? FAudio->InputDevices() : QStringList();
    const QStringList outs = FAudio ? FAudio->OutputDevices() : QStringList();
    cbInput->addItems(ins);
    cbOutput->addItems(outs);
    const int in = IndexOf(cbInput, FState.RecInput);
    cbInput->setCurrentIndex(in >= 0 ? in : (ins.isEmpty() ? -1 : 0));
    const int out = IndexOf(cbOutput, FState.AudioOutput);
    cbOutput->setCurrentIndex(out >= 0 ? out : (outs.isEmpty() ? -1 : 0));
    if (FAudio) {
        // Recording input.
        const QString dev = cbInput->currentText();
        FAudio->SetRecDevice(dev);
        if (!FAudio->StartRecording(dev)) {
            StatusMsg(Tr(QStringLiteral("Set-Err-Aud-Inp")), true, true);
            FAudio->SetRecordEnabled(false);
        }
        // Output.
        OpenOutputOn(cbOutput->currentText(), true);
    }
    connect(cbInput, &QComboBox::activated, this, [this] { cbInputClick(); });
    connect(cbOutput, &QComboBox::activated, this, [this] { cbOutputClick(); });
}

void TFormSettings::OpenOutputOn(const QString &Device, bool AtCreation) {
    const TOutputSwitchResult r = ReopenOutput(FAudio->Player(), Device, FAudio->StationLive(), AtCreation);
    FAudio->SetOutDevice(r.Ok ? r.Device : QString());
    if (!r.Ok)
        StatusMsg(Tr(QStringLiteral("Set-Err-Aud-Out")), true, true);
    else if (r.FellBack)
        StatusMsg(TransLang(QStringLiteral("Set-Err-Aud-Out-Dflt"), {Device}), true, true);
}

void TFormSettings::FormatClick(int Format) {
    FState.RecFormat = Format;
    if (FAudio)
        FAudio->SetRecFormat(Format);
}

void TFormSettings::TrackRecVolChange() {
    if (FAudio)
        FAudio->SetRecVolume(TrackRecVol->value());
    StatusNew(TransLang(QStringLiteral("Set-Sel-Aud-RVol"), {TrackRecVol->value()}));
}

void TFormSettings::cbInputClick() {
    const QString dev = cbInput->currentText();
    StatusNew(TransLang(QStringLiteral("Set-Sel-Aud-Inp"), {dev}));
    if (!FAudio)
        return;
    FAudio->SetRecordEnabled(true);
    FAudio->SetRecDevice(dev);
    if (!FAudio->StartRecording(dev)) {
        StatusMsg(Tr(QStringLiteral("Set-Err-Aud-Inp")), true, true);
        FAudio->SetRecordEnabled(false);
        FAudio->SetRecDevice(QString());
    }
}

void TFormSettings::cbOutputClick() {
    const QString dev = cbOutput->currentText();
    StatusNew(TransLang(QStringLiteral("Set-Sel-Aud-Out"), {dev}));
    if (FAudio)
        OpenOutputOn(dev, false);
}

// ---- transfer mode, saving, closing ----

void TFormSettings::PullFileServer() {
    FState.FTPHost = EditHost->text();
    FState.FTPPort = SpinPort->value();
    FState.FTPS = Check_FTPS->isChecked();
    FState.FTPUser = EditUser->text();
    FState.FTPPass = EditPass->text();
    FState.FTPRoot = EditFtpRoot->text();
    FState.FTPInitial = EditFtpInitial->text();
}

void TFormSettings::ModeClick(int Mode) {
    PullFileServer();
    FState.SetMode(Mode);
    ShowFileServer();
}

void TFormSettings::Pull() {
    TSettingsState &s = FState;
    PullFileServer();
    s.Roots = RootFrame->State();
    s.BossTab = Check_Boss->isChecked();
    s.BossSite = EditBossSite->text();
    s.BossUser = EditBossUser->text();
    s.BossPass = EditBossPass->text();
    s.SQLHost = EditSQLHost->text();
    s.SQLPort = SpinSQLPort->value();
    s.SQLDB = EditSQLDb->text();
    s.SQLUser = EditSQLUser->text();
    s.SQLPass = EditSQLPass->text();
    s.RelayRoot = EditRelayLink->text();
    s.TriggerRoot = EditTriggerLink->text();
    s.StationLive = EditStationLive->text();
    s.VoiceGuide = CheckSpkInit->isChecked();
    s.VoiceEnabled = CheckSpkActive->isChecked();
    s.MouseMove = Check_Mouse_Move->isChecked();
    s.SpellLevel = qMax(0, Combo_SpellLevel->currentIndex());
    if (Combo_Language->currentIndex() >= 0)
        s.Language = Combo_Language->currentData().toString();
    // The speech values are what the thread holds now.
    TSpeakThread *t = FVoice ? FVoice->SpeechThread() : nullptr;
    s.VoiceRunning = t != nullptr;
    if (t) {
        WaitForSpeechThread(t);
        s.VoiceOut = t->OutputName();
        s.VoiceName = t->VoiceName();
        s.VoiceVol = t->Volume();
        s.VoiceSpd = t->Rate();
    }
    s.RecVolume = TrackRecVol->value();
    s.RecInput = cbInput->currentText();
    s.AudioOutput = cbOutput->currentText();
    s.ShowVU = Check_VU->isChecked();
    s.ShowOnAir = Check_On_Air_Info->isChecked();
    s.StartTabOnAir = Check_On_Air_Start->isChecked();
    s.OpenFtpFolderOnEnter = Check_Open_FTP_Dir_On_Enter->isChecked();
    s.LaunchpadOn = Check_Launchpad->isChecked();
    s.VersUpdRem = Check_Vers_Upd_Rem->isChecked();
    s.BossLSite = EditRBLocHost->text();
    s.BossLUser = EditRBLocUser->text();
    s.BossLPass = EditRBLocPW->text();
    s.NPPort = SpinNPPort->value();
    s.NPOn = CheckNowPlay->isChecked();
    s.NPInt = CheckNowPlayInt->isChecked();
}

void TFormSettings::WaitForSpeechThread(TSpeakThread *T) const {
    // The thread takes queued changes over between two texts; a value it
    // refuses (an output that is gone) keeps the old one, so the wait is bounded.
    auto behind = [&] {
        return (!FQueuedOut.isNull() && T->OutputName() != FQueuedOut) ||
               (!FQueuedVoice.isNull() && T->VoiceName() != FQueuedVoice) ||
               (FQueuedRate != kNothingQueued && T->Rate() != FQueuedRate) ||
               (FQueuedVol != kNothingQueued && T->Volume() != FQueuedVol);
    };
    QElapsedTimer clock;
    clock.start();
    while (behind() && !T->Dead() && clock.elapsed() < 1000)
        QThread::msleep(5);
}

void TFormSettings::ButtonSaveClick() {
    Pull();
    const QString refusal = FState.Check();
    if (!refusal.isEmpty()) {
        StatusMsg(Tr(refusal), true, true);
        return;
    }
    FState.Save(FServers, FMainIni, FSection);
    EditFtpRoot->setText(FState.FTPRoot);
    EditFtpInitial->setText(FState.FTPInitial);
    accept();
}

bool TFormSettings::eventFilter(QObject *Watched, QEvent *Event) {
    // The root list is announced by its selected line (its hint when none is
    // selected), after the general announcement of the entered control.
    if (Watched == RootFrame->LBRoots && Event->type() == QEvent::FocusIn) {
        QMetaObject::invokeMethod(this, [this] {
            if (const QListWidgetItem *it = RootFrame->LBRoots->currentItem(); it && RootFrame->LBRoots->hasFocus())
                StatusNew(it->text());
        }, Qt::QueuedConnection);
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
