#pragma once
// Ctrl+Tab and Ctrl+Shift+Tab in a dialog of pages: the next page is shown
// from wherever the focus is, and the presenter hears the page and the
// control the focus landed on in one text. Qt moves the focus twice on the
// way (out of the page that goes, then into the new one); those moves are
// not announced, so nothing unrelated is said and nothing cuts the new
// page's control off.

#include <QString>

class QTabWidget;
class QWidget;

// Shows the page Delta steps on (round, over enabled and visible pages) with
// the focus announcements held. The focus stays on the tab bar when it was
// there; otherwise it lands on a control of the new page (the one Qt chose,
// else the page's first). Returns that control, nullptr when there is none.
QWidget *StepPage(QTabWidget *Tabs, int Delta);

// The written and spoken description of the page Tabs shows, followed by
// that of Control (when given), which is highlighted as a focused field.
void PageFieldEnter(QTabWidget *Tabs, QWidget *Control);
// The text PageFieldEnter says.
QString PageFieldText(QTabWidget *Tabs, QWidget *Control, bool Spell);

// Ctrl+Tab and Ctrl+Shift+Tab of Dialog step Tabs and say it (PageFieldEnter).
void InstallPageKeys(QWidget *Dialog, QTabWidget *Tabs);
