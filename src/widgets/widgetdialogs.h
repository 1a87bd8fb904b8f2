/*
 * Opens modal Qt boxes over the active window and waits for the answer; a refused one gives
 * mrCancel or false at once.
 */
#pragma once
// Message and input boxes as real widgets.

#include "core/dialogs.h"

class TWidgetDialogs : public IDialogService {
public:
    TModalResult MessageDlg(const QString &Caption, const QString &Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                            TMsgDlgBtn Default) override;
    // Value changes only on a true result.
    bool InputQuery(const QString &Caption, const QString &Prompt, QString &Value) override;
    bool SaveFileDlg(const QString &Title, QString &FileName) override;
    bool OpenFileDlg(const QString &Title, QString &FileName) override;
};
