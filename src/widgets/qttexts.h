#pragma once
// Qt's own texts (the buttons of message and input boxes, the file dialogs,
// the edit fields' menus) in the program's language, from Qt's translation
// files (qtbase_<code>.qm in Qt's translations folder). Qt's error texts are
// left untranslated (they reach the log too).

#include <QString>

// Replaces the Qt texts loaded before with those of LangId. "en" and a
// language Qt has no file for leave Qt's own English texts (the second is
// logged). True when the texts of LangId are in use.
bool LoadQtTexts(const QString &LangId);

class QWidget;
// Names that Qt gave the controls of Root when it made them (the scroll
// buttons of tab bars) again, in the language of the Qt texts now loaded.
void RetranslateQtControls(QWidget *Root);
