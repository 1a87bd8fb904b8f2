#pragma once
// The maker's web server: a small HTTPS client (libcurl; TLS 1.2 or later,
// certificates verified, bounded connect and read time) and the default
// browser. The program installs the real ones at start (app/main.cpp), as it
// does the dialog service; until then nothing is fetched or opened, so tests
// and tools that build the main window never reach the network by accident.

#include <QByteArray>
#include <QString>
#include <functional>

class QObject;

struct TWebReply {
    bool Ok = false;
    QByteArray Body;
    QString Error;
};

using TWebGetFn = std::function<TWebReply(const QString &Url, qsizetype MaxBytes)>;
using TUrlOpenFn = std::function<bool(const QString &Url)>;

// Main thread, before any fetch starts (nullptr: none).
void SetWebGet(TWebGetFn Get);
void SetUrlOpener(TUrlOpenFn Open);
bool WebGetInstalled();

// Opens Url in the default browser; false when no opener is installed or it failed.
bool OpenInBrowser(const QString &Url);

// The real ones.
TWebReply CurlWebGet(const QString &Url, qsizetype MaxBytes);
bool DesktopOpenUrl(const QString &Url);
// What CurlWebGet allows: https only, TLS 1.2 or later, connect 5000 ms,
// and a transfer that gets no data for 8000 ms ends.
constexpr long WebConnectTimeoutMs = 5000;
constexpr long WebReadTimeoutMs = 8000;

// [Init] "WebServer": the maker's web server (host or host:port).
extern const char *const WebServerKey;
extern const char *const WebServerDefault;
// "https://" + Host + Path; empty when Host is not a plain host name or
// address with an optional port (a setting cannot redirect the path or add
// credentials that way).
QString MakerUrl(const QString &Host, const QString &Path);
// A path segment made of a language code (percent-encoded).
QString UrlSegment(const QString &Text);

// Runs the installed client on a new thread of its own (never the shared
// pool) and hands the reply to Done on the main thread while Receiver lives;
// a reply for a receiver that is gone is dropped. Returns false (and starts
// nothing) when no client is installed.
bool WebGetAsync(QObject *Receiver, const QString &Url, qsizetype MaxBytes, std::function<void(const TWebReply &)> Done);
