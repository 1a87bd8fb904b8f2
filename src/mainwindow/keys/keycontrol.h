#pragma once
// Keyboard control of the main window: one key path for the whole window.
// Every key pressed in the window (not in a dialog it opened) goes first
// through the shortcut stage, then through the key preview, before the
// focused control sees it; what each key does stands in keytable.cpp. This
// object reads the window's state for the tables and runs their actions,
// most of them through the window's handler names.

#include "mainwindow/keys/rules/keytable.h"

#include <QObject>

class TMainForm;
class QKeyEvent;
class QWidget;

class TKeyControl : public QObject {
public:
    explicit TKeyControl(TMainForm *Form);

    // The window's state as the key tables see it.
    TKeyState State() const;
    // True when the key was handled (and must not reach the focused control).
    bool FormShortCut(int Key, Qt::KeyboardModifiers Mods);
    // Key is set to 0 when handled.
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Mods);

    // The focus is in an edit field or the editor inside a control (a combo
    // box's line, a spin box): keys that type act on the text there.
    static bool IsEditFocus(const QWidget *Focus);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    bool Run(TKeyAct Act, int Key, Qt::KeyboardModifiers Mods);
    QWidget *Focus() const;
    bool RunName(const QString &Handler, QObject *Sender = nullptr, int Key = 0);
    // A query through a handler: true when it is registered and says so.
    bool Ask(const QString &Handler, int Key = 0) const;
    bool OpenRow();
    void Reload();
    void SelectAll();
    void CueSelect(int Row);
    void SaveAsk(bool Preset);
    bool MineAndFree(QObject *Watched) const;

    TMainForm *FForm;
    // A key event the window passed on travels up through the parents of
    // its receiver; it is judged once (a new event may reuse its address).
    const QKeyEvent *FPassed = nullptr;
    quint64 FPassedStamp = 0;
    int FPassedKey = 0;
    bool FAutoRepeat = false; // the key being judged is a repeat of a held key
    Qt::KeyboardModifiers FPassedMods;
};
