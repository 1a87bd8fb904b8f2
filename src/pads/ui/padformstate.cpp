/*
 * Finds a pad's note name from its 1-based row and column: row 2, column 3 reads entry 10.
 */
#include "pads/ui/padformstate.h"

QString NoteNameAt(const TPadFormState &AState, int ARow, int ACol)
{
    const int Index = (ARow - 1) * 8 + (ACol - 1);
    return Index >= 0 && Index < AState.NoteNames.size() ? AState.NoteNames[Index] : QString();
}
