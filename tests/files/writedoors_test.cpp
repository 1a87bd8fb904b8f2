// Who may replace a file on the server: a writer's own file only as it
// fetched it or last wrote it (its origin, which nobody but a fetch or a
// write makes), or a file the presenter said yes to. A write cannot be given
// an origin by hand, and a listing right before the write yields none.
#include "files/replaceconsent.h"
#include "files/serverwrite.h"
#include "support/memfileserver.h"
#include "support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <type_traits>

namespace {
template <class W> concept OriginSettable = requires(W &Write, const TServerOrigin &O) { Write.Origin = O; };
template <class O> concept OriginFromFields = std::is_constructible_v<O, QString, qint64, QDateTime> ||
                                              requires(O &Origin) { Origin.Path = QString(); };
template <class S> concept OriginFromAListing = requires(S &Session) { ServerOriginOf(Session, QString()); };
} // namespace

static_assert(!OriginSettable<TServerWrite>, "a write's origin comes from a fetch or a write, never by hand");
static_assert(!OriginFromFields<TServerOrigin>, "an origin is not made of fields a caller chose");
static_assert(!OriginFromAListing<IFileSession>, "a listing alone gives no origin");

namespace {
struct TOriginCase {
    const char *What;
    bool Fetched;      // the writer's origin: the file as it fetched it
    bool OtherHand;    // another hand writes the file after the fetch
    bool OtherPath;    // the writer fetched another file than it writes
    bool Consent;      // the presenter said yes to replacing the target
    bool Replaced;
};

const TOriginCase OriginCases[] = {
    {"own file, unchanged since its fetch", true, false, false, false, true},
    {"own file, changed by another hand since", true, true, false, false, false},
    {"no origin: the file stands", false, false, false, false, false},
    {"the origin of another file", true, false, true, false, false},
    {"the presenter's yes", false, true, false, true, true},
};
} // namespace

TEST(WriteDoors, AFileIsReplacedOnlyAsItsWriterFetchedItOrOnThePresentersYes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString local = dir.filePath(QStringLiteral("new.m3u8"));
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("new");
    }
    for (const TOriginCase &c : OriginCases) {
        SCOPED_TRACE(c.What);
        TMemServer server;
        const QString target = QStringLiteral("/lists/a.m3u8");
        const QString other = QStringLiteral("/lists/b.m3u8");
        server.Put(target, "old");
        server.Put(other, "other");
        TMemFileSession s(server);
        TServerWrite w;
        if (c.Fetched) {
            const std::optional<TServerOrigin> own =
                ServerFetch(s, c.OtherPath ? other : target, dir.filePath(QStringLiteral("fetched")));
            ASSERT_TRUE(own && own->Known());
            w = TServerWrite::UploadOver(local, *own);
        }
        w.Kind = TWriteKind::Upload;
        w.From = local;
        w.To = target;
        if (c.OtherHand)
            server.Put(target, "theirs, longer");
        if (c.Consent) {
            TScriptedDialogs dialogs;
            dialogs.Answers = {mrYes};
            w.Consent = AskReplace(target);
        }
        const QByteArray before = server.Get(target);
        const TServerWriteResult r = ServerWrite(s, w);
        EXPECT_EQ(r.Ok(), c.Replaced);
        EXPECT_EQ(server.Get(target), c.Replaced ? QByteArray("new") : before);
    }
}

// A fetch that fails gives no origin; a file found by no listing gives an
// unknown one, never taken for unchanged.
TEST(WriteDoors, AFailedFetchGivesNoOrigin) {
    QTemporaryDir dir;
    TMemServer server;
    TMemFileSession s(server);
    EXPECT_FALSE(ServerFetch(s, QStringLiteral("/lists/none.m3u8"), dir.filePath(QStringLiteral("x"))));
}
