#pragma once
// Choosing one file or folder on the station's file server: the modal
// picker on the main session, the result as a server path or in drive form.

#include "files/replaceconsent.h"
#include "pickstate.h"

#include <functional>

class TDirLister;
class TFileServer;

// What the picker needs of the main window: its session and its folders.
struct TPickContext {
    TFileServer *Server = nullptr; // nullptr: the program's main session
    QString FTPRoot, FTPInitial, CurFTPDir;
    TDirLister *Lister = nullptr;  // the worker that lists (nullptr: the picker's own)
};
// The main window registers where the current context comes from; without
// one the main session's own settings apply.
void SetPickContextSource(std::function<TPickContext()> Source);
TPickContext CurrentPickContext();

bool PickRemote(QString &Path, TPickMode Mode, bool MapToDrive, const QString &Exts);
// Save mode, the result as a server path; Consent: the presenter's yes to
// replacing the file of the name chosen (none where no such file was there).
bool PickRemoteSave(QString &Path, const QString &Exts, std::optional<TReplaceConsent> &Consent);
