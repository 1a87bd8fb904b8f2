#pragma once
// Status messages: panel 0 of the main window's status bar, spoken by the
// voice guide while the speech toggle is on.
// (First cut: messages are kept as text; the window and speech hook in later.)

#include <QString>

void StatusMsg(const QString &Text, bool Append, bool ShowBox);
void StatusNew(const QString &Text);
void StatusAdd(const QString &Text, bool Append);
void StatusSpeakAlways(const QString &Text, bool Append, bool ShowBox);
QString OALKey(const QString &Key);
// The current text of the message panel (for tests and the on-air screen).
QString StatusPanelText();
