#pragma once
// One page of the settings dialog: it shows the dialog's state and pulls
// what the presenter edited back into it. The state stays the one place of
// truth; a page keeps no values of its own beyond its widgets (the live
// voice and audio changes go to their hosts at once, as before).

struct TSettingsState;

class ISettingsPage {
public:
    virtual ~ISettingsPage() = default;
    // Fills the page's controls from State (once, when the dialog is created).
    virtual void Show(const TSettingsState &State) = 0;
    // Writes what the page edits into State and nothing else.
    virtual void Pull(TSettingsState &State) = 0;
};
