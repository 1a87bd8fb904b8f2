/*
 * Keeps names and values in two parallel lists in order of arrival, with a hash from the name to
 * its place, so a lookup does not walk the lists. Set alone appends and Clear alone removes, both
 * on all three members together, which keeps the stored places valid. The key's equality and its
 * hash must fold case alike, or a name already present would be added again.
 */
#include "attrpairs.h"

#include "xmlescape.h"

bool operator==(const TAttrName &A, const TAttrName &B) {
    return A.Name.compare(B.Name, Qt::CaseInsensitive) == 0;
}

size_t qHash(const TAttrName &Key, size_t Seed) {
    // Folded by code point, as the comparison folds them.
    size_t h = Seed ^ 0x9E3779B97F4A7C15ull;
    const QString &s = Key.Name;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s.at(i).unicode();
        // The short way for ASCII gives what case folding would: "BPM" and "bpm" hash alike.
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                c += 0x20;
        } else {
            // Two surrogates form one character and are folded together; the ++i inside the call
            // steps over the second half.
            if (QChar::isHighSurrogate(c) && i + 1 < n && s.at(i + 1).isLowSurrogate())
                c = QChar::surrogateToUcs4(char16_t(c), s.at(++i).unicode());
            c = QChar::toCaseFolded(c);
        }
        h = (h ^ c) * 0x100000001B3ull;
    }
    return h;
}

bool IsAttrName(const QString &Name) {
    if (Name.isEmpty())
        return false;
    for (qsizetype i = 0; i < Name.size(); ++i) {
        const char16_t c = Name.at(i).unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        const bool more = (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
        // Digits, "-" and "." are allowed from the second character on: "a-1" passes, "1a" does
        // not.
        if (!letter && (i == 0 || !more))
            return false;
    }
    return true;
}

void TAttrPairs::Clear() {
    FNames.clear();
    FValues.clear();
    FIndex.clear();
}

QString TAttrPairs::NameAt(int Index) const {
    return Index >= 0 && Index < FNames.size() ? FNames.at(Index) : QString();
}

QString TAttrPairs::ValueAt(int Index) const {
    return Index >= 0 && Index < FValues.size() ? FValues.at(Index) : QString();
}

int TAttrPairs::IndexOf(const QString &Name) const { return FIndex.value(TAttrName{Name}, -1); }

QString TAttrPairs::Get(const QString &Name, const QString &Default) const {
    const int i = IndexOf(Name);
    return i >= 0 ? FValues.at(i) : Default;
}

void TAttrPairs::Set(const QString &Name, const QString &Value) {
    // One look-up: a new name gets its slot here.
    const qsizetype before = FIndex.size();
    // The operator inserts a 0 for a missing name, and 0 is also the first valid place. So the
    // growth of the hash, not the value of the slot, tells a new name from a known one.
    int &slot = FIndex[TAttrName{Name}];
    if (FIndex.size() == before) {
        FValues[slot] = Value;
        return;
    }
    slot = int(FNames.size());
    FNames.append(Name);
    FValues.append(Value);
}

// Each attribute brings its own leading blank, so the result can follow an element name directly.
// Names are written as they stand; only values are escaped.
QString TAttrPairs::AttributesXml() const {
    QString out;
    for (int i = 0; i < FNames.size(); ++i) {
        out += u' ';
        out += FNames.at(i);
        out += QLatin1String("=\"");
        out += XmlEscape(FValues.at(i));
        out += u'"';
    }
    return out;
}
