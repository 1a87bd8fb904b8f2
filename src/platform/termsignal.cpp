/*
 * Carries SIGTERM and SIGINT from the signal handler into the Qt event loop: the handler writes
 * one byte to gFds[0], the notifier on gFds[1] reads it and runs the callback. The descriptors are
 * global because a handler gets no user pointer, so only one TTermSignal may exist at a time.
 */
#include "termsignal.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int gFds[2] = {-1, -1};

void OnSignal(int) {
    const char c = 1;
    // Only async-signal-safe work here: wake the main thread.
    [[maybe_unused]] const ssize_t n = ::write(gFds[0], &c, 1);
}
} // namespace

TTermSignal::TTermSignal(std::function<void()> OnSig, QObject *Parent) : QObject(Parent), FOnSignal(std::move(OnSig)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gFds) != 0)
        return;
    FNotifier = new QSocketNotifier(gFds[1], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] {
        char c;
        // Takes one byte per activation; a byte still waiting activates the notifier again.
        [[maybe_unused]] const ssize_t n = ::read(gFds[1], &c, 1);
        if (FOnSignal)
            FOnSignal();
    });
    // Installed last, so that the handler finds the socket pair open.
    struct sigaction sa{};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

// The default handling returns before the descriptors close, so no later signal writes to a closed
// one.
TTermSignal::~TTermSignal() {
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    delete FNotifier;
    FNotifier = nullptr;
    if (gFds[0] >= 0) {
        ::close(gFds[0]);
        ::close(gFds[1]);
        gFds[0] = gFds[1] = -1;
    }
}
