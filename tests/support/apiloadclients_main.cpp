// Clients of the JSON API as a process of their own, so that a flood of them
// costs the server's process nothing but the connections:
//   api-loadclients <port> <kind> <count>
// Says "ready" once every client is connected, drives them until its input
// ends (or its parent does), then says how often the server dropped one.
#include "apiloadclients.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char **argv) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <port> silent|silent-reconnecting|trickling <count>\n", argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int count = std::atoi(argv[3]);
    TApiLoadClients::TKind kind;
    if (std::strcmp(argv[2], "silent") == 0)
        kind = TApiLoadClients::TKind::Silent;
    else if (std::strcmp(argv[2], "silent-reconnecting") == 0)
        kind = TApiLoadClients::TKind::SilentReconnecting;
    else if (std::strcmp(argv[2], "trickling") == 0)
        kind = TApiLoadClients::TKind::Trickling;
    else
        return 2;
    TApiLoadClients load;
    if (port <= 0 || port > 65535 || count <= 0 || !load.Open(quint16(port), kind, count)) {
        std::fprintf(stderr, "could not connect\n");
        return 1;
    }
    load.Start();
    std::printf("ready\n");
    std::fflush(stdout);
    char buf[256];
    while (::read(STDIN_FILENO, buf, sizeof buf) > 0) {
    }
    load.Close();
    std::printf("dropped %d\n", load.Dropped());
    return 0;
}
