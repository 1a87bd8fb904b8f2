#pragma once
// The dialog seam: message boxes and input boxes go through an
// IDialogService so that tests answer them without a window.

#include <QString>
#include <functional>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3, mbAbort = 1u << 4, mbRetry = 1u << 5,
    mbIgnore = 1u << 6, mbAll = 1u << 7, mbNoToAll = 1u << 8, mbYesToAll = 1u << 9, mbClose = 1u << 10
};
using TMsgDlgButtons = unsigned;

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
                    mrClose = 8, mrAll = 12, mrNoToAll = 13, mrYesToAll = 14 };

class IDialogService {
public:
    virtual ~IDialogService() = default;
    // Shows a modal box; texts are always shown as plain text.
    virtual TModalResult MessageDlg(const QString &Caption, const QString &Text, TMsgDlgType Type,
                                    TMsgDlgButtons Buttons, TMsgDlgBtn Default) = 0;
    // Asks for one line of text; false on Cancel.
    virtual bool InputQuery(const QString &Caption, const QString &Prompt, QString &Value) = 0;
    // Shows a modal window of the program (Name says which); Exec shows it and
    // returns true when it closed with OK. Without a window the modal is not
    // shown and the answer is false; tests decide per window.
    virtual bool ShowModal(const QString &Name, const std::function<bool()> &Exec) {
        (void)Name;
        return Exec();
    }
    // Asks for a local file to save into (FileName proposes the name) or to
    // open; false on Cancel. A service without file choosers cancels.
    virtual bool SaveFileDlg(const QString &Title, QString &FileName) {
        (void)Title;
        (void)FileName;
        return false;
    }
    virtual bool OpenFileDlg(const QString &Title, QString &FileName) {
        (void)Title;
        (void)FileName;
        return false;
    }
    // The same offering only what Filter names ("Backups (SchedBackup_*.xml);;All (*)"),
    // starting in FileName (a folder or a file).
    virtual bool OpenFileDlgFilter(const QString &Title, const QString &Filter, QString &FileName) {
        (void)Filter;
        return OpenFileDlg(Title, FileName);
    }
};

// The program-wide service (the widget one in the program, a fake in tests).
IDialogService &Dialogs();
void SetDialogService(IDialogService *Service);
