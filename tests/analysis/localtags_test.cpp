// Tags from the local file: the rows in their order, only tags with text,
// bpm read-only, and the texts for none and some.
#include "analysisfixtures.h"
#include "core/texts/texts.h"
#include "library/analysis/localtags.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

TEST(LocalTags, RowsFromTheFile) {
    TProgramDir Dir;
    const QString Wav = Dir.File(QStringLiteral("src.wav"));
    ASSERT_TRUE(MakeSine(Wav, -20, 44100, 2, 1));
    // Only artist and title.
    const QString Two = Dir.File(QStringLiteral("two.mp3"));
    ASSERT_TRUE(RunTool(QStringLiteral("lame"), {"--quiet", "--ta", "Die Ärzte", "--tt", "Schrei nach Liebe", Wav, Two}));
    QList<TLocalTagRow> Rows = LocalTagRows(Two);
    // Tags that were not set must give no row at all, not an empty one; the assertion also guards
    // the indexing below.
    ASSERT_EQ(Rows.size(), 2);
    EXPECT_EQ(Rows[0].Name, QStringLiteral("artist"));
    EXPECT_EQ(Rows[0].Value, QStringLiteral("Die Ärzte"));
    // Ordinary tags carry Table 1 and can be edited; the bpm row further down has Table 0 and is
    // read-only.
    EXPECT_EQ(Rows[0].Table, 1);
    EXPECT_FALSE(Rows[0].ReadOnly);
    EXPECT_EQ(Rows[1].Name, QStringLiteral("title"));

    // Everything, the tempo too (ID3 and Vorbis comments).
    const QString All = Dir.File(QStringLiteral("all.mp3"));
    // lame has no switch of its own for the tempo, so it goes in as the raw ID3v2 frame TBPM.
    ASSERT_TRUE(RunTool(QStringLiteral("lame"), {"--quiet", "--id3v2-only", "--ta", "A", "--tt", "T", "--tl", "L", "--ty",
                                                 "1999", "--tg", "Pop", "--tc", "nice", "--tv", "TBPM=128", Wav, All}));
    const QString Ogg = Dir.File(QStringLiteral("all.ogg"));
    ASSERT_TRUE(RunTool(QStringLiteral("oggenc"), {"-Q", "-a", "A", "-t", "T", "-l", "L", "-d", "1999", "-G", "Pop", "-c",
                                                   "COMMENT=nice", "-c", "BPM=128", "-o", Ogg, Wav}));
    // Both formats must give the same names and values, although the tags are stored differently:
    // the date given to oggenc, for one, comes back as "year".
    for (const QString &F : {All, Ogg}) {
        Rows = LocalTagRows(F);
        QStringList Names, Values;
        // Collecting names and values in two lists lets one comparison each check count, order and
        // content.
        for (const TLocalTagRow &R : Rows) {
            Names << R.Name;
            Values << R.Value;
        }
        EXPECT_EQ(Names, QStringList({"artist", "title", "album", "year", "genre", "comment", "bpm"})) << F.toStdString();
        EXPECT_EQ(Values, QStringList({"A", "T", "L", "1999", "Pop", "nice", "128"})) << F.toStdString();
        // Stops here when there are no rows, since last() needs a non-empty list.
        ASSERT_FALSE(Rows.isEmpty());
        EXPECT_EQ(Rows.last().Table, 0);
        EXPECT_TRUE(Rows.last().ReadOnly);
    }

    // No tags, no file, not audio: no rows.
    EXPECT_TRUE(LocalTagRows(Wav).isEmpty());
    EXPECT_TRUE(LocalTagRows(Dir.File(QStringLiteral("missing.mp3"))).isEmpty());
    EXPECT_TRUE(LocalTagRows(QString()).isEmpty());

    // The status texts are compared in English, so the language files must be in place before the
    // table is loaded.
    Dir.InstallLanguageFiles();
    ASSERT_TRUE(LoadTransTable(QStringLiteral("en")));
    EXPECT_EQ(LocalTagsStatusText(0), QStringLiteral("The file holds no tags."));
    EXPECT_EQ(LocalTagsStatusText(2), QStringLiteral("Tags taken from the file."));
    // The loaded texts outlive this test's objects, so they are reset for the tests that follow.
    ResetTextsForTests();
}
