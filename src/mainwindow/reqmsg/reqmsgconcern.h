#pragma once
// Song requests and listener messages in the main window: the openers of the
// two dialogs (Ctrl+W, Ctrl+N and the status bar's message panel), what
// they need of the window (the target lists with the background reading of
// new rows' title lines, the live list's one change routine, pre-listening,
// the file picker, the message mode) and the message watcher's host (the
// profile file and the main session).
// Created by the main window at start.

#include "library/reqmsg/reqmsghost.h"

#include <QObject>
#include <functional>
#include <memory>

class TMainForm;
class TMsgWatchFileHost;

class TReqMsgConcern : public QObject, public IReqMsgHost {
    Q_OBJECT // findChild finds the concern by its type
public:
    explicit TReqMsgConcern(TMainForm *Form);
    ~TReqMsgConcern() override;
    // Registers the handlers and hands the watcher its host.
    void Install();

    void ShowSongReqForm();
    void ShowMsgForm();
    // The status bar's message panel: the dialog once, after the click.
    void OpenMsgFormSoon();

    TInsertTarget InsertTarget() override;
    void InsertEditorRow(int Index, const TEditorRow &Row) override;
    void EditorChanged() override;
    void SendChange(const TLiveChange &Change, TLiveDone Done) override;
    bool PlayTrk(const QString &ServerPath) override;
    bool PickAudioFile(QString &DrivePath) override;
    int ReqMsgMode() override;
    void SetReqMsgMode(int Mode) override;

    // Seam: the pre-listening player (the main window's PlayTrk of a server
    // file); tests see which file is handed over.
    std::function<bool(const QString &ServerPath)> PreListen;

private:
    TMainForm *FForm;
    std::unique_ptr<TMsgWatchFileHost> FWatchHost;
    bool FMsgFormAsked = false;
};
