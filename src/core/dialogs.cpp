/*
 * Keeps the program-wide dialog service in an atomic pointer and falls back to one that answers
 * without a window while none is set. The pointer does not own the service, which must outlive its
 * use here.
 */
#include "dialogs.h"

#include <atomic>

namespace {
// Without a window (early start, tools) every question gets its default answer.
class TNoDialogs : public IDialogService {
public:
    TModalResult MessageDlg(const QString &, const QString &, TMsgDlgType, TMsgDlgButtons Buttons,
                            TMsgDlgBtn Default) override {
        switch (Default) {
        case mbYes: return mrYes;
        case mbNo: return mrNo;
        case mbOK: return mrOk;
        case mbCancel: return mrCancel;
        // For example, mbRetry as the default gives mrOk if Buttons offers OK, else mrCancel.
        default: return (Buttons & mbOK) ? mrOk : mrCancel;
        }
    }
    bool InputQuery(const QString &, const QString &, QString &) override { return false; }
    bool ShowModal(const QString &, const std::function<bool()> &) override { return false; }
};
std::atomic<IDialogService *> gService{nullptr};
} // namespace

IDialogService &Dialogs() {
    static TNoDialogs none;
    IDialogService *s = gService.load();
    return s ? *s : none;
}

void SetDialogService(IDialogService *Service) { gService.store(Service); }
