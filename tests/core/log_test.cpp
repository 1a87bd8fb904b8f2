/*
 * Checks the log through the file it leaves behind: WriteLog is called, then the file is read back
 * and split into lines. Every test starts with its own TProgramDir, whose folder receives
 * Kalvora.log, so lines of one test do not count in another. LogVerbose and the log file name are
 * process-wide and decide whether and where a line is written.
 */
#include "core/log.h"
#include "support/testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <thread>

namespace {
// Lines end in CR LF, so the split leaves an empty last item; it is dropped to make the size equal
// the number of lines written.
QStringList LogLines(const TProgramDir &pd) {
    QString text = pd.ReadText("Kalvora.log");
    QStringList lines = text.split("\r\n");
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
} // namespace

TEST(Log, InfoIsWrittenOnlyWhenVerbose) {
    TProgramDir pd;
    WriteLog(true, "KvxShared", "HostUsable", "probe");
    EXPECT_FALSE(QFileInfo::exists(pd.File("Kalvora.log")));
    LogVerbose = true;
    WriteLog(true, "KvxShared", "HostUsable", "probe");
    // Exactly one line also shows that the message refused earlier was not kept and written later.
    EXPECT_EQ(LogLines(pd).size(), 1);
}

TEST(Log, LineFormatTable) {
    struct Case {
        bool Info;
        const char *Message, *Detail, *Expected;
    };
    // Expected starts after the 19 characters of the time stamp. An empty detail adds no
    // separator, but one of three blanks is kept as it is, after " | ".
    const Case cases[] = {
        {false, "msg", "", " [ERROR] KvxShared.DBConnect: msg"},
        {true, "msg", "Host: db1", " [INFO ] KvxShared.DBConnect: msg | Host: db1"},
        {false, "msg", "   ", " [ERROR] KvxShared.DBConnect: msg |    "},
        {false, "Grüße", "", " [ERROR] KvxShared.DBConnect: Grüße"},
        // A peer's text cannot start a line of its own.
        {false, "bad\r\n2026-01-01 00:00:00 [ERROR] forged", "a\tb",
         " [ERROR] KvxShared.DBConnect: bad\\r\\n2026-01-01 00:00:00 [ERROR] forged | a\\tb"},
    };
    TProgramDir pd;
    LogVerbose = true;
    for (const auto &c : cases)
        WriteLog(c.Info, "KvxShared", "DBConnect", QString::fromUtf8(c.Message), QString::fromUtf8(c.Detail));
    const QStringList lines = LogLines(pd);
    // Must stop the test on a mismatch, because the loop below uses the line's index for cases
    // too.
    ASSERT_EQ(lines.size(), int(std::size(cases)));
    const QRegularExpression stamp("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$");
    for (int i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(stamp.match(lines[i].left(19)).hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(lines[i].mid(19), QString::fromUtf8(cases[i].Expected));
    }
    // The file is UTF-8.
    EXPECT_TRUE(pd.ReadText("Kalvora.log").contains(QString::fromUtf8("Grüße")));
}

TEST(Log, TwoThreadsWriteWholeLines) {
    TProgramDir pd;
    constexpr int kLines = 400;
    auto writer = [](const char *who) {
        for (int i = 0; i < kLines; ++i)
            WriteLog(false, who, "Run", QString("line %1 ").arg(i) + QString(200, QChar('x')));
    };
    std::thread a(writer, "A"), b(writer, "B");
    a.join();
    b.join();
    const QStringList lines = LogLines(pd);
    ASSERT_EQ(lines.size(), 2 * kLines);
    // The exact count of 200 "x" and both anchors make a torn or mixed line fail, even when the
    // total of 800 is right.
    const QRegularExpression whole("^\\S+ \\S+ \\[ERROR\\] [AB]\\.Run: line \\d+ x{200}$");
    for (const auto &l : lines)
        ASSERT_TRUE(whole.match(l).hasMatch()) << l.toStdString();
}

TEST(Log, UnwritableLogPathIsIgnored) {
    TProgramDir pd;
    SetLogFileName("/proc/kalvora-no-such-dir/Kalvora.log");
    WriteLog(false, "KvxShared", "X", "lost");   // must simply return
    QDir().mkpath(pd.File("dir.log"));
    SetLogFileName(pd.File("dir.log"));          // a folder in the way
    WriteLog(false, "KvxShared", "X", "lost");
    // Nothing is left locked or half-written: the next good path takes lines again.
    SetLogFileName(pd.File("Kalvora.log"));
    WriteLog(false, "KvxShared", "X", "kept");
    // Just the last message is there: lines lost on the bad paths are not saved up for the next
    // good one.
    const QStringList lines = LogLines(pd);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith("KvxShared.X: kept"));
}
