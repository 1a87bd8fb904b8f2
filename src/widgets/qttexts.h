#pragma once
// Qt's own texts (the buttons of message and input boxes, the file dialogs,
// the edit fields' menus) in the program's language, from Qt's translation
// files (qtbase_<code>.qm in Qt's translations folder). Qt's error texts are
// left untranslated (they reach the log too).

#include <QString>

// Replaces the Qt texts loaded before with those of LangId. "en" and a
// language Qt has no file for leave Qt's own English texts (the second is
// logged). The language's locale becomes the default, so that what Qt
// words and numbers itself (a file chooser's types and sizes, a spin box's
// decimals) follows the program's language. True when the texts of LangId
// are in use.
bool LoadQtTexts(const QString &LangId);

class QWidget;
// Names that Qt gave the controls of Root when it made them (the scroll
// buttons of tab bars) again, in the language of the Qt texts now loaded.
void RetranslateQtControls(QWidget *Root);

class QFileDialog;
// Qt's own file chooser shows sizes and dates in the machine's locale: its
// rows are given them in the program's language instead (the language's
// locale, which the Qt texts set as the default, also names the types).
void ChooserInProgramLanguage(QFileDialog *Chooser);
