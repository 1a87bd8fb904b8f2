// Song-request replies and marks, the tag table, blob and value forms.

#include "backend/requests/songrequest.h"
#include "backend/requests/tagblob.h"
#include "backend/requests/tagvalues.h"
#include "support/qtprint.h"
#include "support/testsupport.h"

// ParseRequests() returns how many entries it kept, here three of five. Having a filename
// attribute decides, not its value: the entry with an empty one stays, while the two without it
// are dropped, even the one with an id and a message.
TEST(SongRequests, ParseList) {
    const QString answer = QStringLiteral(
        "<SongRequest><Requests>"
        "<Request id=\" 12 \" filename=\"a.mp3\" played=\"true\" age=\"30\"/>"
        "<Request id=\"13\" message=\"no file\"/>"
        "<Request/>"
        "<Request filename=\"\" message=\"R&amp;B &#10;please\" age=\"x\" played=\"yes\"/>"
        "<Request\nfilename=\"b.mp3\" FILENAME=\"c.mp3\" Age=\" 7 \"/>"
        "</Requests></SongRequest>");
    TSongRequests reqs;
    ASSERT_EQ(ParseRequests(answer, reqs), 3);
    ASSERT_EQ(reqs.size(), 3);
    // Blanks around the id are cut, so " 12 " can be used as "12".
    EXPECT_EQ(reqs[0].Id, QStringLiteral("12"));
    EXPECT_EQ(reqs[0].FileName, QStringLiteral("a.mp3"));
    EXPECT_TRUE(reqs[0].Played);
    EXPECT_EQ(reqs[0].Age, 30);
    EXPECT_EQ(reqs[0].Message, QString());
    EXPECT_EQ(reqs[1].FileName, QString());
    // Entities are decoded once the attribute is read, and &#10; becomes a real line break.
    EXPECT_EQ(reqs[1].Message, QStringLiteral("R&B \nplease"));
    // Values that can't be read don't cost the entry: age "x" becomes 0 and played "yes" counts as
    // false.
    EXPECT_EQ(reqs[1].Age, 0);
    EXPECT_FALSE(reqs[1].Played);
    // Attribute names are matched without regard to case, so filename and FILENAME are the same
    // field and the later one wins. The line break after the element's name is plain white space.
    EXPECT_EQ(reqs[2].FileName, QStringLiteral("c.mp3"));
    EXPECT_EQ(reqs[2].Age, 7);
}

// The code form counts only at the start and needs its digit: E1 is a refusal, but Ex and 1E are
// not. The word error counts anywhere in the text. Other wording, even none, means done.
TEST(SongRequests, DeleteAnswerTable) {
    const struct {
        const char *Answer;
        bool Ok;
    } cases[] = {
        {"OK", true},     {"", true},          {"E", true},        {"E1", false},     {"e5 not found", false},
        {"Error", false}, {"some ERROR here", false}, {"Ex", true}, {"deleted", true}, {"1E", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DeleteAnswerOk(QLatin1String(c.Answer)), c.Ok) << c.Answer;
}

TEST(SongRequests, HandledKeys) {
    TSongRequest a{QString(), QStringLiteral("x.mp3"), QStringLiteral("hi"), false, 0};
    TSongRequest b{QString(), QStringLiteral("X.MP3"), QStringLiteral("HI"), true, 5};
    TSongRequest c{QStringLiteral("x.mp3"), QString(), QStringLiteral("hi"), false, 0};
    TSongRequest d{QStringLiteral("77"), QStringLiteral("y.mp3"), QString(), false, 0};
    // The character 1 between file name and message keeps the parts distinct; without it "ab" with
    // "c" and "a" with "bc" would give one key.
    EXPECT_EQ(RequestKey(a), QStringLiteral("x.mp3") + QChar(1) + QStringLiteral("hi"));
    EXPECT_FALSE(IsRequestHandled(a));
    MarkRequestHandled(a);
    MarkRequestHandled(a);
    EXPECT_TRUE(IsRequestHandled(a));
    // b was never marked itself. It matches a because case, Played and Age don't count, and
    // because the marks are held outside the request objects.
    EXPECT_TRUE(IsRequestHandled(b));
    // c has the file name of a as its id, and the same message. An id must not pass for a file
    // name.
    EXPECT_FALSE(IsRequestHandled(c));
    EXPECT_FALSE(IsRequestHandled(d));
    MarkRequestHandled(d);
    EXPECT_TRUE(IsRequestHandled(d));
}

TEST(TagTable, BothDirections) {
    const struct {
        const char *Attr, *Column;
    } rows[] = {{"Start", "cuein"},       {"End", "cueout"},    {"Mix", "mixpoint"},     {"Duration", "duration_ms"},
                {"TypeIdentifier", "identifier"}, {"MixStart", "mixstart"}, {"Genre", "genre"}, {"BPM", "bpm"}};
    // Both lookups ignore case but answer in the table's own spelling: START gives cuein, and
    // CUEIN gives Start.
    for (const auto &r : rows) {
        EXPECT_EQ(AttrToColumn(QLatin1String(r.Attr)), QLatin1String(r.Column));
        EXPECT_EQ(AttrToColumn(QLatin1String(r.Attr).toString().toUpper()), QLatin1String(r.Column));
        EXPECT_EQ(ColumnToAttr(QLatin1String(r.Column).toString().toUpper()), QLatin1String(r.Attr));
    }
    EXPECT_EQ(AttrToColumn(QStringLiteral("Unknown")), QString());
    EXPECT_EQ(ColumnToAttr(QStringLiteral("modified_len")), QString());
}

TEST(TagValues, ListHelpers) {
    // The backslash before "new" and the one at the end are the hard part: unless backslashes are
    // escaped too, reading back would turn the \n of the path into a line break.
    const QString multi = QStringLiteral("line1\r\nline2 C:\\new\\");
    const QStringList vals{QStringLiteral("cuein=1.5"), QStringLiteral("comment=") + TagValueEscape(multi),
                           QStringLiteral("title=a=b")};
    EXPECT_FALSE(TagValueEscape(multi).contains(u'\n'));
    EXPECT_EQ(TagAPI_Value(&vals, QStringLiteral("COMMENT")), multi);
    // The entry is split at its first equals sign, so the value may hold more of them.
    EXPECT_EQ(TagAPI_Value(&vals, QStringLiteral("title")), QStringLiteral("a=b"));
    EXPECT_EQ(TagAPI_Value(&vals, QStringLiteral("genre")), QString());
    EXPECT_EQ(TagAPI_Value(nullptr, QStringLiteral("cuein")), QString());
    EXPECT_TRUE(TagAPI_Has(&vals, QStringLiteral("CueIn")));
    EXPECT_FALSE(TagAPI_Has(nullptr, QStringLiteral("cuein")));
    EXPECT_TRUE(TagAPI_Unavailable(&vals, QStringLiteral("modified_len")));
    // modified_len has no attribute in the tag table, so it is unavailable whatever was read. A
    // column that has one, such as cuein, isn't called unavailable without a list; with a list it
    // must be in there, which genre is not.
    EXPECT_TRUE(TagAPI_Unavailable(nullptr, QStringLiteral("modified_len")));
    EXPECT_FALSE(TagAPI_Unavailable(nullptr, QStringLiteral("cuein")));
    EXPECT_TRUE(TagAPI_Unavailable(&vals, QStringLiteral("genre")));
    EXPECT_FALSE(TagAPI_Unavailable(&vals, QStringLiteral("cuein")));
    // A backslash that starts no known escape stays as it is, and so does a lone one at the end.
    EXPECT_EQ(TagValueUnescape(QStringLiteral("a\\tb\\")), QStringLiteral("a\\tb\\"));
}

TEST(TagValues, FloatTable) {
    // The sample only lends its decimal sign: a comma in it gives a comma, otherwise a point is
    // used. Values are rounded to two places and a closing zero is dropped, but one place remains:
    // 0.999 becomes 1.00, then 1.0. A value that rounds to zero loses its minus.
    const struct {
        double V;
        const char *Sample, *Out;
    } out[] = {{1.5, "0,0", "1,5"}, {2, "", "2.0"}, {1.236, "", "1.24"}, {0, "", "0.0"}, {-3.25, "1.0", "-3.25"},
               {12345.678, "x,y", "12345,68"}, {0.999, "", "1.0"}, {-0.001, "", "0.0"}, {7.1, "", "7.1"}};
    for (const auto &c : out)
        EXPECT_EQ(TagAPI_FromFloat(c.V, QLatin1String(c.Sample)), QLatin1String(c.Out)) << c.V;

    // Either decimal sign is read, but not both in one number, so 1.234,5 is refused rather than
    // guessed at. Outer blanks are cut, inner ones refused.
    const struct {
        const char *In;
        bool Ok;
        double V;
    } in[] = {{" 1,5 ", true, 1.5}, {"", false, 0},     {"   ", false, 0}, {"1.234,5", false, 0}, {"-2.25", true, -2.25},
              {"abc", false, 0},    {"12", true, 12},   {"1e3", true, 1000}, {"nan", false, 0},   {"inf", false, 0},
              {".5", true, 0.5},    {"1 000", false, 0}};
    for (const auto &c : in) {
        // Starts at 99 to show that a failed conversion sets the value to 0 instead of leaving it.
        double v = 99;
        EXPECT_EQ(TagAPI_ToFloat(QLatin1String(c.In), v), c.Ok) << c.In;
        EXPECT_DOUBLE_EQ(v, c.V) << c.In;
    }
}

TEST(TagBlob, PutXmlAndFileElement) {
    TTagBlob blob;
    blob.Put(QStringLiteral("Title"), QStringLiteral("Rock & \"Roll\""));
    blob.Put(QStringLiteral("   "), QStringLiteral("x"));
    blob.Put(QStringLiteral("title"), QStringLiteral("Rock & \"Roll\"\r\n2"));
    blob.Put(QStringLiteral(" Custom"), QStringLiteral("c"));
    // Of four calls two tags remain: the blank name is ignored, and title replaces the value of
    // Title while the first spelling stays. The blank before Custom is kept, hence the two spaces
    // in the XML.
    ASSERT_EQ(blob.Count(), 2);
    EXPECT_EQ(blob.GetName(1), QStringLiteral(" Custom"));
    EXPECT_EQ(blob.Get(QStringLiteral("TITLE")), QStringLiteral("Rock & \"Roll\"\r\n2"));
    EXPECT_EQ(blob.Get(QStringLiteral("none")), QString());
    // Line breaks must go out as &#13;&#10;, since an XML parser turns raw ones in an attribute
    // into spaces.
    EXPECT_EQ(blob.ToXML(), QStringLiteral("<TagInfo><File Title=\"Rock &amp; &quot;Roll&quot;&#13;&#10;2\"  Custom=\"c\" "
                                           "/></TagInfo>"));

    TTagBlob read;
    EXPECT_TRUE(ParseFileElement(QStringLiteral("<TagInfo><File Start=\"1.5\" X=\"y\" /></TagInfo>"), &read));
    EXPECT_EQ(read.Count(), 2);
    // A failed parse also empties the blob, which still held two tags from the call before.
    EXPECT_FALSE(ParseFileElement(QStringLiteral("<Files><File Start=\"1\"/></Files>"), &read));
    EXPECT_EQ(read.Count(), 0);
    EXPECT_FALSE(ParseFileElement(QStringLiteral("<File />"), &read));
    EXPECT_FALSE(ParseFileElement(QStringLiteral("x"), nullptr));
}
