#pragma once
// The listener-message dialog without widgets: its rows mirror the watcher's
// message list, newest first; each row's time and state, what is said when a
// row is chosen, and the texts of the dialog's outcomes.

#include "insertplan.h"

#include <QString>
#include <QStringList>

class TMsgWatch;

struct TMsgRow {
    QString Name, Time, State;
};

struct TMsgFormState {
    explicit TMsgFormState(TMsgWatch &Watch) : W(Watch) {}
    TMsgWatch &W;

    int Count() const;
    // The name shown in Row (row 0: the last of the watcher's list); "" outside.
    QString MessageAt(int Row) const;
    // Every row's name, newest first.
    QStringList Names() const;
    // "Msg-State-Outside" (no drive path: the playout system cannot reach
    // it), "Msg-State-New" or "Msg-State-Known".
    QString MessageStateText(const QString &Name) const;
    TMsgRow RowOf(int Row) const;
    QString Announcement(const QString &Name) const;
    // The drive path of a message ("" when it lies outside the mapped roots).
    QString DrivePathOf(const QString &Name) const;
    // The editor row of a message with Image, showing "#EXTINF:0," + name
    // until its line is read from its server path.
    TEditorRow EditorRowOf(const QString &Name, int Image) const;

    // Refusal: what is said of a refusal in the playout's words (empty: none came).
    // Place: where the messages went (InsertPlaceText). Unsure: what is known
    // only in part (a message without an answer, in the on-air routine's
    // words), said after the counts, in the box. Shown: what the list read
    // after the insert shows when that is not where the messages were
    // aimed, said after their count in place of Place.
    static QString InsertReport(int Outside, int Inserted, int Failed, bool &Box, const QString &Refusal = {},
                                const QString &Place = {}, const QStringList &Unsure = {},
                                const QStringList &Shown = {});
    static QString TrashQuestion(int N);
    // Why: the reason of the first refusal (appended when given).
    static QString TrashReport(int Moved, int Failed, bool &Box, const QString &Why = QString());
};
