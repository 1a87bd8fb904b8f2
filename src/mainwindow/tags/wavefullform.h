#pragma once
// The cue editor's waveform full screen: the waveform panel with its tool
// bar taken out of the main window into a frameless window on the chosen
// monitor, and put back. Alt+Enter and Esc in that window leave it; every
// other key goes to the owner (the main window's key handler), so the
// editor's keys work in full screen.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QWidget;
class TPanelFullScreen;

// What the full screen is now; the owner reads it, tests drive it.
struct TWaveFullState {
    bool Active = false;
    QString Device;      // the monitor asked for at the last entry ("" = the window's own)
    int Changes = 0;     // entries and exits so far
};

class TWaveFullForm : public QObject {
    Q_OBJECT
public:
    // Panel: the waveform panel ("PnlWave"); made on first use, kept until the
    // program ends.
    TWaveFullForm(QWidget *Panel, QObject *Parent);
    ~TWaveFullForm() override;

    // On or off; true when full screen is now on.
    bool Toggle(const QString &Device);
    void Leave();
    bool Active() const { return FState.Active; }
    const TWaveFullState &State() const { return FState; }
    // The full-screen window while it stands.
    QWidget *Host() const;

    // A key of the full-screen window that is not its own; Key := 0 when
    // the owner handled it.
    std::function<void(int &Key, Qt::KeyboardModifiers Mods)> OnKey;
    // After entering and after leaving (the width changed).
    std::function<void()> OnChange;

private:
    std::unique_ptr<TPanelFullScreen> FFull;
    TWaveFullState FState;
};
