/*
 * Expands the handler list into an array of texts, which the functions read by enum value or as a
 * whole.
 */
#include "keyhandlers.h"

namespace {
const char *const kNames[] = {
#define KV_KEY_HANDLER_TEXT(Name) #Name,
    KV_KEY_HANDLERS(KV_KEY_HANDLER_TEXT)
#undef KV_KEY_HANDLER_TEXT
};
} // namespace

QString KeyHandlerName(TKeyHandler H) { return QLatin1String(kNames[int(H)]); }

QStringList KeyHandlerNames() {
    QStringList r;
    for (const char *n : kNames)
        r << QLatin1String(n);
    return r;
}
