// Every write to the file server goes through the one write routine: a call
// of a session's Upload, Rename or MakeDir anywhere else in the sources is a
// write path that bypasses the check of its target. The calls found are
// compared with the few that are known not to be such a write.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {
// Files whose calls are allowed, and why.
struct TAllowed {
    const char *File;  // below src/
    const char *Call;  // the text of the call
    const char *Why;
};
const TAllowed Allowed[] = {
    {"files/serverwrite.cpp", "S.Rename(", "the write routine itself"},
    {"files/serverwrite.cpp", "S.Upload(", "the write routine itself"},
    {"files/serverwrite.cpp", "S.MakeDir(", "the write routine itself"},
    {"files/serverwrite.cpp", "s->Rename(", "the write routine's put-back of a replace cut between its renames, on a session opened anew"},
    {"mainwindow/audio/mainrecorder.cpp", "FRec->Upload(", "the voice recorder's upload, through UploadNewName"},
    {"settings/ui/profileform.cpp", "FState.Rename(", "a server profile's name, no file"},
};

bool IsSessionImplementation(const QString &Rel) {
    static const QRegularExpression re(QStringLiteral("^files/(ftp|sftp|local)session\\.(cpp|h)$"));
    return re.match(Rel).hasMatch();
}
} // namespace

TEST(WriteRoutine, NoWriteToTheFileServerBypassesIt) {
    const QString src = qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/src");
    ASSERT_TRUE(QFile::exists(src)) << src.toStdString();
    static const QRegularExpression call(QStringLiteral("[\\w\\]\\)]+\\s*(->|\\.)\\s*(Upload|Rename|MakeDir)\\s*\\("));
    QStringList found;
    int files = 0;
    QDirIterator it(src, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = path.mid(src.size() + 1);
        ++files;
        if (IsSessionImplementation(rel))
            continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            auto m = call.globalMatch(lines[i]);
            while (m.hasNext()) {
                const QString text = m.next().captured(0).remove(QLatin1Char(' '));
                bool ok = false;
                for (const TAllowed &a : Allowed)
                    ok = ok || (rel == QLatin1String(a.File) && text == QLatin1String(a.Call));
                if (!ok)
                    found << QStringLiteral("%1:%2: %3").arg(rel).arg(i + 1).arg(lines[i].trimmed());
            }
        }
    }
    EXPECT_GT(files, 100);
    EXPECT_TRUE(found.isEmpty()) << "writes to the file server outside ServerWrite:\n"
                                 << found.join(QLatin1Char('\n')).toStdString();
}
