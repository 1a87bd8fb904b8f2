/*
 * Works out the background and font colour of a scheduler row. SchedRowColors first asks
 * SplitNameColor for a tag in the group name, which reads hex digits itself and leaves names to
 * NamedColor. Without a usable tag the event's BackColor and FontColor go through ColorFromStored,
 * and failing that the style's colours stay. A background that brings no font colour gets white or
 * black from ContrastFontColor.
 */
#include "schedcolors.h"

#include "backend/scheduler/schedevent.h"
#include "core/strictdecimal.h"

namespace {
struct TNamed {
    const char *Name;
    unsigned Rgb;
};
// The standard colour constants (as RRGGBB). Web colours ("WebSnow") are the
// CSS names after "Web".
const TNamed Standard[] = {
    {"Black", 0x000000},   {"Maroon", 0x800000},     {"Green", 0x008000},   {"Olive", 0x808000},
    {"Navy", 0x000080},    {"Purple", 0x800080},     {"Teal", 0x008080},    {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},  {"Red", 0xFF0000},        {"Lime", 0x00FF00},    {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},    {"Fuchsia", 0xFF00FF},    {"Aqua", 0x00FFFF},    {"White", 0xFFFFFF},
    {"LtGray", 0xC0C0C0},  {"DkGray", 0x808080},     {"MoneyGreen", 0xC0DCC0}, {"SkyBlue", 0xA6CAF0},
    {"Cream", 0xFFFBF0},   {"MedGray", 0xA0A0A4},
};

bool IsHex(const QString &S) {
    for (const QChar c : S)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    return !S.isEmpty();
}
} // namespace

QColor NamedColor(const QString &Name) {
    for (const TNamed &n : Standard)
        if (Name.compare(QLatin1String(n.Name), Qt::CaseInsensitive) == 0)
            return QColor::fromRgb(QRgb(n.Rgb));
    if (Name.startsWith(QLatin1String("Web"), Qt::CaseInsensitive) && Name.size() > 3) {
        const QString css = Name.mid(3).toLower();
        bool letters = true;
        // QColor also accepts "#" forms as names, so without this test "Web#FFF" would pass as a
        // colour.
        for (const QChar c : css)
            letters = letters && c >= u'a' && c <= u'z';
        if (letters && QColor::isValidColorName(css))
            return QColor::fromString(css);
    }
    return QColor();
}

bool SplitNameColor(const QString &Text, QString &Name, QColor &Color) {
    const QString t = Text.trimmed();
    Name = t;
    Color = QColor();
    // The last bracket counts, so earlier ones stay in the name: "News [x] [#Red]" gives "News
    // [x]" and red.
    const qsizetype open = t.lastIndexOf(u'[');
    if (open < 0 || !t.endsWith(u']'))
        return false;
    const QString tag = t.mid(open + 1, t.size() - open - 2);
    // The name is cut before the tag is judged: "News [abc]" gives "News" although the result is
    // false.
    Name = t.left(open);
    while (!Name.isEmpty() && Name.back() <= u' ')
        Name.chop(1);
    if (tag.isEmpty() || !tag.startsWith(u'#'))
        return false;
    const QString v = tag.mid(1);
    // Of eight characters only the first six are tested and used: "FF800080" gives FF8000.
    if ((v.size() == 6 || v.size() == 8) && IsHex(v.left(6))) {
        Color = QColor::fromRgb(QRgb(v.left(6).toUInt(nullptr, 16)));
        return true;
    }
    Color = NamedColor(v);
    return Color.isValid();
}

QColor ColorFromStored(qint64 Value) {
    if (Value < 0)
        return QColor();
    // Red sits in the lowest byte: 0x0080FF gives red 255, green 128, blue 0. Bits above the third
    // byte are ignored.
    return QColor(int(Value & 0xFF), int((Value >> 8) & 0xFF), int((Value >> 16) & 0xFF));
}

int ColorLuminance(const QColor &C) {
    const QColor c = C.toRgb();
    // The weights add up to 1000, so the result stays within 0 to 255; pure red gives 76245 / 1000
    // = 76, pure green 149.
    return (299 * c.red() + 587 * c.green() + 114 * c.blue()) / 1000;
}

// Pure red (76) thus gets white text and pure green (149) black.
QColor ContrastFontColor(const QColor &C) { return ColorLuminance(C) < 146 ? QColor(Qt::white) : QColor(Qt::black); }

TSchedRowColors SchedRowColors(const TSchedEvent *Ev, const QColor &StyleBack, const QColor &StyleFont) {
    TSchedRowColors r{StyleBack, StyleFont};
    if (!Ev)
        return r;
    QString name;
    QColor tag;
    if (SplitNameColor(Ev->GroupName(), name, tag) && tag.isValid()) {
        r.Back = tag;
        r.Font = ContrastFontColor(tag);
        return r;
    }
    // FontColor is looked at only beside a usable BackColor; alone it changes nothing.
    qint64 back = -1;
    if (ParseDecimal(Ev->Get(QStringLiteral("BackColor")), back) == dpNumber && back >= 0) {
        r.Back = ColorFromStored(back);
        qint64 font = -1;
        const bool hasFont = ParseDecimal(Ev->Get(QStringLiteral("FontColor")), font) == dpNumber && font >= 0;
        r.Font = hasFont ? ColorFromStored(font) : ContrastFontColor(r.Back);
    }
    return r;
}
