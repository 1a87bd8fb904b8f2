#pragma once
// File-name macros of the playout system ("?yyyy", "?dd", ...) and the two
// whole-line macros ("?noeval", a day shift such as "?+1d"). The program
// never resolves them; it offers them with a preview of their current value.

#include <QString>

struct TFileMacro {
    QString Macro;
    QString TextKey;
    bool Extended = false; // applies to the whole line
};

constexpr int FileMacroCount = 12;
const TFileMacro &FileMacroAt(int Index);

// The current value (the program's clock) for the date and time macros;
// empty for every other text.
QString MacroPreview(const QString &Macro);
bool IsExtendedMacro(int Index);
// The menu caption of row Index ("Mac-Item-Ex" with a preview, else "Mac-Item").
QString MacroItemCaption(int Index);
bool IsShiftMacroSuffix(const QString &Text, int &Len);
// Cuts the whole-line macros off the end of Line and returns them in line order.
QString SplitTrailingMacros(QString &Line);
bool AddMacroOnce(QString &Suffix, const QString &Macro);
