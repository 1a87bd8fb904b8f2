/*
 * Reads one member out of a JSON object and writes strings in JSON form. ReadShowMember puts a
 * reader over the text and calls ReadShow once; from there ReadObject, ReadArray and ReadValue
 * call one another, moving the shared position FPos forward and giving false at the first error.
 * Nested values are checked but not kept, so a fault anywhere in the body makes it Invalid.
 * JsonString shares no state with the reader and goes the opposite way, one UTF-16 unit at a time.
 */
#include "apijson.h"

namespace {
const char HexDigits[] = "0123456789ABCDEF";

// A strict recursive reader over UTF-16 text. Nesting is bounded so that a
// body of brackets cannot exhaust the stack.
class TJsonReader {
public:
    // Holds a reference to the text, which must outlive the reader. FPos is not set back, so a
    // reader serves a single ReadShow call.
    explicit TJsonReader(const QString &Text) : FText(Text) {}

    TShowMember ReadShow(QString &Value) {
        SkipBlanks();
        // An empty body ends here, and so does valid JSON of another kind, such as an array or a
        // plain string.
        if (!At(u'{'))
            return Value.clear(), TShowMember::Invalid;
        bool found = false, usable = false;
        QString show;
        if (!ReadObject(0, &found, &usable, &show))
            return Value.clear(), TShowMember::Invalid;
        SkipBlanks();
        // Nothing but blanks may follow the closing brace: {"show":"a"} x is Invalid although the
        // member itself was read.
        if (FPos != FText.size())
            return Value.clear(), TShowMember::Invalid;
        // A body such as {"show":null} is valid but leaves usable false, so the answer is Missing
        // with an empty Value.
        Value = usable ? show : QString();
        return usable ? TShowMember::Text : TShowMember::Missing;
    }

private:
    // The outermost object has depth 0 and each level inside adds one, so 201 nested objects or
    // arrays pass and one more makes the body Invalid.
    static constexpr int MaxDepth = 200;

    bool At(char16_t C) const { return FPos < FText.size() && FText[FPos].unicode() == C; }
    void SkipBlanks() {
        while (FPos < FText.size()) {
            const char16_t c = FText[FPos].unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                break;
            ++FPos;
        }
    }

    // Top level: the "show" member is looked for; nested objects only validate.
    bool ReadObject(int Depth, bool *Found, bool *Usable, QString *Show) {
        if (Depth > MaxDepth)
            return false;
        ++FPos; // '{'
        SkipBlanks();
        if (At(u'}'))
            return ++FPos, true;
        for (;;) {
            SkipBlanks();
            QString name;
            // A name is required on each pass, so a comma before the closing brace, as in
            // {"a":1,}, fails here.
            if (!At(u'"') || !ReadString(&name))
                return false;
            SkipBlanks();
            if (!At(u':'))
                return false;
            ++FPos;
            SkipBlanks();
            const bool wanted = Found && !*Found && name == QLatin1String("show");
            if (wanted) {
                *Found = true;
                if (At(u'"')) {
                    if (!ReadString(Show))
                        return false;
                    *Usable = true;
                } else if (At(u'-') || (FPos < FText.size() && FText[FPos].isDigit() && FText[FPos].unicode() < 128)) {
                    // The start is kept so that the number comes out as written: 1.50 gives
                    // "1.50", with no conversion that could drop the zero or round.
                    const qsizetype from = FPos;
                    if (!ReadNumber())
                        return false;
                    *Show = FText.mid(from, FPos - from);
                    *Usable = true;
                } else if (!ReadValue(Depth + 1)) {
                    return false;
                }
            } else if (!ReadValue(Depth + 1)) {
                return false;
            }
            SkipBlanks();
            if (At(u','))
                ++FPos;
            else if (At(u'}'))
                return ++FPos, true;
            else
                return false;
        }
    }

    bool ReadArray(int Depth) {
        if (Depth > MaxDepth)
            return false;
        ++FPos; // '['
        SkipBlanks();
        if (At(u']'))
            return ++FPos, true;
        for (;;) {
            SkipBlanks();
            // After a comma a value must follow: for [1,] the closing bracket reaches ReadNumber,
            // which refuses it.
            if (!ReadValue(Depth + 1))
                return false;
            SkipBlanks();
            if (At(u','))
                ++FPos;
            else if (At(u']'))
                return ++FPos, true;
            else
                return false;
        }
    }

    bool ReadValue(int Depth) {
        if (FPos >= FText.size())
            return false;
        // The first character settles the kind. Whatever fits no other case must be a number, so
        // stray characters fail in ReadNumber for want of a digit.
        switch (FText[FPos].unicode()) {
        case u'{': return ReadObject(Depth, nullptr, nullptr, nullptr);
        case u'[': return ReadArray(Depth);
        case u'"': return ReadString(nullptr);
        case u't': return ReadWord(u"true");
        case u'f': return ReadWord(u"false");
        case u'n': return ReadWord(u"null");
        default: return ReadNumber();
        }
    }

    bool ReadWord(QStringView Word) {
        // The length is compared first so that a cut-off word such as "tru" fails. For "nullx" the
        // word is accepted, and the caller then fails on the x.
        if (FText.size() - FPos < Word.size() || QStringView(FText).mid(FPos, Word.size()) != Word)
            return false;
        FPos += Word.size();
        return true;
    }

    bool Digit() const { return FPos < FText.size() && FText[FPos].unicode() >= u'0' && FText[FPos].unicode() <= u'9'; }
    bool Digits() {
        if (!Digit())
            return false;
        while (Digit())
            ++FPos;
        return true;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool ReadNumber() {
        if (At(u'-'))
            ++FPos;
        // A leading zero stands alone: of 012 only the 0 is consumed, and the caller fails on the
        // 1 where it expects a comma or a closing bracket.
        if (At(u'0'))
            ++FPos;
        else if (!Digits())
            return false;
        if (At(u'.')) {
            ++FPos;
            if (!Digits())
                return false;
        }
        if (At(u'e') || At(u'E')) {
            ++FPos;
            if (At(u'+') || At(u'-'))
                ++FPos;
            if (!Digits())
                return false;
        }
        return true;
    }

    static int HexValue(char16_t C) {
        if (C >= u'0' && C <= u'9')
            return C - u'0';
        if (C >= u'a' && C <= u'f')
            return C - u'a' + 10;
        if (C >= u'A' && C <= u'F')
            return C - u'A' + 10;
        return -1;
    }

    // Out null: validate only.
    bool ReadString(QString *Out) {
        ++FPos; // '"'
        if (Out)
            Out->clear();
        while (FPos < FText.size()) {
            const char16_t c = FText[FPos++].unicode();
            if (c == u'"')
                return true;
            // Raw control characters, line breaks and tabs included, are refused inside a string;
            // they have to come as escapes.
            if (c < 0x20)
                return false;
            if (c != u'\\') {
                if (Out)
                    Out->append(QChar(c));
                continue;
            }
            if (FPos >= FText.size())
                return false;
            const char16_t e = FText[FPos++].unicode();
            char16_t r;
            switch (e) {
            case u'"': r = u'"'; break;
            case u'\\': r = u'\\'; break;
            case u'/': r = u'/'; break;
            case u'b': r = u'\b'; break;
            case u'f': r = u'\f'; break;
            case u'n': r = u'\n'; break;
            case u'r': r = u'\r'; break;
            case u't': r = u'\t'; break;
            case u'u': {
                // Checked before the loop, which reads four characters ahead without looking at
                // the end of the text.
                if (FText.size() - FPos < 4)
                    return false;
                int v = 0;
                for (int i = 0; i < 4; ++i) {
                    const int h = HexValue(FText[FPos + i].unicode());
                    if (h < 0)
                        return false;
                    v = v * 16 + h;
                }
                FPos += 4;
                r = char16_t(v);
                break;
            }
            default: return false;
            }
            if (Out)
                Out->append(QChar(r));
        }
        return false; // no closing quotation mark
    }

    const QString &FText;
    qsizetype FPos = 0;
};
} // namespace

QByteArray JsonString(const QString &Text) {
    QByteArray out;
    // Enough for a text without escapes and its two quotation marks; the array grows by itself
    // when escapes need more.
    out.reserve(Text.size() + 2);
    out += '"';
    for (const QChar ch : Text) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'"': out += "\\\""; break;
        case u'\\': out += "\\\\"; break;
        case u'\b': out += "\\b"; break;
        case u'\t': out += "\\t"; break;
        case u'\n': out += "\\n"; break;
        case u'\f': out += "\\f"; break;
        case u'\r': out += "\\r"; break;
        default:
            if (c < 32 || c > 127) {
                out += "\\u";
                out += HexDigits[(c >> 12) & 15];
                out += HexDigits[(c >> 8) & 15];
                out += HexDigits[(c >> 4) & 15];
                out += HexDigits[c & 15];
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
    return out;
}

TShowMember ReadShowMember(const QString &Body, QString &Value) { return TJsonReader(Body).ReadShow(Value); }
