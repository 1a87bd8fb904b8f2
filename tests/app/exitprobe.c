/* Preloaded into the program by a test: it notes, in the file named by
 * KV_EXIT_PROBE, whether the process ran the libraries' teardown at its end.
 * The sound server's client library cannot be torn down safely while its own
 * thread runs, so the program must end without that teardown. */
#include <stdio.h>
#include <stdlib.h>

__attribute__((destructor)) static void NoteTeardown(void) {
    const char *path = getenv("KV_EXIT_PROBE");
    if (!path || !*path)
        return;
    FILE *f = fopen(path, "w");
    if (f) {
        fputs("teardown\n", f);
        fclose(f);
    }
}
