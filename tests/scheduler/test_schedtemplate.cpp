// The attribute template and the backup files.

#include "backend/scheduler/schedbackup.h"
#include "backend/scheduler/schedevent.h"
#include "backend/scheduler/schedevents.h"
#include "backend/scheduler/schedtemplate.h"
#include "support/testsupport.h"
#include "support/qtprint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString TemplateText(const TProgramDir &Dir) { return Dir.ReadText(QStringLiteral("SchedTemplate.txt")); }
}

TEST(SchedTemplate, EscapeRoundTrip) {
    const QString values[] = {QStringLiteral("a\r\nb"), QStringLiteral("tab\there"), QStringLiteral("C:\\temp\\new"),
                              QStringLiteral("\\"), QStringLiteral("x\\"), QStringLiteral("\\n literal"),
                              QStringLiteral("\r"), QString()};
    for (const QString &v : values) {
        const QString esc = TemplateEscape(v);
        EXPECT_FALSE(esc.contains(u'\r') || esc.contains(u'\n'));
        EXPECT_EQ(TemplateUnescape(esc), v) << v.toStdString();
    }
    EXPECT_EQ(TemplateEscape(QStringLiteral("a\r\nb")), QStringLiteral("a\\r\\nb"));
    EXPECT_EQ(TemplateUnescape(QStringLiteral("\\t\\q end\\")), QStringLiteral("\\t\\q end\\"));
}

TEST(SchedTemplate, LearnWritesOnceAndRoundTripsValues) {
    TProgramDir dir;
    TSchedEvents evs;
    auto *a = evs.Add(new TSchedEvent);
    a->Put(QStringLiteral("Id"), QStringLiteral("5"));
    a->Put(QStringLiteral("TaskName"), QStringLiteral("News"));
    a->Put(QStringLiteral("FileName"), QStringLiteral("x.mp3"));
    a->Put(QStringLiteral("DTMFString"), QStringLiteral("line1\r\nline2\tTab \\t"));
    auto *b = evs.Add(new TSchedEvent);
    b->Put(QStringLiteral("dtmfstring"), QStringLiteral("other"));
    b->Put(QStringLiteral("Unknown42"), QStringLiteral("v"));
    SchedLearnTemplate(&evs);

    QFile raw(dir.File(QStringLiteral("SchedTemplate.txt")));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    ASSERT_TRUE(raw.readAll().startsWith("\xEF\xBB\xBF"));
    const QString text = TemplateText(dir);
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4 + 5);
    EXPECT_EQ(lines.at(0), QStringLiteral("# Kalvora - attribute template of the RadioBOSS scheduler."));
    EXPECT_EQ(lines.at(4), QStringLiteral("Id="));
    EXPECT_EQ(lines.at(5), QStringLiteral("TaskName="));
    EXPECT_EQ(lines.at(6), QStringLiteral("FileName="));
    EXPECT_EQ(lines.at(7), QStringLiteral("DTMFString=line1\\r\\nline2\tTab \\\\t"));
    EXPECT_EQ(lines.at(8), QStringLiteral("Unknown42=v"));

    QStringList names, values;
    TemplateLoad(names, values);
    ASSERT_EQ(names.size(), 5);
    EXPECT_EQ(values.at(3), QStringLiteral("line1\r\nline2\tTab \\t"));

    // Nothing new: the file stays as it is.
    const QDateTime before = QFileInfo(dir.File(QStringLiteral("SchedTemplate.txt"))).lastModified();
    dir.WriteText(QStringLiteral("SchedTemplate.txt"), text + QStringLiteral("# marker\r\n"));
    SchedLearnTemplate(&evs);
    EXPECT_TRUE(TemplateText(dir).endsWith(QStringLiteral("# marker\r\n")));
    Q_UNUSED(before);

    TSchedEvent fresh;
    fresh.Put(QStringLiteral("Stale"), QStringLiteral("1"));
    ASSERT_TRUE(EventFromTemplate(&fresh));
    EXPECT_FALSE(fresh.Has(QStringLiteral("Stale")));
    EXPECT_EQ(fresh.Count(), 5);
    EXPECT_EQ(fresh.Get(QStringLiteral("DTMFString")), QStringLiteral("line1\r\nline2\tTab \\t"));
}

TEST(SchedTemplate, LoadSkipsBadLines) {
    TProgramDir dir;
    dir.WriteText(QStringLiteral("SchedTemplate.txt"),
                  QString(QChar(0xFEFF)) + QStringLiteral("# c\r\n=nope\r\nnoequals\r\n\r\nEmpty=\r\nA=b=c\nB = x\r"));
    QStringList names, values;
    TemplateLoad(names, values);
    // "B " is no attribute name: an event built from it would be refused.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Empty"), QStringLiteral("A")}));
    EXPECT_EQ(values, (QStringList{QString(), QStringLiteral("b=c")}));
}

// Names a playout system would refuse are dropped on load, each with a log
// line; a new event from the template carries only well-formed names.
TEST(SchedTemplate, NamesOutsideTheAttributeRuleAreDropped) {
    TProgramDir dir;
    dir.WriteText(QStringLiteral("SchedTemplate.txt"),
                  QStringLiteral("TaskName=\r\nTask Name=x\r\n1st=a\r\nA\"b=c\r\n<X>=d\r\nMuteLev=50\r\n_x-y.z=e\r\n"));
    QStringList names, values;
    TemplateLoad(names, values);
    EXPECT_EQ(names, (QStringList{QStringLiteral("TaskName"), QStringLiteral("MuteLev"), QStringLiteral("_x-y.z")}));
    EXPECT_EQ(values, (QStringList{QString(), QStringLiteral("50"), QStringLiteral("e")}));
    const QString log = dir.ReadText(QStringLiteral("Kalvora.log"));
    for (const char *bad : {"Task Name", "1st", "<X>"})
        EXPECT_TRUE(log.contains(QLatin1String(bad))) << bad << ": " << log.toStdString();
    TSchedEvent ev;
    ASSERT_TRUE(EventFromTemplate(&ev));
    EXPECT_EQ(ev.ToXML(), QStringLiteral("<item TaskName=\"\" MuteLev=\"50\" _x-y.z=\"e\" />"));
}

TEST(SchedTemplate, MissingTemplateAndEditorSave) {
    TProgramDir dir;
    TSchedEvent ev;
    EXPECT_FALSE(EventFromTemplate(&ev));
    EXPECT_FALSE(EventFromTemplate(nullptr));
    EXPECT_FALSE(SchedSaveTemplate(&ev));

    ev.Put(QStringLiteral("Id"), QStringLiteral("9"));
    ev.Put(QStringLiteral("Time"), QStringLiteral("2025-01-01 10:00:00"));
    ev.Put(QStringLiteral("MuteLev"), QStringLiteral("30"));
    ASSERT_TRUE(SchedSaveTemplate(&ev));
    const QString text = TemplateText(dir);
    EXPECT_TRUE(text.contains(QStringLiteral("# The event editor can overwrite it with the settings on screen.\r\n"
                                             "# Deleting this file")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nTime=\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nMuteLev=30\r\n")));
    ev.Put(QStringLiteral("MuteLev"), QStringLiteral("40"));
    ASSERT_TRUE(SchedSaveTemplate(&ev));
    QStringList names, values;
    TemplateLoad(names, values);
    EXPECT_EQ(names.size(), 3);
    EXPECT_EQ(values.at(2), QStringLiteral("40"));
}

TEST(SchedTemplate, DefaultAttributes) {
    TSchedEvent ev;
    ev.Put(QStringLiteral("Id"), QStringLiteral("3"));
    ev.Put(QStringLiteral("TaskName"), QStringLiteral("keep?"));
    ev.Put(QStringLiteral("Custom"), QStringLiteral("c"));
    SetDefaultEventAttrs(&ev);
    SetDefaultEventAttrs(nullptr);
    EXPECT_EQ(ev.Id(), QStringLiteral("3"));
    EXPECT_EQ(ev.TaskName(), QString());
    EXPECT_EQ(ev.Get(QStringLiteral("Custom")), QStringLiteral("c"));
    EXPECT_EQ(ev.Count(), 3 + 53 + 3); // Id, TaskName, Custom, 53 defaults, GroupName, FileName, Time
    EXPECT_EQ(ev.Get(QStringLiteral("Hours")), QString(24, u'1'));
    EXPECT_EQ(ev.Get(QStringLiteral("MuteLev")), QStringLiteral("50"));
    EXPECT_EQ(ev.NameAt(3), QStringLiteral("EnabledEvent"));
    EXPECT_EQ(ev.NameAt(ev.Count() - 1), QStringLiteral("Time"));
}

TEST(SchedBackup, NamingAndUniqueness) {
    TProgramDir dir;
    TFakeClock clock;
    clock.SetNow(QDateTime(QDate(2025, 3, 1), QTime(7, 5, 9)).addMSecs(-clock.MonotonicMs()));
    EXPECT_EQ(SchedSafeProfileName(QStringLiteral("Studio A/B-2_x")), QStringLiteral("Studio_A_B-2_x"));
    EXPECT_EQ(SchedSafeProfileName(QStringLiteral("Ü.ini")), QStringLiteral("__ini"));
    EXPECT_EQ(SchedBackupDir(), dir.File(QStringLiteral("Backups")));

    QString p1, p2, p3, err;
    ASSERT_TRUE(SchedWriteBackup(QStringLiteral("<items>1</items>"), QStringLiteral("My Radio"), &p1, &err));
    ASSERT_TRUE(SchedWriteBackup(QStringLiteral("<items>2</items>"), QStringLiteral("My Radio"), &p2, &err));
    ASSERT_TRUE(SchedWriteBackup(QStringLiteral("<items>3</items>"), QStringLiteral("My Radio"), &p3, &err));
    EXPECT_EQ(p1, dir.File(QStringLiteral("Backups/SchedBackup_My_Radio_20250301_070509.xml")));
    EXPECT_EQ(p2, dir.File(QStringLiteral("Backups/SchedBackup_My_Radio_20250301_070509_2.xml")));
    EXPECT_EQ(p3, dir.File(QStringLiteral("Backups/SchedBackup_My_Radio_20250301_070509_3.xml")));
    QFile f1(p1), f2(p2);
    ASSERT_TRUE(f1.open(QIODevice::ReadOnly) && f2.open(QIODevice::ReadOnly));
    EXPECT_EQ(f1.readAll(), QByteArray("\xEF\xBB\xBF<items>1</items>"));
    EXPECT_EQ(f2.readAll(), QByteArray("\xEF\xBB\xBF<items>2</items>"));

    clock.Advance(1000);
    QString p4;
    ASSERT_TRUE(SchedWriteBackup(QStringLiteral("x"), QStringLiteral("My Radio"), &p4, &err));
    EXPECT_TRUE(p4.endsWith(QStringLiteral("_070510.xml")));
}

TEST(SchedBackup, UnwritableFolderFails) {
    TProgramDir dir;
    dir.WriteText(QStringLiteral("Backups"), QStringLiteral("a file, not a folder"));
    QString path, err;
    EXPECT_FALSE(SchedWriteBackup(QStringLiteral("x"), QStringLiteral("P"), &path, &err));
    EXPECT_FALSE(err.isEmpty());
}
