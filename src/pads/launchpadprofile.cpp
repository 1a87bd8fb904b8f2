/*
 * Loads a device description from sectioned key=value text and uses it to translate in both
 * directions: MIDI messages into pad, key and second-port events, and lamp colours into note or
 * control messages. Loading starts from Reset, passes each line to ApplyLine, which drops values
 * it can't use, and finally checks that the required parts are there. Classify keeps state between
 * calls: it remembers the quadrant in which a note was pressed. Lamp numbers link the two
 * directions, since PadLamp and KeyLamp build them and PaletteMessages takes them apart again.
 */
#include "pads/launchpadprofile.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// AValue is written only on success, so a caller's earlier value survives a bad text.
bool ParseInt(const QString &S, int &AValue) {
    bool ok = false;
    const int v = S.trimmed().toInt(&ok, 10);
    if (ok)
        AValue = v;
    return ok;
}

// Checked by hand because toInt with base 16 would also take a sign or a 0x prefix.
bool IsHexDigits(const QString &S) {
    if (S.isEmpty())
        return false;
    for (QChar c : S)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    return true;
}

bool ParseHex(const QString &S, int &AValue) {
    // Six digits are at most 0xFFFFFF, which fits an int, so the conversion below cannot overflow.
    if (!IsHexDigits(S) || S.size() > 6)
        return false;
    AValue = S.toInt(nullptr, 16);
    return true;
}

// Integers separated by ","; one bad item makes the whole list empty.
QList<int> ParseList(const QString &S) {
    QList<int> r;
    // An empty text splits into one empty item, which fails as a number; a trailing comma spoils
    // the list in the same way.
    for (const QString &item : S.split(QLatin1Char(','))) {
        int v;
        if (!ParseInt(item, v))
            return {};
        r << v;
    }
    return r;
}

// Needs exactly three numbers from 0 to 127. On failure AColor is untouched, so the colour set
// before stays.
bool ParseColor(const QString &S, TLpColor &AColor) {
    const QList<int> l = ParseList(S);
    if (l.size() != 3)
        return false;
    for (int v : l)
        if (v < 0 || v > 127)
            return false;
    AColor = LpColor(l[0], l[1], l[2]);
    return true;
}

// Hexadecimal bytes separated by blanks; one bad item makes it empty.
TMidiBytes ParseHexList(const QString &S) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    TMidiBytes r;
    for (const QString &item : S.split(blanks, Qt::SkipEmptyParts)) {
        int v;
        // ParseHex accepts up to six digits, so the byte range needs its own test: an item "100"
        // empties the whole result.
        if (!ParseHex(item, v) || v > 0xFF)
            return {};
        r.push_back(quint8(v));
    }
    return r;
}

bool ParseFraction(const QString &S, double &AValue) {
    static const QRegularExpression form(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!form.match(S).hasMatch())
        return false;
    AValue = S.toDouble();
    return true;
}

// Requires at least one byte between the F0 and F7 frame.
bool IsSysex(const TMidiBytes &B) { return B.size() > 2 && B.front() == 0xF0 && B.back() == 0xF7; }

// A message line of the second port's opening or closing sequence.
bool IsSequenceMessage(const TMidiBytes &B) {
    if (B.size() <= 2)
        return false;
    // Besides sysex only three-byte channel messages pass, with a status byte from 80 to EF; a
    // two-byte message was already turned down above.
    return IsSysex(B) || (B.size() == 3 && B[0] >= 0x80 && B[0] <= 0xEF);
}

// Rounds to the nearest integer, ties to even.
int RoundEven(double V) { return int(std::nearbyint(V)); }

// The order matters: ClassifyDaw casts position i to TLpDawAction(i + 1), so this list and that
// enum must change together.
const char *const DawKeyNames[11] = {"start", "pause", "nachrichtgewaehlt", "nachrichtneueste", "stopp", "ausblenden",
                                     "stoppnachtitel", "einzelwiedergabe", "vorhoeren", "vormerkung", "seite"};

struct TNamedDefault {
    const char *Name;
    int R, G, B;
};
// Fallback colours, stored under lower-case names by Reset. A line in the [Farben] section
// replaces single entries.
const TNamedDefault NamedDefaults[] = {
    {"Funktion", 40, 70, 127},       {"Wiedergabe", 0, 127, 0},      {"Pause", 127, 70, 0},
    {"StoppNachTitel", 127, 100, 0}, {"Einzelwiedergabe", 0, 100, 127}, {"Stopp", 127, 0, 0},
    {"Ebene", 127, 127, 127},        {"Vorhoeren", 0, 60, 127},      {"DefektA", 127, 100, 0},
    {"DefektB", 127, 0, 0},          {"LogoVerbunden", 0, 127, 0},   {"LogoGetrennt", 127, 0, 0},
    {"LogoAusserhalb", 127, 70, 0},  {"ViertelGewaehlt", 127, 127, 127}, {"ViertelAndere", 25, 25, 25},
    {"ViertelLaeuft", 0, 127, 0},
};

} // namespace

TLaunchpadProfile::TLaunchpadProfile() { Reset(); }

// In the number tables -1 means not assigned, since 0 is a valid MIDI number. The checks at the
// end of LoadFromStrings and HasQuadrants rely on it.
void TLaunchpadProfile::Reset() {
    FName.clear();
    FInName.clear();
    FOutName.clear();
    FLayout.clear();
    FError.clear();
    FChannel = 1;
    FThreshold = 1;
    FSysexId = 13;
    FLedPalette = FLedNone = FLedIndex = false;
    FRightIsNote = false;
    FDawInName.clear();
    FDawOutName.clear();
    FDawChannel = 16;
    FKeyLitFrom = 70;
    FQuadKey.fill(-1);
    FQuadName.fill(QString());
    FQuadrant = 0;
    // -1 means that no press of this note has been seen yet.
    FHeldQuad.fill(-1);
    // Marks that no note names are wanted; it lies outside the range -1 to 8 that a file can set.
    FMiddleC = -100;
    FDawKey.fill(-1);
    FDawOpen.clear();
    FDawClose.clear();
    for (auto &row : FPadNote)
        for (int &n : row)
            n = -1;
    FTop.fill(-1);
    FRight.fill(-1);
    FTapOnly.fill(false);
    FFactor.fill(1.0);
    FMode = {LpColor(20, 20, 20), LpColor(20, 20, 20), LpColor(0, 127, 60)};
    FPulseMinPercent = 10;
    FPulsePeriodMs = 1800;
    FPulseSteps = 30;
    FDim = 12;
    FDimEmpty = 3;
    FPadsLoaded = 0;
    FNamed.clear();
    for (const TNamedDefault &D : NamedDefaults)
        FNamed.insert(QString::fromLatin1(D.Name).toLower(), LpColor(D.R, D.G, D.B));
}

bool TLaunchpadProfile::LoadFromFile(const QString &APath) {
    QFile f(APath);
    if (!f.open(QIODevice::ReadOnly)) {
        // Reset clears FError, so it has to run before the error text is stored.
        Reset();
        FError = f.errorString();
        return false;
    }
    const QByteArray data = f.readAll();
    // readAll gives back what it got even when reading broke off, so the error state is tested
    // separately to avoid loading half a file.
    if (f.error() != QFileDevice::NoError) {
        Reset();
        FError = f.errorString();
        return false;
    }
    QString text = QString::fromUtf8(data);
    // A byte order mark left at the front would hide the opening bracket of a section on the first
    // line.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Carriage returns from Windows line ends stay in the lines here and are trimmed off in
    // LoadFromStrings.
    return LoadFromStrings(text.split(QLatin1Char('\n')));
}

bool TLaunchpadProfile::LoadFromStrings(const QStringList &ALines) {
    Reset();
    QString section;
    bool inSection = false;
    for (const QString &raw : ALines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).toLower();
            inSection = true;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // Drops lines without a key or without "=", and everything above the first section.
        if (eq < 1 || !inSection)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        QString value = line.mid(eq + 1).trimmed();
        // A semicolon also ends a value, so no value can contain one: "Kanal = 3 ; Text" gives the
        // key "kanal" and the value "3".
        const int semi = value.indexOf(QLatin1Char(';'));
        if (semi >= 0)
            value = value.left(semi).trimmed();
        ApplyLine(section, key, value);
    }

    // Only missing required parts make loading fail. What was read stays in the object even then.
    if (FInName.isEmpty())
        FError = QStringLiteral("Eingang= fehlt");
    else if (FOutName.isEmpty())
        FError = QStringLiteral("Ausgang= fehlt");
    else if (FPadsLoaded != 8)
        FError = QStringLiteral("Abschnitt [Pads] unvollstaendig (Zeile1 bis Zeile8, je 8 Noten)");
    else if (std::find(FTop.begin(), FTop.end(), -1) != FTop.end() ||
             std::find(FRight.begin(), FRight.end(), -1) != FRight.end())
        FError = QStringLiteral("Abschnitt [Tasten] unvollstaendig (Oben und Rechts, je 8 Nummern)");
    else {
        // FPadsLoaded counts lines, not rows. With Zeile1 given twice and Zeile2 missing it still
        // reaches 8, and row 2 is found here by its -1 entries.
        for (const auto &row : FPadNote)
            for (int n : row)
                if (n == -1)
                    FError = QStringLiteral("Pad-Note fehlt");
    }
    return FError.isEmpty();
}

// Section and key arrive in lower case, the value as written. A value that is malformed or out of
// range is dropped without an error, and the earlier setting stays.
void TLaunchpadProfile::ApplyLine(const QString &ASection, const QString &AKey, const QString &AValue) {
    int v = 0;
    // Parses into the shared v, so v may be used only right after a successful call.
    const auto intIn = [&](int ALo, int AHi) { return ParseInt(AValue, v) && v >= ALo && v <= AHi; };
    const auto list8 = [&](std::array<int, 8> &ATarget) {
        const QList<int> l = ParseList(AValue);
        if (l.size() == 8)
            for (int i = 0; i < 8; ++i)
                ATarget[i] = l[i];
    };

    if (ASection == QLatin1String("geraet")) {
        if (AKey == QLatin1String("name"))
            FName = AValue;
        else if (AKey == QLatin1String("eingang"))
            FInName = AValue;
        else if (AKey == QLatin1String("ausgang"))
            FOutName = AValue;
        else if (AKey == QLatin1String("layout"))
            FLayout = AValue;
        else if (AKey == QLatin1String("kanal")) {
            if (intIn(1, 16))
                FChannel = v;
        } else if (AKey == QLatin1String("schwelle")) {
            if (intIn(1, 127))
                FThreshold = v;
        } else if (AKey == QLatin1String("sysexid")) {
            // Read as hexadecimal: "0D" gives 13. The limit 7F is the largest sysex data byte.
            if (ParseHex(AValue, v) && v <= 0x7F)
                FSysexId = v;
        } else if (AKey == QLatin1String("notennamen")) {
            if (intIn(-1, 8))
                FMiddleC = v;
        } else if (AKey == QLatin1String("tastenhellab")) {
            if (intIn(1, 127))
                FKeyLitFrom = v;
        } else if (AKey == QLatin1String("ledart")) {
            // At most one of the three flags is set; an unknown word clears them all.
            FLedPalette = AValue.compare(QLatin1String("Palette"), Qt::CaseInsensitive) == 0;
            FLedIndex = AValue.compare(QLatin1String("Index"), Qt::CaseInsensitive) == 0;
            FLedNone = AValue.compare(QLatin1String("Keine"), Qt::CaseInsensitive) == 0;
        }
    } else if (ASection == QLatin1String("pads")) {
        static const QRegularExpression rowKey(QStringLiteral("^zeile([1-8])$"));
        const QRegularExpressionMatch m = rowKey.match(AKey);
        if (!m.hasMatch())
            return;
        const QList<int> l = ParseList(AValue);
        if (l.size() != 8)
            return;
        const int row = m.captured(1).toInt() - 1;
        for (int c = 0; c < 8; ++c)
            FPadNote[row][c] = l[c];
        ++FPadsLoaded;
    } else if (ASection == QLatin1String("tasten")) {
        if (AKey == QLatin1String("oben"))
            list8(FTop);
        else if (AKey == QLatin1String("rechts"))
            list8(FRight);
        else if (AKey == QLatin1String("rechtsart"))
            FRightIsNote = AValue.compare(QLatin1String("Note"), Qt::CaseInsensitive) == 0;
        else if (AKey == QLatin1String("nurloslassen")) {
            // Compares with the numbers already in FTop, so the Oben line has to come before this
            // one; until then FTop holds only -1.
            for (int n : ParseList(AValue))
                for (int i = 0; i < 8; ++i)
                    if (FTop[i] == n)
                        FTapOnly[i] = true;
        }
    } else if (ASection == QLatin1String("viertel")) {
        if (AKey == QLatin1String("tasten")) {
            const QList<int> l = ParseList(AValue);
            if (l.size() == 4)
                for (int i = 0; i < 4; ++i)
                    FQuadKey[i] = l[i];
        } else if (AKey == QLatin1String("namen")) {
            const QStringList l = AValue.split(QLatin1Char(','));
            if (l.size() == 4)
                for (int i = 0; i < 4; ++i)
                    FQuadName[i] = l[i].trimmed();
        }
    } else if (ASection == QLatin1String("daw")) {
        if (AKey == QLatin1String("eingang"))
            FDawInName = AValue;
        else if (AKey == QLatin1String("ausgang"))
            FDawOutName = AValue;
        else if (AKey == QLatin1String("kanal")) {
            if (intIn(1, 16))
                FDawChannel = v;
        } else if (AKey == QLatin1String("oeffnen") || AKey == QLatin1String("schliessen")) {
            const TMidiBytes b = ParseHexList(AValue);
            // Each valid line appends one message, so repeated keys build up the sequence in the
            // order of the text.
            if (IsSequenceMessage(b))
                (AKey == QLatin1String("oeffnen") ? FDawOpen : FDawClose) << b;
        }
    } else if (ASection == QLatin1String("dawtasten")) {
        for (int i = 0; i < 11; ++i)
            if (AKey == QLatin1String(DawKeyNames[i]) && intIn(0, 127))
                FDawKey[i] = v;
    } else if (ASection == QLatin1String("farbe")) {
        static const char *const names[3] = {"faktor_r", "faktor_g", "faktor_b"};
        for (int i = 0; i < 3; ++i) {
            double f;
            if (AKey == QLatin1String(names[i]) && ParseFraction(AValue, f) && f >= 0 && f <= 1)
                FFactor[i] = f;
        }
    } else if (ASection == QLatin1String("puls")) {
        if (AKey == QLatin1String("minprozent")) {
            if (intIn(1, 100))
                FPulseMinPercent = v;
        } else if (AKey == QLatin1String("periode_ms")) {
            if (intIn(1, INT_MAX))
                FPulsePeriodMs = v;
        } else if (AKey == QLatin1String("schritte_pro_s")) {
            if (intIn(1, INT_MAX))
                FPulseSteps = v;
        }
    } else if (ASection == QLatin1String("funktion")) {
        if (AKey == QLatin1String("dimm")) {
            if (intIn(0, 127))
                FDim = v;
        } else if (AKey == QLatin1String("dimmleer")) {
            if (intIn(0, 127))
                FDimEmpty = v;
        }
    } else if (ASection == QLatin1String("farben")) {
        TLpColor c;
        // Accepts any name, so a file can add colours as well as replace the defaults.
        if (ParseColor(AValue, c))
            FNamed.insert(AKey, c);
    } else if (ASection == QLatin1String("modus")) {
        static const char *const names[3] = {"drums", "keys", "user"};
        TLpColor c;
        for (int i = 0; i < 3; ++i)
            if (AKey == QLatin1String(names[i]) && ParseColor(AValue, c))
                FMode[i] = c;
    }
}

// Quadrants count only when all four keys are assigned.
bool TLaunchpadProfile::HasQuadrants() const {
    return std::find(FQuadKey.begin(), FQuadKey.end(), -1) == FQuadKey.end();
}

void TLaunchpadProfile::SetQuadrant(int AValue) {
    if (AValue >= 0 && AValue <= 3)
        FQuadrant = AValue;
}

// Quadrants 0 and 1 are the upper left and right, 2 and 3 the lower left and right. Row 6, column
// 3 lies in the lower rows and left columns, so it belongs to quadrant 2.
bool TLaunchpadProfile::InQuadrant(int ARow, int ACol, int AQuadrant) const {
    const bool lowerRows = AQuadrant / 2 != 0;
    const bool rightCols = AQuadrant % 2 != 0;
    return ((ARow >= 5) == lowerRows) && ((ACol >= 5) == rightCols);
}

bool TLaunchpadProfile::Classify(const TMidiMsg &AMsg, TLpEvent &AEvent) {
    AEvent = TLpEvent();
    if (AMsg.Channel != FChannel)
        return false;
    if (AMsg.Kind == mkNoteOn || AMsg.Kind == mkNoteOff) {
        const bool press = AMsg.Kind == mkNoteOn;
        // The threshold applies to presses only; a release passes whatever its value.
        if (press && AMsg.Value < FThreshold)
            return false;
        const int number = AMsg.Number;
        int quad = FQuadrant;
        const bool quads = HasQuadrants();
        // With quadrants one note can stand for several pads. The press stores the current
        // quadrant and the release looks it up, so a pad pressed in quadrant 0 is also released
        // there if the view has moved to quadrant 2 meanwhile.
        if (quads) {
            if (press)
                FHeldQuad[number] = FQuadrant;
            else if (FHeldQuad[number] >= 0)
                quad = FHeldQuad[number];
        }
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                if (FPadNote[r][c] == number && (!quads || InQuadrant(r + 1, c + 1, quad))) {
                    AEvent.Kind = press ? ekPadDown : ekPadUp;
                    AEvent.Row = r + 1;
                    AEvent.Col = c + 1;
                    return true;
                }
        // Pads are searched first, so a note assigned to both a pad and a right key counts as the
        // pad.
        if (FRightIsNote)
            for (int i = 0; i < 8; ++i)
                if (FRight[i] == number) {
                    AEvent.Kind = press ? ekKeyDown : ekKeyUp;
                    AEvent.Group = kgRight;
                    AEvent.Index = i + 1;
                    return true;
                }
        return false;
    }
    if (AMsg.Kind == mkControl) {
        bool press;
        // Zero is a release. A value above zero but below the threshold is neither: with a
        // threshold of 10, a 5 is ignored.
        if (AMsg.Value == 0)
            press = false;
        else if (AMsg.Value >= FThreshold)
            press = true;
        else
            return false;
        for (int i = 0; i < 8; ++i) {
            if (FTop[i] == AMsg.Number) {
                // A tap-only key reports ekKeyTap for any accepted value, zero included, so it has
                // no separate down and up.
                AEvent.Kind = FTapOnly[i] ? ekKeyTap : (press ? ekKeyDown : ekKeyUp);
                AEvent.Group = kgTop;
                AEvent.Index = i + 1;
                return true;
            }
            if (!FRightIsNote && FRight[i] == AMsg.Number) {
                AEvent.Kind = press ? ekKeyDown : ekKeyUp;
                AEvent.Group = kgRight;
                AEvent.Index = i + 1;
                return true;
            }
        }
    }
    return false;
}

bool TLaunchpadProfile::QuadrantKey(const TMidiMsg &AMsg, int &AIndex) const {
    if (!HasQuadrants() || AMsg.Kind != mkControl || AMsg.Channel != FChannel)
        return false;
    for (int i = 0; i < 4; ++i)
        if (FQuadKey[i] == AMsg.Number) {
            // A release also returns true, with AIndex -1, so the caller can tell it from a
            // message that is no quadrant key. Indexes count from 0.
            AIndex = AMsg.Value != 0 ? i : -1;
            return true;
        }
    return false;
}

bool TLaunchpadProfile::ClassifyDaw(const TMidiMsg &AMsg, TLpDawAction &AAction, int &ADir) const {
    AAction = daNone;
    ADir = 0;
    if (AMsg.Kind != mkControl || AMsg.Channel != FDawChannel || AMsg.Value == 0)
        return false;
    for (int i = 0; i < 11; ++i)
        if (FDawKey[i] == AMsg.Number) {
            AAction = TLpDawAction(i + 1);
            // Only these two actions have a direction, taken from the value: 1 to 63 gives 1, 64
            // to 127 gives -1.
            if (AAction == daMark || AAction == daPage)
                ADir = AMsg.Value >= 64 ? -1 : 1;
            return true;
        }
    return false;
}

int TLaunchpadProfile::PadLamp(int ARow, int ACol) {
    if (ARow < 1 || ARow > 8 || ACol < 1 || ACol > 8)
        return NoLamp;
    // Lamp numbers are decimal, with rows counted from below: row 1, column 1 is 81 and row 8,
    // column 8 is 18.
    return 90 - 10 * ARow + ACol;
}

int TLaunchpadProfile::KeyLamp(TLpKeyGroup AGroup, int AIndex) {
    if (AIndex < 1 || AIndex > 8)
        return NoLamp;
    // Top keys are 91 to 98. Right keys run downwards from 89 for key 1 to 19 for key 8, each in
    // the row of its pads.
    return AGroup == kgTop ? 90 + AIndex : 99 - 10 * AIndex;
}

int TLaunchpadProfile::PadNote(int ARow, int ACol) const {
    if (ARow < 1 || ARow > 8 || ACol < 1 || ACol > 8)
        return -1;
    return FPadNote[ARow - 1][ACol - 1];
}

int TLaunchpadProfile::PaletteIndex(const TLpColor &AColor) {
    const int r = AColor.R, g = AColor.G, b = AColor.B;
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    if (mx == 0)
        return 0;
    // Brightness picks one of three steps within a colour group; the hue below picks the group.
    const int step = mx <= 30 ? 0 : (mx <= 75 ? 1 : 2);
    // When the channels differ by less than a quarter of the strongest, the colour counts as grey:
    // {100, 100, 80} gives 20 * 4 = 80, below 100, and so 70.
    if ((mx - mn) * 4 < mx)
        return 68 + step;
    double hue;
    const double span = mx - mn;
    if (r == mx)
        hue = 60.0 * (g - b) / span;
    else if (g == mx)
        hue = 60.0 * (b - r) / span + 120;
    else
        hue = 60.0 * (r - g) / span + 240;
    if (hue < 0)
        hue += 360;
    const int h = RoundEven(hue);
    static const int anchors[16] = {0, 18, 32, 45, 60, 85, 120, 150, 175, 195, 230, 255, 270, 285, 305, 335};
    int best = 0, bestDist = INT_MAX;
    for (int k = 0; k < 16; ++k) {
        int d = std::abs(h - anchors[k]);
        // Hue is a circle, so the shorter way round counts: 350 is 10 away from anchor 0 and 15
        // from 335.
        if (d > 180)
            d = 360 - d;
        if (d < bestDist) {
            bestDist = d;
            best = k;
        }
    }
    // {127, 70, 0} has hue 33, nearest to anchor 32 at k = 2, and step 2, which gives 4 * 3 + 2 =
    // 14. The largest result is 66, below the greys.
    return 4 * (best + 1) + step;
}

int TLaunchpadProfile::TwoColorVelocity(const TLpColor &AColor) {
    // Blue is ignored. A channel above zero gets at least level 1, so a faint red or green does
    // not vanish: {127, 70, 0} has red 3 and green 2, giving 16 * 2 + 3 + 12 = 47.
    const auto level = [](int c) { return c == 0 ? 0 : qBound(1, RoundEven(3.0 * c / 127), 3); };
    return 16 * level(AColor.G) + level(AColor.R) + 12;
}

QList<TLpPaletteMsg> TLaunchpadProfile::PaletteMessages(const TLamps &ALamps) const {
    QList<TLpPaletteMsg> r;
    const bool quads = HasQuadrants();
    for (const TLamp &L : ALamps) {
        // Takes the lamp number apart again: 81 gives t = 8 and u = 1, which is row 9 - 8 = 1,
        // column 1. Lamp 99 fits no branch and yields no message.
        const int t = L.Index / 10, u = L.Index % 10;
        TLpPaletteMsg m;
        int number = -1;
        bool isKey = false;
        if (t >= 1 && t <= 8 && u >= 1 && u <= 8) {
            const int row = 9 - t, col = u;
            // Pads of other quadrants may share the same note, and sending them would overwrite
            // the visible pad's colour.
            if (quads && !InQuadrant(row, col, FQuadrant))
                continue;
            m.Kind = mkNoteOn;
            number = FPadNote[row - 1][col - 1];
        } else if (quads && L.Index >= 1 && L.Index <= 4) {
            m.Kind = mkControl;
            number = FQuadKey[L.Index - 1];
        } else if (u == 9 && t >= 1 && t <= 8) {
            m.Kind = FRightIsNote ? mkNoteOn : mkControl;
            number = FRight[9 - t - 1];
            isKey = true;
        } else if (t == 9 && u >= 1 && u <= 8) {
            m.Kind = mkControl;
            number = FTop[u - 1];
            isKey = true;
        } else
            continue;
        if (number < 0 || number > 127)
            continue;
        m.Number = quint8(number);
        const TLpColor c = LpColor(L.R, L.G, L.B);
        if (FLedIndex) {
            // In index mode keys are just on or off, decided by their strongest channel; pads get
            // a palette index instead.
            if (isKey)
                m.Value = std::max({c.R, c.G, c.B}) >= FKeyLitFrom ? 127 : 0;
            else
                m.Value = quint8(PaletteIndex(c));
        } else
            m.Value = quint8(TwoColorVelocity(c));
        r << m;
    }
    return r;
}

// FLayout may hold a sysex or a short control message. This returns the first kind and LayoutShort
// the second; for other text this is empty and LayoutShort returns false.
TMidiBytes TLaunchpadProfile::LayoutSysex() const {
    const TMidiBytes b = ParseHexList(FLayout);
    return IsSysex(b) ? b : TMidiBytes();
}

bool TLaunchpadProfile::LayoutShort(int &ANumber, int &AValue) const {
    const TMidiBytes b = ParseHexList(FLayout);
    // Only a control change on the first channel is accepted, and both data bytes must fit in 7
    // bits.
    if (b.size() != 3 || b[0] != 0xB0 || b[1] > 127 || b[2] > 127)
        return false;
    ANumber = b[1];
    AValue = b[2];
    return true;
}

TLpColor TLaunchpadProfile::Correct(int AR, int AG, int AB) const {
    // Factors lie between 0 and 1, so this can only darken: 25 * 0.5 = 12.5 gives 12.
    const auto ch = [&](int AValue, int AIndex) { return qBound(0, RoundEven(AValue * FFactor[AIndex]), 127); };
    return LpColor(ch(AR, 0), ch(AG, 1), ch(AB, 2));
}

TLpColor TLaunchpadProfile::ModeColor(int AIndex) const {
    return AIndex >= 0 && AIndex <= 2 ? FMode[AIndex] : TLpColor();
}

// Names are looked up in lower case, as they are stored; an unknown name gives the default colour.
TLpColor TLaunchpadProfile::NamedColor(const QString &AName) const {
    return FNamed.value(AName.toLower(), TLpColor());
}

QString TLaunchpadProfile::QuadrantName(int AIndex) const {
    if (AIndex < 0 || AIndex > 3)
        return QString();
    // An unnamed quadrant is shown by its number counted from 1.
    return FQuadName[AIndex].isEmpty() ? QString::number(AIndex + 1) : FQuadName[AIndex];
}

QString TLaunchpadProfile::PadNoteName(int ARow, int ACol) const {
    if (FMiddleC == -100)
        return QString();
    const int note = PadNote(ARow, ACol);
    if (note < 0 || note > 127)
        return QString();
    static const char *const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // FMiddleC is the octave number given to note 60: with 3, note 60 becomes 60 / 12 + 3 - 5 = 3,
    // so "C3", and note 59 becomes "B2".
    return QLatin1String(names[note % 12]) + QString::number(note / 12 + FMiddleC - 5);
}
