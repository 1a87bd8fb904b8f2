/*
 * Ties the controls of the settings pages to their texts through tables keyed by object name. A
 * page creates a named widget, then AddSettingsRow or CaptionSettingsBox finds its stem and
 * appends "-Capt", "-Hint" or "-THnt" to get the text keys. The same tables feed SettingsTextKeys,
 * so a new entry brings its keys into that list as well. A widget therefore has to carry its name
 * before it is given a row or a caption.
 */
#include "settingsfields.h"

#include "widgets/focusannounce.h"
#include "core/texts/texts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>

namespace {
QString K(const char *Stem, const char *Suffix) { return QLatin1String(Stem) + QLatin1String(Suffix); }

// The stems of the dialog's labelled fields, in page order.
struct TFieldStem {
    // Name is compared exactly, including case, with the widget's object name.
    const char *Name, *Stem;
    // Tells whether the stem also has a "-THnt" text; AddSettingsRow and SettingsTextKeys both
    // follow it.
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

// Returns a pointer into the static table, valid for the whole run, or nullptr when the name is
// not listed.
const TFieldStem *FieldStem(const QWidget *W) {
    for (const TFieldStem &s : kFieldStems)
        if (W->objectName() == QLatin1String(s.Name))
            return &s;
    return nullptr;
}
} // namespace

// The dialog pairs these entries with its pages by index, so their order must match the page array
// in BuildPages.
const TSettingsPageStem kSettingsPageStems[5] = {
    {"TabPrefCommon", "Set-Page-Comm"}, {"TabPrefRB", "Set-Page-RB"},         {"TabPrefSpeak", "Set-Page-Spk"},
    {"TabPrefAudio", "Set-Page-Aud"},   {"TabPrefExtended", "Set-Page-Ext"},
};
const char *const kSettingsSpellItems[3] = {"Set-Spk-Spell-Off", "Set-Spk-Spell-Struct", "Set-Spk-Spell-All"};

// May be called again on a live field to change its texts: the host field switches between
// "Set-FTP-Host" and "Set-FTL-Host" this way. Label may be null, W may not. The placeholder is set
// on a line edit whatever the table says.
void ApplySettingsStem(QWidget *W, QLabel *Label, const char *Stem) {
    if (Label)
        Label->setText(Tr(K(Stem, "-Capt")));
    W->setToolTip(Tr(K(Stem, "-Hint")));
    if (auto *e = qobject_cast<QLineEdit *>(W))
        e->setPlaceholderText(Tr(K(Stem, "-THnt")));
}

// An unlisted name still gets its row, but with an empty label and no hint. The new label is
// handed out through Label only when the caller asks for it.
void AddSettingsRow(QFormLayout *Form, QWidget *W, QLabel **Label) {
    auto *l = new QLabel(W->parentWidget());
    // The buddy link lets a shortcut in the caption move the focus to W.
    l->setBuddy(W);
    if (const TFieldStem *s = FieldStem(W)) {
        ApplySettingsStem(W, l, s->Stem);
        // ApplySettingsStem has just set a placeholder on any line edit, so it is cleared again
        // where the stem has none.
        if (!s->Placeholder)
            if (auto *e = qobject_cast<QLineEdit *>(W))
                e->setPlaceholderText(QString());
    }
    Form->addRow(l, W);
    if (Label)
        *Label = l;
}

// "Check_VU" gets "Set-Ext-ShVU-Capt" and "Set-Ext-ShVU-Hint". A box without an entry comes back
// unchanged; returning B lets the call stand inside addRow.
QAbstractButton *CaptionSettingsBox(QAbstractButton *B) {
    for (const TFieldStem &s : kBoxStems)
        if (B->objectName() == QLatin1String(s.Name)) {
            B->setText(Tr(K(s.Stem, "-Capt")));
            B->setToolTip(Tr(K(s.Stem, "-Hint")));
        }
    return B;
}

QLineEdit *NewSettingsEdit(QWidget *Parent, const char *Name, bool Password) {
    auto *e = NamedWidget(new QLineEdit(Parent), Name);
    if (Password) {
        // Masked, never offered to the input method's memory or the clipboard.
        e->setEchoMode(QLineEdit::Password);
        e->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    }
    return e;
}

QSpinBox *NewSettingsSpin(QWidget *Parent, const char *Name, int Lo, int Hi) {
    auto *s = NamedWidget(new QSpinBox(Parent), Name);
    // Without this Qt's default range of 0 to 99 would cut a port such as 3306 down to 99.
    s->setRange(Lo, Hi);
    return s;
}

QSlider *NewSettingsTrack(QWidget *Parent, const char *Name, int Lo, int Hi) {
    auto *s = NamedWidget(new QSlider(Qt::Horizontal, Parent), Name);
    // Values set later are limited to this range, so it has to be fixed before the slider is
    // filled.
    s->setRange(Lo, Hi);
    return s;
}

// Searches nested children too, but hooks only boxes that already exist. It uses clicked rather
// than toggled, so boxes set by code stay silent.
void AnnounceClickedBoxes(QWidget *Page) {
    for (QCheckBox *c : Page->findChildren<QCheckBox *>())
        QObject::connect(c, &QCheckBox::clicked, Page, [c] { FormFieldEnter(c); });
}

// The comparison is case-sensitive, and with equal texts the first item wins.
int SettingsItemIndex(const QComboBox *Combo, const QString &Text) {
    for (int i = 0; i < Combo->count(); ++i)
        if (Combo->itemText(i) == Text)
            return i;
    return -1;
}

// "EditHost" yields three keys, "SpinPort" only two because its Placeholder is false.
QStringList SettingsTextKeys() {
    QStringList keys;
    for (const TFieldStem &f : kFieldStems) {
        keys << K(f.Stem, "-Capt") << K(f.Stem, "-Hint");
        if (f.Placeholder)
            keys << K(f.Stem, "-THnt");
    }
    for (const TFieldStem &f : kBoxStems)
        keys << K(f.Stem, "-Capt") << K(f.Stem, "-Hint");
    for (const TSettingsPageStem &p : kSettingsPageStems)
        keys << K(p.Stem, "-Capt") << K(p.Stem, "-Hint");
    for (const char *k : kSettingsSpellItems)
        keys << QLatin1String(k);
    // A key that a page passes straight to Tr, outside the stem tables, enters the list only
    // through kOtherKeys.
    for (const char *k : kOtherKeys)
        keys << QLatin1String(k);
    return keys;
}
