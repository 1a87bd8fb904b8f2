#include "remoteapi.h"

#include "core/log.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "launchpadapi.h"
#include "launchpadapiserver.h"
#include "mainthreadcall.h"
#include "platform/appdirs.h"
#include "platform/inifile.h"

#include <memory>

namespace {
// A request waits this long for the main thread before it answers 503.
constexpr int MainThreadWaitMs = 5000;

TLaunchpadApi *GApi = nullptr;
TLaunchpadApiServer *GServer = nullptr;
TApiReadShows GReadShows;
TApiWriteShow GWriteShow;
TApiReadMark GMarkReader;
TIniFile *GMainIni = nullptr;
// The "stand" counter: it grows when the mark answer differs from the last.
QByteArray LastMarkJson;
qint32 MarkStand = 0;

const QString Unit = QStringLiteral("RemoteApi");
const QString Section = QStringLiteral("Launchpad");
} // namespace

void SetRemoteApiHost(TIniFile *MainIni, TApiReadMark ReadMark) {
    GMainIni = MainIni;
    GMarkReader = std::move(ReadMark);
}

void SetApiShowHandlers(TApiReadShows Read, TApiWriteShow Write) {
    GReadShows = std::move(Read);
    GWriteShow = std::move(Write);
}

// The jobs run on the main thread; the waiting caller's variables stay valid
// while a job runs, and a job that never starts touches nothing.
bool ReadShows(QString &Current, QStringList &Shows) {
    return ApiMainThread::Call([&] { return GReadShows && GReadShows(Current, Shows); }, MainThreadWaitMs);
}

bool WriteShow(const QString &Show, QString &Canonical) {
    return ApiMainThread::Call([&] { return GWriteShow && GWriteShow(Show, Canonical); }, MainThreadWaitMs);
}

bool ReadMark(TApiMark &Mark) {
    return ApiMainThread::Call(
        [&] {
            TApiMark m;
            if (!GMarkReader || !GMarkReader(m))
                return false;
            m.Stand = 0;
            const QByteArray text = TLaunchpadApi::MarkToJson(m);
            if (text != LastMarkJson) {
                LastMarkJson = text;
                ++MarkStand;
            }
            m.Stand = MarkStand;
            Mark = m;
            return true;
        },
        MainThreadWaitMs);
}

void RemoteApiStart() {
    if (GServer)
        return;
    std::unique_ptr<TIniFile> own;
    TIniFile *ini = GMainIni;
    if (!ini) {
        own = std::make_unique<TIniFile>(AppDirs::MainIniPath());
        ini = own.get();
    }
    // These keys have no location overrides.
    const int port = ini->ReadInteger(Section, QStringLiteral("ApiPort"), 0);
    if (port <= 0)
        return;
    QString key = ini->ReadString(Section, QStringLiteral("ApiSchluessel"), QString()).trimmed();
    if (key.isEmpty()) {
        key = NewApiKey();
        // Stored at once: the clients are given this key.
        if (!key.isEmpty()) {
            ini->WriteString(Section, QStringLiteral("ApiSchluessel"), key);
            if (!ini->UpdateFile())
                WriteLog(false, Unit, QStringLiteral("RemoteApiStart"), QStringLiteral("new key not stored"),
                         ini->FileName());
        }
    }
    QString address = ini->ReadString(Section, QStringLiteral("ApiAdresse"), QStringLiteral("0.0.0.0")).trimmed();
    if (address.isEmpty())
        address = QStringLiteral("0.0.0.0");
    own.reset();

    ApiMainThread::Open();
    GApi = new TLaunchpadApi(key, ReadShows, WriteShow);
    GApi->SetReadMark(ReadMark);
    GServer = new TLaunchpadApiServer(GApi);
    QString error;
    const QString where = address + QLatin1Char(':') + QString::number(port);
    if (key.isEmpty())
        error = QStringLiteral("no random source for a new key");
    else if (GServer->Start(address, port, error)) {
        WriteLog(true, Unit, QStringLiteral("RemoteApiStart"), QStringLiteral("listening on ") + where);
        return;
    }
    WriteLog(false, Unit, QStringLiteral("RemoteApiStart"), QStringLiteral("not started: ") + error, where);
    // A language file without the text still says why, in the built-in words.
    const QString failKey = QStringLiteral("Api-fail");
    StatusNew(HasText(failKey) ? TransLang(failKey, {error})
                               : TrOrDefault(failKey, QStringLiteral("The interface could not be started: ")) + error);
}

void RemoteApiStop() {
    // From here on no request waits for the main thread, and none that
    // waits now is left waiting.
    ApiMainThread::Close();
    delete GServer;
    GServer = nullptr;
    delete GApi;
    GApi = nullptr;
    GMainIni = nullptr;
    GMarkReader = nullptr;
}

bool RemoteApiActive() { return GServer && GServer->Active(); }

quint16 RemoteApiPort() { return GServer ? GServer->Port() : 0; }
