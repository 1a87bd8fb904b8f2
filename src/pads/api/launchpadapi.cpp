/*
 * Turns one request into a status and a JSON body. Handle tidies the path, checks the key, then
 * picks the resource and method; the data comes from the read, write and mark callables given to
 * the object. A missing or failing reader gives 503. Requests change no field, so the callables
 * and the key must be in place before the first one.
 */
#include "launchpadapi.h"

#include "apijson.h"

#include <sodium.h>

namespace {
// Blanks and control characters at both ends go, as the classic Trim does.
QString TrimControls(const QString &S) {
    // The text kept is [b, e): for " ab\n" b becomes 1 and e 3, leaving "ab". With nothing but
    // blanks both meet and the result is empty.
    qsizetype b = 0, e = S.size();
    while (b < e && S[b].unicode() <= 32)
        ++b;
    while (e > b && S[e - 1].unicode() <= 32)
        --e;
    return S.mid(b, e - b);
}

char16_t AsciiLower(char16_t C) { return (C >= u'A' && C <= u'Z') ? char16_t(C + 32) : C; }

// Case is ignored for ASCII letters only.
bool SameAscii(QStringView A, QStringView B) {
    if (A.size() != B.size())
        return false;
    for (qsizetype i = 0; i < A.size(); ++i)
        if (AsciiLower(A[i].unicode()) != AsciiLower(B[i].unicode()))
            return false;
    return true;
}

QByteArray Number(qint64 N) { return QByteArray::number(N); }
} // namespace

QString NewApiKey() {
    // Only a negative result is a failure; sodium_init returns 1 when the library was already set
    // up.
    if (sodium_init() < 0)
        return QString();
    unsigned char bytes[24];
    randombytes_buf(bytes, sizeof bytes);
    const QString key = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex());
    // A plain memset just before the return could be optimised away; this call is not.
    sodium_memzero(bytes, sizeof bytes);
    return key;
}

bool ConstantTimeEquals(const QString &A, const QString &B) {
    // Only the shorter length is walked. Differing lengths are already in d, as 48 ^ 47 = 31, and
    // OR never clears a bit, so the result stays false.
    const qsizetype n = qMin(A.size(), B.size());
    // volatile: the compiler must not stop at the first difference.
    volatile quint64 d = quint64(A.size()) ^ quint64(B.size());
    const char16_t *a = reinterpret_cast<const char16_t *>(A.constData());
    const char16_t *b = reinterpret_cast<const char16_t *>(B.constData());
    for (qsizetype i = 0; i < n; ++i)
        d = d | quint64(a[i] ^ b[i]);
    return d == 0;
}

TLaunchpadApi::TLaunchpadApi(const QString &AKey, TApiReadShows ARead, TApiWriteShow AWrite)
    : FKey(AKey), FRead(std::move(ARead)), FWrite(std::move(AWrite)) {}

QByteArray TLaunchpadApi::ErrorJson(const QString &AText) { return "{\"fehler\":" + JsonString(AText) + '}'; }

QByteArray TLaunchpadApi::TrackToJson(const TApiTrack &T, bool WithChoice, bool OwnChoice) {
    // The caller still writes the member name, so clients find "vormerkung" and "laufend" present,
    // with null for no track.
    if (!T.Present)
        return "null";
    QByteArray o = "{\"position\":" + Number(T.Position);
    o += ",\"titel_id\":" + (T.Id.isEmpty() ? QByteArray("null") : JsonString(T.Id));
    o += ",\"pfad\":" + JsonString(T.Path);
    o += ",\"name\":" + JsonString(T.Name);
    if (WithChoice)
        o += OwnChoice ? ",\"eigene_wahl\":true" : ",\"eigene_wahl\":false";
    return o + '}';
}

// ReadMark compares this text, made with Stand at 0, with the previous one to decide whether the
// counter grows. A member added here that changed on every call would raise the counter on every
// call.
QByteArray TLaunchpadApi::MarkToJson(const TApiMark &M) {
    QByteArray o = "{\"stand\":" + Number(M.Stand);
    o += ",\"backend\":" + JsonString(M.Backend);
    o += ",\"instanz\":" + JsonString(M.Instance);
    o += ",\"vormerkung\":" + TrackToJson(M.Mark, true, M.OwnChoice);
    o += ",\"laufend\":" + TrackToJson(M.Playing, false);
    return o + '}';
}

bool TLaunchpadApi::IsAuthorized(const QString &AAuthHeader) const {
    if (FKey.isEmpty())
        return false;
    const QString h = TrimControls(AAuthHeader);
    // The seven characters include the blank, so a bare "Bearer" fails on length. The scheme
    // ignores case; the key after it does not.
    if (h.size() < 7 || !SameAscii(QStringView(h).left(7), u"bearer "))
        return false;
    // Extra blanks before the key in the header are tolerated. FKey is compared as it stands, so
    // it must be stored already trimmed.
    return ConstantTimeEquals(TrimControls(h.mid(7)), FKey);
}

int TLaunchpadApi::GetShows(QByteArray &AJson) const {
    QString current;
    QStringList shows;
    if (!FRead || !FRead(current, shows)) {
        AJson = ErrorJson(QStringLiteral("nicht verfuegbar"));
        return 503;
    }
    AJson = "{\"aktuelle_show\":" + JsonString(current) + ",\"shows\":[";
    for (qsizetype i = 0; i < shows.size(); ++i) {
        if (i > 0)
            AJson += ',';
        AJson += JsonString(shows[i]);
    }
    AJson += "]}";
    return 200;
}

int TLaunchpadApi::GetMark(QByteArray &AJson) const {
    TApiMark m;
    if (!FReadMark || !FReadMark(m)) {
        AJson = ErrorJson(QStringLiteral("nicht verfuegbar"));
        return 503;
    }
    AJson = MarkToJson(m);
    return 200;
}

int TLaunchpadApi::Handle(const QString &AMethod, const QString &APath, const QString &AAuthHeader,
                          const QString &ABody, QByteArray &AJson) const {
    // The query goes first, so that a slash before it is seen as the last character:
    // "/api/v1/show/?x=1" becomes "/api/v1/show". Only one slash is dropped, and "/" alone stays.
    QString p = APath;
    if (const qsizetype q = p.indexOf(QLatin1Char('?')); q >= 0)
        p.truncate(q);
    if (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);

    // Before any look at the path: without a valid key every path is 401.
    if (!IsAuthorized(AAuthHeader)) {
        AJson = ErrorJson(QStringLiteral("nicht angemeldet"));
        return 401;
    }
    const auto notAllowed = [&AJson] {
        AJson = ErrorJson(QStringLiteral("Methode nicht erlaubt"));
        return 405;
    };
    if (SameAscii(p, u"/api/v1/vormerkung"))
        return SameAscii(AMethod, u"GET") ? GetMark(AJson) : notAllowed();
    if (SameAscii(p, u"/api/v1/show")) {
        if (SameAscii(AMethod, u"GET"))
            return GetShows(AJson);
        if (!SameAscii(AMethod, u"PUT") && !SameAscii(AMethod, u"POST"))
            return notAllowed();
        QString show;
        // The name is trimmed within the condition, and only after the body gave a text; a name of
        // blanks alone is a 400 too.
        if (ReadShowMember(ABody, show) != TShowMember::Text || (show = TrimControls(show)).isEmpty()) {
            AJson = ErrorJson(QStringLiteral("erwartet {\"show\":\"Name\"}"));
            return 400;
        }
        // A switch needs shows to switch between: without a host, a pad store
        // or while the program stops the answer is 503, not "unknown show".
        QString current;
        QStringList shows;
        // Only the success of this read counts; its values are not used.
        if (!FWrite || !FRead || !FRead(current, shows)) {
            AJson = ErrorJson(QStringLiteral("nicht verfuegbar"));
            return 503;
        }
        QString canonical;
        if (!FWrite(show, canonical)) {
            AJson = ErrorJson(QStringLiteral("unbekannte Show"));
            return 404;
        }
        // Read afresh, so the answer shows the state after the switch. If this read fails the
        // answer is 503 although the switch was made.
        return GetShows(AJson);
    }
    AJson = ErrorJson(QStringLiteral("unbekannter Pfad"));
    return 404;
}
