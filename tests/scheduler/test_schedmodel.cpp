// The scheduler event model: escaping, the list reader, dates, events.

#include "backend/scheduler/attrscanner.h"
#include "backend/scheduler/scheddate.h"
#include "backend/scheduler/schedevent.h"
#include "backend/scheduler/schedevents.h"
#include "backend/scheduler/xmlescape.h"
#include "support/testsupport.h"
#include "support/qtprint.h"

#include <QFile>

namespace {
// The date test reads the log back through this helper to see whether a rejected input was
// reported.
QString LogText(const TProgramDir &Dir) { return Dir.ReadText(QStringLiteral("Kalvora.log")); }
}

// Escaping works on raw text and does not look for entities already present: "&amp;" becomes
// "&amp;amp;", so that one unescape gives the original back. The apostrophe and non-ASCII letters
// pass unchanged.
TEST(XmlEscaping, EscapeTable) {
    struct Case {
        QString In, Out;
    } cases[] = {
        {QStringLiteral("a&b"), QStringLiteral("a&amp;b")},
        {QStringLiteral("\"x\""), QStringLiteral("&quot;x&quot;")},
        {QStringLiteral("<a>"), QStringLiteral("&lt;a&gt;")},
        {QStringLiteral("l1\r\nl2"), QStringLiteral("l1&#13;&#10;l2")},
        {QStringLiteral("it's"), QStringLiteral("it's")},
        {QStringLiteral("&amp;"), QStringLiteral("&amp;amp;")},
        // Control characters must not reach the playout system raw.
        {QStringLiteral("a\tb"), QStringLiteral("a&#9;b")},
        {QString(QChar(1)) + QStringLiteral("x") + QChar(0x1F), QStringLiteral("&#1;x&#31;")},
        {QStringLiteral("Ärger €"), QStringLiteral("Ärger €")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(XmlEscape(c.In), c.Out) << c.In.toStdString();
        // The way back must restore the input exactly, so a change to the escape table needs its
        // counterpart in XmlUnescape.
        EXPECT_EQ(XmlUnescape(XmlEscape(c.In)), c.In) << c.In.toStdString();
    }
}

// What we write is what the next read gives, also inside an element read by
// the list reader; a NUL cannot travel in XML and is dropped on the way out.
TEST(XmlEscaping, RoundTripTable) {
    // Holds the control characters 1 to 31, tab, CR and LF among them. NUL is left out because the
    // table adds it separately and expects it to vanish.
    QString controls;
    for (char16_t u = 1; u < 0x20; ++u)
        controls += QChar(u);
    struct Case {
        QString In, Back;
    } cases[] = {
        {QString(QChar(0)), QString()},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("ab")},
        {QChar(0) + controls + QChar(0x7F) + QChar(0), controls + QChar(0x7F)},
        {QStringLiteral("&#0;"), QStringLiteral("&#0;")},
        {QStringLiteral("&&amp;\"x\"<>'"), QStringLiteral("&&amp;\"x\"<>'")},
        {QStringLiteral("Ärger € \U0001F600"), QStringLiteral("Ärger € \U0001F600")},
    };
    for (const Case &c : cases) {
        const QString escaped = XmlEscape(c.In);
        EXPECT_FALSE(escaped.contains(QChar(0)));
        EXPECT_EQ(XmlUnescape(escaped), c.Back) << escaped.toStdString();
        TSchedEvent ev;
        // The Id gives the element a non-empty attribute even in rows where the TaskName comes out
        // empty, such as the lone NUL.
        ev.Put(QStringLiteral("Id"), QStringLiteral("1"));
        ev.Put(QStringLiteral("TaskName"), c.In);
        TSchedEvents read;
        // Asserted rather than expected, since the next line uses the first event and needs it to
        // exist.
        ASSERT_EQ(ParseSchedList(QStringLiteral("<list>") + ev.ToXML() + QStringLiteral("</list>"), &read), 1);
        EXPECT_EQ(read.Items(0)->TaskName(), c.Back) << escaped.toStdString();
    }
}

// Entity names match in either case, and a reference that cannot be decoded stays in the text as
// written. That covers unknown names, NUL, signs, stray digits and code points past the Unicode
// limit: 1114112 is 0x110000, one above the highest. The span from an ampersand to the next
// semicolon is handled as a unit, so in "& &amp;" the five characters between them are no known
// name and the whole span stays. In "& x y z &amp;" there are eleven, too many for a reference, so
// the first ampersand stands alone and the later entity is still decoded.
TEST(XmlEscaping, UnescapeTable) {
    struct Case {
        QString In, Out;
    } cases[] = {
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("&AMP;"), QStringLiteral("&")},
        {QStringLiteral("&Quot;&apos;&lt;&gt;"), QStringLiteral("\"'<>")},
        {QStringLiteral("&nbsp;"), QStringLiteral("&nbsp;")},
        {QStringLiteral("&#0;"), QStringLiteral("&#0;")},
        {QStringLiteral("&#65;&#x41;&#X41;"), QStringLiteral("AAA")},
        {QStringLiteral("&#x1F600;"), QString::fromUtf8("\xF0\x9F\x98\x80")},
        {QStringLiteral("&#1114112;"), QStringLiteral("&#1114112;")},
        {QStringLiteral("&#-5;"), QStringLiteral("&#-5;")},
        {QStringLiteral("&#x;"), QStringLiteral("&#x;")},
        {QStringLiteral("&#12a;"), QStringLiteral("&#12a;")},
        // nine characters between & and ; still count, ten do not
        {QStringLiteral("&#00000065;"), QStringLiteral("A")},
        {QStringLiteral("&#000000065;"), QStringLiteral("&#000000065;")},
        {QStringLiteral("a & b; c"), QStringLiteral("a & b; c")},
        {QStringLiteral("&&amp;"), QStringLiteral("&&amp;")},
        {QStringLiteral("& &amp;"), QStringLiteral("& &amp;")},
        {QStringLiteral("& x y z &amp;"), QStringLiteral("& x y z &")},
        {QStringLiteral("end&"), QStringLiteral("end&")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(XmlUnescape(c.In), c.Out) << c.In.toStdString();
}

TEST(XmlEscaping, UnescapeNeverYieldsALoneSurrogate) {
    // Both ends of the surrogate range, each in hex and decimal: 55296 is 0xD800 and 57343 is
    // 0xDFFF. These references stay as text, because decoding one would put half a pair into the
    // string.
    for (const char *ref : {"&#xD800;", "&#55296;", "&#xDFFF;", "&#57343;"}) {
        const QString out = XmlUnescape(QString::fromLatin1(ref));
        EXPECT_EQ(out, QString::fromLatin1(ref));
        for (const QChar c : out)
            EXPECT_FALSE(c.isSurrogate());
    }
    // A well-formed pair from a code point is fine.
    const QString pair = XmlUnescape(QStringLiteral("&#x10000;"));
    // 0x10000 is the first code point that needs two UTF-16 units. The size is asserted first
    // because the checks below index both.
    ASSERT_EQ(pair.size(), 2);
    EXPECT_TRUE(pair.at(0).isHighSurrogate());
    EXPECT_TRUE(pair.at(1).isLowSurrogate());
}

// Names are found ignoring case also beyond ASCII (a letter outside the
// basic plane too); the first spelling stays.
TEST(SchedEvent, NamesMatchIgnoringCaseTable) {
    // Same says whether the second Put must land on the first attribute. The U+10400 and U+10428
    // row is a case pair stored as surrogates, so comparing one UTF-16 unit at a time would miss
    // it.
    const struct {
        QString First, Second;
        bool Same;
    } cases[] = {
        {QStringLiteral("TaskName"), QStringLiteral("TASKNAME"), true},
        {QStringLiteral("Ärger_x"), QStringLiteral("äRGER_X"), true},
        {QStringLiteral("Σίγμα"), QStringLiteral("ΣΊΓΜΑ"), true},
        {QString::fromUcs4(U"\U00010400x"), QString::fromUcs4(U"\U00010428X"), true},
        {QStringLiteral("a1"), QStringLiteral("a2"), false},
        {QStringLiteral("ab"), QStringLiteral("abc"), false},
    };
    for (const auto &c : cases) {
        TSchedEvent ev;
        ev.Put(c.First, QStringLiteral("1"));
        ev.Put(c.Second, QStringLiteral("2"));
        // A match replaces the value in place, leaving one attribute with value "2" under the
        // first spelling; otherwise two attributes exist and the first keeps "1".
        EXPECT_EQ(ev.Count(), c.Same ? 1 : 2) << c.Second.toStdString();
        EXPECT_EQ(ev.NameAt(0), c.First);
        EXPECT_EQ(ev.Get(c.First), c.Same ? QStringLiteral("2") : QStringLiteral("1")) << c.Second.toStdString();
        // The lower-cased lookup is required only of rows marked Same; for the others the second
        // operand already makes this true.
        EXPECT_TRUE(ev.Has(c.Second.toLower()) || !c.Same);
    }
}

TEST(SchedEvent, PutGetAndEnabled) {
    TSchedEvent ev;
    ev.Put(QStringLiteral("Id"), QStringLiteral("7"));
    ev.Put(QStringLiteral("TaskName"), QStringLiteral("News"));
    ev.Put(QStringLiteral("taskname"), QStringLiteral("Weather"));
    // An empty name is ignored, so the count below is 2: Id, and TaskName whose value was replaced
    // by the "taskname" Put.
    ev.Put(QString(), QStringLiteral("ignored"));
    ASSERT_EQ(ev.Count(), 2);
    EXPECT_EQ(ev.NameAt(1), QStringLiteral("TaskName"));
    EXPECT_EQ(ev.TaskName(), QStringLiteral("Weather"));
    EXPECT_EQ(ev.Get(QStringLiteral("Missing"), QStringLiteral("def")), QStringLiteral("def"));
    // An index out of range on either side gives an empty string, so callers can probe without
    // checking Count first.
    EXPECT_EQ(ev.NameAt(5), QString());
    EXPECT_EQ(ev.ValueAt(-1), QString());
    EXPECT_TRUE(ev.Has(QStringLiteral("ID")));

    // An event with no attributes has an empty Id and counts as disabled.
    TSchedEvent empty;
    EXPECT_EQ(empty.Id(), QString());
    EXPECT_FALSE(empty.Enabled());
    // Only "true", in any case and with surrounding blanks, and "1" enable an event here; "yes"
    // does not.
    const struct {
        const char *Value;
        bool Enabled;
    } enabled[] = {{" tRUe ", true}, {"1", true}, {"yes", false}, {"0", false}};
    for (const auto &c : enabled) {
        ev.Put(QStringLiteral("EnabledEvent"), QLatin1String(c.Value));
        EXPECT_EQ(ev.Enabled(), c.Enabled) << c.Value;
    }
    ev.SetEnabled(false);
    EXPECT_EQ(ev.Get(QStringLiteral("EnabledEvent")), QStringLiteral("False"));

    // Starts with an attribute of its own to show that Assign replaces the content instead of
    // merging: x must be gone for the XML to match. Assigning null empties the event.
    TSchedEvent copy;
    copy.Put(QStringLiteral("x"), QStringLiteral("y"));
    copy.Assign(&ev);
    EXPECT_EQ(copy.ToXML(), ev.ToXML());
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Count(), 0);
}

TEST(SchedEvent, ToXmlAndActions) {
    TSchedEvent ev;
    ev.Put(QStringLiteral("TaskName"), QStringLiteral("Rock & \"Roll\""));
    // Mixes CRLF, LF and CR in one value. ToXML must write them as character references, because
    // an XML reader may turn raw line breaks inside an attribute into spaces.
    ev.Put(QStringLiteral("FileName"), QStringLiteral("C:\\a.mp3\r\ncmd stop\nx\ry"));
    EXPECT_EQ(ev.ToXML(), QStringLiteral("<item TaskName=\"Rock &amp; &quot;Roll&quot;\" "
                                         "FileName=\"C:\\a.mp3&#13;&#10;cmd stop&#10;x&#13;y\" />"));
    // The old entry must disappear, as GetActions replaces the list. It splits FileName at each
    // kind of line break and takes CRLF as one, otherwise an empty action would follow "C:\a.mp3".
    QStringList actions{QStringLiteral("old")};
    ev.GetActions(&actions);
    EXPECT_EQ(actions, (QStringList{QStringLiteral("C:\\a.mp3"), QStringLiteral("cmd stop"), QStringLiteral("x"),
                                    QStringLiteral("y")}));
    // A null list is accepted and does nothing that the test has to clean up.
    ev.GetActions(nullptr);

    // What we write, we read back identically.
    TSchedEvents evs;
    ASSERT_EQ(ParseSchedList(QStringLiteral("<items>") + ev.ToXML() + QStringLiteral("</items>"), &evs), 1);
    EXPECT_EQ(evs[0]->ToXML(), ev.ToXML());
}

TEST(SchedEvent, FindById) {
    TSchedEvents evs;
    auto *a = evs.Add(new TSchedEvent);
    // This event has no Id, so its Id reads as empty. The search for an empty string below must
    // still return null and not this event.
    a->Put(QStringLiteral("TaskName"), QStringLiteral("no id"));
    auto *b = evs.Add(new TSchedEvent);
    b->Put(QStringLiteral("Id"), QStringLiteral("AbC"));
    EXPECT_EQ(evs.FindById(QStringLiteral("abc")), b);
    EXPECT_EQ(evs.FindById(QString()), nullptr);
    EXPECT_EQ(evs.FindById(QStringLiteral("zz")), nullptr);
    // Removal goes by index and takes out the event without an Id, leaving one.
    evs.Delete(0);
    EXPECT_EQ(evs.Count(), 1);
}

TEST(AttrScanner, SchedListEdgeCases) {
    // Each row gives the events expected from one text, in document order. An item that yields no
    // attribute makes no event, and an attribute list that breaks off keeps what was read before
    // the break: with b='2' in the middle, a survives and c is lost.
    struct Case {
        const char *Name;
        QString Text;
        QList<QStringList> Expected; // per event: name, value, name, value ...
    } cases[] = {
        {"empty", QString(), {}},
        {"wrapper element and empty item", QStringLiteral("<items><item /></items>"), {}},
        {"two events",
         QStringLiteral("<?xml version=\"1.0\"?><ScheduledEvents><items>\r\n<item Id=\"1\" TaskName=\"A\"/>"
                        "<item\tId = \"2\"\nTaskName=\"B &amp; C\" /></items></ScheduledEvents>"),
         {{QStringLiteral("Id"), QStringLiteral("1"), QStringLiteral("TaskName"), QStringLiteral("A")},
          {QStringLiteral("Id"), QStringLiteral("2"), QStringLiteral("TaskName"), QStringLiteral("B & C")}}},
        {"single quotes end the attribute list",
         QStringLiteral("<item a=\"1\" b='2' c=\"3\" />"),
         {{QStringLiteral("a"), QStringLiteral("1")}}},
        {"name with colon and digit read whole", QStringLiteral("<item x:y2=\"v\" />"),
         {{QStringLiteral("x:y2"), QStringLiteral("v")}}},
        {"name starting with a digit ends the list", QStringLiteral("<item a=\"1\" 2b=\"2\" c=\"3\" />"),
         {{QStringLiteral("a"), QStringLiteral("1")}}},
        {"repeated name replaces", QStringLiteral("<item a=\"1\" A=\"2\" />"),
         {{QStringLiteral("a"), QStringLiteral("2")}}},
        {"missing equals", QStringLiteral("<item a \"1\" />"), {}},
        {"unterminated value runs to the end", QStringLiteral("<item a=\"1\" b=\"open"),
         {{QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("b"), QStringLiteral("open")}}},
        {"opening at the very end", QStringLiteral("<item"), {}},
        {"other elements are skipped", QStringLiteral("<itemize a=\"1\"/><item b=\"2\"/>"),
         {{QStringLiteral("b"), QStringLiteral("2")}}},
    };
    for (const Case &c : cases) {
        TSchedEvents evs;
        // A leftover event shows that ParseSchedList clears the list first, even when the text is
        // empty and the result is 0.
        evs.Add(new TSchedEvent)->Put(QStringLiteral("stale"), QStringLiteral("x"));
        const int n = ParseSchedList(c.Text, &evs);
        // Both counts are asserted before the loop, which indexes the events and the expected
        // lists by the same n.
        ASSERT_EQ(n, c.Expected.size()) << c.Name;
        ASSERT_EQ(evs.Count(), n) << c.Name;
        for (int i = 0; i < n; ++i) {
            // Flattens the event to name, value, name, value, so one comparison checks spelling,
            // order and count together.
            QStringList got;
            for (int a = 0; a < evs[i]->Count(); ++a)
                got << evs[i]->NameAt(a) << evs[i]->ValueAt(a);
            EXPECT_EQ(got, c.Expected.at(i)) << c.Name;
        }
    }
    EXPECT_EQ(ParseSchedList(QStringLiteral("<item a=\"1\"/>"), nullptr), 0);
}

TEST(AttrScanner, FirstOnlyAndSlashFollow) {
    TAttrScanOptions file;
    // FirstOnly stops at the first place the opening text occurs, even if it belongs to a longer
    // name. "<Files/>" uses up that one chance, so the real File element after it is not reached
    // and the result is 0.
    file.Opening = QStringLiteral("<File");
    file.FirstOnly = true;
    int attrs = 0;
    EXPECT_EQ(ScanAttrElements(QStringLiteral("<Files/><File a=\"1\"/>"), file, {},
                               [&](const QString &, const QString &) { ++attrs; }, {}),
              0);
    EXPECT_EQ(attrs, 0);
    EXPECT_EQ(ScanAttrElements(QStringLiteral("<File a=\"1\"/><File b=\"2\"/>"), file, {},
                               [&](const QString &, const QString &) { ++attrs; }, {}),
              1);
    // The counter carries over from the first scan, which left it at 0, so this 1 comes from a
    // alone; b in the second element is not visited.
    EXPECT_EQ(attrs, 1);

    TAttrScanOptions req;
    req.Opening = QStringLiteral("<Request");
    // Lets a slash directly after the name end it, so "<Request/>" counts while "<Requests>" does
    // not. Together with the element that has an id this gives 2, with all callbacks left empty.
    req.SlashFollows = true;
    EXPECT_EQ(ScanAttrElements(QStringLiteral("<Requests><Request/><Request id=\"1\"/>"), req, {}, {}, {}), 2);
}

// Slashes work as separators like dashes, and an incomplete time such as "07:05" is dropped in
// favour of midnight. Text that is too short, not numeric or out of range for year, month or day
// fails silently. Values that pass those checks but form no real date or time, such as February 30
// or hour 24, fail and are logged.
TEST(SchedDate, Table) {
    TProgramDir dir;
    struct Case {
        const char *In;
        bool Ok;
        QDateTime Expected;
        bool Logs;
    } cases[] = {
        {"2025-03-01", true, QDateTime(QDate(2025, 3, 1), QTime(0, 0)), false},
        {"  2025-03-01 23:59:58  ", true, QDateTime(QDate(2025, 3, 1), QTime(23, 59, 58)), false},
        {"2025/03/01 07:05:09", true, QDateTime(QDate(2025, 3, 1), QTime(7, 5, 9)), false},
        {"2025-03-01 07:05", true, QDateTime(QDate(2025, 3, 1), QTime(0, 0)), false},
        {"2025-03-0", false, {}, false},
        {"1899-12-31", false, {}, false},
        {"2025-13-01", false, {}, false},
        {"2025-00-10", false, {}, false},
        {"2025-01-32", false, {}, false},
        {"abcd-01-01", false, {}, false},
        {"2025-02-30 10:00:00", false, {}, true},
        {"2025-01-01 24:00:00", false, {}, true},
        {"2025-01-01 10:60:00", false, {}, true},
        {"2024-02-29 12:00:00", true, QDateTime(QDate(2024, 2, 29), QTime(12, 0)), false},
    };
    for (const Case &c : cases) {
        // Removed before each row so that an entry from an earlier row cannot satisfy or spoil the
        // log check.
        QFile::remove(dir.File(QStringLiteral("Kalvora.log")));
        // Starts out valid, so the isValid check below proves that a failed conversion resets the
        // result instead of leaving it untouched.
        QDateTime dt = QDateTime::currentDateTime();
        EXPECT_EQ(SchedStrToDateTime(QLatin1String(c.In), dt), c.Ok) << c.In;
        if (c.Ok) {
            EXPECT_EQ(dt, c.Expected) << c.In;
        } else {
            EXPECT_FALSE(dt.isValid()) << c.In;
        }
        const QString log = LogText(dir);
        EXPECT_EQ(log.contains(QStringLiteral("SchedStrToDateTime")), c.Logs) << c.In;
        // The log entry must quote the rejected text, so that the bad value can be found in the
        // schedule.
        if (c.Logs) {
            EXPECT_TRUE(log.contains(QLatin1String(c.In))) << c.In;
        }
    }
}

TEST(SchedDate, DayOfWeek) {
    // Days run from Sunday as 1 to Saturday as 7, unlike QDate::dayOfWeek, which gives 7 for this
    // Sunday. Swapping one for the other would shift the days.
    EXPECT_EQ(SchedDayOfWeek(QDate(2025, 3, 2)), 1); // Sunday
    EXPECT_EQ(SchedDayOfWeek(QDate(2025, 3, 3)), 2);
    // The overload taking a date and time gives the day of its date part, even late in the
    // evening.
    EXPECT_EQ(SchedDayOfWeek(QDateTime(QDate(2025, 3, 8), QTime(23, 0))), 7); // Saturday
}
