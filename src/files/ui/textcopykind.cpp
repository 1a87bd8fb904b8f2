/*
 * Ties kept copies of text files to the text editor through two callbacks, one that recognises and
 * captions a copy and one that opens it and reports how the edit went. Both decode the bytes with
 * ReadEditCopy, so a copy that no longer decodes is turned down on opening too.
 */
#include "textcopykind.h"

#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "editfrm.h"
#include "editstate.h"

#include <QPointer>
#include <QWidget>

TKeptCopyKind TextCopyKind(QWidget *Parent) {
    TKeptCopyKind k;
    k.Id = QStringLiteral("text");
    k.Recognise = [](const TKeptCopyFile &File) -> std::optional<TKeptCopySaid> {
        if (!IsEditableFile(File.Name) || !ReadEditCopy(File.Data))
            return std::nullopt;
        // A copy that does not name its file has no file to open into.
        return TKeptCopySaid{TransLang(QStringLiteral("Copy-Kind-Text"), {File.Name}), !File.Target.isEmpty()};
    };
    // The callback can outlive the window, and the QPointer then reads as null instead of
    // dangling.
    k.Open = [Parent = QPointer<QWidget>(Parent)](const TKeptCopyFile &File, const TKeptCopyReport &Report) {
        const std::optional<QString> text = ReadEditCopy(File.Data);
        if (!text || File.Target.isEmpty()) {
            StatusAdd(Tr(QStringLiteral("Copy-Not-Opened-Msg")), true);
            Report.Settled(false);
            return;
        }
        EditKeptCopy(
            File.Target, File.Name, *text, Parent,
            [Report](TEditOutcome Outcome) {
                if (Outcome == TEditOutcome::Uploaded)
                    Report.Saved();
                // Uploaded reports both Saved and Settled(true); LoadFailed and Busy settle as
                // false with a status line.
                const bool opened = Outcome != TEditOutcome::LoadFailed && Outcome != TEditOutcome::Busy;
                if (!opened)
                    StatusAdd(Tr(QStringLiteral("Copy-Not-Opened-Msg")), true);
                Report.Settled(opened);
            },
            [Report] { Report.Saved(); });
    };
    return k;
}
