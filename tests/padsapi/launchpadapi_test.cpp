// The API's answers for every status of its table, the JSON it writes and
// reads, its key and the key comparison; the callables are in-memory fakes.
#include "apianswers.h"
#include "fakeshows.h"
#include "pads/api/apijson.h"
#include "pads/api/launchpadapi.h"
#include "streamprint.h"
#include "support/qtprint.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {
// Has 48 digits, the length and alphabet that NewApiKey is held to below. The comparison cases
// build on its ends: it starts with 0 and ends with f, so putting 1 in front or e at the end
// really changes it.
const QString Key = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef");

// The mark's reader in the API tests and the expected JSON both call this, so a changed value here
// also has to be changed in the literal text of the MarkToJson test.
TApiMark SampleMark() {
    TApiMark m;
    m.Instance = QStringLiteral("haupt");
    m.Backend = QStringLiteral("radioboss");
    // The null third value must come out as titel_id null, while the playing entry's "77" comes
    // out as a quoted string. Backslashes, quotes and the Ü make the escaping visible.
    m.Mark = {true, 3, QString(), QStringLiteral("D:\\Music\\"), QStringLiteral("Über \"Live\".mp3")};
    m.OwnChoice = true;
    m.Playing = {true, 1, QStringLiteral("77"), QStringLiteral("D:\\A/"), QStringLiteral("a.mp3")};
    m.Stand = 4;
    return m;
}

// Expected byte for byte, so the order of the names and the lack of blanks count. It has to match
// SampleShows with Morgenshow current; "42" stays a quoted string although it looks like a number.
const QByteArray Shows = "{\"aktuelle_show\":\"Morgenshow\",\"shows\":[\"Morgenshow\",\"\\u00C4bendshow\",\"42\"]}";
using namespace ApiAnswers;
} // namespace

TEST(LaunchpadApiKey, FortyEightLowerHexDigitsThatNeverRepeat) {
    const QRegularExpression form(QStringLiteral("^[0-9a-f]{48}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString k = NewApiKey();
        EXPECT_TRUE(form.match(k).hasMatch()) << k;
        seen.insert(k);
    }
    // A set drops duplicates, so one repeated key among the 200 would leave 199 or fewer.
    EXPECT_EQ(seen.size(), 200);
}

TEST(LaunchpadApiKey, ConstantTimeEqualsComparesTheWholeTexts) {
    struct Case {
        QString A, B;
        bool Equal;
    };
    // Unequal lengths are tried both ways round, so neither argument may set how far the
    // comparison goes. Two empty texts count as equal, which is why an API with an empty key needs
    // a refusal of its own; the last test pins that.
    const QList<Case> cases = {
        {QString(), QString(), true},
        {Key, Key, true},
        {Key, Key.left(47), false},           // one shorter: the common part is equal
        {Key.left(47), Key, false},
        {Key, Key.left(47) + QLatin1Char('e'), false}, // the last character
        {Key, QLatin1Char('1') + Key.mid(1), false},   // the first character
        {QString(), Key, false},
        {QStringLiteral("ä"), QStringLiteral("ä"), true},
        {QStringLiteral("ä"), QStringLiteral("a"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConstantTimeEquals(c.A, c.B), c.Equal) << c.A << " / " << c.B;
}

TEST(LaunchpadApiJson, StringsComeOutAsPlainAscii) {
    const QList<QPair<QString, QByteArray>> cases = {
        {QStringLiteral("plain /path"), "\"plain /path\""},
        {QStringLiteral("a\"b\\c"), "\"a\\\"b\\\\c\""},
        {QStringLiteral("\b\t\n\f\r"), "\"\\b\\t\\n\\f\\r\""},
        {QString(QChar(1)) + QChar(0x1F) + QChar(0), "\"\\u0001\\u001F\\u0000\""},
        {QString(QChar(0x7F)), "\"\x7F\""}, // DEL is not below 32 nor above 127
        {QStringLiteral("äÖß€"), "\"\\u00E4\\u00D6\\u00DF\\u20AC\""},
        {QString::fromUtf8("\xF0\x9F\x8E\xB5"), "\"\\uD83C\\uDFB5\""}, // two UTF-16 code units
    };
    for (const auto &c : cases)
        EXPECT_EQ(JsonString(c.first), c.second) << c.first;
}

// Missing means a readable object without a usable show, Invalid a body that is not one
// well-formed object. The whole body has to be read before the answer is known: text after the
// closing brace spoils a show that was already found.
TEST(LaunchpadApiJson, TheShowMemberOfABody) {
    struct Case {
        QString Body;
        TShowMember Kind;
        QString Value;
    };
    // The 5000 brackets close properly, so the depth alone makes this Invalid. A reader that
    // recursed without a limit could exhaust the stack here.
    const QString deep = QStringLiteral("{\"x\":") + QString(5000, QLatin1Char('[')) + QString(5000, QLatin1Char(']')) +
                         QLatin1Char('}');
    // Numbers keep their spelling: -1.50e+3 is not turned into -1500. Member names are compared
    // with case, and a show inside a nested object does not count.
    const QList<Case> cases = {
        {QStringLiteral("{\"show\":\"A\"}"), TShowMember::Text, QStringLiteral("A")},
        {QStringLiteral(" \r\n{ \"x\" : [1, {\"show\":\"inner\"}], \"show\" : \"B c\" }\t"), TShowMember::Text,
         QStringLiteral("B c")},
        {QStringLiteral("{\"show\":\"\\u00e4\\\"\\/\\n\"}"), TShowMember::Text, QStringLiteral("ä\"/\n")},
        {QStringLiteral("{\"show\":12}"), TShowMember::Text, QStringLiteral("12")},
        {QStringLiteral("{\"show\":-1.50e+3}"), TShowMember::Text, QStringLiteral("-1.50e+3")},
        {QStringLiteral("{\"show\":\"a\",\"show\":\"b\"}"), TShowMember::Text, QStringLiteral("a")},
        {QStringLiteral("{\"show\":null,\"show\":\"b\"}"), TShowMember::Missing, QString()}, // the first counts
        {QStringLiteral("{\"Show\":\"A\"}"), TShowMember::Missing, QString()},
        {QStringLiteral("{\"show\":true}"), TShowMember::Missing, QString()},
        {QStringLiteral("{\"show\":[\"A\"]}"), TShowMember::Missing, QString()},
        {QStringLiteral("{\"show\":{\"a\":1}}"), TShowMember::Missing, QString()},
        {QStringLiteral("{}"), TShowMember::Missing, QString()},
        {QStringLiteral("[\"show\"]"), TShowMember::Invalid, QString()},
        {QStringLiteral("\"show\""), TShowMember::Invalid, QString()},
        {QString(), TShowMember::Invalid, QString()},
        {QStringLiteral("{\"show\":\"a\"} x"), TShowMember::Invalid, QString()},
        {QStringLiteral("{\"show\":\"a\",}"), TShowMember::Invalid, QString()},
        {QStringLiteral("{\"show\":\"a"), TShowMember::Invalid, QString()},
        {QStringLiteral("{\"show\":01}"), TShowMember::Invalid, QString()},
        {QStringLiteral("{\"show\":\"a\tb\"}"), TShowMember::Invalid, QString()}, // raw control character
        {QStringLiteral("{\"show\":\"\\x\"}"), TShowMember::Invalid, QString()},
        {QStringLiteral("{'show':'a'}"), TShowMember::Invalid, QString()},
        {deep, TShowMember::Invalid, QString()}, // nesting is bounded, not a crash
    };
    for (const Case &c : cases) {
        // Starts filled so that Missing and Invalid have to clear it; a reader that left the
        // variable alone would fail on "old".
        QString v = QStringLiteral("old");
        // The message is cut to 80 characters because the deeply nested body has 10006.
        EXPECT_EQ(ReadShowMember(c.Body, v), c.Kind) << c.Body.left(80);
        EXPECT_EQ(v, c.Value) << c.Body.left(80);
    }
}

TEST(LaunchpadApiJson, MarkObjectMembersInTheirOrder) {
    TApiMark m = SampleMark();
    // Compared as bytes, which fixes the order of the members. Only vormerkung carries
    // eigene_wahl; laufend ends with the name.
    EXPECT_EQ(TLaunchpadApi::MarkToJson(m),
              QByteArray("{\"stand\":4,\"backend\":\"radioboss\",\"instanz\":\"haupt\","
                         "\"vormerkung\":{\"position\":3,\"titel_id\":null,\"pfad\":\"D:\\\\Music\\\\\","
                         "\"name\":\"\\u00DCber \\\"Live\\\".mp3\",\"eigene_wahl\":true},"
                         "\"laufend\":{\"position\":1,\"titel_id\":\"77\",\"pfad\":\"D:\\\\A/\",\"name\":\"a.mp3\"}}"));
    // Only the flags change. Position, path and name stay filled, so the nulls can come from
    // Present alone, and eigene_wahl goes with its object although OwnChoice is still true.
    m.Mark.Present = false;
    m.Playing.Present = false;
    EXPECT_EQ(TLaunchpadApi::MarkToJson(m),
              QByteArray("{\"stand\":4,\"backend\":\"radioboss\",\"instanz\":\"haupt\",\"vormerkung\":null,\"laufend\":null}"));
}

// Returns a new fake each time, because a switch changes Current and one test's switch must not
// reach the next. The set "42" is there for the body that names a show by number.
TFakeShows SampleShows() {
    TFakeShows s;
    s.Shows = {QStringLiteral("Morgenshow"), QStringLiteral("Äbendshow"), QStringLiteral("42")};
    s.Current = QStringLiteral("Morgenshow");
    return s;
}

TEST(LaunchpadApi, AnswersEveryCaseOfItsTable) {
    TFakeShows shows = SampleShows();
    // The handlers keep a pointer to shows, so it is declared before the API and goes after it.
    // Moving or replacing that object would leave them pointing at the wrong place.
    TLaunchpadApi api(Key, shows.Reader(), shows.Writer());
    api.SetReadMark([](TApiMark &M) {
        M = SampleMark();
        return true;
    });
    const QString bearer = QStringLiteral("Bearer ") + Key;
    struct Case {
        QString Method, Path, Auth, Body;
        int Status;
        QByteArray Json;
    };
    // Built with the function under test, since the test above already pins its text; here it only
    // tells which answer came back.
    const QByteArray mark = TLaunchpadApi::MarkToJson(SampleMark());
    // One API serves all rows, so no row may switch successfully, or the later GET rows would no
    // longer match Shows. The query is cut off before one closing slash is dropped:
    // /api/v1/show/?x=1/ is found, /api/v1/show// is not. DELETE with an empty body gets 405 and
    // not 400, so the method is judged before the body. A well-formed body with an unknown show,
    // such as 7, gets 404 instead of 400.
    const QList<Case> cases = {
        // Authorization forms.
        {"GET", "/api/v1/show", QString(), QString(), 401, Unauthorized},
        {"GET", "/api/v1/show", "Basic " + Key, QString(), 401, Unauthorized},
        {"GET", "/api/v1/show", "Bearer" + Key, QString(), 401, Unauthorized},
        {"GET", "/api/v1/show", "Bearer\t" + Key, QString(), 401, Unauthorized},
        {"GET", "/api/v1/show", "Bearer " + Key.left(47), QString(), 401, Unauthorized},
        {"GET", "/api/v1/show", "Bearer " + Key + "0", QString(), 401, Unauthorized},
        {"GET", "/nowhere", QString(), QString(), 401, Unauthorized}, // the key first, then the path
        {"GET", "/api/v1/show", bearer, QString(), 200, Shows},
        {"GET", "/api/v1/show", "bearer " + Key, QString(), 200, Shows},
        {"GET", "/api/v1/show", "BEARER " + Key, QString(), 200, Shows},
        {"GET", "/api/v1/show", "  BeArEr    " + Key + "  ", QString(), 200, Shows},
        // Paths.
        {"GET", "/API/V1/SHOW/", bearer, QString(), 200, Shows},
        {"GET", "/api/v1/show?x=1", bearer, QString(), 200, Shows},
        {"GET", "/api/v1/show/?x=1/", bearer, QString(), 200, Shows},
        {"GET", "/api/v1/show//", bearer, QString(), 404, NoPath},
        {"GET", "/", bearer, QString(), 404, NoPath},
        {"GET", QString(), bearer, QString(), 404, NoPath},
        {"GET", "/api/v1", bearer, QString(), 404, NoPath},
        // Methods.
        {"get", "/api/v1/show", bearer, QString(), 200, Shows},
        {"DELETE", "/api/v1/show", bearer, QString(), 405, NoMethod},
        {"HEAD", "/api/v1/show", bearer, QString(), 405, NoMethod},
        {"PATCH", "/api/v1/show", bearer, "{\"show\":\"42\"}", 405, NoMethod},
        {"POST", "/api/v1/vormerkung", bearer, QString(), 405, NoMethod},
        {"HEAD", "/api/v1/vormerkung", bearer, QString(), 405, NoMethod},
        {"GET", "/api/v1/vormerkung/", bearer, QString(), 200, mark},
        {"GET", "/Api/V1/Vormerkung?stand=3", bearer, QString(), 200, mark},
        // Bodies of a switch.
        {"PUT", "/api/v1/show", bearer, "{\"Show\":\"Morgenshow\"}", 400, BadBody},
        {"PUT", "/api/v1/show", bearer, "{\"show\":true}", 400, BadBody},
        {"PUT", "/api/v1/show", bearer, "{\"show\":null}", 400, BadBody},
        {"PUT", "/api/v1/show", bearer, "{\"show\":[\"Morgenshow\"]}", 400, BadBody},
        {"PUT", "/api/v1/show", bearer, "{\"show\":\" \\t \"}", 400, BadBody},
        {"PUT", "/api/v1/show", bearer, "\"Morgenshow\"", 400, BadBody},
        {"PUT", "/api/v1/show", bearer, QString(), 400, BadBody},
        {"POST", "/api/v1/show", bearer, "show=Morgenshow", 400, BadBody},
        {"PUT", "/api/v1/show", bearer, "{\"show\":\"Nachtshow\"}", 404, NoShow},
        {"PUT", "/api/v1/show", bearer, "{\"show\":7}", 404, NoShow},
    };
    for (const Case &c : cases) {
        // New for each row, so an answer left over from the row before cannot pass for this one.
        QByteArray json;
        EXPECT_EQ(api.Handle(c.Method, c.Path, c.Auth, c.Body, json), c.Status)
            << c.Method << " " << c.Path << " [" << c.Auth << "] " << c.Body;
        EXPECT_EQ(json, c.Json) << c.Method << " " << c.Path << " [" << c.Auth << "] " << c.Body;
    }
    // Also covers the PATCH row, whose body names the existing show 42 and would have switched had
    // the method been let through.
    EXPECT_EQ(shows.Current, QStringLiteral("Morgenshow")); // nothing switched so far

    // A switch: blanks and case do not matter, the answer spells the show as its set does.
    QByteArray json;
    // The ä has to match the Ä of the set, so ignoring case must reach beyond ASCII.
    EXPECT_EQ(api.Handle("PUT", "/api/v1/show", bearer, QStringLiteral(" {\"show\":\"  äBENDSHOW \"} "), json), 200);
    EXPECT_EQ(json, QByteArray("{\"aktuelle_show\":\"\\u00C4bendshow\",\"shows\":[\"Morgenshow\",\"\\u00C4bendshow\",\"42\"]}"));
    // The fake trims for itself when it compares, so a successful switch would not prove the
    // trimming; the recorded text does. Its case is still as the request wrote it.
    EXPECT_EQ(shows.Written.last(), QStringLiteral("äBENDSHOW")); // trimmed before it is handed on
    // A number is the show written with those digits; POST works as PUT does.
    EXPECT_EQ(api.Handle("POST", "/api/v1/show", bearer, QStringLiteral("{\"show\":42}"), json), 200);
    // The switch before left Äbendshow current, so this value can only come from the POST.
    EXPECT_EQ(shows.Current, QStringLiteral("42"));
}

TEST(LaunchpadApi, UnavailableWithoutHandlersAndWithoutKey) {
    const QString bearer = QStringLiteral("Bearer ") + Key;
    // Shared by all three blocks; each check of it belongs to the Handle call just before.
    QByteArray json;
    {
        // No Launchpad host: the show path answers 503, the mark path still works.
        TLaunchpadApi api(Key, nullptr, nullptr);
        api.SetReadMark([](TApiMark &M) {
            M = SampleMark();
            return true;
        });
        EXPECT_EQ(api.Handle("GET", "/api/v1/show", bearer, QString(), json), 503);
        EXPECT_EQ(json, Unavailable);
        // The body has to be well formed to get as far as the 503; the empty object below stops at
        // 400 even without handlers.
        EXPECT_EQ(api.Handle("PUT", "/api/v1/show", bearer, QStringLiteral("{\"show\":\"x\"}"), json), 503);
        EXPECT_EQ(json, Unavailable);
        EXPECT_EQ(api.Handle("PUT", "/api/v1/show", bearer, QStringLiteral("{}"), json), 400); // the body first
        EXPECT_EQ(api.Handle("GET", "/api/v1/vormerkung", bearer, QString(), json), 200);
    }
    {
        // Handlers that answer False (no pad store, a stopping program): 503 as well.
        TFakeShows shows = SampleShows();
        // The handlers look at this flag when they are called, not when they are made.
        shows.Loaded = false;
        TLaunchpadApi api(Key, shows.Reader(), shows.Writer());
        api.SetReadMark([](TApiMark &) { return false; });
        EXPECT_EQ(api.Handle("GET", "/api/v1/show", bearer, QString(), json), 503);
        // Morgenshow exists in the fake, yet the answer is 503 and not the 404 of an unknown show,
        // though the fake's writer says false in both situations. Here its reader fails too.
        EXPECT_EQ(api.Handle("PUT", "/api/v1/show", bearer, QStringLiteral("{\"show\":\"Morgenshow\"}"), json), 503);
        EXPECT_EQ(json, Unavailable);
        EXPECT_EQ(api.Handle("GET", "/api/v1/vormerkung", bearer, QString(), json), 503);
        EXPECT_EQ(json, Unavailable);
    }
    {
        // Without a key nobody is let in, not even with an empty bearer token.
        TFakeShows shows = SampleShows();
        // The handlers work in this block, so the 401s come from the authorization alone. A token
        // of no characters would equal the empty key, so equality must not be enough; the header
        // is tried with and without the blank after the scheme.
        TLaunchpadApi api(QString(), shows.Reader(), shows.Writer());
        EXPECT_EQ(api.Handle("GET", "/api/v1/show", QStringLiteral("Bearer "), QString(), json), 401);
        EXPECT_EQ(api.Handle("GET", "/api/v1/show", QStringLiteral("Bearer"), QString(), json), 401);
    }
}
