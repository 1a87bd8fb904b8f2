#pragma once
// Focus announcements of dialog controls: the focused control is highlighted,
// its written description goes to the status panel and its spoken one (with
// punctuation spelled as the user chose) to the voice guide.

#include <QColor>
#include <QString>

class QWidget;

// How much punctuation is spelled in spoken descriptions (0 to 2).
int SpellLevel();
void SetSpellLevel(int Level);
// Background of a highlighted input control.
QColor FieldFocusColor();
void SetFieldFocusColor(const QColor &Color);

QString SpellPunctuation(const QString &Text, int Level, bool SemicolonPause);
// The caption of the label that names a control: the label whose buddy it
// is, or its label in a form layout; empty when none does.
QString LabelOf(QWidget *Control);
// The hint plus the control's state; Spell gives the spoken form. A masked
// field (a password) is described as filled or empty, never with its text.
QString DescribeControl(QWidget *Control, bool Spell);
void FieldFocusSet(QWidget *Control);
void FieldFocusReset();
// The highlighted control, or nullptr.
QWidget *FocusedControl();
void FormFieldEnter(QWidget *Control);
// While one lives, FormFieldEnter only highlights: a caller that moves the
// focus on its way somewhere announces where it arrived once, itself.
class TFocusSpeechHold {
public:
    TFocusSpeechHold();
    ~TFocusSpeechHold();
    TFocusSpeechHold(const TFocusSpeechHold &) = delete;
    TFocusSpeechHold &operator=(const TFocusSpeechHold &) = delete;
};
bool FocusSpeechHeld();
// Calls FormFieldEnter whenever a control of Form (now or added later) gets the focus.
void InstallFormFieldEnter(QWidget *Form);
