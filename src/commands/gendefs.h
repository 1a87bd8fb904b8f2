#pragma once
// The playlist-generator job and its two command forms:
//   generate <preset> [| options]                       play from one preset
//   run DarizozuZoriduzodOdu.exe -preset=A|B -n=.. -s=.. -out=..  [options]
// A job is written as a command and read back from one; everything else on
// the line is kept as it stands. Pure text functions.

#include <QList>
#include <QString>
#include <QStringList>

enum TGenMode { gmGenerate, gmRun };

// One preset of a job, every field as typed.
struct TGenRow {
    QString Preset;
    QString Count;   // empty: 1
    QString StartNo; // empty: not given (0)
    QString OutFile; // may hold "%n", "%nn" or "%nnn"
    bool operator==(const TGenRow &) const = default;
};

struct TGenJob {
    TGenMode Mode = gmGenerate;
    QList<TGenRow> Rows;
    QString StartTime, StartDay, TimeShift; // "-starttime=", "-startday=", "-starttimeshift="
    QString Extra;                          // every other token, unchanged, blank-separated
    // The "run" form's program token as written (a path, quotes and all);
    // empty: the bare program name.
    QString Program;
    bool operator==(const TGenJob &) const = default;
};

// The generator program a "run" line must name.
inline constexpr char GenProgram[] = "DarizozuZoriduzodOdu.exe";

TGenJob NewGenJob(TGenMode Mode);

// The trimmed count; empty, no number or below 1 gives 1.
qint64 CountOf(const QString &Count);
// The last number a row writes: C - 1 for a negative start, else S + C - 1
// (held at the largest 64-bit value rather than overflowing).
qint64 LastNumber(const TGenRow &Row);
// The row makes several playlists into one output name without a number
// placeholder (an empty output name needs none).
bool NeedsNumber(const TGenRow &Row);
// The first such row of a "run" job, or -1.
int FirstRowNeedingNumber(const TGenJob &Job);
// Start time or start day is missing.
bool DaypartMissing(const TGenJob &Job);

// The command of a job; every value is quoted as needed so that the line
// reads back to the same job. A value no line can hold so (a "|" inside a
// row's value, a quotation mark that would split or join tokens) makes it
// refuse: empty, with Refused naming the value. (A lone empty preset is
// written, so the wizard can show its first line; it reads back as no job.)
QString BuildGeneratorCommand(const TGenJob &Job, QString *Refused = nullptr);
// The same job as the generator reads it: values trimmed, an empty count as
// 1 and an empty start number as 0, the program token only in the "run" form.
bool SameGenJob(const TGenJob &A, const TGenJob &B);
bool ParseGeneratorCommand(const QString &Text, TGenJob &Job);
bool IsGeneratorCommand(const QString &Text);
// Reads option tokens from First on into Job; WithRows: "-preset=", "-out=",
// "-n=" and "-s=" make the job's rows (the "run" form).
void ParseGenOptions(const QStringList &Tokens, TGenJob &Job, int First, bool WithRows);
// The output name with "_%n", "_%nn" or "_%nnn" before its extension, wide
// enough for LastNo; unchanged when empty or already holding "%n".
QString NumberedOutName(const QString &OutName, qint64 LastNo);

// Token helpers of the command syntax.
QString QuoteIfBlank(const QString &Token);
QStringList SplitArgs(const QString &Text);
QString Unquote(const QString &Token);
bool ArgValue(const QString &Token, const QString &Name, QString &Value);
QStringList SplitValues(const QString &Text, int N);
QString JoinValues(const QStringList &Values, const QString &Default);
