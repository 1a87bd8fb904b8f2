// The guard in front of the HTTP server: what it hands on, what it refuses,
// and that a large body never stays in memory.
#include "pads/api/apirequestfilter.h"
#include "streamprint.h"
#include "support/qtprint.h"

#include <gtest/gtest.h>

namespace {
QList<TApiRequest> FeedAll(TApiRequestFilter &F, const QByteArray &Data, int Step = 0) {
    if (Step <= 0)
        F.Feed(Data);
    else
        for (qsizetype i = 0; i < Data.size(); i += Step)
            F.Feed(Data.mid(i, Step));
    QList<TApiRequest> out;
    TApiRequest r;
    while (F.Next(r))
        out.append(r);
    return out;
}

QByteArray Framed(const QByteArray &Head, const QByteArray &Body) {
    return Head + "Content-Length: " + QByteArray::number(Body.size()) + "\r\n\r\n" + Body;
}
} // namespace

TEST(ApiRequestFilter, HandsOnCanonicalRequestsInOrderWhateverTheirPieces) {
    const QByteArray stream = "\r\nGET /api/v1/show?x=1 HTTP/1.1\r\nHost: h\r\nAuthorization: Bearer k \r\n"
                              "Connection: keep-alive\r\nUpgrade: websocket\r\n\r\n"
                              "put /api/v1/show HTTP/1.1\nContent-Length: 12\nExpect: 100-continue\n\n{\"show\":\"a\"}"
                              "PROPFIND / HTTP/1.1\r\n\r\n"
                              "HEAD /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3;ext=1\r\nabc\r\n2\r\nde\r\n0\r\nT: 1\r\n\r\n";
    for (int step : {0, 1, 7}) {
        TApiRequestFilter f;
        const QList<TApiRequest> rs = FeedAll(f, stream, step);
        ASSERT_EQ(rs.size(), 4) << "step " << step;
        EXPECT_EQ(rs[0].Serialize(), QByteArray("GET /api/v1/show?x=1 HTTP/1.1\r\nHost: h\r\nAuthorization: Bearer k\r\n"
                                                "Content-Length: 0\r\n\r\n"));
        EXPECT_EQ(rs[1].Method, QByteArray("PUT"));
        EXPECT_EQ(rs[1].Body, QByteArray("{\"show\":\"a\"}"));
        EXPECT_TRUE(rs[1].Headers.isEmpty()); // Expect is answered here, not passed on
        EXPECT_EQ(rs[2].Method, QByteArray("OPTIONS")); // answered as any method the API does not serve
        EXPECT_EQ(rs[3].Method, QByteArray("HEAD"));
        EXPECT_TRUE(rs[3].Head);
        EXPECT_EQ(rs[3].Serialize(), QByteArray("HEAD /x HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcde"));
        for (const TApiRequest &r : rs) {
            EXPECT_FALSE(r.Close);
            EXPECT_FALSE(r.BodyDropped);
        }
        EXPECT_FALSE(f.Failed());
        EXPECT_FALSE(f.Partial());
    }
}

TEST(ApiRequestFilter, AsksForTheBodyOnlyWhenItWillBeKept) {
    TApiRequestFilter f;
    f.Feed(QByteArray("PUT /a HTTP/1.1\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n"));
    EXPECT_TRUE(f.TakeContinue());
    EXPECT_FALSE(f.TakeContinue()); // once
    EXPECT_TRUE(f.Partial());
    f.Feed(QByteArray("hello"));
    TApiRequest r;
    ASSERT_TRUE(f.Next(r));
    EXPECT_EQ(r.Body, QByteArray("hello"));

    TApiRequestFilter big;
    big.Feed(QByteArray("PUT /a HTTP/1.1\r\nContent-Length: 100000000\r\nExpect: 100-continue\r\n\r\n"));
    EXPECT_FALSE(big.TakeContinue());
    ASSERT_TRUE(big.Next(r)); // handed on at once, without its body
    EXPECT_TRUE(r.BodyDropped);
    EXPECT_TRUE(r.Body.isEmpty());
}

TEST(ApiRequestFilter, ConnectionEndsWhereTheClientAsks) {
    struct Case {
        QByteArray Head;
        bool Close;
    };
    const QList<Case> cases = {
        {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", true},
        {"GET / HTTP/1.1\r\nConnection: Keep-Alive, CLOSE\r\n\r\n", true},
        {"GET / HTTP/1.0\r\n\r\n", true},
        {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", false},
        {"GET / HTTP/1.1\r\n\r\n", false},
    };
    for (const Case &c : cases) {
        TApiRequestFilter f;
        const QList<TApiRequest> rs = FeedAll(f, c.Head + "GET /next HTTP/1.1\r\n\r\n");
        ASSERT_FALSE(rs.isEmpty()) << c.Head;
        EXPECT_EQ(rs[0].Close, c.Close) << c.Head;
        EXPECT_EQ(rs.size(), c.Close ? 1 : 2) << c.Head; // nothing is read after the last request
        EXPECT_EQ(f.Finished(), c.Close);
    }
}

TEST(ApiRequestFilter, RefusesWhatCannotBeReadSafely) {
    struct Case {
        QByteArray Stream;
        int Status;
    };
    const QList<Case> cases = {
        {"GET /\r\n\r\n", 400},
        {"GET  / HTTP/1.1\r\n\r\n", 400},
        {"GET x HTTP/1.1\r\n\r\n", 400},
        {"GET /a\x01 HTTP/1.1\r\n\r\n", 400},
        {"GET / HTTP/2.0\r\n\r\n", 400},
        {"G(T / HTTP/1.1\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nNo colon\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nA: b\r\n folded\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nBad name: b\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nA: b\x01\r\n\r\n", 400},
        {"PUT / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", 400},
        {"PUT / HTTP/1.1\r\nContent-Length: -5\r\n\r\n", 400},
        {"PUT / HTTP/1.1\r\nContent-Length: 5x\r\n\r\n", 400},
        {"PUT / HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        {"PUT / HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", 400},
        {"PUT / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        {"PUT / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\naXY", 400},
        // HTTP/1.0 has no chunks: a proxy in front would take the body as it stands.
        {"PUT / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 400},
        {"GET /" + QByteArray(TApiRequestFilter::MaxHead, 'a') + " HTTP/1.1\r\n\r\n", 431},
        {"GET /" + QByteArray(TApiRequestFilter::MaxHead + 10, 'a'), 431}, // no end in sight
    };
    for (const Case &c : cases) {
        TApiRequestFilter f;
        const QList<TApiRequest> rs = FeedAll(f, c.Stream);
        EXPECT_TRUE(rs.isEmpty()) << c.Stream.left(60);
        EXPECT_TRUE(f.Failed()) << c.Stream.left(60);
        EXPECT_EQ(f.FailStatus(), c.Status) << c.Stream.left(60);
    }
    // A request before the bad one still goes on.
    TApiRequestFilter f;
    QByteArray many = "GET /first HTTP/1.1\r\n";
    for (int i = 0; i <= TApiRequestFilter::MaxHeaders; ++i)
        many += "H" + QByteArray::number(i) + ": v\r\n";
    const QList<TApiRequest> rs = FeedAll(f, "GET /ok HTTP/1.1\r\n\r\n" + many + "\r\n");
    ASSERT_EQ(rs.size(), 1);
    EXPECT_EQ(rs[0].Target, QByteArray("/ok"));
    EXPECT_EQ(f.FailStatus(), 431);
}

TEST(ApiRequestFilter, ABodyOfSixtyFourKibibytesIsDroppedAndReadToItsEnd) {
    // The largest body that is kept, and the smallest that is not.
    {
        TApiRequestFilter f;
        const QList<TApiRequest> rs = FeedAll(f, Framed("PUT /a HTTP/1.1\r\n", QByteArray(65535, 'x')), 4096);
        ASSERT_EQ(rs.size(), 1);
        EXPECT_EQ(rs[0].Body.size(), 65535);
        EXPECT_FALSE(rs[0].BodyDropped);
    }
    TApiRequestFilter f;
    f.Feed(QByteArray("PUT /a HTTP/1.1\r\nContent-Length: 65536\r\n\r\n"));
    TApiRequest r;
    ASSERT_TRUE(f.Next(r)); // on its way before the body arrives
    EXPECT_TRUE(r.BodyDropped);
    EXPECT_TRUE(r.Close);
    EXPECT_TRUE(r.Body.isEmpty());
    EXPECT_TRUE(f.Discarding());
    f.Feed(QByteArray(65535, 'x'));
    EXPECT_TRUE(f.Discarding());
    f.Feed(QByteArray("y" "GET /after HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(f.Finished());
    EXPECT_FALSE(f.Next(r)); // the connection ends after the answer

    // The same with chunks: dropped when the total passes the limit.
    TApiRequestFilter c;
    c.Feed(QByteArray("POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n8000\r\n") + QByteArray(0x8000, 'a') + "\r\n");
    EXPECT_FALSE(c.Next(r));
    c.Feed(QByteArray("8000\r\n"));
    ASSERT_TRUE(c.Next(r));
    EXPECT_TRUE(r.BodyDropped);
    EXPECT_TRUE(c.Discarding());
    c.Feed(QByteArray(0x8000, 'b') + "\r\n");
    // 3 MiB more in chunks: thrown away as they come.
    for (int i = 0; i < 100; ++i) {
        c.Feed(QByteArray("8000\r\n") + QByteArray(0x8000, 'c') + "\r\n");
        ASSERT_TRUE(c.Discarding());
    }
    c.Feed(QByteArray("0\r\nTrailer: x\r\n\r\n"));
    EXPECT_TRUE(c.Finished());
}

// A chunk size is hexadecimal digits and nothing else: a prefix, a sign or a
// blank around or inside would be read otherwise by a proxy in front of the
// server.
TEST(ApiRequestFilter, ChunkSizesAreHexadecimalDigitsOnly) {
    const struct {
        QByteArray Size;
        qsizetype Body; // -1: refused
    } cases[] = {
        {"14", 0x14},         {"0014", 0x14},  {"aB", 0xab},    {"14;name=x", 0x14},
        {"0x14", -1},         {"0X14", -1},    {"+14", -1},     {"-14", -1},         {"1 4", -1},
        {"", -1},             {"g", -1},       {"14\x0b", -1},  {"1_4", -1},
        // No blank before or after the digits either.
        {"14 ", -1},          {" 14", -1},     {"14\t", -1},    {"\t14", -1},        {"14 ;name=x", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Size.constData());
        const qsizetype n = c.Body < 0 ? 0x14 : c.Body;
        TApiRequestFilter f;
        const QList<TApiRequest> rs =
            FeedAll(f, "PUT /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + c.Size + "\r\n" + QByteArray(n, 'z') +
                           "\r\n0\r\n\r\n");
        if (c.Body < 0) {
            EXPECT_TRUE(rs.isEmpty());
            EXPECT_TRUE(f.Failed());
            EXPECT_EQ(f.FailStatus(), 400);
        } else {
            ASSERT_EQ(rs.size(), 1);
            EXPECT_EQ(rs[0].Body, QByteArray(n, 'z'));
            EXPECT_FALSE(f.Failed());
        }
    }
}
