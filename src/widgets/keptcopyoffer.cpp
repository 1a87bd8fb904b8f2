#include "keptcopyoffer.h"

#include "core/copies/keptcopyfolder.h"
#include "core/dialogs.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "programend.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {
// Between two looks at whether a question may be asked now.
constexpr int LookMs = 100;

class TKeptCopyOffer : public QObject {
public:
    explicit TKeptCopyOffer(QWidget *Window) : QObject(Window), FWindow(Window) {
        FTimer.setInterval(LookMs);
        connect(&FTimer, &QTimer::timeout, this, [this] { Step(); });
        FTimer.start();
    }

private:
    // Nothing else asks, and the keys are the main window's.
    bool MayAsk() const {
        return FWindow && FWindow->isVisible() && !QApplication::activeModalWidget() &&
               QApplication::activeWindow() == FWindow;
    }

    void Step() {
        if (ProgramEnding()) {
            Done();
            return;
        }
        if (FOpening || !MayAsk())
            return;
        if (!FLooked) {
            FLooked = true;
            FCopies = WaitingKeptCopies();
            // A kind its editor cannot open yet is named, not offered.
            for (const TKeptCopy &c : std::as_const(FCopies))
                if (!c.Openable)
                    StatusAdd(TransLang(QStringLiteral("Copy-Lies-Msg"), {c.Said}), true);
            FCopies.removeIf([](const TKeptCopy &C) { return !C.Openable; });
        }
        if (FCopies.isEmpty()) {
            Done();
            return;
        }
        Ask(FCopies.takeFirst());
    }

    void Ask(const TKeptCopy &Copy) {
        FTimer.stop();
        const QString question = TransLang(QStringLiteral("Copy-Open-Qry"), {Copy.Said});
        // Said as one line; the box then adds nothing (it ends in a question).
        StatusAdd(QString(question).replace(QLatin1String("\r\n"), QLatin1String(" ")), true);
        QPointer<TKeptCopyOffer> self = this;
        const TModalResult r =
            Dialogs().MessageDlg(Tr(QStringLiteral("Copy-Open-Tit")), question, mtConfirmation, mbYes | mbNo, mbYes);
        if (!self)
            return;
        // Judged again as things stand now: an end came meanwhile (nothing
        // is counted then), or the copy went.
        if (ProgramEnding() || (r != mrYes && r != mrNo)) {
            Done();
            return;
        }
        FTimer.start();
        const QString path = Copy.File.Path;
        if (!QFileInfo::exists(path))
            return;
        if (r == mrNo) {
            StatusAdd(Tr(DeclineKeptCopy(path) ? QStringLiteral("Copy-Old-Msg") : QStringLiteral("Copy-Declined-Msg")),
                      true);
            return;
        }
        const TKeptCopyOpen open = KeptCopyOpener(Copy.Kind);
        if (!open)
            return;
        FOpening = true;
        TKeptCopyReport report;
        report.Settled = [self](bool) {
            if (self)
                self->FOpening = false;
        };
        // The save may come long after the offer is over, and once only
        // moves the copy.
        report.Saved = [path] {
            if (QFileInfo::exists(path) && KeptCopyToOld(path))
                StatusAdd(Tr(QStringLiteral("Copy-Old-Msg")), true);
        };
        // Not offered twice: the end's newer copy is the one offered next.
        report.KeptAgain = [path] {
            if (QFileInfo::exists(path))
                KeptCopyToOld(path);
        };
        open(ReadKeptCopyFile(path), report);
    }

    void Done() {
        FTimer.stop();
        deleteLater();
    }

    QPointer<QWidget> FWindow;
    QTimer FTimer;
    QList<TKeptCopy> FCopies;
    bool FLooked = false;
    bool FOpening = false; // an opened copy is not in its editor yet
};
} // namespace

void OfferKeptCopies(QWidget *Window) {
    if (Window)
        new TKeptCopyOffer(Window);
}
