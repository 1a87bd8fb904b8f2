#pragma once
// What the settings pages share to build their controls: the text stems of
// every labelled field and box (caption, hint, grey placeholder from the
// language file), named widgets, and the list of every text key the dialog
// looks up.

#include <QString>
#include <QStringList>

class QAbstractButton;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;
class QWidget;

// Caption (on Label, when given), hint and, for edit fields, the grey
// placeholder of one stem ("Set-FTP-Host" gives "Set-FTP-Host-Capt", ...).
void ApplySettingsStem(QWidget *W, QLabel *Label, const char *Stem);
// A labelled row: the label takes the caption of W's stem (by object name).
void AddSettingsRow(QFormLayout *Form, QWidget *W, QLabel **Label = nullptr);
// A check box or radio button takes the caption and hint of its stem.
QAbstractButton *CaptionSettingsBox(QAbstractButton *B);

template <typename T> T *NamedWidget(T *W, const char *Name) {
    W->setObjectName(QLatin1String(Name));
    return W;
}
// Password fields are masked and never offered to the input method's memory.
QLineEdit *NewSettingsEdit(QWidget *Parent, const char *Name, bool Password = false);
QSpinBox *NewSettingsSpin(QWidget *Parent, const char *Name, int Lo, int Hi);
QSlider *NewSettingsTrack(QWidget *Parent, const char *Name, int Lo, int Hi);
// A toggled check box of Page is announced like a focused control (hooked
// before the page's own click handlers, so that the announcement comes first).
void AnnounceClickedBoxes(QWidget *Page);
// The index of the item showing Text exactly, -1 when none does.
int SettingsItemIndex(const QComboBox *Combo, const QString &Text);

// The stems of the five pages in page order (object name, stem).
struct TSettingsPageStem {
    const char *Name, *Stem;
};
extern const TSettingsPageStem kSettingsPageStems[5];
// The items of the punctuation level list (0, 1, 2).
extern const char *const kSettingsSpellItems[3];

// Every text key the dialog looks up (the language files must hold them).
QStringList SettingsTextKeys();
