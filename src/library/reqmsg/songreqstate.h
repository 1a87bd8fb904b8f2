#pragma once
// The song-request dialog without widgets: the requests of the last load,
// what each row shows and says, the message entry a request brings along,
// the editor rows and live inserts of an insert, and the texts of every
// outcome.

#include "insertplan.h"

#include "backend/requests/songrequest.h"

#include <QString>

// The entry a listener's message becomes before the requested title: Mode 0
// "tts=" + Message (spoken by the playout system), Mode 1 Message +
// ".comment" (a note); empty when the message is blank or Mode is neither.
// Control characters never reach the entry: a line break becomes a blank,
// any other control character goes.
QString RequestMessageEntry(const QString &Message, int Mode);
// "Req-Age-Sec", "Req-Age-Min", or "Req-Age-Hour" with the minutes after it.
QString RequestAgeText(int Seconds);

// One row of the list.
struct TReqRow {
    QString Title, Message, State, Age, Path;
};

// An outcome for the user: the text and whether it is also shown in a box.
struct TReqReport {
    QString Text;
    bool Box = false;
};

struct TSongReqState {
    TSongRequests Reqs; // of the last successful load, in list order
    int MsgMode = 0;    // 0 speech ("tts="), 1 note (".comment")
    // When Reqs were read (the program's monotonic clock), -1 unknown. The
    // ages the playout system gave are as old as the list: what is shown and
    // said later adds the time since.
    qint64 LoadedMs = -1;

    // A successful load: its requests, read now.
    void Loaded(const TSongRequests &List);
    // The age of a request in seconds now.
    int AgeNow(const TSongRequest &Req) const;

    static int ModeOf(int IniValue) { return IniValue == 1 ? 1 : 0; }
    // "Req-State-Outside", "-Done", "-Taken" or "-Open" (first match).
    static QString StateText(const TSongRequest &Req);
    // A request can be inserted: its file maps to a server path and its
    // name holds no control character.
    static bool Insertable(const TSongRequest &Req);
    TReqRow RowOf(int Index) const;
    // What is said when a row is chosen or the list is entered.
    QString Announcement(int Index) const;

    static bool HasRequestIds(const TSongRequests &List);
    // How many of List are still there after a reload: those without id and
    // those whose id the reloaded list holds.
    int CountStillListed(const TSongRequests &List) const;

    // The live insert of a request: its message entry (by MsgMode) and file.
    TInsertItem ItemOf(const TSongRequest &Req) const;
    // The editor rows of a request, in order: the message entry (when there
    // is one), then the file with Image, showing "#EXTINF:0," + name until
    // its line is read from its server path.
    QList<TEditorRow> EditorRowsOf(const TSongRequest &Req, int Image) const;

    // After an insert: Deletes -1 when no deletion was tried; Refusal, what
    // is said of a refusal in the playout's words (empty: none came).
    // Place: where the requests went (InsertPlaceText). Unsure: what is
    // known only in part (a request without an answer, in the on-air
    // routine's words), said after the counts, in the box. Shown: what the
    // list read after the insert shows when that is not where the requests
    // were aimed, said after their count in place of Place.
    static TReqReport InsertReport(int Outside, int Failed, int Inserted, int Deleted, int FailedDeletes,
                                   const QString &Refusal = {}, const QString &Place = {},
                                   const QStringList &Unsure = {}, const QStringList &Shown = {});
    static TReqReport DeleteReport(int Deleted, int Failed);
};
