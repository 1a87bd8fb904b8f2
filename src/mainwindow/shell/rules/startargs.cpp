/*
 * Looks past the program name for a whole argument that matches.
 */
#include "startargs.h"

bool IsUpdatedStart(const QStringList &Arguments) {
    for (int i = 1; i < Arguments.size(); ++i)
        if (Arguments[i].compare(QLatin1String("UPDATED"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
