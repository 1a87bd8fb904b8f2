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

// The presenter's yes to replacing Path, asked as a write to Path asks it.
[[maybe_unused]] static std::optional<TReplaceConsent> ConsentFor(const QString &Path) {
    TServerWrite w;
    w.To = Path;
    return w.AskReplace();
}

namespace {
template <class W> concept OriginSettable = requires(W &Write, const TServerOrigin &O) { Write.Origin = O; };
template <class O> concept OriginFromFields = std::is_constructible_v<O, QString, qint64, QDateTime> ||
                                              requires(O &Origin) { Origin.Path = QString(); };
template <class S> concept OriginFromAListing = requires(S &Session) { ServerOriginOf(Session, QString()); };
} // namespace

static_assert(!OriginSettable<TServerWrite>, "a write's origin comes from a fetch or a write, never by hand");
static_assert(!OriginFromFields<TServerOrigin>, "an origin is not made of fields a caller chose");
static_assert(!OriginFromAListing<IFileSession>, "a listing alone gives no origin");
static_assert(!std::is_copy_constructible_v<TReplaceConsent> && !std::is_copy_assignable_v<TReplaceConsent>,
              "a yes is for one write: it moves into it, never copied");
namespace {
template <class W> concept ConsentCopiedIn = requires(W &Write, const TReplaceConsent &Yes) { Write.TakeConsent(Yes); };
template <class W> concept ConsentSetByHand = requires(W &Write) { Write.Consent = std::optional<TReplaceConsent>(); };
} // namespace
static_assert(!ConsentCopiedIn<TServerWrite> && !ConsentSetByHand<TServerWrite>,
              "a write takes its yes by moving it in, through its one door");
// A yes is made only by the question a write asks for its own target (or the
// server picker for the name chosen): no free question gives one for any
// path, and no yes is made from a path.
namespace consentdoors {
struct TNoFreeQuestion {};
[[maybe_unused]] inline constexpr TNoFreeQuestion AskReplace{};
} // namespace consentdoors
using namespace consentdoors;
static_assert(std::is_same_v<std::remove_cvref_t<decltype(AskReplace)>, consentdoors::TNoFreeQuestion>,
              "a yes is asked by the write for its own target");
static_assert(!std::is_constructible_v<TReplaceConsent, QString>, "a yes is not made of a path a caller chose");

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
            std::optional<TReplaceConsent> yes = ConsentFor(target);
            ASSERT_TRUE(yes);
            w.TakeConsent(std::move(*yes));
        }
        const QByteArray before = server.Get(target);
        const TServerWriteResult r = ServerWrite(s, w);
        EXPECT_EQ(r.Ok(), c.Replaced);
        EXPECT_EQ(server.Get(target), c.Replaced ? QByteArray("new") : before);
    }
}

// The presenter's yes is used up by the write it went into: that write run
// again, or a copy of it, replaces nothing on it once it was done.
TEST(WriteDoors, AYesIsUsedUpByTheWriteItWentInto) {
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("new.m3u8"));
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("new");
    }
    const QString target = QStringLiteral("/lists/a.m3u8");
    struct TAgain {
        const char *What;
        bool Copy; // the write carried elsewhere as a copy
    };
    for (const TAgain &c : {TAgain{"the same write again", false}, TAgain{"a copy of the write", true}}) {
        SCOPED_TRACE(c.What);
        TMemServer server;
        server.Put(target, "old");
        TMemFileSession s(server);
        TServerWrite w;
        w.From = local;
        w.To = target;
        const TServerWrite before = w; // taken before the yes: it never has one
        TScriptedDialogs dialogs;
        dialogs.Answers = {mrYes};
        std::optional<TReplaceConsent> yes = ConsentFor(target);
        ASSERT_TRUE(yes);
        w.TakeConsent(std::move(*yes));
        const TServerWrite copy = w;
        ASSERT_TRUE(ServerWrite(s, w).Ok());
        EXPECT_EQ(server.Get(target), QByteArray("new"));
        // Another workstation writes the file; the yes was not for that one.
        server.Put(target, "theirs");
        const TServerWriteResult again = ServerWrite(s, c.Copy ? copy : w);
        EXPECT_EQ(again.Outcome, TWriteOutcome::Exists);
        EXPECT_EQ(ServerWrite(s, before).Outcome, TWriteOutcome::Exists);
        EXPECT_EQ(server.Get(target), QByteArray("theirs"));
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
