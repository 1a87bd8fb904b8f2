/*
 * Translates between TPadMode and its words through one table that is indexed by the enumerator's
 * value, so table and enum must keep the same order.
 */
#include "pads/padtypes.h"

namespace {
const char *const ModeWords[] = {"einmal-vonvorn", "einmal-fortsetzen", "schleife-vonvorn", "schleife-fortsetzen",
                                 "halten-vonvorn"};
}

QString PadModeWord(TPadMode Mode)
{
    const int I = int(Mode);
    // A value outside the enum falls back to the first word.
    return QString::fromLatin1(ModeWords[I >= 0 && I <= int(pmHold) ? I : 0]);
}

bool PadModeFromWord(const QString &Word, TPadMode &Mode)
{
    for (int I = 0; I <= int(pmHold); ++I)
        if (Word.compare(QLatin1String(ModeWords[I]), Qt::CaseInsensitive) == 0) {
            Mode = TPadMode(I);
            return true;
        }
    return false;
}

bool IsLoopMode(TPadMode Mode)
{
    return Mode == pmLoopFromStart || Mode == pmLoopResume;
}
