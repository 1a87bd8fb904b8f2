// A kept cue edit opened over the values its track has now: what the
// editor then holds is the copy (every cue, the level, the rows the
// presenter can edit), and only what differs counts as changed; what the
// store does not offer for the track now stays as read.
#include "library/cueeditor/cuecopy.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <vector>

namespace {
constexpr int Rate = 44100;
constexpr qint64 Length = qint64(Rate) * 180;

TCueFile Track() {
    TCueFile f;
    f.ServerPath = QStringLiteral("/Music/Evening.mp3");
    f.Length = Length;
    f.Rate = Rate;
    return f;
}

// The values as a load reads them: cues set from the stores' milliseconds.
TCueEdit Read(const std::vector<std::pair<int, qint64>> &Cues, double Level, QList<TTagRow> Rows) {
    TCueEdit e;
    for (const auto &[i, ms] : Cues)
        e.CueSetFromMs(i, ms, Length, Rate);
    e.Gain = e.GainSaved = Level;
    e.Rows = std::move(Rows);
    return e;
}

QList<TTagRow> StandardRows(const QString &Title) {
    return {{QStringLiteral("title"), Title, 1, false},
            {QStringLiteral("artist"), QStringLiteral("Demo"), 1, false},
            {QStringLiteral("replaygain_t"), QStringLiteral("-6.1 dB"), 1, true},
            {QStringLiteral("bpm"), QStringLiteral("120"), 0, true},
            {QStringLiteral("rating"), QStringLiteral("3"), 0, false}};
}

struct TCase {
    const char *Name;
    std::function<TCueEdit()> ReadNow;   // the track's values when the copy is opened
    std::function<TCueEdit()> HeldAtEnd; // what the editor held when the end kept the copy
    bool Cues, Tags;                     // what the copy changed
};

std::vector<TCase> Cases() {
    const auto atEnd = [] {
        TCueEdit e = Read({{2, 3620}, {6, 10000}}, -2.5, StandardRows(QStringLiteral("Abend = Ende\\n")));
        e.Cues[2].Pos = CuePosFromMs(4100, false, Length, Rate); // intro moved
        e.Cues[0].Pos = 0;                                        // fade-in set at the very start
        e.Cues[6].Pos = -1;                                       // mix point deleted
        e.Gain = -3.25;
        e.MakeRow(QStringLiteral("comment"), QStringLiteral("zwei\nZeilen"), 1, false);
        return e;
    };
    return {
        {"the values as they were before the edit", [] { return Read({{2, 3620}, {6, 10000}}, -2.5, StandardRows(QStringLiteral("Abend = Ende\\n"))); },
         atEnd, true, true},
        {"another hand saved other values since", [] { return Read({{2, 5000}, {9, 170000}}, 0, StandardRows(QStringLiteral("Neu"))); },
         atEnd, true, true},
        {"only the level was changed", [] { return Read({{2, 3620}}, 0, StandardRows(QStringLiteral("A"))); },
         [] {
             TCueEdit e = Read({{2, 3620}}, 0, StandardRows(QStringLiteral("A")));
             e.Gain = 1.5;
             return e;
         },
         true, false},
        {"only a row was changed", [] { return Read({{2, 3620}}, 0, StandardRows(QStringLiteral("A"))); },
         [] { return Read({{2, 3620}}, 0, StandardRows(QStringLiteral("B"))); }, false, true},
        {"the track holds the copy already", [] { return Read({{2, 3620}}, 0, StandardRows(QStringLiteral("A"))); },
         [] { return Read({{2, 3620}}, 0, StandardRows(QStringLiteral("A"))); }, false, false},
        {"the track lost its rows", [] { return Read({{2, 3620}}, 0, {}); },
         [] { return Read({{2, 3620}}, 0, StandardRows(QStringLiteral("A"))); }, false, true},
    };
}

TEST(CueCopyOpened, TheEditorHoldsWhatItHeldAtTheEndAndOnlyTheDifferenceIsChanged) {
    for (const TCase &c : Cases()) {
        SCOPED_TRACE(c.Name);
        const TCueCopy kept = CueCopyOf(c.HeldAtEnd(), Track());
        // Through the copy's file form, as the next start reads it.
        const std::optional<TCueCopy> read = ReadCueCopy(WriteCueCopy(kept));
        ASSERT_TRUE(read);
        TCueEdit e = c.ReadNow();
        const TCueEdit before = e;
        const TCueCopyApplied a = ApplyCueCopy(e, *read, Length, Rate);
        EXPECT_EQ(a.Cues, c.Cues);
        EXPECT_EQ(a.Tags, c.Tags);
        EXPECT_TRUE(CueCopyOf(e, Track()) == kept) << WriteCueCopy(CueCopyOf(e, Track())).toStdString();
        // A cue differs from what the store holds exactly where the copy moved it.
        for (int i = 0; i < e.Cues.size(); ++i) {
            EXPECT_EQ(e.Cues.at(i).Old, before.Cues.at(i).Old) << i;
            EXPECT_EQ(e.Cues.at(i).Modified, e.Cues.at(i).Pos != e.Cues.at(i).Old) << i;
        }
        // The rows the program fills stay as read.
        for (const TTagRow &r : before.Rows)
            if (r.ReadOnly) {
                const auto now = std::find_if(e.Rows.cbegin(), e.Rows.cend(), [&](const TTagRow &R) { return R.Name == r.Name; });
                ASSERT_NE(now, e.Rows.cend());
                EXPECT_EQ(now->Value, r.Value);
                EXPECT_TRUE(now->ReadOnly);
            }
    }
}

// Through the playout system's tag interface a track may not offer a cue or
// a row now: the copy does not put a value there that no save could write.
TEST(CueCopyOpened, ACueOrRowTheStoreDoesNotOfferNowStaysAsRead) {
    TCueEdit held = Read({{3, 2000}}, 0, StandardRows(QStringLiteral("A")));
    held.Cues[3].Pos = CuePosFromMs(2500, false, Length, Rate);
    held.MakeRow(QStringLiteral("artist"), QStringLiteral("Other"), 1, false);
    held.MakeRow(QStringLiteral("title"), QStringLiteral("B"), 1, false);
    const TCueCopy kept = CueCopyOf(held, Track());

    TCueEdit e = Read({{3, 2000}}, 0, StandardRows(QStringLiteral("A")));
    e.ApiMode = true;
    e.Locked = {QStringLiteral("hookin"), QStringLiteral("artist")};
    const TCueCopyApplied a = ApplyCueCopy(e, kept, Length, Rate);
    EXPECT_FALSE(a.Cues);
    EXPECT_TRUE(a.Tags);
    EXPECT_EQ(CueMsFromPos(e.Cues.at(3).Pos, false, Length, Rate), 2000);
    EXPECT_EQ(e.Rows.at(1).Value, QStringLiteral("Demo"));
    EXPECT_EQ(e.Rows.at(0).Value, QStringLiteral("B"));
}
// The copy is text a person may open: one saved back by a text editor with
// CR LF line ends reads as it was written; a level no store can hold is no
// copy to open (said not opened, nothing put into the editor).
TEST(CueCopyOpened, ACopySavedBackWithCrLfReadsAsWrittenAndALevelNoStoreHoldsIsNone) {
    TCueEdit e = Read({{2, 3620}}, -1.5, StandardRows(QStringLiteral("zwei\rZeilen")));
    const TCueCopy kept = CueCopyOf(e, Track());
    QByteArray crlf = WriteCueCopy(kept);
    crlf.replace("\n", "\r\n");
    const std::optional<TCueCopy> read = ReadCueCopy(crlf);
    ASSERT_TRUE(read);
    EXPECT_TRUE(*read == kept);
    for (const char *level : {"nan", "inf", "-inf"}) {
        QByteArray bad = WriteCueCopy(kept);
        bad.replace("level=-1.5", QByteArray("level=") + level);
        ASSERT_NE(bad, WriteCueCopy(kept));
        EXPECT_FALSE(ReadCueCopy(bad)) << level;
    }
}
} // namespace
