// The cue and tag editor's values against the test server's track database:
// a new file's rows, a level-only save, hostile tag text under both
// sql_modes, NULL and blank values, cue columns of odd types; and the
// position arithmetic at both common rates.
#include "library/cueeditor/cuestore.h"
#include "backend/requests/tagapi.h"
#include "../db/dbtestutil.h"
#include "support/stallproxy.h"

#include "core/db/dbconnection.h"
#include "core/texts/texts.h"
#include "platform/audio/audiotypes.h"

#include <QSqlRecord>

namespace {

TEST(CueEdit, PositionsRoundTripAtBothRates) {
    for (int rate : {44100, 48000}) {
        const qint64 len = qint64(rate) * 180;
        for (qint64 ms : {0LL, 1LL, 7LL, 999LL, 4000LL, 12345LL, 176000LL, 179999LL}) {
            for (bool toEnd : {false, true}) {
                const qint64 pos = CuePosFromMs(ms, toEnd, len, rate);
                ASSERT_GE(pos, 0) << rate << " " << ms;
                EXPECT_EQ(CueMsFromPos(pos, toEnd, len, rate), ms) << rate << " " << ms << " " << toEnd;
            }
        }
        // "mixstart" 4000 on a 180 s file lies at 176 s; more than the file is unset.
        EXPECT_DOUBLE_EQ(CueSecs(CuePosFromMs(4000, true, len, rate), rate), 176.0);
        EXPECT_EQ(CuePosFromMs(181000, true, len, rate), -1);
        EXPECT_EQ(CuePosFromMs(-1, false, len, rate), -1);
        EXPECT_EQ(CueMsFromPos(-1, true, len, rate), -1);
    }
}

class CueStore : public ::testing::Test {
protected:
    void SetUp() override {
        KV_REQUIRE_RIG("KV_MYSQL_HOST");
        Dir.InstallLanguageFiles();
        ASSERT_TRUE(RigConnect(Db));
        RigTempTables(Db);
        B.Db = &Db;
        B.Now = [] { return QDateTime(QDate(2026, 12, 15), QTime(6, 0)); };
        B.FileTime = [](QDateTime &T) {
            T = QDateTime(QDate(2024, 12, 31), QTime(12, 0));
            return true;
        };
        F.ServerPath = QStringLiteral("/Musik/Lied.mp3");
        F.DrivePath = QStringLiteral("E:\\Musik\\Lied.mp3");
        F.Rate = 44100;
        F.Length = 180LL * 44100;
    }
    QVariantList Row(const QString &Columns, const QString &Table = QStringLiteral("tracks2")) {
        QSqlQuery q(Db.Database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT %1 FROM %2").arg(Columns, Table))) << q.lastError().text().toStdString();
        QVariantList out;
        int rows = 0;
        while (q.next()) {
            ++rows;
            for (int i = 0; i < q.record().count(); ++i)
                out << q.value(i);
        }
        EXPECT_EQ(rows, 1) << Table.toStdString();
        return out;
    }
    static bool Said(const TCueSays &S, const char *Key) {
        for (const TCueSay &s : S)
            if (s.Text == Tr(QLatin1String(Key)))
                return true;
        return false;
    }
    void SetCue(TCueEdit &E, int I, qint64 Ms) {
        TpCuePoint &c = E.Cues[I];
        c.Pos = CuePosFromMs(Ms, c.ToEnd, F.Length, F.Rate);
        c.Modified = c.Pos != c.Old;
        E.CuesModified = true;
    }
    void SetRow(TCueEdit &E, const QString &Name, const QString &Value) {
        E.MakeRow(Name, Value, -1, false);
        E.TagsModified = true;
    }
    TProgramDir Dir;
    TDBConnection Db;
    TCueBackends B;
    TCueFile F;
};

// A file the database does not know: the first save writes one tracks2 row
// with all ten cues and the level, and one taginfo row; later saves update.
TEST_F(CueStore, ANewFileGetsItsTwoRowsThenUpdates) {
    TCueEdit E;
    TCueSays s = CueLoad(E, F, B);
    EXPECT_TRUE(Said(s, "Tags-Load-Err-Msg"));
    EXPECT_TRUE(Said(s, "Cue-Load-NoDB-Spk"));
    EXPECT_EQ(E.TrackId, -1);
    EXPECT_FALSE(E.ApiMode);
    ASSERT_EQ(E.Rows.size(), 12);
    SetCue(E, 2, 12500);  // intro
    SetCue(E, 7, 8000);   // outro, 8 s before the end
    E.Gain = -2.5;
    s = CueSave(E, F, B);
    EXPECT_TRUE(Said(s, "Cues-Save-OK"));
    ASSERT_GT(E.TrackId, 0);
    EXPECT_FALSE(E.CuesModified);
    EXPECT_FALSE(E.Cues.at(2).Modified);
    EXPECT_EQ(Row(QStringLiteral("fn, valid, rating, fadein, intro, hookin, mixstart, outro, cueout, level")),
              (QVariantList{QStringLiteral("e:\\Musik\\Lied.mp3"), 1, 0, -1, 12500, -1, -1, 8000, -1, -2.5}));
    const QVariantList tag = Row(QStringLiteral("track_id, length, modified_len"), QStringLiteral("taginfo"));
    EXPECT_EQ(tag.value(0).toInt(), E.TrackId);
    EXPECT_EQ(tag.value(1).toInt(), 180000);
    EXPECT_NEAR(tag.value(2).toDouble(), 45657.5, 1e-6);

    // Loaded again: the same values; then only a changed cue is written.
    TCueEdit L;
    CueLoad(L, F, B);
    EXPECT_EQ(L.TrackId, E.TrackId);
    EXPECT_EQ(CueMsFromPos(L.Cues.at(7).Pos, true, F.Length, F.Rate), 8000);
    EXPECT_DOUBLE_EQ(L.Gain, -2.5);
    RigExec(Db, QStringLiteral("UPDATE tracks2 SET intro = 777"));
    SetCue(L, 5, 3000); // mixstart
    EXPECT_TRUE(Said(CueSave(L, F, B), "Cues-Save-OK"));
    EXPECT_EQ(Row(QStringLiteral("intro, mixstart, level")), (QVariantList{777, 3000, -2.5}));
}

// Only the level changed: one UPDATE with the level alone.
TEST_F(CueStore, ALevelOnlySaveWritesTheLevelAlone) {
    RigExec(Db, QStringLiteral("INSERT INTO tracks2 (track_id, fn, intro, level) VALUES (5, 'E:\\\\Musik\\\\Lied.mp3', 4000, 1.5)"));
    RigExec(Db, QStringLiteral("INSERT INTO taginfo (track_id, title) VALUES (5, 'Lied')"));
    TCueEdit E;
    CueLoad(E, F, B);
    ASSERT_EQ(E.TrackId, 5);
    EXPECT_DOUBLE_EQ(E.Gain, 1.5);
    // Someone else moved the intro meanwhile: the level save leaves it.
    RigExec(Db, QStringLiteral("UPDATE tracks2 SET intro = 5000"));
    E.Gain = -3.2;
    EXPECT_TRUE(Said(CueSave(E, F, B), "Cues-Save-OK"));
    EXPECT_EQ(Row(QStringLiteral("intro, level")), (QVariantList{5000, -3.2}));
    // Nothing changed: nothing is written, nothing said.
    RigExec(Db, QStringLiteral("UPDATE tracks2 SET level = 9"));
    EXPECT_TRUE(CueSave(E, F, B).isEmpty());
    EXPECT_EQ(Row(QStringLiteral("level")), (QVariantList{9.0}));
}

// Tag text that would break a statement built by hand arrives as typed,
// whether backslashes escape or not.
TEST_F(CueStore, HostileTagTextUnderBothSqlModes) {
    const QString hostile = QStringLiteral("O'Brien \\' \" ` ; DROP TABLE tracks2; -- \\\\ Ünïcødé ♫");
    const QString shortHostile = QStringLiteral(" d'e\\' \" `;-- ");
    for (const char *mode : {"DEFAULT", "'NO_BACKSLASH_ESCAPES'"}) {
        RigExec(Db, QStringLiteral("SET SESSION sql_mode = DEFAULT"));
        RigExec(Db, QStringLiteral("DELETE FROM tracks2"));
        RigExec(Db, QStringLiteral("DELETE FROM taginfo"));
        RigExec(Db, QStringLiteral("INSERT INTO tracks2 (track_id, fn) VALUES (8, 'E:\\\\Musik\\\\Lied.mp3')"));
        RigExec(Db, QStringLiteral("INSERT INTO taginfo (track_id) VALUES (8)"));
        RigExec(Db, QStringLiteral("SET SESSION sql_mode = %1").arg(QLatin1String(mode)));
        TCueEdit E;
        CueLoad(E, F, B);
        ASSERT_EQ(E.TrackId, 8) << mode;
        SetRow(E, QStringLiteral("title"), hostile);
        SetRow(E, QStringLiteral("artist"), hostile);
        SetRow(E, QStringLiteral("language"), shortHostile);
        const TCueSays s = CueSave(E, F, B);
        EXPECT_TRUE(Said(s, "Tags-Save-OK")) << mode;
        EXPECT_FALSE(E.TagsModified);
        EXPECT_EQ(Row(QStringLiteral("title, artist"), QStringLiteral("taginfo")), (QVariantList{hostile, hostile}))
            << mode;
        EXPECT_EQ(Row(QStringLiteral("language")), (QVariantList{shortHostile.trimmed()})) << mode;
    }
}

// Blank tags are written as NULL, the counters rating and gender as 0 (the
// playout system keeps them NOT NULL, also under strict mode); tag texts
// keep their blanks, the track table's are trimmed. NULL cue columns and
// cue columns of types that hold no whole milliseconds load as unset.
TEST_F(CueStore, NullAndBlankValues) {
    RigExec(Db, QStringLiteral("SET SESSION sql_mode = 'STRICT_ALL_TABLES'"));
    RigExec(Db, QStringLiteral("ALTER TABLE tracks2 MODIFY hookin VARCHAR(16) NULL, MODIFY hookout BIGINT NULL, "
                               "MODIFY mixpoint DOUBLE NULL"));
    RigExec(Db, QStringLiteral("INSERT INTO tracks2 (track_id, fn, fadein, cuein, hookin, hookout, mixpoint, rating, "
                               "language, level) VALUES (3, 'E:\\\\Musik\\\\Lied.mp3', 0, NULL, ' 3000 ', 4000, 5000, "
                               "2, 'de', NULL)"));
    RigExec(Db, QStringLiteral("INSERT INTO taginfo (track_id, title, comment, genre) VALUES (3, 'Lied', 'alt', NULL)"));
    TCueEdit E;
    CueLoad(E, F, B);
    ASSERT_EQ(E.TrackId, 3);
    EXPECT_EQ(E.Cues.at(0).Pos, 0);  // 0 is set, at the very start
    EXPECT_EQ(E.Cues.at(1).Pos, -1); // NULL
    EXPECT_EQ(CueMsFromPos(E.Cues.at(3).Pos, false, F.Length, F.Rate), 3000);
    EXPECT_EQ(E.Cues.at(4).Pos, -1); // a large integer column
    EXPECT_EQ(E.Cues.at(6).Pos, -1); // a floating-point column
    EXPECT_DOUBLE_EQ(E.Gain, 0.0);
    SetRow(E, QStringLiteral("comment"), QStringLiteral("   "));
    SetRow(E, QStringLiteral("title"), QStringLiteral("  Lied  "));
    SetRow(E, QStringLiteral("rating"), QString());
    SetRow(E, QStringLiteral("language"), QStringLiteral("  en "));
    EXPECT_TRUE(Said(CueSave(E, F, B), "Tags-Save-OK"));
    const QVariantList tag = Row(QStringLiteral("title, comment, genre, modified_tag"), QStringLiteral("taginfo"));
    EXPECT_EQ(tag.value(0).toString(), QStringLiteral("  Lied  "));
    EXPECT_TRUE(tag.value(1).isNull());
    EXPECT_TRUE(tag.value(2).isNull());
    EXPECT_NEAR(tag.value(3).toDouble(), 46371.25, 1e-6);
    const QVariantList track = Row(QStringLiteral("rating, language, gender"));
    EXPECT_EQ(track.value(0).toInt(), 0);
    EXPECT_EQ(track.value(1).toString(), QStringLiteral("en"));
    EXPECT_FALSE(track.value(0).isNull());
}

// Cues and tags are saved in one transaction: a tag update that fails
// leaves the cues of before in the database, every change stays, and the
// error is the last thing said (no success before or after it). A new
// file whose tag rows fail gets no row at all.
TEST_F(CueStore, ASaveWhoseTagUpdateFailsWritesNothing) {
    RigExec(Db, QStringLiteral("INSERT INTO tracks2 (track_id, fn, intro, level) VALUES (6, 'E:\\\\Musik\\\\Lied.mp3', 4000, 1.5)"));
    RigExec(Db, QStringLiteral("INSERT INTO taginfo (track_id, title) VALUES (6, 'Lied')"));
    TCueEdit E;
    CueLoad(E, F, B);
    ASSERT_EQ(E.TrackId, 6);
    // The tag table cannot take the update any more.
    RigExec(Db, QStringLiteral("ALTER TABLE taginfo DROP COLUMN modified_tag"));
    SetCue(E, 2, 9000);
    SetRow(E, QStringLiteral("title"), QStringLiteral("Neu"));
    const TCueSays s = CueSave(E, F, B);
    ASSERT_FALSE(s.isEmpty());
    EXPECT_EQ(s.last().Text, Tr(QStringLiteral("Cues-Save-Err")));
    EXPECT_FALSE(Said(s, "Cues-Save-OK"));
    EXPECT_FALSE(Said(s, "Tags-Save-OK"));
    EXPECT_EQ(Row(QStringLiteral("intro, level")), (QVariantList{4000, 1.5}));
    EXPECT_EQ(Row(QStringLiteral("title"), QStringLiteral("taginfo")), (QVariantList{QStringLiteral("Lied")}));
    EXPECT_TRUE(E.CuesModified);
    EXPECT_TRUE(E.TagsModified);
    EXPECT_TRUE(E.Cues.at(2).Modified);

    // A file without rows: neither row is written when its tags fail.
    RigExec(Db, QStringLiteral("DELETE FROM tracks2"));
    RigExec(Db, QStringLiteral("DELETE FROM taginfo"));
    TCueEdit N;
    CueLoad(N, F, B);
    ASSERT_EQ(N.TrackId, -1);
    SetCue(N, 2, 9000);
    SetRow(N, QStringLiteral("title"), QStringLiteral("Neu"));
    const TCueSays n = CueSave(N, F, B);
    ASSERT_FALSE(n.isEmpty());
    EXPECT_EQ(n.last().Text, Tr(QStringLiteral("Cues-Save-Err")));
    EXPECT_EQ(N.TrackId, -1);
    EXPECT_EQ(RigColumn(Db, TSQLText(QStringLiteral("SELECT COUNT(*) FROM tracks2"))).value(0).toInt(), 0);
    EXPECT_EQ(RigColumn(Db, TSQLText(QStringLiteral("SELECT COUNT(*) FROM taginfo"))).value(0).toInt(), 0);
}

// A track database that stops answering before a save: said as no answer
// (its time-out), not as a database that is not connected; every change
// stays. A cue and a tag row alike.
TEST_F(CueStore, ASaveTheDatabaseDoesNotAnswerIsSaidAsNoAnswer) {
    SetDBTimeoutsForTests(2, 2);
    struct TReset {
        ~TReset() { SetDBTimeoutsForTests(0, 0); }
    } reset;
    for (const bool cue : {true, false}) {
        SCOPED_TRACE(cue ? "a cue" : "a tag row");
        TStallProxy relay(RigEnv("KV_MYSQL_PORT").toInt());
        TDBConnection slow;
        ASSERT_TRUE(DBConnect(slow, QStringLiteral("127.0.0.1"), QString::number(relay.Port), RigEnv("KV_MYSQL_DB"),
                              RigEnv("KV_MYSQL_USER"), RigEnv("KV_MYSQL_PASS")));
        RigTempTables(slow);
        RigExec(slow, QStringLiteral("INSERT INTO tracks2 (track_id, fn, intro, level) VALUES "
                                     "(5, 'e:\\\\Musik\\\\Lied.mp3', -1, 0)"));
        TCueBackends b = B;
        b.Db = &slow;
        TCueEdit E;
        CueLoad(E, F, b);
        ASSERT_EQ(E.TrackId, 5);
        if (cue)
            SetCue(E, 2, 12500);
        else
            SetRow(E, QStringLiteral("Kommentar"), QStringLiteral("neu"));
        relay.Hold();
        const TCueSays s = CueSave(E, F, b);
        QStringList said;
        for (const TCueSay &l : s)
            said << l.Text;
        EXPECT_TRUE(Said(s, "Cues-Save-NoAnswer")) << said.join(QStringLiteral(" / ")).toStdString();
        EXPECT_TRUE(cue ? E.CuesModified : E.TagsModified);
        relay.Release();
    }
}

// Voice tracks without a row are never written; a file outside every mapped
// root has no key and gets no row with an empty name.
TEST_F(CueStore, WhatIsNeverWritten) {
    TCueFile vt = F;
    vt.ServerPath = QStringLiteral("/VT/vt - Moderation.mp3");
    vt.DrivePath = QStringLiteral("E:\\VT\\vt - Moderation.mp3");
    TCueEdit E;
    CueLoad(E, vt, B);
    EXPECT_TRUE(E.VTOrMessage);
    SetCue(E, 0, 100);
    EXPECT_TRUE(Said(CueSave(E, vt, B), "Cue-VT-NoSave-Spk"));
    EXPECT_FALSE(E.CuesModified);

    TCueFile outside = F;
    outside.DrivePath.clear();
    TCueEdit O;
    CueLoad(O, outside, B);
    SetCue(O, 2, 5000);
    EXPECT_TRUE(Said(CueSave(O, outside, B), "Cues-Save-NoRoot"));
    EXPECT_TRUE(O.CuesModified);
    EXPECT_TRUE(RigColumn(Db, TSQLText("SELECT COUNT(*) FROM tracks2")).value(0).toInt() == 0);
}
} // namespace

namespace {
// The playout system's tag interface over one file's attributes in memory;
// the value helpers are the program's own.
class TFakeTags : public TRadioBOSSTags {
public:
    TTagBlob Blob;
    bool Answers = true;
    QString Refusal; // WriteBlob's reason when set
    QString ReadWords; // the playout's own words instead of the tags (Answers false)
    QString WriteWords; // its own words when it refuses a write
    int Writes = 0;
    QString LastRefusal() const override { return !Answers ? ReadWords : Refusal.isEmpty() ? QString() : WriteWords; }
    bool Read(const QString &, QStringList *Vals, TTarget) override {
        Vals->clear();
        if (!Answers)
            return false;
        for (int i = 0; i < Blob.Count(); ++i)
            Vals->append(AttrToColumn(Blob.GetName(i)) + QLatin1Char('=') + TagValueEscape(Blob.GetValue(i)));
        return true;
    }
    bool ReadBlob(const QString &, TTagBlob *B, TTarget) override {
        *B = Blob;
        return Answers;
    }
    bool WriteBlob(const QString &, const TTagBlob *B, QString &Reason, TTarget) override {
        ++Writes;
        Reason = Refusal;
        if (!Refusal.isEmpty())
            return false;
        Blob = *B;
        return true;
    }
};

class CueApi : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        Tags = std::make_shared<TFakeTags>();
        B.Tags = Tags;
        F.ServerPath = QStringLiteral("/Musik/Lied.mp3");
        F.DrivePath = QStringLiteral("E:\\Musik\\Lied.mp3");
        F.Rate = 48000;
        F.Length = 180LL * 48000;
        for (const auto &[n, v] : {std::pair{"Artist", "Anna"}, {"Title", "Lied"}, {"Start", "250"},
                                   {"Intro", "12000"}, {"Mix", "4000"}, {"Level", "-1,5"}, {"Rating", "3"}})
            Tags->Blob.Put(QLatin1String(n), QLatin1String(v));
    }
    TProgramDir Dir;
    std::shared_ptr<TFakeTags> Tags;
    TCueBackends B;
    TCueFile F;
};
} // namespace

// Without a database the values come through the tag interface; a cue it
// does not offer for the file is locked and never sent; only changed cues,
// the level and (when changed) the tag rows go back; a refused write keeps
// the changes.
TEST_F(CueApi, LoadsLocksAndWritesOnlyWhatItOffers) {
    TCueEdit E;
    const TCueSays s = CueLoad(E, F, B);
    ASSERT_TRUE(E.ApiMode);
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s.first().Text, Tr(QStringLiteral("Cue-Load-API-Spk-1"))); // hookin and more are not offered
    EXPECT_EQ(CueMsFromPos(E.Cues.at(1).Pos, false, F.Length, F.Rate), 250);   // cuein = "Start"
    EXPECT_EQ(CueMsFromPos(E.Cues.at(2).Pos, false, F.Length, F.Rate), 12000); // intro
    EXPECT_EQ(CueMsFromPos(E.Cues.at(6).Pos, true, F.Length, F.Rate), 4000);   // mixpoint, before the end
    EXPECT_DOUBLE_EQ(E.Gain, -1.5);
    EXPECT_TRUE(E.CueLocked(3));
    EXPECT_FALSE(E.CueLocked(2));

    // The intro moved, a locked cue "set" (it cannot be by keys; it must not
    // be sent either), the title edited.
    E.Cues[2].Pos = CuePosFromMs(15000, false, F.Length, F.Rate);
    E.Cues[2].Modified = true;
    E.Cues[3].Pos = CuePosFromMs(1000, false, F.Length, F.Rate);
    E.Cues[3].Modified = true;
    E.CuesModified = true;
    E.Gain = 2.0;
    E.MakeRow(QStringLiteral("title"), QStringLiteral("Lied <neu> & \"mehr\""), -1, false);
    E.TagsModified = true;

    // Refused as too long: said, nothing lost.
    Tags->Refusal = QStringLiteral("size");
    TCueSays r = CueSave(E, F, B);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.first().Text, Tr(QStringLiteral("Cues-Save-API-Size")));
    EXPECT_TRUE(E.CuesModified);
    EXPECT_TRUE(E.TagsModified);
    EXPECT_TRUE(E.Cues.at(2).Modified);

    Tags->Refusal.clear();
    r = CueSave(E, F, B);
    EXPECT_EQ(r.first().Text, Tr(QStringLiteral("Cues-Save-OK")));
    EXPECT_EQ(Tags->Blob.Get(QStringLiteral("Intro")), QStringLiteral("15000"));
    EXPECT_FALSE(Tags->Blob.Has(QStringLiteral("HookIn")));
    EXPECT_EQ(Tags->Blob.Get(QStringLiteral("Level")), QStringLiteral("2,0")); // in the form the file had
    EXPECT_EQ(Tags->Blob.Get(QStringLiteral("Title")), QStringLiteral("Lied <neu> & \"mehr\""));
    EXPECT_EQ(Tags->Blob.Get(QStringLiteral("Start")), QStringLiteral("250")); // unchanged, not rewritten
    EXPECT_FALSE(E.CuesModified);
    EXPECT_FALSE(E.TagsModified);
    EXPECT_EQ(E.Cues.at(2).Old, E.Cues.at(2).Pos);

    // No answer at load: said, the cues unset, the standard rows empty.
    Tags->Answers = false;
    TCueEdit N;
    const TCueSays n = CueLoad(N, F, B);
    EXPECT_EQ(n.first().Text, Tr(QStringLiteral("Cue-Load-API-Err-Spk")));
    EXPECT_EQ(N.Cues.at(2).Pos, -1);
    EXPECT_EQ(N.Rows.size(), 12);

    // Its own words instead of the tags: said as it gave them.
    ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
    struct TReset {
        ~TReset() { ResetTextsForTests(); }
    } reset;
    Tags->ReadWords = QStringLiteral("Error: file not found");
    TCueEdit W;
    const TCueSays w = CueLoad(W, F, B);
    ASSERT_FALSE(w.isEmpty());
    EXPECT_TRUE(w.first().Text.contains(QStringLiteral("Error: file not found"))) << w.first().Text.toStdString();
    EXPECT_NE(w.first().Text, Tr(QStringLiteral("Cue-Load-API-Err-Spk")));
}

// A write the playout system refuses in its own words is said with them;
// one refused without words is said as refused; nothing is lost either way.
TEST_F(CueApi, ARefusedSaveIsSaidInThePlayoutsOwnWords) {
    ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
    struct TReset {
        ~TReset() { ResetTextsForTests(); }
    } reset;
    TCueEdit E;
    CueLoad(E, F, B);
    ASSERT_TRUE(E.ApiMode);
    E.Cues[2].Pos = CuePosFromMs(15000, false, F.Length, F.Rate);
    E.Cues[2].Modified = true;
    E.CuesModified = true;

    Tags->Refusal = QStringLiteral("err");
    Tags->WriteWords = QStringLiteral("Error: file is in use");
    TCueSays r = CueSave(E, F, B);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.first().Text, TransLang(QStringLiteral("Cues-Save-API-Ref"), {Tags->WriteWords}));
    EXPECT_TRUE(r.first().Text.contains(Tags->WriteWords));
    EXPECT_TRUE(E.CuesModified);

    Tags->WriteWords.clear();
    r = CueSave(E, F, B);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.first().Text, Tr(QStringLiteral("Cues-Save-API-Err")));
    EXPECT_TRUE(E.Cues.at(2).Modified);
}
