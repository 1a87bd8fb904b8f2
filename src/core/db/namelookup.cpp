/*
 * Resolves a host name while keeping the caller's wait bounded. A literal address is answered on
 * the spot; a name goes to a detached thread that runs the resolver and publishes code and
 * addresses in a TLookupState. The caller waits on that state until it is finished, cancelled or
 * out of time.
 */
#include "namelookup.h"

#include "core/threadwait.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>

namespace {
// Longest wait between two looks at Cancelled, so a cancel is noticed after about 100 ms.
constexpr int SliceMs = 100;

std::mutex GResolverLock;
TResolver GResolver;

// Shared by the caller and the lookup's thread; the thread may outlive the caller.
struct TLookupState {
    std::mutex Lock;
    std::condition_variable Done;
    bool Finished = false;
    // Starts as an error, so a state without an answer cannot read as success.
    int Rc = EAI_FAIL;
    QList<QHostAddress> Addresses;
};
} // namespace

void SetResolverForTests(TResolver Resolver) {
    std::lock_guard l(GResolverLock);
    GResolver = std::move(Resolver);
}

TNameLookup LookupHostName(const QString &Host, int TimeoutMs, const std::function<bool()> &Cancelled) {
    TNameLookup out;
    const QString name = Host.trimmed();
    if (name.isEmpty()) {
        out.Error = QStringLiteral("no host name");
        return out;
    }
    QHostAddress literal;
    if (literal.setAddress(name)) {
        // A literal address: nothing to look up.
        out.Ok = true;
        out.Addresses << literal;
        return out;
    }
    TResolver resolver;
    {
        // Copied under the lock and called without it: a slow resolver does not block
        // SetResolverForTests, and a swap affects later lookups only.
        std::lock_guard l(GResolverLock);
        resolver = GResolver;
    }
    auto st = std::make_shared<TLookupState>();
    try {
        // Never joined: the system's lookup cannot be stopped, and the thread
        // holds nothing but its own state.
        std::thread([st, utf8 = name.toUtf8(), resolver] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo *res = nullptr;
            const int rc = resolver ? resolver(utf8.constData(), &hints, &res)
                                    : getaddrinfo(utf8.constData(), nullptr, &hints, &res);
            // Copied out before the list is freed. A test resolver must therefore return a list
            // that freeaddrinfo can release.
            QList<QHostAddress> found;
            if (rc == 0)
                for (const addrinfo *a = res; a; a = a->ai_next)
                    if (a->ai_addr)
                        found << QHostAddress(a->ai_addr);
            if (res)
                freeaddrinfo(res);
            std::lock_guard l(st->Lock);
            st->Rc = rc;
            st->Addresses = std::move(found);
            st->Finished = true;
            st->Done.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        out.Error = QStringLiteral("no thread for the name lookup of ") + name;
        return out;
    }
    // Negative bounds become 0, because QDeadlineTimer takes -1 as "forever".
    const QDeadlineTimer deadline(std::max(TimeoutMs, 0));
    std::unique_lock l(st->Lock);
    while (!st->Finished) {
        // Runs with st->Lock held, so the lookup thread cannot publish until the callback returns;
        // keep the callback short.
        if (Cancelled && Cancelled()) {
            out.Error = QStringLiteral("name lookup cancelled: ") + name;
            return out;
        }
        const qint64 left = deadline.remainingTime();
        if (left <= 0) {
            out.Error = QStringLiteral("host name not resolved in time: ") + name;
            return out;
        }
        // With 250 ms left the waits are 100, 100 and 50 ms; an answer ends a wait early.
        WaitConditionFor(st->Done, l, std::chrono::milliseconds(std::min<qint64>(left, SliceMs)), "LookupHostName",
                         [&st] { return st->Finished; });
    }
    // Success without a usable address is an error too, so Ok implies at least one address.
    if (st->Rc != 0 || st->Addresses.isEmpty()) {
        out.Error = QStringLiteral("host name not resolved: ") + name;
        if (st->Rc != 0)
            out.Error += QStringLiteral(" (") + QString::fromLocal8Bit(gai_strerror(st->Rc)) + QLatin1Char(')');
        return out;
    }
    out.Ok = true;
    out.Addresses = st->Addresses;
    return out;
}
