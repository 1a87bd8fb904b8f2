#pragma once
// What a screen reader says for a control: the caption and the hint that the
// voice guide speaks for it. Qt reads neither from an item view by itself
// (a list is only "tree"), so the control's accessible name and description
// follow them: the description its hint whenever the hint changes, the name
// what Name gives (the caption of its page, for example).

#include <QString>
#include <functional>

class QWidget;

void MirrorAccessibleTexts(QWidget *Control, std::function<QString()> Name);
// Takes the name and description again now (after captions changed).
void UpdateAccessibleTexts(QWidget *Control);
