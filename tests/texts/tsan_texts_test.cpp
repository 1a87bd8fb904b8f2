// Lookups from worker threads while the main thread reloads the language
// files. Built with ThreadSanitizer: a reload must never free or change a
// table that a reader still uses.
#include "core/texts/texts.h"
#include "platform/appdirs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(TextsUnderThreads, ConcurrentLookupsDuringReload) {
    QTemporaryDir dir;
    AppDirs::SetExePathForTests(dir.path() + QStringLiteral("/Kalvora"));
    QDir().mkpath(dir.path() + QStringLiteral("/Language"));
    auto write = [&](const QString &Name, const QByteArray &Text) {
        QFile f(dir.path() + QStringLiteral("/Language/") + Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Text);
    };
    write(QStringLiteral("de.txt"), "0=fehlt\nK=Wert %d\nL=Zeile%crlfzwei\n");
    write(QStringLiteral("de.radioboss.txt"), "K=Layer %d\n");
    ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));

    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    // Ends and joins the readers however the test leaves (a failing ASSERT too).
    struct TJoin {
        std::atomic<bool> &Stop;
        std::vector<std::thread> &Threads;
        ~TJoin() {
            Stop = true;
            for (auto &t : Threads)
                if (t.joinable())
                    t.join();
        }
    } join{stop, readers};
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                const QString k = TransLang(QStringLiteral("K"), {7});
                if (k != QStringLiteral("Layer 7"))
                    ++bad;
                if (!HasText(QStringLiteral("L")) || TextOrEmpty(QStringLiteral("L")) != QStringLiteral("Zeile\r\nzwei"))
                    ++bad;
            }
        });
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
        LoadTransLayer(QStringLiteral("radioboss"));
    }
    stop = true;
    for (auto &r : readers)
        r.join();
    EXPECT_EQ(bad.load(), 0);
    ResetTextsForTests();
    AppDirs::SetExePathForTests(QString());
}
