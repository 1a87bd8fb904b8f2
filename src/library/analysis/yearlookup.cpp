/*
 * Finds a release year by asking MusicBrainz and, while no year is known, iTunes, one request
 * after another. RunYearLookup chains the steps: each builds an address, sends it through the
 * caller's request function and hands the body to a parser, and the parsers all write into one
 * TYearResult. What earlier steps found decides which later ones run. A failed request does not
 * end the lookup, only an abort does. The text functions then turn the finished result into what
 * is said.
 */
#include "yearlookup.h"
#include "core/threadwait.h"

#include "core/log.h"
#include "core/texts/texts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <chrono>
#include <thread>

const char *const MusicBrainzUrlKey = "MusicBrainzURL";
const char *const ITunesUrlKey = "ITunesURL";
const char *const MusicBrainzUrlDefault = "https://musicbrainz.org";
const char *const ITunesUrlDefault = "https://itunes.apple.com";

namespace {
const QString Unit = QStringLiteral("CueEditor");
const QString Routine = QStringLiteral("BitBtnFetchYearClick");

// Also encodes "&", "+" and "=", so that a name holding one of them cannot end the query value or
// add a parameter.
QString Enc(const QString &S) { return QString::fromLatin1(QUrl::toPercentEncoding(S)); }

// The search text puts each name between quotes; a quote inside the name would end the phrase
// early.
QString NoQuotes(QString S) { return S.remove(QLatin1Char('"')); }

// A value that is missing or no string reads as an empty text, which equals none of the words
// asked for here.
bool SameText(const QJsonValue &V, const char *Text)
{
    return V.toString().compare(QLatin1String(Text), Qt::CaseInsensitive) == 0;
}

// The year of a date text: its first four characters as a number.
bool YearOf(const QString &Date, int &Year)
{
    // "1969-09-26" and "1969" both give 1969, while an empty or shorter text is refused. A number
    // such as 0 from "0000" passes here; the callers drop whatever is below 1900.
    if (Date.size() <= 3)
        return false;
    bool Ok = false;
    Year = Date.left(4).toInt(&Ok);
    return Ok;
}

QJsonObject ObjectOf(const QByteArray &Reply, bool &Ok)
{
    QJsonParseError E;
    const QJsonDocument D = QJsonDocument::fromJson(Reply, &E);
    // A valid reply whose top level is an array fails too. The caller has to look at Ok, as the
    // empty object returned on failure looks like an empty reply.
    Ok = E.error == QJsonParseError::NoError && D.isObject();
    return Ok ? D.object() : QJsonObject();
}

// Waits Ms unless Abort is set meanwhile; false when aborted.
bool Pause(int Ms, const std::atomic<bool> *Abort)
{
    // The steady clock keeps the wait right when the system time is changed. Waiting in slices of
    // 10 ms lets an abort be noticed soon instead of after the whole pause.
    const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(Ms, 0));
    while (std::chrono::steady_clock::now() < End) {
        if (Abort && Abort->load())
            return false;
        PauseFor(10, "YearLookup::Pause");
    }
    return !(Abort && Abort->load());
}

// A service that answered with an error status failed just as much as one
// that did not answer: the presenter hears that the lookup could not be
// made, not that there is no year.
bool ServiceFailed(const TServiceReply &R) { return !R.Replied || R.Status >= 500 || R.Status == 429; }
} // namespace

TYearQuery MakeYearQuery(const QString &Artist, const QString &Title, const QString &Album, const QString &ServerPath)
{
    return {Artist.trimmed(), Title.trimmed(), Album.trimmed(), ServerPath};
}

bool YearQueryUsable(const TYearQuery &Q) { return !Q.Artist.isEmpty() || !Q.Title.isEmpty(); }

QString MBSearchQuery(const QString &Artist, const QString &Title, const QString &Album)
{
    // Artist and recording are always part of the query, the release only when an album is given;
    // an empty album is therefore how the wider second search is asked for.
    QString Q = QStringLiteral("artist:\"") + NoQuotes(Artist) + QStringLiteral("\" AND recording:\"") +
                NoQuotes(Title) + QLatin1Char('"');
    if (!Album.isEmpty())
        Q += QStringLiteral(" AND release:\"") + NoQuotes(Album) + QLatin1Char('"');
    return Q;
}

QString MBSearchUrl(const QString &Base, const QString &Query)
{
    return Base + QStringLiteral("/ws/2/recording/?query=") + Enc(Query) + QStringLiteral("&fmt=json&limit=100");
}

QString MBLookupUrl(const QString &Base, const QString &RecordingMBID)
{
    // Without the inc parameter the reply would lack the releases and their groups, which
    // ParseMBRecording reads.
    return Base + QStringLiteral("/ws/2/recording/") + Enc(RecordingMBID) +
           QStringLiteral("?inc=releases+release-groups&fmt=json");
}

QString ITunesSearchUrl(const QString &Base, const QString &Term)
{
    return Base + QStringLiteral("/search?term=") + Enc(Term) + QStringLiteral("&entity=song&limit=5");
}

void ParseMBSearch(const QByteArray &Reply, TYearResult &R)
{
    bool Ok = false;
    const QJsonObject O = ObjectOf(Reply, Ok);
    if (!Ok || !O.value(QLatin1String("recordings")).isArray())
        return;
    int Best = 0;
    bool BestOfficial = false;
    for (const QJsonValue &V : O.value(QLatin1String("recordings")).toArray()) {
        if (!V.isObject())
            continue;
        const QJsonObject Rec = V.toObject();
        int Year = 0;
        if (!YearOf(Rec.value(QLatin1String("first-release-date")).toString(), Year) || Year < 1900)
            continue;
        bool Official = false;
        for (const QJsonValue &Rel : Rec.value(QLatin1String("releases")).toArray())
            if (Rel.isObject() && SameText(Rel.toObject().value(QLatin1String("status")), "Official"))
                Official = true;
        // The earliest year wins, whatever the order of the recordings; within the same year an
        // official release beats one that is not. With 1971 official, 1969 unofficial and 1969
        // official, each replaces the one before it, and the third one's id is kept for the later
        // lookup. A further 1969 would change nothing.
        if (Best == 0 || Year < Best || (Year == Best && Official && !BestOfficial)) {
            Best = Year;
            R.Year = QString::number(Year);
            const QString Id = Rec.value(QLatin1String("id")).toString();
            if (!Id.isEmpty())
                R.RecordingMBID = Id;
            BestOfficial = Official;
        }
    }
}

void ParseMBRecording(const QByteArray &Reply, TYearResult &R)
{
    bool Ok = false;
    const QJsonObject O = ObjectOf(Reply, Ok);
    const QJsonArray Releases = O.value(QLatin1String("releases")).toArray();
    if (!Ok || Releases.isEmpty())
        return;
    int BestYear = 0;
    QString Dated, Fallback;
    bool HaveFallback = false;
    for (const QJsonValue &V : Releases) {
        if (!V.isObject())
            continue;
        const QJsonObject Rel = V.toObject();
        const QJsonObject Group = Rel.value(QLatin1String("release-group")).toObject();
        const QJsonValue Secondary = Group.value(QLatin1String("secondary-types"));
        // Only official plain albums may be offered. A secondary type marks compilations, live
        // albums, soundtracks and the like, whose titles would be a poor value for the album row.
        if (!SameText(Rel.value(QLatin1String("status")), "Official") ||
            !Rel.value(QLatin1String("release-group")).isObject() ||
            !SameText(Group.value(QLatin1String("primary-type")), "Album") ||
            (Secondary.isArray() && !Secondary.toArray().isEmpty()))
            continue;
        const QJsonValue Title = Rel.value(QLatin1String("title"));
        int Year = 0;
        if (YearOf(Rel.value(QLatin1String("date")).toString(), Year) && Year >= 1900) {
            // Strictly smaller, so of two albums from the same year the first in the reply stays.
            if (BestYear == 0 || Year < BestYear) {
                BestYear = Year;
                if (Title.isString())
                    Dated = Title.toString();
            }
        } else if (!HaveFallback && Title.isString()) {
            // The first album without a usable date is remembered, but serves only when no dated
            // one gave a title.
            Fallback = Title.toString();
            HaveFallback = true;
        }
    }
    if (!Dated.isEmpty())
        R.FoundAlbum = Dated;
    else if (HaveFallback)
        R.FoundAlbum = Fallback;
}

void ParseITunesSearch(const QByteArray &Reply, TYearResult &R)
{
    bool Ok = false;
    const QJsonObject O = ObjectOf(Reply, Ok);
    const QJsonArray Results = O.value(QLatin1String("results")).toArray();
    // Only the first result is read; when it is no object, R stays as it was.
    if (!Ok || Results.isEmpty() || !Results.first().isObject())
        return;
    const QJsonObject First = Results.first().toObject();
    const QString Date = First.value(QLatin1String("releaseDate")).toString();
    // Only digits become the year row's value.
    static const QRegularExpression Digits(QStringLiteral("^[0-9]{4}$"));
    if (Date.size() > 3 && Digits.match(Date.left(4)).hasMatch())
        R.Year = Date.left(4);
    // Taken even when the date gave no year. YearOffersAlbum asks for a year as well, so such an
    // album alone is not offered.
    const QJsonValue Album = First.value(QLatin1String("collectionName"));
    if (Album.isString())
        R.FoundAlbum = Album.toString();
}

namespace {
// One request with up to Tries tries (a try without answer waits RetryMs
// before the next). The reply's body when it was a 200, else empty; Failed
// says whether the service could not be asked.
QByteArray Ask(const TServiceGet &Get, const QString &Url, int Tries, int RetryMs, const std::atomic<bool> *Abort,
               bool &Failed, QString &Error)
{
    Failed = false;
    for (int Try = 1; Try <= Tries; ++Try) {
        const TServiceReply Rep = Get(Url, Abort);
        // Any answer ends the tries, an error status too; only silence is worth another try. A 503
        // or 429 sets Failed, while a 404 gives an empty body without counting as a failure.
        if (Rep.Replied) {
            Failed = ServiceFailed(Rep);
            Error = Rep.Error;
            return Rep.Status == 200 ? Rep.Body : QByteArray();
        }
        Error = Rep.Error;
        // There is no wait after the last try: two tries with RetryMs 3000 wait 3 seconds once. An
        // abort during the wait leaves the loop and is reported as Failed, which the caller must
        // tell apart by looking at Abort first.
        if (Try < Tries && !Pause(RetryMs, Abort))
            break;
    }
    Failed = true;
    return {};
}
} // namespace

TYearResult RunYearLookup(const TYearQuery &Q, const TYearServices &S, const TServiceGet &Get,
                          const std::atomic<bool> *Abort)
{
    TYearResult R;
    // One step: after a pause (when asked for), the request with its tries;
    // a failure is logged under the step's name and, where the step counts,
    // marks the services unreachable; a 200 reply goes to the parser. False
    // when the lookup was broken off.
    auto Step = [&](int PauseMs, const QString &Url, int Tries, const QString &Name, bool Counts,
                    void (*Parse)(const QByteArray &, TYearResult &)) {
        if (PauseMs > 0 && !Pause(PauseMs, Abort))
            return false;
        bool Failed = false;
        QString Error;
        const QByteArray Body = Ask(Get, Url, Tries, S.RetryMs, Abort, Failed, Error);
        // Tested before Failed, so that a request broken off by the user is neither logged nor
        // taken for an unreachable service.
        if (Abort && Abort->load())
            return false;
        if (Failed) {
            R.NetError = R.NetError || Counts;
            WriteLog(false, Unit, Routine, Name + QStringLiteral(": ") + Error, Q.ServerPath);
        }
        // Needs no test of its own: after a failure or a status other than 200 the body is empty,
        // is no valid JSON, and the parser leaves R alone.
        Parse(Body, R);
        return true;
    };
    auto Stop = [&] {
        // The result keeps what was found before the abort, even a year, so the caller should look
        // at Aborted before using it.
        R.Aborted = true;
        return R;
    };
    // MusicBrainz: the search, with the album when there is one, then
    // without it when that found nothing.
    if (!Step(0, MBSearchUrl(S.MusicBrainz, MBSearchQuery(Q.Artist, Q.Title, Q.Album)), 2,
              QStringLiteral("MusicBrainz 1a"), true, &ParseMBSearch))
        return Stop();
    // The order of the conditions matters: Step sends its request as soon as it is reached, so the
    // tests before it decide whether anything is asked at all. Without an album this search would
    // repeat the first one.
    if (R.Year.isEmpty() && !Q.Album.isEmpty() &&
        !Step(S.PauseMs, MBSearchUrl(S.MusicBrainz, MBSearchQuery(Q.Artist, Q.Title, QString())), 2,
              QStringLiteral("MusicBrainz 1b"), true, &ParseMBSearch))
        return Stop();
    // The recording's releases: the album to offer. Only ids of the form
    // MusicBrainz gives go into the address.
    static const QRegularExpression Mbid(QStringLiteral("^[0-9a-fA-F-]{1,64}$"));
    // A failure here does not count as a network error, since the year is already known and only
    // the album to offer is lost.
    if (!R.Year.isEmpty() && Mbid.match(R.RecordingMBID).hasMatch() &&
        !Step(S.PauseMs, MBLookupUrl(S.MusicBrainz, R.RecordingMBID), 2, QStringLiteral("MusicBrainz 1c"), false,
              &ParseMBRecording))
        return Stop();
    // iTunes: with the album, then without.
    auto Term = [&](bool WithAlbum) {
        QString T = Q.Artist + QLatin1Char(' ') + Q.Title;
        if (WithAlbum && !Q.Album.isEmpty())
            T += QLatin1Char(' ') + Q.Album;
        return T;
    };
    // A single try without a pause. With artist A, title B and album C the term is "A B C", and
    // the retry below sends "A B".
    if (R.Year.isEmpty() &&
        !Step(0, ITunesSearchUrl(S.ITunes, Term(true)), 1, QStringLiteral("iTunes"), true, &ParseITunesSearch))
        return Stop();
    if (R.Year.isEmpty() && !Q.Album.isEmpty() &&
        !Step(0, ITunesSearchUrl(S.ITunes, Term(false)), 1, QStringLiteral("iTunes retry"), true, &ParseITunesSearch))
        return Stop();
    return R;
}

QString YearNoArtistTitleText() { return Tr(QStringLiteral("Tags-FetchYear-NoArtTit")); }

QString YearStartText() { return Tr(QStringLiteral("Tags-FetchYear-Start")); }

QString YearStatusText(const TYearResult &R)
{
    // The year comes first because NetError may be set beside it, for instance when MusicBrainz
    // did not answer and iTunes then gave a year.
    if (!R.Year.isEmpty())
        return Tr(QStringLiteral("Tags-FetchYear-OK")) + QLatin1Char(' ') + R.Year;
    if (R.NetError)
        return Tr(QStringLiteral("Tags-FetchYear-NetErr"));
    return Tr(QStringLiteral("Tags-FetchYear-Fail"));
}

bool YearOffersAlbum(const TYearResult &R, const QString &GridAlbum)
{
    return !R.Year.isEmpty() && !R.FoundAlbum.isEmpty() && R.FoundAlbum != GridAlbum;
}

QString AlbumOfferText(const QString &Album) { return TransLang(QStringLiteral("Tags-FetchYear-AlbumOffer"), {Album}); }

QString AlbumOfferCaption() { return Tr(QStringLiteral("Tags-FetchYear-AlbumOffer-Tit")); }
