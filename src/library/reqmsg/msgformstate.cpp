/*
 * Turns the watcher's message list into what the dialog shows and says, and keeps no copy of its
 * own: each call reads the list afresh through W. A row number becomes a name in MessageAt, and
 * from then on everything works by name, through the server path the watcher gives and the drive
 * path mapped from it. The report functions are apart from this: static, they make one text from
 * counts and tell through Box whether it also needs a box.
 */
#include "msgformstate.h"

#include "core/entrykinds.h"
#include "core/texts/texts.h"
#include "files/rootmapping.h"
#include "library/msgwatch/msgwatch.h"

int TMsgFormState::Count() const { return int(W.Files().size()); }

QString TMsgFormState::MessageAt(int Row) const {
    // Reverses the order: with 3 files, row 0 reads index 2 and row 2 reads index 0. The bounds
    // check also covers the empty list, where n is 0 and no row passes.
    const int n = Count();
    if (Row < 0 || Row >= n)
        return {};
    return W.Files().at(n - 1 - Row);
}

QStringList TMsgFormState::Names() const {
    QStringList out;
    for (int i = 0; i < Count(); ++i)
        out.append(MessageAt(i));
    return out;
}

QString TMsgFormState::DrivePathOf(const QString &Name) const { return FtpToDrive(W.PathOf(Name)); }

QString TMsgFormState::MessageStateText(const QString &Name) const {
    // Tested before IsNew, so a new message without a drive path is shown as outside, not as new.
    if (DrivePathOf(Name).isEmpty())
        return Tr(QStringLiteral("Msg-State-Outside"));
    if (W.IsNew(Name))
        return Tr(QStringLiteral("Msg-State-New"));
    return Tr(QStringLiteral("Msg-State-Known"));
}

TMsgRow TMsgFormState::RowOf(int Row) const {
    const QString name = MessageAt(Row);
    if (name.isEmpty())
        return {};
    return {name, MsgFileTimeText(name), MessageStateText(name)};
}

QString TMsgFormState::Announcement(const QString &Name) const {
    QString t = MessageStateText(Name) + QStringLiteral(", ") + Name;
    const QString time = MsgFileTimeText(Name);
    if (!time.isEmpty())
        t += QStringLiteral(", ") + TransLang(QStringLiteral("Msg-Time-Spk"), {time});
    return t;
}

TEditorRow TMsgFormState::EditorRowOf(const QString &Name, int Image) const {
    // Folder comes from the drive path, ServerPath straight from the watcher; the values follow
    // the field order of TEditorRow.
    return {Name, WinExtractFilePath(DrivePathOf(Name)), QStringLiteral("#EXTINF:0,") + Name, Image, W.PathOf(Name)};
}

QString TMsgFormState::InsertReport(int Outside, int Inserted, int Failed, bool &Box, const QString &Refusal,
                                   const QString &Place, const QStringList &Unsure, const QStringList &Shown) {
    // Only the first matching case gives the main text: with Outside 1, Inserted 2 and Failed 1 it
    // counts the one outside. Box stays true except when nothing was outside or failed and Unsure
    // is empty.
    Box = true;
    QString known;
    if (Outside > 0) {
        known = TrCount(Outside, QStringLiteral("Msg-Outside-Msg"), {Outside});
    } else if (Failed == 0) {
        Box = !Unsure.isEmpty();
        known = TrCount(Inserted, QStringLiteral("Msg-Ins-OK-Msg"), {Inserted, InsertShownPlace(Place, Shown)})
                    .simplified();
    } else {
        known = FailedText(TrCount(Failed, QStringLiteral("Msg-Ins-Err-Msg"), {Failed}), Failed, Refusal);
    }
    if (Inserted > 0)
        known = WithShown(known, Shown);
    // With all three counts 0 the text built above only says that nothing went in, so it is left
    // out and Unsure stands alone.
    return WithUnsure(known, Outside + Inserted + Failed == 0, Unsure);
}

QString TMsgFormState::TrashQuestion(int N) {
    return MsgTextCount(N, QStringLiteral("Msg-Trash-Qry"), QStringLiteral("Move the chosen message into the trash?"),
                        QStringLiteral("Move the %d chosen messages into the trash?"), {N});
}

QString TMsgFormState::TrashReport(int Moved, int Failed, bool &Box, const QString &Why) {
    // Moved is said only when nothing failed; with Moved 3 and Failed 1 the text counts the one
    // failure and Why follows it.
    if (Failed == 0) {
        Box = false;
        return MsgTextCount(Moved, QStringLiteral("Msg-Trash-OK-Msg"), QStringLiteral("One message moved into the trash."),
                            QStringLiteral("%d messages moved into the trash."), {Moved});
    }
    Box = true;
    const QString text = MsgTextCount(Failed, QStringLiteral("Msg-Trash-Err-Msg"),
                                      QStringLiteral("One message could not be moved."),
                                      QStringLiteral("%d messages could not be moved."), {Failed});
    return Why.isEmpty() ? text : text + QLatin1Char(' ') + Why;
}
