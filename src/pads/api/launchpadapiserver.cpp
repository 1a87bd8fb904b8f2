#include "launchpadapiserver.h"

#include "apiconnection.h"
#include "apiworker.h"
#include "core/threadwait.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>
#include <tuple>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

// One thread and the object that lives in it.
struct TLaunchpadApiServer::TThreaded {
    QThread Thread;
    QObject *Object = nullptr;

    // Runs Fn on the thread and waits for it.
    template <class F>
    void Run(F Fn) {
        auto *carrier = new QObject();
        carrier->moveToThread(&Thread);
        // Local work on the server's own threads (made, listening, closed).
        TWindowWaitAllowed allowed("ApiServerStartStop");
        CallAndWait(
            carrier,
            [&Fn, carrier] {
                Fn();
                carrier->deleteLater();
            },
            "TLaunchpadApiServer::Run");
    }
};

// Takes connections and hands each to the worker with the fewest. The count
// is taken here, at accept. When every place is taken, a new connection takes
// the place of one that may give way: first those without the key that have
// sent a whole request (all they get is a 401, however many they keep on
// their way), then those read without a whole request yet (silent, or
// slow), then those not read yet, then those whose bytes wait to be read
// (their request may carry the key), then those with the key (throwing a body away or
// leaving their answers unread); within each, the one that has waited
// longest without a complete request first. So a client that sends a whole
// request with the key promptly is always served, however fast others
// connect; when none may give way, the new one is closed.
class TLaunchpadApiServer::TAcceptor : public QTcpServer {
public:
    explicit TAcceptor(std::vector<TApiWorker *> Workers) : FWorkers(std::move(Workers)) {}

    // Takes what is waiting to be accepted, then listens no more.
    void Close() {
        for (int i = 0; i < 5 && hasPendingConnections(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        close();
    }

protected:
    void incomingConnection(qintptr Descriptor) override {
        std::erase_if(FOpen, [](const std::shared_ptr<TApiConnState> &S) { return S->Ended.load(); });
        if (FWorkers.empty()) {
            ::close(int(Descriptor));
            return;
        }
        int live = 0;
        for (const auto &s : FOpen)
            live += s->Evicting ? 0 : 1;
        if (live >= MaxConnections) {
            // Whether bytes wait unread on a connection is looked at only for
            // the one about to give way, a few at most.
            auto rank = [](const std::shared_ptr<TApiConnState> &S) {
                const int stage = S->Keyed ? 4 : S->Refused ? 0 : S->Unread ? 3 : S->Read ? 1 : 2;
                return std::tuple(stage, S->Since.load());
            };
            std::shared_ptr<TApiConnState> victim;
            for (int look = 0;; ++look) {
                victim.reset();
                for (const auto &s : FOpen)
                    if (!s->Evicting && s->Evictable && (!victim || rank(s) < rank(victim)))
                        victim = s;
                if (!victim || look == 8 || victim->Keyed || victim->Refused || victim->Unread || !victim->Waiting())
                    break;
                victim->Unread = true; // its request, the key with it perhaps, is on its way
            }
            if (!victim) {
                ::close(int(Descriptor));
                return;
            }
            victim->Evicting = true;
            TApiWorker *w = victim->Worker;
            QMetaObject::invokeMethod(w, [w, victim] { w->Evict(victim); }, Qt::QueuedConnection);
        }
        TApiWorker *best = nullptr;
        for (TApiWorker *w : FWorkers)
            if (!best || w->Load() < best->Load())
                best = w;
        auto state = std::make_shared<TApiConnState>();
        state->Worker = best;
        state->Since = TApiConnection::NowMs();
        state->Fd = int(Descriptor);
        FOpen.push_back(state);
        best->AddLoad();
        QMetaObject::invokeMethod(best, [best, Descriptor, state] { best->Adopt(Descriptor, state); },
                                  Qt::QueuedConnection);
    }

private:
    std::vector<TApiWorker *> FWorkers;
    std::vector<std::shared_ptr<TApiConnState>> FOpen; // taken at accept, until ended
};

TLaunchpadApiServer::TLaunchpadApiServer(const TLaunchpadApi *AApi) : FApi(AApi) {}

TLaunchpadApiServer::~TLaunchpadApiServer() { Stop(); }

bool TLaunchpadApiServer::Start(const QString &ABindAddress, int APort, QString &AError) {
    Stop();
    AError.clear();
    QHostAddress address;
    if (!address.setAddress(ABindAddress)) {
        AError = QStringLiteral("invalid address: ") + ABindAddress;
        return false;
    }
    if (APort < 1 || APort > 65535) {
        AError = QStringLiteral("invalid port: ") + QString::number(APort);
        return false;
    }
    // Everything of the server is made on its own threads.
    std::vector<TApiWorker *> workers;
    for (int i = 0; i <= Workers; ++i) {
        FThreads.push_back(std::make_unique<TThreaded>());
        FThreads.back()->Thread.setObjectName(i == 0 ? QStringLiteral("KvApiAccept") : QStringLiteral("KvApiConn"));
        FThreads.back()->Thread.start();
    }
    bool ok = true;
    for (int i = 1; i <= Workers && ok; ++i) {
        TThreaded &t = *FThreads[size_t(i)];
        t.Run([&] {
            auto *w = new TApiWorker(FApi);
            t.Object = w;
            workers.push_back(w);
            ok = w->Init(AError);
        });
    }
    if (ok) {
        TThreaded &t = *FThreads[0];
        t.Run([&] {
            auto *a = new TAcceptor(workers);
            t.Object = a;
            ok = a->listen(address, quint16(APort));
            if (ok) {
                FPort = a->serverPort();
                // A connection is taken only once its first bytes have come
                // (or after the time a request head may take): clients that
                // connect and say nothing wait in the system, not in a place
                // of their own, and whatever is taken can be ranked by what
                // it sent.
                const int secs = TApiConnection::HeadMs / 1000;
                ::setsockopt(int(a->socketDescriptor()), IPPROTO_TCP, TCP_DEFER_ACCEPT, &secs, sizeof secs);
            }
            else
                AError = a->errorString();
        });
        if (ok)
            FAcceptor = static_cast<TAcceptor *>(t.Object);
    }
    if (!ok) {
        Stop();
        if (AError.isEmpty())
            AError = QStringLiteral("unknown error");
    }
    return ok;
}

void TLaunchpadApiServer::Stop() {
    if (FThreads.empty())
        return;
    // No new connections; those already made were handed on.
    TThreaded &acceptor = *FThreads[0];
    if (acceptor.Object)
        acceptor.Run([&acceptor] {
            static_cast<TAcceptor *>(acceptor.Object)->Close();
            delete acceptor.Object;
        });
    acceptor.Object = nullptr;
    FAcceptor = nullptr;
    FPort = 0;
    // The workers answer and close at the same time, each on its thread,
    // which ends after that.
    FThreads[0]->Thread.quit();
    for (size_t i = 1; i < FThreads.size(); ++i) {
        TThreaded &t = *FThreads[i];
        if (QObject *w = std::exchange(t.Object, nullptr))
            QMetaObject::invokeMethod(
                w,
                [w] {
                    static_cast<TApiWorker *>(w)->Shutdown();
                    w->deleteLater(); // deleted as the thread ends
                    QThread::currentThread()->quit();
                },
                Qt::QueuedConnection);
        else
            t.Thread.quit();
    }
    TWindowWaitAllowed allowed("ApiServerStartStop");
    for (auto &t : FThreads)
        WaitThreadEnd(t->Thread, "TLaunchpadApiServer::Stop");
    FThreads.clear();
}

bool TLaunchpadApiServer::Active() const { return FAcceptor != nullptr; }

quint16 TLaunchpadApiServer::Port() const { return FPort; }
