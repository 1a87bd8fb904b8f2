/*
 * Checks how a device profile is read from INI-style lines and then used in both directions:
 * incoming messages become pad, key or second-port events, and lamp colours become note or
 * controller messages. Most tests load a complete base profile with extra lines behind it, relying
 * on the rule that a later line replaces an earlier one. Refused values leave the setting as it
 * stood, while missing ports, pads or keys make the load fail. The shown quadrant and the pads
 * held down are state inside the profile, so the order of calls matters there.
 */
#include "launchpad/fakelaunchpad.h"
#include "pads/launchpadprofile.h"
#include "support/qtprint.h"
#include "support/testsupport.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// A complete small profile; tests add or replace lines.
QStringList Base() {
    // The order of entries matters: one test takes the first 13, up to and including "[Tasten]",
    // and another drops the last one to lose the right keys. The numbers equal the lamp numbers,
    // with 81 at the top left and 18 at the bottom right.
    return {
        "[Geraet]", "Eingang=LP In", "Ausgang=LP Out",
        "[Pads]",
        "Zeile1=81,82,83,84,85,86,87,88", "Zeile2=71,72,73,74,75,76,77,78",
        "Zeile3=61,62,63,64,65,66,67,68", "Zeile4=51,52,53,54,55,56,57,58",
        "Zeile5=41,42,43,44,45,46,47,48", "Zeile6=31,32,33,34,35,36,37,38",
        "Zeile7=21,22,23,24,25,26,27,28", "Zeile8=11,12,13,14,15,16,17,18",
        "[Tasten]", "Oben=91,92,93,94,95,96,97,98", "Rechts=89,79,69,59,49,39,29,19",
    };
}

// The base ends inside [Tasten], so extra lines must open their own section first. Naming a
// section again continues it and does not empty it.
QStringList With(const QStringList &AExtra) { return Base() + AExtra; }

// The tick stays unset, as these tests look at kind, channel, number and value alone.
TMidiMsg Msg(TMidiKind AKind, int AChannel, int ANumber, int AValue) {
    TMidiMsg M;
    M.Kind = AKind;
    M.Channel = quint8(AChannel);
    M.Number = quint8(ANumber);
    M.Value = quint8(AValue);
    return M;
}

// A profile whose pads use the same 16 notes in every quadrant (a 4 x 4 device).
QStringList QuadProfile() {
    // The note is 10 * ((r - 1) % 4) + (c - 1) % 4, so row 2, column 2 and row 6, column 6 both
    // send 11. Only the shown quadrant can tell them apart.
    QStringList l = {"[Geraet]", "Eingang=a", "Ausgang=b", "[Pads]"};
    for (int r = 1; r <= 8; ++r) {
        QStringList notes;
        for (int c = 1; c <= 8; ++c)
            notes << QString::number(10 * ((r - 1) % 4) + (c - 1) % 4);
        l << QStringLiteral("Zeile%1=%2").arg(r).arg(notes.join(','));
    }
    // The second name is blank on purpose: it must fall back to the quadrant's number.
    l << "[Tasten]" << "Oben=91,92,93,94,95,96,97,98" << "Rechts=89,79,69,59,49,39,29,19"
      << "[Viertel]" << "Tasten=101,102,103,104" << "Namen=Oben links, ,Unten links,Unten rechts";
    return l;
}

} // namespace

// Each row here must load, even those with bad values: a refused value is skipped and the earlier
// or default one stays. So "Oben" with an "x" in it keeps the base list, and TopKey(1) is still
// 91. SysexId is read as hex without a prefix: 0C is 12, while 80 is 128 and too large.
TEST(LaunchpadProfile, ParseTable) {
    struct Case {
        const char *What;
        QStringList Lines;
        std::function<void(const TLaunchpadProfile &)> Check;
    } cases[] = {
        {"defaults", Base(), [](const TLaunchpadProfile &P) {
             EXPECT_EQ(P.Channel(), 1);
             EXPECT_EQ(P.Threshold(), 1);
             EXPECT_EQ(P.SysexId(), 13);
             // Without an LedArt line none of the three special lamp modes is on.
             EXPECT_FALSE(P.LedPalette() || P.LedIndex() || P.LedNone());
             EXPECT_FALSE(P.HasQuadrants());
             EXPECT_FALSE(P.HasDaw());
             EXPECT_EQ(P.DawChannel(), 16);
             EXPECT_EQ(P.PulseMinPercent(), 10);
             EXPECT_EQ(P.PulsePeriodMs(), 1800);
             EXPECT_EQ(P.PulseSteps(), 30);
             EXPECT_EQ(P.Dim(), 12);
             EXPECT_EQ(P.DimEmpty(), 3);
             EXPECT_EQ(P.ModeColor(2), LpColor(0, 127, 60));
             EXPECT_EQ(P.NamedColor("funktion"), LpColor(40, 70, 127));
             EXPECT_EQ(P.NamedColor("ViertelAndere"), LpColor(25, 25, 25));
             // An unknown name gives black and no error.
             EXPECT_EQ(P.NamedColor("unbekannt"), LpColor(0, 0, 0));
             EXPECT_EQ(P.PadNote(1, 1), 81);
             EXPECT_EQ(P.PadNote(8, 8), 18);
         }},
        {"SysexId with a comment", With({"[Geraet]", "SysexId=0D ; Mini MK3"}),
         [](const TLaunchpadProfile &P) { EXPECT_EQ(P.SysexId(), 13); }},
        {"SysexId out of range", With({"[Geraet]", "SysexId=0C", "SysexId=80"}),
         [](const TLaunchpadProfile &P) { EXPECT_EQ(P.SysexId(), 12) << "a bad later line keeps what stood"; }},
        {"SysexId with a prefix", With({"[Geraet]", "SysexId=0x0C"}),
         [](const TLaunchpadProfile &P) { EXPECT_EQ(P.SysexId(), 13); }},
        {"ranges", With({"[GERAET]", "kanal=16", "Schwelle=0", "TastenHellAb=128", "Notennamen=3"}),
         [](const TLaunchpadProfile &P) {
             EXPECT_EQ(P.Channel(), 16) << "section and key names ignore case";
             // 0 and 128 lie outside their ranges and are refused, not moved to the nearest limit;
             // the defaults 1 and 70 stay.
             EXPECT_EQ(P.Threshold(), 1);
             EXPECT_EQ(P.KeyLitFrom(), 70);
             EXPECT_EQ(P.MiddleC(), 3);
         }},
        {"a later line wins", With({"[Geraet]", "Kanal=3", "Kanal=4", "LedArt=Palette", "LedArt=index"}),
         [](const TLaunchpadProfile &P) {
             EXPECT_EQ(P.Channel(), 4);
             EXPECT_TRUE(P.LedIndex());
             // LedArt holds one mode at a time, so the later line also switches the earlier mode
             // off.
             EXPECT_FALSE(P.LedPalette());
         }},
        {"lines before the first section and malformed lines", QStringList{"Kanal=5", "=7"} + With({"[Geraet]", "Kanal", "  ; Kanal=9"}),
         [](const TLaunchpadProfile &P) { EXPECT_EQ(P.Channel(), 1); }},
        {"bad list item empties the list", With({"[Tasten]", "Oben=1,2,3,4,5,6,7,x"}),
         [](const TLaunchpadProfile &P) { EXPECT_EQ(P.TopKey(1), 91); }},
        {"tap-only keys after Oben, lines add up", With({"[Tasten]", "NurLoslassen=93", "NurLoslassen=98, 55"}),
         [](const TLaunchpadProfile &P) {
             // 93 is the third number in Oben and 98 the eighth. 55 is not in that list, and the
             // profile loads all the same.
             EXPECT_TRUE(P.TapOnly(3));
             EXPECT_TRUE(P.TapOnly(8));
             EXPECT_FALSE(P.TapOnly(1));
         }},
        {"right keys as notes", With({"[Tasten]", "RechtsArt=note"}),
         [](const TLaunchpadProfile &P) { EXPECT_TRUE(P.RightIsNote()); }},
        {"second port", With({"[DAW]", "Eingang=DAW In", "Ausgang=DAW Out", "Kanal=2", "Oeffnen=90 0C",
                              "Oeffnen=F0 00 20 29 F7", "Oeffnen=B0 10 7F", "Oeffnen=F0 01 ZZ F7",
                              "Schliessen=F0 00 20 29 02 F7", "Schliessen=F0 00 F8", "[DAWTasten]", "Start=20",
                              "Seite=21", "Stopp=128"}),
         [](const TLaunchpadProfile &P) {
             EXPECT_TRUE(P.HasDaw());
             EXPECT_EQ(P.DawChannel(), 2);
             // Two of the four lines stay, in file order. "90 0C" lacks a data byte and ZZ is not
             // hex; each bad line is dropped whole. Below, "F0 00 F8" goes because it does not end
             // in F7.
             EXPECT_EQ(P.DawOpen(), (QList<TMidiBytes>{{0xF0, 0x00, 0x20, 0x29, 0xF7}, {0xB0, 0x10, 0x7F}}));
             EXPECT_EQ(P.DawClose(), (QList<TMidiBytes>{{0xF0, 0x00, 0x20, 0x29, 0x02, 0xF7}}));
             EXPECT_EQ(P.DawKey(daStart), 20);
             EXPECT_EQ(P.DawKey(daPage), 21);
             // 128 is no controller number, so the action has no key, which reads as -1.
             EXPECT_EQ(P.DawKey(daStop), -1);
         }},
        {"colours, factors, pulse and modes",
         With({"[Farbe]", "Faktor_R=0.5", "Faktor_G=1.5", "Faktor_B=0,5", "[Puls]", "MinProzent=0", "Periode_ms=900",
               "Schritte_pro_s=60", "[Funktion]", "Dimm=0", "DimmLeer=128", "[Farben]", "Stopp=100,0,0",
               "Neu=1,2,3", "Ebene=1,2", "Pause=1,2,300", "[Modus]", "Keys=1,2,3"}),
         [](const TLaunchpadProfile &P) {
             EXPECT_DOUBLE_EQ(P.Factor(0), 0.5);
             // 1.5 is above the range and "0,5" is no number because of its comma, so both factors
             // stay at 1.
             EXPECT_DOUBLE_EQ(P.Factor(1), 1.0);
             EXPECT_DOUBLE_EQ(P.Factor(2), 1.0);
             EXPECT_EQ(P.PulseMinPercent(), 10);
             EXPECT_EQ(P.PulsePeriodMs(), 900);
             EXPECT_EQ(P.PulseSteps(), 60);
             // 0 is allowed for Dimm, unlike MinProzent above; 128 for DimmLeer is refused.
             EXPECT_EQ(P.Dim(), 0);
             EXPECT_EQ(P.DimEmpty(), 3);
             EXPECT_EQ(P.NamedColor("STOPP"), LpColor(100, 0, 0));
             EXPECT_EQ(P.NamedColor("neu"), LpColor(1, 2, 3));
             // Two parts instead of three, or a part of 300, drop the whole colour: no component
             // is taken over or capped.
             EXPECT_EQ(P.NamedColor("Ebene"), LpColor(127, 127, 127));
             EXPECT_EQ(P.NamedColor("Pause"), LpColor(127, 70, 0));
             EXPECT_EQ(P.ModeColor(1), LpColor(1, 2, 3));
             EXPECT_EQ(P.ModeColor(0), LpColor(20, 20, 20));
         }},
    };
    // A fresh profile per row keeps settings from leaking into the next one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        TLaunchpadProfile p;
        EXPECT_TRUE(p.LoadFromStrings(c.Lines)) << p.Error().toStdString();
        c.Check(p);
    }
}

// Each list breaks one thing in the base, and the error text must match to the letter.
TEST(LaunchpadProfile, LoadFailuresNameWhatIsMissing) {
    QStringList noIn = Base();
    noIn.removeAll("Eingang=LP In");
    QStringList emptyOut = Base();
    emptyOut.replaceInStrings("Ausgang=LP Out", "Ausgang=");
    QStringList sevenRows = Base();
    sevenRows.removeAll("Zeile5=41,42,43,44,45,46,47,48");
    QStringList shortRow = Base();
    shortRow.replaceInStrings("Zeile5=41,42,43,44,45,46,47,48", "Zeile5=41,42,43,44,45,46,47");
    QStringList rowTwiceNoFive = sevenRows;
    // This makes eight row lines again, so counting lines is not enough to notice the gap. It
    // shows up when the single pads are checked, hence the different error text.
    rowTwiceNoFive << "[Pads]" << "Zeile3=61,62,63,64,65,66,67,68";
    QStringList badKeyForm = sevenRows;
    // Zeile05 must not pass for row 5, nor Zeile9 for an eighth row, so the profile stays one row
    // short.
    badKeyForm << "[Pads]" << "Zeile9=1,2,3,4,5,6,7,8" << "Zeile05=1,2,3,4,5,6,7,8";
    QStringList noRight = Base();
    noRight.removeLast();

    struct Case {
        const char *What;
        QStringList Lines;
        QString Error;
    } cases[] = {
        {"no input", noIn, "Eingang= fehlt"},
        {"empty output", emptyOut, "Ausgang= fehlt"},
        {"seven rows", sevenRows, "Abschnitt [Pads] unvollstaendig (Zeile1 bis Zeile8, je 8 Noten)"},
        {"a short row", shortRow, "Abschnitt [Pads] unvollstaendig (Zeile1 bis Zeile8, je 8 Noten)"},
        {"only Zeile1 to Zeile8 count", badKeyForm, "Abschnitt [Pads] unvollstaendig (Zeile1 bis Zeile8, je 8 Noten)"},
        {"no right keys", noRight, "Abschnitt [Tasten] unvollstaendig (Oben und Rechts, je 8 Nummern)"},
        {"row 3 twice, row 5 missing", rowTwiceNoFive, "Pad-Note fehlt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        TLaunchpadProfile p;
        EXPECT_FALSE(p.LoadFromStrings(c.Lines));
        EXPECT_EQ(p.Error(), c.Error);
    }

    // A failed load starts from the defaults: nothing of an earlier profile stays.
    TLaunchpadProfile p;
    ASSERT_TRUE(p.LoadFromStrings(With({"[Geraet]", "Kanal=7"})));
    EXPECT_FALSE(p.LoadFromFile("/nonexistent/Geraete/x.ini"));
    EXPECT_FALSE(p.Error().isEmpty());
    EXPECT_EQ(p.Channel(), 1);
    EXPECT_EQ(p.InName(), QString());
}

TEST(LaunchpadProfile, ShippedMiniMk3ProfileLoadsFromTheProgramFolder) {
    // Both environment variables must be set by whoever runs the test. Unset, they read as empty
    // and the paths start at the root folder.
    const QString path = qEnvironmentVariable("KV_SOURCE_DIR") + "/data/Launchpad/Geraete/Novation-Mini-MK3.ini";
    TLaunchpadProfile p;
    ASSERT_TRUE(p.LoadFromFile(path)) << p.Error().toStdString();
    EXPECT_EQ(p.Name(), QStringLiteral("Novation Launchpad Mini MK3"));
    EXPECT_EQ(p.SysexId(), 13);
    EXPECT_EQ(p.LayoutSysex(), (TMidiBytes{0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0x01, 0xF7}));
    // In the programming layout every pad and key sends its own lamp number.
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 8; ++c)
            EXPECT_EQ(p.PadNote(r, c), TLaunchpadProfile::PadLamp(r, c));
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(p.TopKey(i), TLaunchpadProfile::KeyLamp(kgTop, i));
        EXPECT_EQ(p.RightKey(i), TLaunchpadProfile::KeyLamp(kgRight, i));
    }
    // The build copies it into the program folder.
    const QString shipped = qEnvironmentVariable("KV_PROGRAM_DIR") + "/Launchpad/Geraete/Novation-Mini-MK3.ini";
    EXPECT_TRUE(QFile::exists(shipped)) << shipped.toStdString();
}

// The threshold of 10 applies to presses and is inclusive: a controller value of 10 is a press, 5
// is nothing and 0 is a release. A release has no threshold, so the soft pad press is refused but
// its release still passes. A tap-only key reports ekKeyTap for both 127 and 0.
TEST(LaunchpadProfile, ClassifiesNotesAndControllers) {
    TLaunchpadProfile p;
    ASSERT_TRUE(p.LoadFromStrings(With({"[Geraet]", "Schwelle=10", "[Tasten]", "NurLoslassen=93"})));
    struct Case {
        const char *What;
        TMidiMsg Msg;
        // When this is false, the fields after it are only fillers, since the loop goes on to the
        // next row before comparing them.
        bool Ok;
        TLpEventKind Kind;
        int Row, Col;
        TLpKeyGroup Group;
        int Index;
    } cases[] = {
        {"pad press", Msg(mkNoteOn, 1, 81, 127), true, ekPadDown, 1, 1, kgTop, 0},
        {"soft press below the threshold", Msg(mkNoteOn, 1, 18, 1), false, ekPadDown, 0, 0, kgTop, 0},
        {"its release", Msg(mkNoteOff, 1, 18, 0), true, ekPadUp, 8, 8, kgTop, 0},
        {"other channel", Msg(mkNoteOn, 2, 81, 127), false, ekPadDown, 0, 0, kgTop, 0},
        {"unknown note", Msg(mkNoteOn, 1, 99, 127), false, ekPadDown, 0, 0, kgTop, 0},
        {"right key as note is not a key", Msg(mkNoteOn, 1, 89, 127), false, ekPadDown, 0, 0, kgTop, 0},
        {"top key press", Msg(mkControl, 1, 91, 127), true, ekKeyDown, 0, 0, kgTop, 1},
        {"top key release", Msg(mkControl, 1, 98, 0), true, ekKeyUp, 0, 0, kgTop, 8},
        {"controller below the threshold", Msg(mkControl, 1, 91, 5), false, ekPadDown, 0, 0, kgTop, 0},
        {"right key press", Msg(mkControl, 1, 19, 10), true, ekKeyDown, 0, 0, kgRight, 8},
        {"tap-only key press", Msg(mkControl, 1, 93, 127), true, ekKeyTap, 0, 0, kgTop, 3},
        {"tap-only key release", Msg(mkControl, 1, 93, 0), true, ekKeyTap, 0, 0, kgTop, 3},
        {"pitch bend", Msg(mkOther, 1, 91, 127), false, ekPadDown, 0, 0, kgTop, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        TLpEvent e;
        // A leftover value, to show that Classify clears the event even when it returns false.
        e.Row = 77;
        // This has to stop the test on a mismatch, as the checks below rely on the result being
        // the expected one.
        ASSERT_EQ(p.Classify(c.Msg, e), c.Ok);
        if (!c.Ok) {
            EXPECT_EQ(e.Row, 0) << "the event is cleared";
            continue;
        }
        EXPECT_EQ(e.Kind, c.Kind);
        EXPECT_EQ(e.Row, c.Row);
        EXPECT_EQ(e.Col, c.Col);
        // Group and Index have a meaning for keys only; pad events are told by Row and Col.
        if (c.Kind != ekPadDown && c.Kind != ekPadUp) {
            EXPECT_EQ(e.Group, c.Group);
            EXPECT_EQ(e.Index, c.Index);
        }
    }

    TLaunchpadProfile notes;
    ASSERT_TRUE(notes.LoadFromStrings(With({"[Tasten]", "RechtsArt=Note", "NurLoslassen=91"})));
    TLpEvent e;
    // 79 is the second number in Rechts, so as a note it now means right key 2.
    ASSERT_TRUE(notes.Classify(Msg(mkNoteOn, 1, 79, 127), e));
    EXPECT_EQ(e.Kind, ekKeyDown);
    EXPECT_EQ(e.Group, kgRight);
    EXPECT_EQ(e.Index, 2);
    EXPECT_FALSE(notes.Classify(Msg(mkControl, 1, 79, 127), e)) << "right keys send notes here";

    // NurLoslassen is matched against the Oben list known when its line is read. The first 13 base
    // entries end before Oben, so 91 finds no key to mark.
    TLaunchpadProfile early;
    ASSERT_TRUE(early.LoadFromStrings(QStringList(Base().mid(0, 13)) << "[Tasten]" << "NurLoslassen=91"
                                                                    << "Oben=91,92,93,94,95,96,97,98"
                                                                    << "Rechts=89,79,69,59,49,39,29,19"));
    EXPECT_FALSE(early.TapOnly(1)) << "NurLoslassen before Oben marks nothing";
}

TEST(LaunchpadProfile, QuadrantsReleaseThePadTheyPressed) {
    TLaunchpadProfile p;
    ASSERT_TRUE(p.LoadFromStrings(QuadProfile())) << p.Error().toStdString();
    ASSERT_TRUE(p.HasQuadrants());
    EXPECT_EQ(p.QuadrantName(0), QStringLiteral("Oben links"));
    // Quadrants count from 0 but their fallback names from 1, so the blank name of quadrant 1
    // reads "2".
    EXPECT_EQ(p.QuadrantName(1), QStringLiteral("2"));
    EXPECT_EQ(p.QuadrantName(4), QString());

    TLpEvent e;
    // Quadrant 0 is shown after loading, so note 11 is row 2, column 2.
    ASSERT_TRUE(p.Classify(Msg(mkNoteOn, 1, 11, 127), e));
    EXPECT_EQ(e.Row, 2);
    EXPECT_EQ(e.Col, 2);
    p.SetQuadrant(3);
    // 7 is no quadrant and is ignored; 3 stays.
    p.SetQuadrant(7);
    EXPECT_EQ(p.Quadrant(), 3);
    ASSERT_TRUE(p.Classify(Msg(mkNoteOff, 1, 11, 0), e));
    EXPECT_EQ(e.Kind, ekPadUp);
    EXPECT_EQ(e.Row, 2) << "released in quadrant 0 where it was pressed";
    EXPECT_EQ(e.Col, 2);
    // The release ended the old press, so the same note now counts in quadrant 3, which covers
    // rows and columns 5 to 8: row 2 + 4, column 2 + 4.
    ASSERT_TRUE(p.Classify(Msg(mkNoteOn, 1, 11, 127), e));
    EXPECT_EQ(e.Row, 6);
    EXPECT_EQ(e.Col, 6);

    int q = 9;
    EXPECT_TRUE(p.QuadrantKey(Msg(mkControl, 1, 102, 127), q));
    EXPECT_EQ(q, 1);
    // The release of a quadrant key returns true with -1: the message belongs to these keys but
    // selects nothing. A caller has to check the number as well as the result.
    EXPECT_TRUE(p.QuadrantKey(Msg(mkControl, 1, 104, 0), q));
    EXPECT_EQ(q, -1);
    EXPECT_FALSE(p.QuadrantKey(Msg(mkControl, 2, 102, 127), q));
    EXPECT_FALSE(p.QuadrantKey(Msg(mkNoteOn, 1, 102, 127), q));

    // Lamps outside the shown quadrant are not sent; quadrant keys light by controller.
    const QList<TLpPaletteMsg> m = p.PaletteMessages({TLamp{81, 127, 0, 0}, TLamp{18, 127, 0, 0}, TLamp{2, 0, 127, 0}});
    // Quadrant 3 is still shown. Lamp 81 is row 1, column 1 and falls away; lamp 18 is row 8,
    // column 8 and goes out on note 10 * 3 + 3 = 33. Lamp 2 stands for the second quadrant key,
    // controller 102.
    EXPECT_EQ(m, (QList<TLpPaletteMsg>{{mkNoteOn, 33, 15}, {mkControl, 102, 60}}));
}

TEST(LaunchpadProfile, SecondPortActions) {
    TLaunchpadProfile p;
    ASSERT_TRUE(p.LoadFromStrings(With({"[DAWTasten]", "Start=20", "Pause=20", "Vormerkung=30", "Seite=31"})));
    TLpDawAction a;
    // Starts at a value no action gives, to show that the call writes it.
    int dir = 5;
    EXPECT_TRUE(p.ClassifyDaw(Msg(mkControl, 16, 20, 127), a, dir));
    EXPECT_EQ(a, daStart) << "the first action in order wins";
    EXPECT_EQ(dir, 0);
    EXPECT_TRUE(p.ClassifyDaw(Msg(mkControl, 16, 30, 65), a, dir));
    EXPECT_EQ(a, daMark);
    // A value of 65 is a step back and 1 a step forward. Start has no direction and gives 0.
    EXPECT_EQ(dir, -1);
    EXPECT_TRUE(p.ClassifyDaw(Msg(mkControl, 16, 31, 1), a, dir));
    EXPECT_EQ(a, daPage);
    EXPECT_EQ(dir, 1);
    // Value 0 is the release of the button and must not start the action a second time. Below,
    // channel 1 fails because the second port listens on 16 by default.
    EXPECT_FALSE(p.ClassifyDaw(Msg(mkControl, 16, 20, 0), a, dir));
    EXPECT_FALSE(p.ClassifyDaw(Msg(mkControl, 1, 20, 127), a, dir));
}

// Pads are 10 * (9 - row) + column, right keys follow as column 9, and top keys are 90 + index. A
// row or index outside 1 to 8 gives NoLamp, not the number of a neighbour.
TEST(LaunchpadProfile, LampNumbers) {
    EXPECT_EQ(TLaunchpadProfile::PadLamp(1, 1), 81);
    EXPECT_EQ(TLaunchpadProfile::PadLamp(1, 8), 88);
    EXPECT_EQ(TLaunchpadProfile::PadLamp(8, 8), 18);
    EXPECT_EQ(TLaunchpadProfile::KeyLamp(kgRight, 1), 89);
    EXPECT_EQ(TLaunchpadProfile::KeyLamp(kgRight, 8), 19);
    EXPECT_EQ(TLaunchpadProfile::KeyLamp(kgTop, 1), 91);
    EXPECT_EQ(TLaunchpadProfile::KeyLamp(kgTop, 8), 98);
    EXPECT_EQ(TLaunchpadProfile::PadLamp(0, 1), TLaunchpadProfile::NoLamp);
    EXPECT_EQ(TLaunchpadProfile::KeyLamp(kgTop, 9), TLaunchpadProfile::NoLamp);
}

// The coloured rows fit 4 * class + step, with step 0 for dark and 2 for bright: class 7 bright is
// 30, class 16 dark is 64. Greys follow the same pattern as class 17, giving 68, 69 and 70. Black
// is 0 on its own. The class is that of the nearest hue anchor.
TEST(LaunchpadProfile, PaletteIndexAndVelocityGoldenValues) {
    struct Case {
        TLpColor Color;
        int Index;
    } index[] = {
        {LpColor(127, 0, 0), 6},     // hue class 1, bright
        {LpColor(0, 0, 0), 0},
        {LpColor(100, 100, 100), 70}, // grey, bright
        {LpColor(20, 20, 25), 68},   // grey, dark
        {LpColor(40, 40, 50), 69},   // hardly any colour, middle
        {LpColor(0, 127, 0), 30},    // hue 120: class 7
        {LpColor(0, 0, 127), 46},    // hue 240: nearest 230, class 11
        {LpColor(127, 127, 0), 22},  // hue 60: class 5
        {LpColor(0, 60, 127), 42},   // hue 212 (211.65): nearest 195 and 230 at 17 and 18 -> class 10
        {LpColor(30, 0, 15), 64},    // hue 330: class 16, dark
        {LpColor(127, 50, 0), 10},   // hue 24 (23.6): nearer 18 than 32, class 2
        {LpColor(120, 18, 0), 6},    // hue 9 lies halfway between 0 and 18: the earlier anchor wins
    };
    for (const Case &c : index) {
        // The casts make the stream print numbers where a byte-sized field would come out as a
        // character.
        SCOPED_TRACE(testing::Message() << int(c.Color.R) << "," << int(c.Color.G) << "," << int(c.Color.B));
        EXPECT_EQ(TLaunchpadProfile::PaletteIndex(c.Color), c.Index);
    }
    // The velocity fits 16 * green + 12 + red, both as levels 0 to 3. For (64, 21, 0) red is level
    // 2 and green 1, so 16 + 12 + 2 = 30. Green alone would round to 0 there, but is lifted to 1
    // because it is not dark.
    struct VCase {
        TLpColor Color;
        int Velocity;
    } vel[] = {
        {LpColor(127, 127, 0), 63},
        {LpColor(0, 127, 0), 60},
        {LpColor(127, 0, 0), 15},
        {LpColor(0, 0, 127), 12},  // blue is not shown
        {LpColor(1, 1, 0), 29},    // any light is at least level 1
        {LpColor(64, 21, 0), 30},  // 1.51 -> 2, 0.496 -> 1
    };
    for (const VCase &c : vel)
        EXPECT_EQ(TLaunchpadProfile::TwoColorVelocity(c.Color), c.Velocity);
}

TEST(LaunchpadProfile, PaletteMessagesByLedArt) {
    TLaunchpadProfile palette;
    ASSERT_TRUE(palette.LoadFromStrings(With({"[Geraet]", "LedArt=Palette"})));
    // The first three are a pad, a right key and a top key. 99, 0 and 10 belong to no pad or key
    // here and must drop out without a message.
    const TLamps lamps = {TLamp{81, 127, 127, 0}, TLamp{89, 0, 127, 0}, TLamp{98, 127, 0, 0},
                          TLamp{99, 1, 2, 3}, TLamp{0, 1, 2, 3}, TLamp{10, 1, 1, 1}};
    EXPECT_EQ(palette.PaletteMessages(lamps),
              (QList<TLpPaletteMsg>{{mkNoteOn, 81, 63}, {mkControl, 89, 60}, {mkControl, 98, 15}}));

    TLaunchpadProfile index;
    ASSERT_TRUE(index.LoadFromStrings(With({"[Geraet]", "LedArt=Index", "TastenHellAb=100", "[Tasten]", "RechtsArt=Note"})));
    // The pad gets a palette index, but keys know just off and on, 0 or 127. With
    // TastenHellAb=100, a red of 99 stays off and 100 is on. RechtsArt=Note turns the right keys
    // into notes, while the top key remains a controller.
    EXPECT_EQ(index.PaletteMessages({TLamp{81, 127, 0, 0}, TLamp{89, 99, 0, 0}, TLamp{79, 100, 0, 0}, TLamp{91, 127, 0, 0}}),
              (QList<TLpPaletteMsg>{{mkNoteOn, 81, 6}, {mkNoteOn, 89, 0}, {mkNoteOn, 79, 127}, {mkControl, 91, 127}}));

    TLaunchpadProfile high;
    // Lamp 98 is top key 8, whose number is 200 here. The load accepts that, so the limit has to
    // hold when messages are built.
    ASSERT_TRUE(high.LoadFromStrings(With({"[Tasten]", "Oben=91,92,93,94,95,96,97,200"})));
    EXPECT_TRUE(high.PaletteMessages({TLamp{98, 1, 1, 1}}).isEmpty()) << "numbers above 127 are never sent";
}

TEST(LaunchpadProfile, LayoutCorrectionAndNoteNames) {
    TLaunchpadProfile p;
    ASSERT_TRUE(p.LoadFromStrings(With({"[Geraet]", "Layout=B0 00 7F"})));
    int n = -1, v = -1;
    // The layout is either a controller message or a sysex, and the getter for the other form
    // reports nothing. In "B0 80 00" the number 80 is above 7F, so it is no valid controller
    // message.
    EXPECT_TRUE(p.LayoutShort(n, v));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(v, 127);
    EXPECT_TRUE(p.LayoutSysex().empty());

    ASSERT_TRUE(p.LoadFromStrings(With({"[Geraet]", "Layout=F0 00 F7"})));
    EXPECT_EQ(p.LayoutSysex(), (TMidiBytes{0xF0, 0x00, 0xF7}));
    EXPECT_FALSE(p.LayoutShort(n, v));
    ASSERT_TRUE(p.LoadFromStrings(With({"[Geraet]", "Layout=B0 80 00"})));
    EXPECT_FALSE(p.LayoutShort(n, v));

    ASSERT_TRUE(p.LoadFromStrings(With({"[Farbe]", "Faktor_R=0.5", "Faktor_G=0.25", "Faktor_B=1"})));
    // 5 * 0.5 and 10 * 0.25 are both 2.5. Rounding halves up would give 3 here, yet the same 4 as
    // now in the next line, so both checks are needed.
    EXPECT_EQ(p.Correct(5, 10, 127), LpColor(2, 2, 127)) << "2.5 rounds to even";
    EXPECT_EQ(p.Correct(7, 14, 0), LpColor(4, 4, 0)) << "3.5 rounds to even";

    EXPECT_EQ(p.PadNoteName(1, 1), QString()) << "note names are off by default";
    QStringList named = With({"[Geraet]", "Notennamen=3"});
    // The old row must be quoted exactly as in Base, or nothing is replaced and the names below
    // come from the wrong notes.
    named.replaceInStrings("Zeile1=81,82,83,84,85,86,87,88", "Zeile1=60,61,0,127,200,-5,72,11");
    ASSERT_TRUE(p.LoadFromStrings(named)) << p.Error().toStdString();
    // Notennamen gives the octave of note 60, so with 3 the octave is note / 12 - 2: 0 is C-2, and
    // 127 is 10 * 12 + 7, which is G8.
    EXPECT_EQ(p.PadNoteName(1, 1), QStringLiteral("C3"));
    EXPECT_EQ(p.PadNoteName(1, 2), QStringLiteral("C#3"));
    EXPECT_EQ(p.PadNoteName(1, 3), QStringLiteral("C-2"));
    EXPECT_EQ(p.PadNoteName(1, 4), QStringLiteral("G8"));
    // 200 is beyond the note range: the profile loads, but the pad has no name. Row 9 does not
    // exist and is answered the same way.
    EXPECT_EQ(p.PadNoteName(1, 5), QString());
    EXPECT_EQ(p.PadNoteName(9, 1), QString());
}
