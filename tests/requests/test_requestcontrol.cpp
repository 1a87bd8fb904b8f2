// Song requests and tags through the playout simulator.

#include "backend/bossinstances.h"
#include "backend/radiobossbackend.h"
#include "backend/requests/songrequests.h"
#include "backend/requests/tagapi.h"
#include "core/entrykinds.h"
#include "support/qtprint.h"
#include "simsupport/playoutsim.h"
#include "support/testsupport.h"

namespace {
// GoogleTest builds a new fixture for each test, so orders given to one simulator don't carry over
// to the next test. Members go in reverse order of declaration: FSim ends before FDir, the folder
// whose log Logged() reads.
class RequestControl : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp() keeps the test body from running, so no test goes on without
        // a simulator.
        ASSERT_TRUE(FSim.Running()) << "playout simulator did not start";
        FSim.Install();
    }
    // The log writes a backslash doubled.
    bool Logged(QString Text) const {
        // Text is a copy because replace() changes it in place: E:\none.mp3 is searched for with
        // two backslashes. Any part of a log line is enough for a match.
        return FDir.ReadText(QStringLiteral("Kalvora.log")).contains(Text.replace(QLatin1String("\\"), QLatin1String("\\\\")));
    }
    TProgramDir FDir;
    TPlayoutSim FSim{QString(), QStringLiteral("demo")};
};
} // namespace

TEST_F(RequestControl, AddListDeleteClear) {
    RegisterRadioBOSSControls();
    auto reqs = GetBackend()->Requests();
    ASSERT_TRUE(reqs);
    ASSERT_TRUE(reqs->Clear(tgMain)); // the simulator starts with requests of its own
    // Comes after Clear(), so that the record read below holds just what the Add() calls sent.
    FSim.Control(QStringLiteral("clear"));
    ASSERT_TRUE(reqs->Add(QStringLiteral("E:\\Music\\Ärzte & Co.mp3"), QStringLiteral("  "), tgMain));
    ASSERT_TRUE(reqs->Add(QStringLiteral("E:\\Music\\b.mp3"), QStringLiteral("für Anna"), tgMain));
    // A blank file name is refused before sending: the record below holds two requests, not three.
    EXPECT_FALSE(reqs->Add(QStringLiteral("   "), QStringLiteral("x"), tgMain));
    const QStringList rec = FSim.Requests();
    ASSERT_EQ(rec.size(), 2);
    EXPECT_FALSE(rec.at(0).contains(QLatin1String("&message="))); // blanks only: no message sent

    // List() has to replace what the list held. If it appended, the stale entry would make the
    // size three.
    QList<TSongRequest> list{TSongRequest{QStringLiteral("stale"), {}, {}, false, 0}};
    ASSERT_TRUE(reqs->List(list, tgMain));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].FileName, QStringLiteral("E:\\Music\\Ärzte & Co.mp3"));
    EXPECT_EQ(list[1].Message, QStringLiteral("für Anna"));

    ASSERT_TRUE(reqs->Delete(list[0].Id, tgMain));
    EXPECT_FALSE(reqs->Delete(list[0].Id, tgMain)); // "Error: request not found"
    EXPECT_FALSE(reqs->Delete(QStringLiteral("  "), tgMain));
    EXPECT_TRUE(Logged(QStringLiteral("Req_Delete: empty id")));
    ASSERT_TRUE(reqs->Clear(tgMain));
    ASSERT_TRUE(reqs->List(list, tgMain));
    EXPECT_TRUE(list.isEmpty());

    // The order is percent-encoded; decoded, the reply is an HTML page. That must count as a
    // failure, not as an empty request list.
    FSim.Control(QStringLiteral("answer=%3Chtml%3Enope%3C/html%3E"));
    EXPECT_FALSE(reqs->List(list, tgMain));
    EXPECT_TRUE(Logged(QStringLiteral("Req_List: unexpected answer | <html>nope</html>")));
}

TEST_F(RequestControl, DeleteAnswerTableAgainstThePlayout) {
    // What the playout system answered, and whether the delete counts as done.
    const struct {
        const char *Control;
        bool Ok;
    } cases[] = {
        {"answer=OK", true},           {"answer=", true},            {"answer=%20ok%20", true},
        {"answer=E1", false},          {"answer=e5%20gone", false},  {"answer=Some%20ERROR", false},
        {"answer=E", true},            {"fail=1", false},            {"fail=1&status=404", false},
    };
    for (const auto &c : cases) {
        FSim.Control(QLatin1String(c.Control));
        EXPECT_EQ(Req_Delete(QStringLiteral("7"), false), c.Ok) << c.Control;
    }
    // No instance configured: nothing is sent, so nothing was deleted.
    SetBossInstance(false, TBossInstance{});
    EXPECT_FALSE(Req_Delete(QStringLiteral("7"), false));
}

TEST_F(RequestControl, TagsReadWriteAndLimit) {
    const QString file = QStringLiteral("E:\\Music\\Test Track.mp3");
    TTagBlob blob;
    blob.Put(QStringLiteral("Artist"), QStringLiteral("AC/DC & \"Friends\""));
    blob.Put(QStringLiteral("Start"), QStringLiteral("1.5"));
    blob.Put(QStringLiteral("Comment"), QStringLiteral("line1\r\nline2"));
    // Private has no column in the tag table. The blob carries it there and back, while the list
    // from TagAPI_Read() leaves it out.
    blob.Put(QStringLiteral("Private"), QStringLiteral("kept"));
    // A write that succeeds must empty the reason left by an earlier one.
    QString reason = QStringLiteral("stale");
    ASSERT_TRUE(TagAPI_WriteBlob(file, &blob, reason, false));
    EXPECT_EQ(reason, QString());

    TTagBlob back;
    ASSERT_TRUE(TagAPI_ReadBlob(file, &back, false));
    EXPECT_EQ(back.Get(QStringLiteral("artist")), QStringLiteral("AC/DC & \"Friends\""));
    EXPECT_EQ(back.Get(QStringLiteral("Private")), QStringLiteral("kept"));
    QStringList vals;
    ASSERT_TRUE(TagAPI_Read(file, &vals, false));
    // The list goes by column names, so what was written as Start is found under cuein.
    EXPECT_EQ(TagAPI_Value(&vals, QStringLiteral("cuein")), QStringLiteral("1.5"));
    EXPECT_EQ(TagAPI_Value(&vals, QStringLiteral("comment")), QStringLiteral("line1\r\nline2"));
    EXPECT_FALSE(TagAPI_Has(&vals, QStringLiteral("Private")));

    EXPECT_FALSE(TagAPI_ReadBlob(QStringLiteral("E:\\none.mp3"), &back, false));
    EXPECT_TRUE(Logged(QStringLiteral("no <File> element for E:\\none.mp3")));
    // The playout's own words for a file it has no tags of are kept for the presenter.
    TRadioBOSSTags control;
    EXPECT_FALSE(control.Read(QStringLiteral("E:\\none.mp3"), &vals, tgMain));
    EXPECT_TRUE(control.LastRefusal().startsWith(QStringLiteral("Error"))) << control.LastRefusal().toStdString();
    // A read that succeeds also clears the refusal kept from the one before.
    EXPECT_TRUE(control.Read(file, &vals, tgMain));
    EXPECT_TRUE(control.LastRefusal().isEmpty());
    // Decoded, this is <Files><File X="1"/> with Files left open. The File element inside doesn't
    // save the read.
    FSim.Control(QStringLiteral("answer=%3CFiles%3E%3CFile%20X=%221%22/%3E"));
    EXPECT_FALSE(TagAPI_ReadBlob(file, &back, false));
    // Here the element is whole, but its one attribute X has no column, so there is nothing to
    // list and the read fails.
    FSim.Control(QStringLiteral("answer=%3CFile%20X=%221%22/%3E"));
    EXPECT_FALSE(TagAPI_Read(file, &vals, false));
    EXPECT_TRUE(Logged(QStringLiteral("no known attributes for ") + file));

    // The encoded XML may hold 15000 characters; one more is refused unsent.
    TTagBlob big;
    big.Put(QStringLiteral("Comment"), QString());
    // The length with an empty comment is the fixed part. The letter a stays one character when
    // encoded, so limit minus base letters land exactly on the limit: with a base of 90, 14910
    // letters make 15000.
    const int base = int(URLEncodeUTF8(big.ToXML()).size());
    big.Put(QStringLiteral("Comment"), QString(TagWriteLimit - base, u'a'));
    ASSERT_EQ(URLEncodeUTF8(big.ToXML()).size(), TagWriteLimit);
    // Empties the record, so that the count of 1 is the write at the limit. It stays 1 after the
    // longer one, which shows that nothing was sent.
    FSim.Control(QStringLiteral("clear"));
    EXPECT_TRUE(TagAPI_WriteBlob(file, &big, reason, false));
    EXPECT_EQ(FSim.Requests().size(), 1);
    big.Put(QStringLiteral("Comment"), QString(TagWriteLimit - base + 1, u'a'));
    EXPECT_FALSE(TagAPI_WriteBlob(file, &big, reason, false));
    EXPECT_EQ(reason, QStringLiteral("size"));
    EXPECT_EQ(FSim.Requests().size(), 1);

    // The reason tells the failures apart: "err" for a refusal in the reply, "net" for a request
    // that failed, "size" for too much text.
    FSim.Control(QStringLiteral("answer=Error:%20read-only"));
    EXPECT_FALSE(TagAPI_WriteBlob(file, &blob, reason, false));
    EXPECT_EQ(reason, QStringLiteral("err"));
    FSim.Control(QStringLiteral("fail=1"));
    EXPECT_FALSE(TagAPI_WriteBlob(file, &blob, reason, false));
    EXPECT_EQ(reason, QStringLiteral("net"));
    // A blob without tags is refused as well. The reason still holds "net" at this point, so the
    // "err" checked below comes from this call.
    TTagBlob empty;
    EXPECT_FALSE(TagAPI_WriteBlob(file, &empty, reason, false));
    EXPECT_EQ(reason, QStringLiteral("err"));
}
