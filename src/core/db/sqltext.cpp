/*
 * Builds SQL conditions as text with "?" placeholders plus the values in the same order. Pieces
 * are joined with the + operators, which append text and values together, so the order of joining
 * is what pairs each placeholder with its value. SQLCondition handles one column;
 * SQLConditionFields spreads a value over several columns, and SQLConditionAny feeds it columns of
 * one table. SQLBoundValue turns entered text into the form to bind, and SQLRender puts the values
 * back into the text.
 */
#include "sqltext.h"

namespace {

// Decides whether soWords splits its value; for other types, ftFmtMemo included, the value is
// searched as a whole.
bool IsTextType(TFieldType T) {
    return T == ftString || T == ftMemo || T == ftFixedChar || T == ftWideString || T == ftWideMemo;
}

// A name in backticks; a name already quoted stays as it is when it is a
// well-formed quoted identifier, anything else is quoted with inner backticks
// doubled, so no name can end the identifier early.
QString QuoteIdent(const QString &Name) {
    const QString n = Name.trimmed();
    if (n.size() >= 2 && n.startsWith(QLatin1Char('`')) && n.endsWith(QLatin1Char('`'))) {
        const QString inner = n.mid(1, n.size() - 2);
        // Doubled backticks are taken out first; one left over would end the name early. `a``b` is
        // kept as it is, while `a`b` is quoted again and becomes ```a``b```.
        if (!QString(inner).remove(QStringLiteral("``")).contains(QLatin1Char('`')))
            return n;
    }
    // A dot gets no special treatment: "db.tab" becomes the single identifier `db.tab`. Pass table
    // and column separately to SQLFieldRef.
    QString q = n;
    q.replace(QLatin1Char('`'), QStringLiteral("``"));
    return SqlIdQuote + q + SqlIdQuote;
}

QString JoinWord(unsigned char Join) {
    switch (Join) {
    case sjBlank: return QStringLiteral(" ");
    case sjComma: return SqlComma;
    case sjAnd: return SqlAnd;
    case sjOr: return SqlOr;
    case sjEq: return SqlEq;
    case sjLt: return SqlLt;
    case sjLe: return SqlLe;
    case sjGt: return SqlGt;
    case sjGe: return SqlGe;
    case sjNe: return SqlNe;
    // sjNone and unknown codes add nothing.
    default: return QString();
    }
}

// f LIKE ? ESCAPE '!' with the pattern bound.
TSQLText LikeOf(const QString &F, const QString &Pattern, TFieldType FieldType) {
    // The pattern must arrive with its literal "!" already doubled, since "!" is declared as the
    // escape character here.
    return F + SqlLike + SQLValue(Pattern, FieldType) + SqlLikeEscape;
}

QStringList Words(const QString &Value) {
    // Only blanks separate words, and runs of them count as one; a tab inside the value stays part
    // of its word.
    return Value.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

TSQLField MakeSQLField(const QString &Feld, const QString &Tabelle) { return {Feld, Tabelle}; }

TSQLText &TSQLText::operator+=(const TSQLText &Other) {
    // Text and values must grow together and in the same order, or later placeholders would get
    // the wrong values.
    Text += Other.Text;
    Values += Other.Values;
    return *this;
}
TSQLText operator+(TSQLText A, const TSQLText &B) { return A += B; }
// A plain string brings text but no value, so it must not contain a placeholder of its own.
TSQLText operator+(TSQLText A, const QString &B) { return A += TSQLText(B); }
TSQLText operator+(const QString &A, const TSQLText &B) { return TSQLText(A) += B; }
TSQLText operator+(TSQLText A, const char *B) { return A += TSQLText(B); }
TSQLText operator+(const char *A, const TSQLText &B) { return TSQLText(A) += B; }

QString SQLQuoteStr(const QString &Value) {
    QString out;
    out.reserve(Value.size() + 2);
    out += SqlQuote;
    for (const QChar c : Value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += SqlQuote;
    return out;
}

QString SQLBoundValue(const QString &Value, TFieldType FieldType) {
    const QString t = Value.trimmed();
    QString v;
    // Numbers and dates use the trimmed text, text types keep their blanks. The two checks after
    // the switch apply to every type, so a text equal to "1899-12-30" is replaced as well.
    switch (FieldType) {
    case ftSmallint: case ftInteger: case ftWord: case ftBoolean: case ftTime: case ftAutoInc: case ftLargeint:
        v = t.isEmpty() ? QStringLiteral("0") : t;
        break;
    // The order of the replacements matters: "1.234,50" becomes "1234,50" and then "1234.50";
    // swapped, the new decimal point would be removed too. Input must be in German notation, as
    // "3.5" would turn into "35".
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
        // German notation: "." groups thousands, "," is the decimal sign.
        v = t.isEmpty() ? QStringLiteral("0") : QString(t).remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
        break;
    // Cut by position from dd.mm.yyyy, whatever the separators: "24.12.2023" gives "2023-12-24".
    case ftDate:
        v = t.isEmpty() ? QString() : t.mid(6, 4) + QLatin1Char('-') + t.mid(3, 2) + QLatin1Char('-') + t.mid(0, 2);
        if (v.isEmpty())
            v = QStringLiteral("0000-00-00");
        break;
    case ftDateTime: case ftTimeStamp:
        // The nine characters from position 10 are the blank and the time: "24.12.2023 18:30:00"
        // gives "2023-12-24 18:30:00". Without a time that part is empty.
        v = t.isEmpty() ? QString()
                        : t.mid(6, 4) + QLatin1Char('-') + t.mid(3, 2) + QLatin1Char('-') + t.mid(0, 2) + t.mid(10, 9);
        if (v.isEmpty())
            v = QStringLiteral("0000-00-00");
        break;
    case ftBlob: case ftGraphic: case ftTypedBinary:
        v = QString(); // binary columns are never written from text
        break;
    default: // text and every other type: the value as it stands
        v = Value;
        break;
    }
    // The zero of the date type (an empty date field) is the database's zero date.
    if (v == QLatin1String("1899-12-30"))
        v = QStringLiteral("0000-00-00");
    // Qt binds a null string as SQL NULL; an empty value is the empty text.
    if (v.isNull())
        v = QStringLiteral("");
    return v;
}

QString SQLValueText(const QString &Value, TFieldType FieldType) {
    return SQLQuoteStr(SQLBoundValue(Value, FieldType));
}

TSQLText SQLValue(const QString &Value, TFieldType FieldType) {
    // Exactly one placeholder and one value, the pairing the other builders rest on.
    TSQLText r(SqlPlaceholder);
    r.Values.append(SQLBoundValue(Value, FieldType));
    return r;
}

QString SQLLikeEscape(const QString &Value) {
    QString out;
    out.reserve(Value.size());
    for (const QChar c : Value) {
        // "50%_!" becomes "50!%!_!!", so each character matches itself.
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('!');
        out += c;
    }
    return out;
}

QString SQLTable(const QString &Table, const QString &Alias) {
    QString r = QuoteIdent(Table);
    const QString a = Alias.trimmed();
    // The alias goes in unquoted, so it must be a valid bare identifier; SQLFieldRef quotes its
    // alias.
    if (!a.isEmpty())
        r += SqlAs + a;
    return r;
}

// "fn" in "tracks2" with sjEq gives "`tracks2`.`fn` = ", ready for a value to follow.
QString SQLFieldRef(const QString &Field, const QString &Table, const QString &Alias, unsigned char Join) {
    QString r;
    if (!Table.trimmed().isEmpty())
        r = SQLTable(Table, QString()) + QLatin1Char('.');
    r += QuoteIdent(Field);
    if (!Alias.trimmed().isEmpty())
        r += SqlAs + QuoteIdent(Alias);
    return r + JoinWord(Join);
}

// Value2 matters for soBetween only. The column reference is a plain QString, so it can be
// repeated in the text without adding values.
TSQLText SQLCondition(const QString &Field, const QString &Value, TFieldType FieldType, unsigned char Op,
                      const QString &Table, const QString &Value2) {
    const QString f = SQLFieldRef(Field, Table, QString(), sjNone);
    const QString w = SqlWildcard;
    switch (Op) {
    case soEq: return f + SqlEq + SQLValue(Value, FieldType);
    // Wildcards are added after escaping so that they stay active: "50%" under soContains is bound
    // as "%50!%%".
    case soEndsWith: return LikeOf(f, w + SQLLikeEscape(Value), FieldType);
    case soStartsWith: return LikeOf(f, SQLLikeEscape(Value) + w, FieldType);
    case soContains: return LikeOf(f, w + SQLLikeEscape(Value) + w, FieldType);
    case soLike: {
        // The value's own wildcards stay; only the escape character is literal.
        QString p = Value;
        p.replace(QLatin1Char('!'), QStringLiteral("!!"));
        return LikeOf(f, p, FieldType);
    }
    case soLt: return f + SqlLt + SQLValue(Value, FieldType);
    case soLe: return f + SqlLe + SQLValue(Value, FieldType);
    case soGt: return f + SqlGt + SQLValue(Value, FieldType);
    case soGe: return f + SqlGe + SQLValue(Value, FieldType);
    case soNe: return f + SqlNe + SQLValue(Value, FieldType);
    case soIsNull: return TSQLText(f + SqlIsNull);
    // "Empty" depends on the type, as SQLBoundValue converts the empty text: 0 counts as empty for
    // ftInteger, the zero date for ftDate.
    case soNullOrEmpty:
        return "(" + f + SqlIsNull + SqlOr + f + SqlEq + SQLValue(QString(), FieldType) + ")";
    case soNotNullOrEmpty:
        return "((" + SqlNot + f + SqlIsNull + ")" + SqlAnd + "(" + f + SqlNe + SQLValue(QString(), FieldType) + "))";
    // Both limits belong to the range and are bound in the order given; they are not swapped when
    // Value is the larger.
    case soBetween:
        return f + SqlBetween + SQLValue(Value, FieldType) + SqlAnd + SQLValue(Value2, FieldType);
    case soFragment:
        // Only ever a fragment the program wrote itself (see SQLConditionFragment).
        return TSQLText(f + QLatin1Char(' ') + Value);
    // Meant for an assignment: as a comparison, "= NULL" would match no row. NULL has to be
    // written into the text because SQLBoundValue turns null into the empty text.
    case soSetOrNull:
        if (Value.trimmed().isEmpty())
            return TSQLText(f + SqlEq + SqlNull);
        return f + SqlEq + SQLValue(Value, FieldType);
    // "foo bar" needs both words in the column, in any order. A single word, or a type that is not
    // text, falls back to soContains with the whole value, blanks included.
    case soWords: {
        const QStringList words = Words(Value);
        if (!IsTextType(FieldType) || words.size() <= 1)
            return SQLCondition(Field, Value, FieldType, soContains, Table, Value2);
        TSQLText r("(");
        for (int i = 0; i < words.size(); ++i) {
            if (i > 0)
                r += SqlAnd;
            r += "(" + LikeOf(f, w + SQLLikeEscape(words[i]) + w, FieldType) + ")";
        }
        return r + ")";
    }
    default:
        // An unknown operator gives an empty condition, which IsEmpty() reports.
        return TSQLText();
    }
}

TSQLText SQLConditionFragment(const QString &Field, const TSQLText &Fragment, const QString &Table) {
    // Unlike soFragment, which takes bare text, this carries the values along: "IN (?, ?)" keeps
    // its two.
    return SQLFieldRef(Field, Table, QString(), sjNone) + QStringLiteral(" ") + Fragment;
}

TSQLText SQLConditionFields(const QList<TSQLField> &Fields, const QString &Value, TFieldType FieldType,
                            unsigned char Op, const QString &Value2) {
    if (Fields.isEmpty())
        return TSQLText();
    if (Fields.size() == 1)
        return SQLCondition(Fields[0].Feld, Value, FieldType, Op, Fields[0].Tabelle, Value2);
    const QStringList words = Words(Value);
    // For "foo bar" over columns a and b, "foo" may be in a and "bar" in b. Four values are bound,
    // in the order foo, foo, bar, bar.
    if (Op == soWords && IsTextType(FieldType) && words.size() > 1) {
        // Each word must appear in at least one of the columns.
        TSQLText r("(");
        for (int i = 0; i < words.size(); ++i) {
            if (i > 0)
                r += SqlAnd;
            r += "(";
            for (int j = 0; j < Fields.size(); ++j) {
                if (j > 0)
                    r += SqlOr;
                const QString ref = SQLFieldRef(Fields[j].Feld, Fields[j].Tabelle, QString(), sjNone);
                r += "(" + LikeOf(ref, SqlWildcard + SQLLikeEscape(words[i]) + SqlWildcard, FieldType) + ")";
            }
            r += ")";
        }
        return r + ")";
    }
    // soWords gets here with at most one word or with a type that is not text, where it means
    // soContains.
    const unsigned char op = Op == soWords ? static_cast<unsigned char>(soContains) : Op;
    // The outer parentheses keep the OR chain together when the caller adds further conditions
    // with AND. With soNe the whole is true as soon as one column differs.
    TSQLText r("(");
    for (int j = 0; j < Fields.size(); ++j) {
        if (j > 0)
            r += SqlOr;
        r += SQLCondition(Fields[j].Feld, Value, FieldType, op, Fields[j].Tabelle, Value2);
    }
    return r + ")";
}

TSQLText SQLConditionAny(const QStringList &Fields, const QString &Value, TFieldType FieldType, unsigned char Op,
                         const QString &Table, const QString &Value2) {
    QList<TSQLField> fields;
    for (const QString &f : Fields)
        fields.append(MakeSQLField(f, Table));
    return SQLConditionFields(fields, Value, FieldType, Op, Value2);
}

QString SQLRender(const TSQLText &Sql) {
    // Placeholders are the "?" outside quoted identifiers and string literals.
    QString out;
    int next = 0;
    QChar quote;
    for (const QChar c : Sql.Text) {
        // Inside quotes a "?" is plain text. A doubled backtick closes and reopens the quote at
        // once, so the state is right again after it.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
        } else if (c == QLatin1Char('`') || c == QLatin1Char('\'')) {
            quote = c;
            // Once the values are used up, further "?" stay in the text as they are.
            out += c;
        } else if (c == QLatin1Char('?') && next < Sql.Values.size()) {
            const QVariant &v = Sql.Values[next++];
            out += v.isNull() ? SqlNull : SQLQuoteStr(v.toString());
        } else {
            out += c;
        }
    }
    return out;
}
