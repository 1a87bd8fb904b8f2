// SQL builders: the statement text with placeholders, the bound values, the
// classic rendering for logs, and the same statements run on the test server.
#include "core/db/sqltext.h"
#include "dbtestutil.h"

namespace {

// A value reaches SQL in two ways that must agree: SQLValueText writes a quoted literal, while
// SQLValue writes a placeholder and binds the value. Each row feeds both and compares them with
// one expected literal, so the text in a log and the bound statement mean the same.
TEST(SqlText, LiteralsByColumnType) {
    // A backslash goes before a quote, a double quote, a backquote and another backslash, then
    // single quotes enclose the result: O'Neil\Band becomes 'O\'Neil\\Band'.
    EXPECT_EQ(SQLQuoteStr(QStringLiteral("O'Neil\\Band")), QStringLiteral("'O\\'Neil\\\\Band'"));
    EXPECT_EQ(SQLQuoteStr(QStringLiteral("a\"b`c")), QStringLiteral("'a\\\"b\\`c'"));
    // The column type decides the conversion. Floats are read in German notation, where the dot
    // groups digits and the comma is the decimal sign: 1.234,5 becomes 1234.5, but 1.5 becomes 15.
    // An empty number becomes 0, and an empty date or 30.12.1899 becomes 0000-00-00. Integers lose
    // their outer blanks while text keeps them, and text in an integer column is escaped and
    // passed on, not rejected.
    struct Case {
        QString Value;
        TFieldType Type;
        QString Literal;
    } cases[] = {
        {QStringLiteral(" 42 "), ftInteger, QStringLiteral("'42'")},
        {QString(), ftInteger, QStringLiteral("'0'")},
        {QStringLiteral("  "), ftLargeint, QStringLiteral("'0'")},
        {QStringLiteral("1.234,5"), ftFloat, QStringLiteral("'1234.5'")},
        {QStringLiteral("1.5"), ftFloat, QStringLiteral("'15'")},
        {QString(), ftCurrency, QStringLiteral("'0'")},
        {QStringLiteral("24.12.2024"), ftDate, QStringLiteral("'2024-12-24'")},
        {QStringLiteral("30.12.1899"), ftDate, QStringLiteral("'0000-00-00'")},
        {QString(), ftDate, QStringLiteral("'0000-00-00'")},
        {QStringLiteral("24.12.2024 18:30:00"), ftDateTime, QStringLiteral("'2024-12-24 18:30:00'")},
        {QString(), ftDateTime, QStringLiteral("'0000-00-00'")},
        {QStringLiteral("anything"), ftBlob, QStringLiteral("''")},
        {QStringLiteral(" a b "), ftString, QStringLiteral("' a b '")},
        {QString(), ftString, QStringLiteral("''")},
        {QStringLiteral(" x "), ftUnknown, QStringLiteral("' x '")},
        {QStringLiteral("it's"), ftInteger, QStringLiteral("'it\\'s'")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SQLValueText(c.Value, c.Type), c.Literal) << c.Value.toStdString() << " type " << c.Type;
        const TSQLText v = SQLValue(c.Value, c.Type);
        EXPECT_EQ(v.Text, QStringLiteral("?"));
        // Ends the test on a wrong count, because the lines below read Values[0].
        ASSERT_EQ(v.Values.size(), 1);
        EXPECT_EQ(SQLQuoteStr(v.Values[0].toString()), c.Literal);
        // QString keeps null and empty apart. An invalid variant also gives a null string here, so
        // a value that was never filled in fails as well.
        EXPECT_FALSE(v.Values[0].toString().isNull()) << "an empty value must not be bound as NULL";
    }
}

TEST(SqlText, IdentifiersAndJoinWords) {
    // Outer blanks are trimmed from both names. The table alias stays unquoted, whereas
    // SQLFieldRef below puts backquotes around its alias.
    EXPECT_EQ(SQLTable(QStringLiteral(" tracks2 "), QStringLiteral(" t ")), QStringLiteral("`tracks2` AS t"));
    // A name that already carries its backquotes gets no second pair, so a caller may pass either
    // form.
    EXPECT_EQ(SQLTable(QStringLiteral("`tracks2`")), QStringLiteral("`tracks2`"));
    EXPECT_EQ(SQLFieldRef(QStringLiteral("fn"), QStringLiteral("tracks2"), QStringLiteral("f"), sjComma),
              QStringLiteral("`tracks2`.`fn` AS `f`, "));
    // The index is the numeric join code that SQLFieldRef takes as its last argument: code 3
    // appends " AND ". Renumbering the codes breaks this table.
    const QString joins[] = {"", " ", ", ", " AND ", " OR ", " = ", " < ", " <= ", " > ", " >= ", " <> "};
    for (unsigned char j = 0; j <= 10; ++j)
        EXPECT_EQ(SQLFieldRef(QStringLiteral("x"), QString(), QString(), j), QStringLiteral("`x`") + joins[j]);
    // A name can never close its quotes early.
    EXPECT_EQ(SQLFieldRef(QStringLiteral("a`; DROP TABLE t; --")), QStringLiteral("`a``; DROP TABLE t; --`"));
    // Backquotes at both ends do not count as quoting when another one stands inside. The name is
    // then treated as raw: its three backquotes are doubled and a new pair encloses the result.
    EXPECT_EQ(SQLFieldRef(QStringLiteral("`a` b`")), QStringLiteral("```a`` b```"));
}

// One condition, already built when the table is made, with the three forms it must have. Name
// only labels a failure.
struct CondCase {
    const char *Name;
    TSQLText Sql;
    QString Text;        // with placeholders
    // Listed in the order of the placeholders, since binding goes by position. A condition that
    // repeats a value for two columns lists it twice.
    QVariantList Values; // bound
    QString Rendered;    // classic form for logs
};

// The number after the column type is the operator, 0 to 16. Operators 1 to 3 add their own % and
// escape the wildcards in the value; 4 keeps % and _ as wildcards and escapes only the exclamation
// mark. Operator 16 splits text at blanks and drops empty parts, so "rock  live" gives two
// patterns, but on a number column "1 2" stays one. With several columns each word must occur in
// at least one of them, which binds a, a, b, b for "a b".
QList<CondCase> ConditionCases() {
    const QString s = QStringLiteral("`x`");
    // Follows each LIKE pattern and makes the exclamation mark the escape character. For "ends
    // with", a% becomes %a!%: the first % is a wildcard, the second a plain character.
    const QString E = SqlLikeEscape;
    return {
        {"eq", SQLCondition("x", "a'b", ftString, 0), s + " = ?", {"a'b"}, s + " = 'a\\'b'"},
        {"ends", SQLCondition("x", "a%", ftString, 1), s + " LIKE ?" + E, {"%a!%"}, s + " LIKE '%a!%'" + E},
        {"starts", SQLCondition("x", "a_", ftString, 2), s + " LIKE ?" + E, {"a!_%"}, s + " LIKE 'a!_%'" + E},
        {"contains", SQLCondition("x", "a!", ftString, 3), s + " LIKE ?" + E, {"%a!!%"}, s + " LIKE '%a!!%'" + E},
        {"own wildcards", SQLCondition("x", "a%b_!", ftString, 4), s + " LIKE ?" + E, {"a%b_!!"},
         s + " LIKE 'a%b_!!'" + E},
        {"lt", SQLCondition("x", "5", ftInteger, 5), s + " < ?", {"5"}, s + " < '5'"},
        {"le", SQLCondition("x", "5", ftInteger, 6), s + " <= ?", {"5"}, s + " <= '5'"},
        {"gt", SQLCondition("x", "5", ftInteger, 7), s + " > ?", {"5"}, s + " > '5'"},
        {"ge", SQLCondition("x", "5", ftInteger, 8), s + " >= ?", {"5"}, s + " >= '5'"},
        {"ne", SQLCondition("x", "5", ftInteger, 9), s + " <> ?", {"5"}, s + " <> '5'"},
        {"is null", SQLCondition("x", "ignored", ftString, 10), s + " IS NULL", {}, s + " IS NULL"},
        {"null or empty", SQLCondition("x", "", ftString, 11), "(" + s + " IS NULL OR " + s + " = ?)", {""},
         "(`x` IS NULL OR `x` = '')"},
        {"neither", SQLCondition("x", "", ftString, 12), "(( NOT " + s + " IS NULL) AND (" + s + " <> ?))", {""},
         "(( NOT `x` IS NULL) AND (`x` <> ''))"},
        {"between", SQLCondition("x", "1", ftInteger, 13, "", "9"), s + " BETWEEN ? AND ?", {"1", "9"},
         s + " BETWEEN '1' AND '9'"},
        {"fragment", SQLCondition("x", "IN (1, 2)", ftInteger, 14), s + " IN (1, 2)", {}, s + " IN (1, 2)"},
        {"fragment bound", SQLConditionFragment("x", TSQLText("IN (") + SQLValue("3", ftInteger) + ")"),
         s + " IN (?)", {"3"}, s + " IN ('3')"},
        {"set null", SQLCondition("x", " ", ftString, 15), s + " = NULL", {}, s + " = NULL"},
        {"set value", SQLCondition("x", "v", ftString, 15), s + " = ?", {"v"}, s + " = 'v'"},
        {"words", SQLCondition("title", "rock  live", ftString, 16, "taginfo"),
         "((`taginfo`.`title` LIKE ?" + E + ") AND (`taginfo`.`title` LIKE ?" + E + "))", {"%rock%", "%live%"},
         "((`taginfo`.`title` LIKE '%rock%'" + E + ") AND (`taginfo`.`title` LIKE '%live%'" + E + "))"},
        {"one word", SQLCondition("x", "rock", ftString, 16), s + " LIKE ?" + E, {"%rock%"},
         s + " LIKE '%rock%'" + E},
        {"words on a number", SQLCondition("x", "1 2", ftInteger, 16), s + " LIKE ?" + E, {"%1 2%"},
         s + " LIKE '%1 2%'" + E},
        {"any, no column", SQLConditionAny({}, "a", ftString, 0, "t"), "", {}, ""},
        {"any, one column", SQLConditionAny({"artist"}, "a", ftString, 0, "t"), "`t`.`artist` = ?", {"a"},
         "`t`.`artist` = 'a'"},
        {"any, two words", SQLConditionAny({"artist", "title"}, "a b", ftString, 16, "t"),
         "(((`t`.`artist` LIKE ?" + E + ") OR (`t`.`title` LIKE ?" + E + ")) AND ((`t`.`artist` LIKE ?" + E +
             ") OR (`t`.`title` LIKE ?" + E + ")))",
         {"%a%", "%a%", "%b%", "%b%"},
         "(((`t`.`artist` LIKE '%a%'" + E + ") OR (`t`.`title` LIKE '%a%'" + E + ")) AND ((`t`.`artist` LIKE '%b%'" +
             E + ") OR (`t`.`title` LIKE '%b%'" + E + ")))"},
        {"any, one word", SQLConditionAny({"artist", "title"}, "a", ftString, 16, "t"),
         "(`t`.`artist` LIKE ?" + E + " OR `t`.`title` LIKE ?" + E + ")", {"%a%", "%a%"},
         "(`t`.`artist` LIKE '%a%'" + E + " OR `t`.`title` LIKE '%a%'" + E + ")"},
        {"fields of two tables", SQLConditionFields({MakeSQLField("fn", "tracks2"), MakeSQLField("title", "taginfo")},
                                                    "z", ftString, 0),
         "(`tracks2`.`fn` = ? OR `taginfo`.`title` = ?)", {"z", "z"}, "(`tracks2`.`fn` = 'z' OR `taginfo`.`title` = 'z')"},
    };
}

TEST(SqlText, ConditionsAsTextWithPlaceholders) {
    for (const CondCase &c : ConditionCases()) {
        EXPECT_EQ(c.Sql.Text, c.Text) << c.Name;
        EXPECT_EQ(c.Sql.Values, c.Values) << c.Name;
        // SQLRender puts the quoted values back in place of the placeholders; that form is
        // compared here as text and not sent to the server.
        EXPECT_EQ(SQLRender(c.Sql), c.Rendered) << c.Name;
        // Checks the table's own rows too: a Text and Values that do not fit together fail here
        // even when the builder returns exactly them.
        EXPECT_EQ(c.Sql.Text.count(QLatin1Char('?')), c.Sql.Values.size()) << c.Name;
    }
}

TEST(SqlText, HostileValuesStayOutOfTheText) {
    const QString hostile = QStringLiteral("x'; DROP TABLE tracks2; --");
    // Runs through the operators by number, so one added above 16 is not covered until this bound
    // is raised.
    for (unsigned char op = 0; op <= 16; ++op) {
        if (op == soFragment)
            continue; // a fragment is program-written SQL by definition
        // The hostile text is passed twice because BETWEEN takes its upper bound from the last
        // argument. Operator 16 cuts it into words, and DROP must then be a bound pattern of its
        // own.
        const TSQLText t = SQLCondition(QStringLiteral("fn"), hostile, ftString, op, TblTracks, hostile);
        // The cast makes the operator print as a number; an unsigned char would be streamed as a
        // character.
        EXPECT_FALSE(t.Text.contains(QStringLiteral("DROP"))) << int(op) << " " << t.Text.toStdString();
    }
}

// ---- the same builders on the real server ----

class SqlOnServer : public ::testing::Test {
protected:
    // The order matters. The INSERTs name their tables without a database, so they need the
    // temporary copies to exist first; otherwise they would write to the real tables. A failed
    // connect leaves SetUp before that point. The copies belong to the connection and vanish with
    // it, so no clean-up is written.
    void SetUp() override {
        KV_REQUIRE_RIG("KV_MYSQL_HOST");
        ASSERT_TRUE(RigConnect(Conn));
        RigTempTables(Conn);
        // Four backslashes here are two in the SQL and one in the stored name. Row 2 holds a real
        // % and _ so that the tests can tell an escaped wildcard from an active one, and its NULLs
        // set it apart from row 3 with its rating of 0.
        RigExec(Conn, QStringLiteral(
            "INSERT INTO tracks2 (track_id, fn, rating, lastplayed, cuein, mixpoint) VALUES "
            "(1, 'C:\\\\Music\\\\Rock Live.mp3', 42, '2024-12-24 18:30:00', 1500, 8000),"
            "(2, 'C:\\\\Music\\\\100%_done.mp3', 7, NULL, NULL, NULL),"
            "(3, 'C:\\\\Music\\\\O''Neil\\\\Band.mp3', 0, '2020-01-01 00:00:00', NULL, NULL)"));
        // Row 2 has an empty artist and a NULL title, and its NULL airdate contrasts with the zero
        // date of row 3, so the tests for NULL and for empty pick different rows.
        RigExec(Conn, QStringLiteral(
            "INSERT INTO taginfo (track_id, artist, title, genre, airdate, price, length) VALUES "
            "(1, 'Rock Band', 'Live at Home', 'Rock', '2024-12-24', 1234.50, 240000),"
            "(2, '', NULL, 'Jingle', NULL, 15.00, 5000),"
            "(3, 'O''Neil\\\\Band', 'x', 'Drop', '0000-00-00', NULL, 0)"));
    }
    // Runs a condition over both tables and returns the matching track ids in ascending order. The
    // condition must not be empty, because WHERE is always written, and must name the table for
    // track_id, which both tables have.
    QVariantList Ids(const TSQLText &Cond) {
        // sjEq leaves " = " after the first track_id, so the next SQLFieldRef completes the ON
        // comparison. The left join keeps a track that has no tag row.
        const TSQLText sql = SqlSelect + SQLFieldRef("track_id", TblTracks) + SqlFrom + SQLTable(TblTracks) +
                             SqlLeftJoin + SQLTable(TblTagInfo) + SqlOn + SQLFieldRef("track_id", TblTagInfo, "", sjEq) +
                             SQLFieldRef("track_id", TblTracks) + SqlWhere + Cond + SqlOrderBy +
                             SQLFieldRef("track_id", TblTracks);
        QVariantList ids;
        for (const QVariant &v : RigColumn(Conn, sql))
            ids.append(v.toInt());
        return ids;
    }
    // Declared before Conn, so it is created first and destroyed last and outlives the connection.
    TProgramDir Dir;
    TDBConnection Conn;
};

// Sends the conditions with bound values, so the server's own reading of types, escapes and
// collation decides. Two rows worth tracing: "ne" with an empty value compares with 0 and finds
// ratings 42 and 7, and "datetime range" finds row 3 exactly on its lower bound, since BETWEEN
// includes both ends.
TEST_F(SqlOnServer, EveryOperatorAndFieldKindSelectsTheRightRows) {
    const QString k = TblTracks, t = TblTagInfo;
    struct Case {
        const char *Name;
        TSQLText Cond;
        // Must be ascending, as Ids sorts by track_id.
        QVariantList Ids;
    } cases[] = {
        {"eq text", SQLCondition("fn", "C:\\Music\\O'Neil\\Band.mp3", ftString, 0, k), {3}},
        {"ends with", SQLCondition("fn", "Band.mp3", ftString, 1, k), {3}},
        {"starts with, literal %", SQLCondition("fn", "C:\\Music\\100%", ftString, 2, k), {2}},
        {"starts with, literal _", SQLCondition("fn", "C:\\Music\\R_ck", ftString, 2, k), {}},
        {"contains %_", SQLCondition("fn", "%_", ftString, 3, k), {2}},
        {"contains backslash", SQLCondition("fn", "'Neil\\B", ftString, 3, k), {3}},
        {"own wildcards", SQLCondition("fn", "C:\\Music\\R%", ftString, 4, k), {1}},
        {"own wildcard _", SQLCondition("fn", "%\\_00!_done.mp3", ftString, 4, k), {}},
        {"lt", SQLCondition("rating", "8", ftInteger, 5, k), {2, 3}},
        {"le", SQLCondition("rating", "7", ftInteger, 6, k), {2, 3}},
        {"gt", SQLCondition("rating", " 7 ", ftInteger, 7, k), {1}},
        {"ge", SQLCondition("rating", "42", ftInteger, 8, k), {1}},
        {"ne", SQLCondition("rating", "", ftInteger, 9, k), {1, 2}},
        {"is null", SQLCondition("title", "", ftString, 10, t), {2}},
        {"null or empty", SQLCondition("artist", "", ftString, 11, t), {2}},
        {"neither", SQLCondition("artist", "", ftString, 12, t), {1, 3}},
        {"between", SQLCondition("rating", "1", ftInteger, 13, k, "10"), {2}},
        {"fragment", SQLCondition("rating", "IN (0, 7)", ftInteger, 14, k), {2, 3}},
        {"words any", SQLConditionAny({"artist", "title"}, "rock live", ftString, 16, t), {1}},
        {"word any", SQLConditionAny({"artist", "title"}, "band", ftString, 16, t), {1, 3}},
        {"words one column", SQLCondition("title", "live home", ftString, 16, t), {1}},
        {"fields", SQLConditionFields({MakeSQLField("genre", t), MakeSQLField("fn", k)}, "jingle", ftString, 16), {2}},
        {"float german", SQLCondition("price", "1.234,5", ftFloat, 0, t), {1}},
        {"float bcd", SQLCondition("price", "15", ftBCD, 0, t), {2}},
        {"date", SQLCondition("airdate", "24.12.2024", ftDate, 0, t), {1}},
        {"empty date", SQLCondition("airdate", "", ftDate, 0, t), {3}},
        {"zero date", SQLCondition("airdate", "30.12.1899", ftDate, 0, t), {3}},
        {"datetime", SQLCondition("lastplayed", "24.12.2024 18:30:00", ftDateTime, 0, k), {1}},
        {"datetime range", SQLCondition("lastplayed", "01.01.2020 00:00:00", ftDateTime, 13, k, "31.12.2023 00:00:00"),
         {3}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Ids(c.Cond), c.Ids) << c.Name << ": " << SQLRender(c.Cond).toStdString();
}

// With soSetOrNull the condition builder writes assignments. An empty value becomes NULL even for
// an integer column, where a comparison would use 0. The "= NULL" form works only in SET; in a
// WHERE it would match no row.
TEST_F(SqlOnServer, SetClauseWritesValueOrNull) {
    QSqlQuery q;
    QString error;
    const TSQLText upd = SqlUpdate + SQLTable(TblTracks) + SqlSet +
                         SQLCondition("cueout", "5000", ftInteger, soSetOrNull) + SqlComma +
                         SQLCondition("cuein", "", ftInteger, soSetOrNull) + SqlWhere +
                         SQLCondition("track_id", "1", ftInteger, soEq);
    ASSERT_TRUE(DBExec(Conn, upd, q, &error)) << error.toStdString();
    // Rows 2 and 3 had no cuein from the start, so the new id in this list is row 1, whose 1500
    // was cleared. The next check shows that the WHERE kept the update to that row.
    EXPECT_EQ(Ids(SQLCondition("cuein", "", ftInteger, soIsNull, TblTracks)), (QVariantList{1, 2, 3}));
    EXPECT_EQ(Ids(SQLCondition("cueout", "5000", ftInteger, soEq, TblTracks)), (QVariantList{1}));
}

// The modes change how the server reads backslashes and double quotes inside SQL text. Bound
// values are not affected, and names in backquotes and the exclamation mark as escape work in each
// of them.
TEST_F(SqlOnServer, HostileValuesRoundTripInEverySqlMode) {
    const QString hostile[] = {
        QStringLiteral("O'Neil\\Band"),
        QStringLiteral("x'; DROP TABLE tracks2; --"),
        QString::fromUtf16(u"nul\u0000inside"),
        QStringLiteral("cr\r\nlf\n"),
        QStringLiteral("100%"),
        QStringLiteral("a_b"),
        QStringLiteral("\\'\\\"`!"),
        QString::fromUtf8("Motörhead \xF0\x9F\x8E\xB8"),
    };
    for (const char *mode : {"", "NO_BACKSLASH_ESCAPES", "ANSI_QUOTES,NO_BACKSLASH_ESCAPES"}) {
        SCOPED_TRACE(mode);
        // Comes after SetUp on purpose: the fixture rows are written with doubled backslashes,
        // which NO_BACKSLASH_ESCAPES would store as two.
        RigExec(Conn, QStringLiteral("SET SESSION sql_mode = '%1'").arg(QLatin1String(mode)));
        // Clears the fixture rows and the decoys of the previous mode. With the fixture left in,
        // "contains" would find extra rows: 100% also occurs in 100%_done.mp3, and O'Neil\Band in
        // the path of row 3.
        RigExec(Conn, QStringLiteral("DELETE FROM tracks2"));
        // Decoys that a wildcard would match.
        for (const char *decoy : {"100x", "axb", "O'Neil\\\\Band"}) {
            QSqlQuery q;
            QString error;
            // INSERT with SET takes the same column = value parts as UPDATE, so one builder serves
            // both. The decoys leave rating unset, which keeps them apart from the row under test.
            ASSERT_TRUE(DBExec(Conn, SqlInsertInto + SQLTable(TblTracks) + SqlSet +
                                         SQLCondition("fn", "decoy " + QString::fromUtf8(decoy), ftString, soSetOrNull),
                               q, &error))
                << error.toStdString();
        }
        for (const QString &v : hostile) {
            QSqlQuery q;
            QString error;
            ASSERT_TRUE(DBExec(Conn, SqlInsertInto + SQLTable(TblTracks) + SqlSet +
                                         SQLCondition("fn", v, ftString, soSetOrNull) + SqlComma +
                                         SQLCondition("rating", "5", ftInteger, soSetOrNull),
                               q, &error))
                << error.toStdString();
            // Ends with WHERE, so each check below adds just its own condition.
            const TSQLText sel = SqlSelect + SQLFieldRef("fn") + SqlFrom + SQLTable(TblTracks) + SqlWhere;
            const QVariantList eq = RigColumn(Conn, sel + SQLCondition("fn", v, ftString, soEq));
            ASSERT_EQ(eq.size(), 1) << v.toStdString();
            EXPECT_EQ(eq[0].toString(), v);
            // The pattern is escaped, so 100% must not find "decoy 100x" and a_b must not find
            // "decoy axb". A second row here means that a wildcard stayed active.
            const QVariantList like = RigColumn(Conn, sel + SQLCondition("fn", v, ftString, soContains));
            ASSERT_EQ(like.size(), 1) << v.toStdString();
            EXPECT_EQ(like[0].toString(), v);
            EXPECT_EQ(RigColumn(Conn, sel + SQLCondition("fn", v, ftString, soStartsWith)).size(), 1);
            EXPECT_EQ(RigColumn(Conn, sel + SQLCondition("fn", v, ftString, soEndsWith)).size(), 1);
            // Removes the row under test by its rating of 5 and keeps the decoys, so the next
            // value again starts with no row but them.
            RigExec(Conn, QStringLiteral("DELETE FROM tracks2 WHERE rating = 5"));
        }
    }
    // The real table is still there.
    RigExec(Conn, QStringLiteral("SELECT COUNT(*) FROM kalvora.tracks2"));
}

} // namespace
