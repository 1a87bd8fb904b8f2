#pragma once
// The real main window offscreen (local station folder), shown and active,
// with handlers that note which of them a key reached.

#include "filepanels/panelfixture.h"

#include <QStringList>

class KeysFormTest : public PanelFormTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Each name runs a handler that notes "Name" (and "Name<-Sender" in Calls)
    // instead of the window's own; each must be one the window registers.
    void Note(const QStringList &Names);
    // Presses Key on W (the window's key path sees it as a presenter's key).
    void Press(QWidget *W, int Key, Qt::KeyboardModifiers Mods = Qt::NoModifier);
    void FocusOn(QWidget *W);

    QStringList Ran;   // handler names in the order they ran
    QStringList Calls; // the same with the sender's object name
};
