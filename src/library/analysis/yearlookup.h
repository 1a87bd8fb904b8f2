#pragma once
// The first release year of a recording: MusicBrainz (search with and
// without the album, then the recording's releases for the album to offer),
// then the iTunes Search API. The replies are read by three small parsers;
// the whole lookup runs on a worker with a request function of its caller's
// choice (the real one, or recorded replies in tests).

#include "servicefetch.h"

#include <QString>
#include <atomic>

// [Init] keys of the services' base addresses and their defaults.
extern const char *const MusicBrainzUrlKey;
extern const char *const ITunesUrlKey;
extern const char *const MusicBrainzUrlDefault;
extern const char *const ITunesUrlDefault;

struct TYearQuery {
    QString Artist, Title, Album;
    QString ServerPath; // for the log lines only
};
// The rows' values, trimmed.
TYearQuery MakeYearQuery(const QString &Artist, const QString &Title, const QString &Album,
                         const QString &ServerPath);
// Artist or title is needed ("Tags-FetchYear-NoArtTit" otherwise).
bool YearQueryUsable(const TYearQuery &Q);

struct TYearServices {
    QString MusicBrainz = QString::fromLatin1(MusicBrainzUrlDefault);
    QString ITunes = QString::fromLatin1(ITunesUrlDefault);
    // The pause before the second search and the lookup (the services ask
    // for one request a second), and before a second try.
    int PauseMs = 1500;
    int RetryMs = 3000;
};

struct TYearResult {
    QString Year;          // four digits; empty: none found
    QString RecordingMBID;
    QString FoundAlbum;
    bool NetError = false; // a search that counts failed (no answer, or the service failed)
    bool Aborted = false;
};

// The request texts (Q percent-encoded as a query value in UTF-8).
QString MBSearchQuery(const QString &Artist, const QString &Title, const QString &Album);
QString MBSearchUrl(const QString &Base, const QString &Query);
QString MBLookupUrl(const QString &Base, const QString &RecordingMBID);
QString ITunesSearchUrl(const QString &Base, const QString &Term);

// The parsers add what they find to R; replies that are not the expected
// JSON leave it as it is.
void ParseMBSearch(const QByteArray &Reply, TYearResult &R);
void ParseMBRecording(const QByteArray &Reply, TYearResult &R);
void ParseITunesSearch(const QByteArray &Reply, TYearResult &R);

// The whole lookup (on a worker). Abort breaks off, also during a pause.
TYearResult RunYearLookup(const TYearQuery &Q, const TYearServices &S, const TServiceGet &Get,
                          const std::atomic<bool> *Abort = nullptr);

// What the presenter hears: without artist and title, at the start, and
// when the result arrives.
QString YearNoArtistTitleText();
QString YearStartText();
QString YearStatusText(const TYearResult &R);
// Whether the album found is offered for the album row: a year was found,
// and the album differs (in any letter) from the row's.
bool YearOffersAlbum(const TYearResult &R, const QString &GridAlbum);
QString AlbumOfferText(const QString &Album);
QString AlbumOfferCaption();
