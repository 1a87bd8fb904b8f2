#pragma once
// Builders for the statements against the playout system's track database
// (MySQL dialect). Values never become part of the SQL text: a builder gives
// the text with "?" placeholders plus the values to bind, in order, and every
// statement runs prepared (see dbconnection.h). Identifiers come only from the
// program's own constants. SQLValueText/SQLRender give the classic literal
// form of a value, for log lines and tests only.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The column types the builders distinguish.
enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, ftTime,
    ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftTypedBinary, ftFixedChar,
    ftWideString, ftLargeint, ftTimeStamp, ftFMTBcd, ftWideMemo
};

struct TSQLField {
    QString Feld;    // column
    QString Tabelle; // table, may be empty
};
TSQLField MakeSQLField(const QString &Feld, const QString &Tabelle);

// Statement text with "?" placeholders and the values bound to them.
struct TSQLText {
    QString Text;
    QVariantList Values;

    TSQLText() = default;
    TSQLText(const QString &Sql) : Text(Sql) {}            // SQL written by the program itself
    TSQLText(const char *Sql) : Text(QLatin1String(Sql)) {} // likewise
    TSQLText &operator+=(const TSQLText &Other);
    bool IsEmpty() const { return Text.isEmpty(); }
};
TSQLText operator+(TSQLText A, const TSQLText &B);
TSQLText operator+(TSQLText A, const QString &B);
TSQLText operator+(const QString &A, const TSQLText &B);
TSQLText operator+(TSQLText A, const char *B);
TSQLText operator+(const char *A, const TSQLText &B);

// SQL words (blanks included).
inline const QString SqlSelect = QStringLiteral("SELECT ");
inline const QString SqlUpdate = QStringLiteral("UPDATE ");
inline const QString SqlInsertInto = QStringLiteral("INSERT INTO ");
inline const QString SqlDeleteFrom = QStringLiteral("DELETE FROM ");
inline const QString SqlFrom = QStringLiteral(" FROM ");
inline const QString SqlAs = QStringLiteral(" AS ");
inline const QString SqlSet = QStringLiteral(" SET ");
inline const QString SqlWhere = QStringLiteral(" WHERE ");
inline const QString SqlInnerJoin = QStringLiteral(" INNER JOIN ");
inline const QString SqlLeftJoin = QStringLiteral(" LEFT JOIN ");
inline const QString SqlOn = QStringLiteral(" ON ");
inline const QString SqlOrderBy = QStringLiteral(" ORDER BY ");
inline const QString SqlComma = QStringLiteral(", ");
inline const QString SqlAnd = QStringLiteral(" AND ");
inline const QString SqlOr = QStringLiteral(" OR ");
inline const QString SqlNot = QStringLiteral(" NOT ");
inline const QString SqlEq = QStringLiteral(" = ");
inline const QString SqlLike = QStringLiteral(" LIKE ");
inline const QString SqlIn = QStringLiteral(" IN ");
inline const QString SqlLt = QStringLiteral(" < ");
inline const QString SqlLe = QStringLiteral(" <= ");
inline const QString SqlGt = QStringLiteral(" > ");
inline const QString SqlGe = QStringLiteral(" >= ");
inline const QString SqlNe = QStringLiteral(" <> ");
inline const QString SqlIsNull = QStringLiteral(" IS NULL");
inline const QString SqlBetween = QStringLiteral(" BETWEEN ");
inline const QString SqlNull = QStringLiteral("NULL");
inline const QString SqlLimit = QStringLiteral(" LIMIT ");
inline const QString SqlQuote = QStringLiteral("'");
inline const QString SqlIdQuote = QStringLiteral("`");
inline const QString SqlWildcard = QStringLiteral("%");
inline const QString SqlPlaceholder = QStringLiteral("?");
// LIKE with its own escape character: "\" would stay special even under
// NO_BACKSLASH_ESCAPES, "!" is the same in every sql_mode.
inline const QString SqlLikeEscape = QStringLiteral(" ESCAPE '!'");
inline const QString TblTracks = QStringLiteral("tracks2");
inline const QString TblTagInfo = QStringLiteral("taginfo");

// Join words of SQLFieldRef.
enum : unsigned char {
    sjNone = 0, sjBlank = 1, sjComma = 2, sjAnd = 3, sjOr = 4, sjEq = 5, sjLt = 6, sjLe = 7, sjGt = 8, sjGe = 9,
    sjNe = 10
};

// Operators of SQLCondition.
enum : unsigned char {
    soEq = 0, soEndsWith = 1, soStartsWith = 2, soContains = 3, soLike = 4, soLt = 5, soLe = 6, soGt = 7, soGe = 8,
    soNe = 9, soIsNull = 10, soNullOrEmpty = 11, soNotNullOrEmpty = 12, soBetween = 13, soFragment = 14,
    soSetOrNull = 15, soWords = 16
};

// The classic literal: "'" + Value + "'" with \ " ' and ` escaped by "\".
// For log lines and tests; never placed into a statement.
QString SQLQuoteStr(const QString &Value);
// The value as it is bound for a column of that type (what would stand
// between the quotes of the literal, unescaped).
QString SQLBoundValue(const QString &Value, TFieldType FieldType);
// The classic literal of a value for a column of that type (for log lines).
QString SQLValueText(const QString &Value, TFieldType FieldType);
// A placeholder bound to the value for a column of that type.
TSQLText SQLValue(const QString &Value, TFieldType FieldType);
// Escapes the LIKE wildcards "%" and "_" and the escape character "!".
QString SQLLikeEscape(const QString &Value);

// Identifiers (program constants only).
QString SQLTable(const QString &Table, const QString &Alias = QString());
QString SQLFieldRef(const QString &Field, const QString &Table = QString(), const QString &Alias = QString(),
                    unsigned char Join = sjNone);

TSQLText SQLCondition(const QString &Field, const QString &Value, TFieldType FieldType, unsigned char Op,
                      const QString &Table = QString(), const QString &Value2 = QString());
// Operator 14 with a fragment the program built itself (its values stay bound).
TSQLText SQLConditionFragment(const QString &Field, const TSQLText &Fragment, const QString &Table = QString());
TSQLText SQLConditionAny(const QStringList &Fields, const QString &Value, TFieldType FieldType, unsigned char Op,
                         const QString &Table = QString(), const QString &Value2 = QString());
TSQLText SQLConditionFields(const QList<TSQLField> &Fields, const QString &Value, TFieldType FieldType,
                            unsigned char Op, const QString &Value2 = QString());

// The statement with every placeholder replaced by the classic literal of its
// value (NULL for a null value): for log lines and tests.
QString SQLRender(const TSQLText &Sql);
