// The pad dialogs' texts, the results of a press as told to the presenter,
// and the spoken descriptions of focused controls.

#include "core/texts/texts.h"
#include "fakepadengine.h"
#include "pads/paddescriptions.h"
#include "pads/padplayer.h"
#include "pads/padstore.h"
#include "pads/padtexts.h"

#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The hooks are the host's; every test leaves them as it found them (unset).
struct Hooks {
    // Runs even when an ASSERT leaves the test early. This matters because some hooks capture
    // locals of their test by reference, and a hook left set would write to dead objects in the
    // next test.
    ~Hooks()
    {
        SetLpTextHook({});
        SetLpLogHook({});
        SetLpFocusHook({});
        ResetTextsForTests();
    }
};

} // namespace

// Works without a Hooks object because it sets nothing. It relies on the earlier tests having
// cleared their hooks, since the checks of LpText and LpHint expect the unconnected state.
TEST(LpTexts, TheBuiltInTable)
{
    const QStringList Keys = LpDefaultKeys();
    // The total is fixed, so adding or removing a built-in text means changing both numbers here.
    // The set drops duplicates, so an equal size proves that no key occurs twice.
    EXPECT_EQ(Keys.size(), 153);
    EXPECT_EQ(QSet<QString>(Keys.begin(), Keys.end()).size(), 153) << "every key once";
    // The first and last key pin the ends of the order in which LpDefaultKeys gives the table, so
    // a new text appended after the last one fails here.
    EXPECT_EQ(Keys.front(), QStringLiteral("title"));
    EXPECT_EQ(Keys.back(), QStringLiteral("s.groupstopped"));
    for (const QString &K : Keys) {
        EXPECT_FALSE(LpDefaultText(K).isEmpty()) << K.toStdString();
        // The built-in texts stay plain ASCII, for example "loeschen" with "oe". The comparison
        // with the German language file further down folds umlauts on that assumption.
        for (const QChar C : LpDefaultText(K))
            EXPECT_LT(C.unicode(), 128) << K.toStdString() << ": written without umlauts";
    }
    // A lone percent sign is legal in a text that takes no arguments, as in "st.vol". The last
    // rows show the fallback: an unknown key comes back unchanged, and "Title" is unknown although
    // "title" exists.
    const struct {
        const char *Key, *Text;
    } Cases[] = {
        // Every text the pad dialogs' tables give (management dialog, pad
        // window, settings, play results), word for word.
        {"mg.title", "Seiten, Saetze und Gruppen"},
        {"mg.tab.pages", "Seiten"},
        {"mg.tab.sets", "Saetze (Sendungen)"},
        {"mg.tab.groups", "Gruppen"},
        {"mg.col.name", "Name"},
        {"mg.col.pads", "Pads"},
        {"mg.col.sets", "In Saetzen"},
        {"mg.col.show", "Sendung"},
        {"mg.col.rule", "Regel"},
        {"mg.col.fade", "Ausblenden (ms)"},
        {"mg.col.color", "Farbe"},
        {"mg.new", "Neu ..."},
        {"mg.rename", "Umbenennen ..."},
        {"mg.dup", "Duplizieren ..."},
        {"mg.delete", "Loeschen"},
        {"mg.apply", "Uebernehmen"},
        {"mg.close", "Schliessen"},
        {"mg.color", "Farbe ..."},
        {"mg.prompt.page", "Name der Seite"},
        {"mg.prompt.set", "Name des Satzes (zum Beispiel der Sendung)"},
        {"mg.prompt.group", "Name der Gruppe"},
        {"mg.levels", "Seiten des Satzes (Ebenen-Tasten 1 bis 5)"},
        {"mg.level", "Ebene %d"},
        {"mg.nopage", "(keine Seite)"},
        {"mg.show", "Zugeordnete Sendung (frei, optional)"},
        {"mg.group.name", "Name"},
        {"mg.group.rule", "Regel"},
        {"mg.group.fade", "Ausblenden (ms)"},
        {"mg.group.color", "Farbe (#RRGGBB)"},
        {"mg.rule.stop", "stoppen: ein neues Pad beendet die anderen der Gruppe"},
        {"mg.rule.lock", "sperren: solange eines spielt, sind die anderen gesperrt"},
        {"mg.rule.stop.short", "stoppen"},
        {"mg.rule.lock.short", "sperren"},
        {"mg.confirm.page", "Seite \"%s\" loeschen? Sie steht in diesen Saetzen: %s. Dort bleibt die Ebene leer."},
        {"mg.confirm.page0", "Seite \"%s\" loeschen?"},
        {"mg.confirm.set", "Satz \"%s\" loeschen? Die Seiten bleiben erhalten."},
        {"mg.confirm.group", "Gruppe \"%s\" loeschen? %d Pads verlieren die Gruppe."},
        {"mg.exists", "Diesen Namen gibt es schon."},
        {"colorbad", "Farbe bitte als #RRGGBB eingeben"},
        {"title", "Launchpad-Pads"},
        {"free", "frei"},
        {"playing", "spielt"},
        {"previewplaying", "spielt im Vorhoeren"},
        {"paused", "Pause"},
        {"locked", "gesperrt"},
        {"missing", "Datei fehlt"},
        {"ready", "bereit"},
        {"nopage", "keine Seite"},
        {"level", "Ebene"},
        {"mode.einmal-vonvorn", "einmal, immer von vorn"},
        {"mode.einmal-fortsetzen", "einmal, Pause/Fortsetzen"},
        {"mode.schleife-vonvorn", "Schleife, immer von vorn"},
        {"mode.schleife-fortsetzen", "Schleife, Pause/Fortsetzen"},
        {"mode.halten-vonvorn", "Halten, immer von vorn"},
        {"pick", "Klangdatei fuer das Pad"},
        {"saved", "Pad gespeichert"},
        {"deleted", "Pad geloescht"},
        {"editon", "Bearbeiten an, Pads loesen nichts aus"},
        {"editoff", "Senden, Bearbeiten aus"},
        {"moved", "Pad verschoben"},
        {"movedpage", "Pad auf Seite %s verschoben"},
        {"swappedpage", "Pads mit Seite %s getauscht"},
        {"swapped", "Pads getauscht"},
        {"nosrc", "Im Quellreiter ist keine Datei ausgewaehlt oder sie konnte nicht geladen werden"},
        {"copyfail", "Datei konnte nicht uebernommen werden"},
        {"gridhint", "Raster der Pads, Pfeiltasten, Eingabe startet live, Strg+Eingabe startet im Vorhoeren"},
        {"s.started", "%s gestartet"},
        {"s.startedpreview", "%s im Vorhoeren gestartet"},
        {"s.stopped", "%s beendet"},
        {"s.paused", "%s angehalten"},
        {"s.resumed", "%s laeuft weiter"},
        {"s.locked", "%s gesperrt: in der Gruppe %s laeuft %s"},
        {"s.missing", "%s: Datei fehlt oder nicht lesbar"},
        {"s.nopreview", "Kein Vorhoer-Ausgang eingestellt, Pad nicht gestartet"},
        {"s.nolive", "Der Live-Ausgang ist nicht verfuegbar oder nicht eingestellt, Pad nicht gestartet"},
        {"s.groupstopped", "Gruppe %s: %s beendet"},
        {"st.title", "Launchpad-Einstellungen"},
        {"st.tap", "Tippzeit (ms)"},
        {"st.threshold", "Anschlag-Schwelle (1-127)"},
        {"st.fade", "Ausblenden bei Taste 7 (ms)"},
        {"st.layout", "Beim Verbinden das Layout User am Launchpad waehlen"},
        {"st.startlive", "Live senden"},
        {"st.startpreview", "Vorhoeren"},
        {"st.server", "Serverprofil: %s"},
        {"st.fsmon", "Monitor fuer Pads und Cue-Editor (Bediener):"},
        {"st.guestmon", "Monitor fuer die Sendeansicht (Gaeste):"},
        {"st.fsauto", "(Monitor des Fensters)"},
        {"st.var.own", "Eigenwiedergabe (Kalvora spielt die Pads selbst)"},
        {"st.var.local", "Lokal (Cartwall der lokalen Instanz)"},
        {"st.var.remote", "Remote (Cartwall der Haupt-Instanz)"},
        {"st.varfixed", "Bei RadioBOSS immer Eigenwiedergabe"},
        {"st.vol", "Lautstaerke Vorhoeren (%)"},
        {"st.default", "(Standardgeraet)"},
        {"st.none", "(kein Vorhoeren)"},
        {"filter", "Audiodateien|*.mp3;*.wav;*.ogg;*.flac;*.m4a;*.aac;*.wma|Alle Dateien|*.*"},
        {"freepad", "frei"},
        // Not in the table: the key itself; the keys' case matters.
        {"no.such.key", "no.such.key"},
        {"Title", "Title"},
        {"h.set", "h.set"},
    };
    // Each row is checked twice, directly in the table and through LpText, which has to give the
    // same answer while no lookup is connected.
    for (const auto &C : Cases) {
        EXPECT_EQ(LpDefaultText(QString::fromUtf8(C.Key)), QString::fromUtf8(C.Text)) << C.Key;
        EXPECT_EQ(LpText(QString::fromUtf8(C.Key)), QString::fromUtf8(C.Text)) << C.Key << " without the hook";
    }
    // Both keys give "frei". A change to one text has to be made to the other as well.
    EXPECT_EQ(LpDefaultText(QStringLiteral("freepad")), LpDefaultText(QStringLiteral("free")));
    // Here a hint differs from a text: LpText answers "h.set" with the key itself, LpHint with an
    // empty string, so a raw key is not taken for a hint.
    EXPECT_EQ(LpHint(QStringLiteral("h.set")), QString()) << "no hint before the host connects the texts";
}

// Walks the order of sources for a text: the connected lookup first, then the built-in table. The
// steps depend on their order, because the first check needs the table loaded but the hook still
// unset.
TEST(LpTexts, LanguageFilesOverrideAndBadPlaceholdersFallBack)
{
    Hooks H;
    // Keys in the language file carry the prefix "Lp-", which callers of LpText and LpHint leave
    // out. The entry for s.locked is wrong on purpose: it has one %d where the built-in text has
    // three %s.
    SetTextTable(std::make_shared<TTextTable>(TTextTable::FromMainText(
        QStringLiteral("0=?\nLp-s.started=%s spielt jetzt\nLp-h.set=Satz w\u00e4hlen%crlf(Ebenen 1 bis 5)\n"
                       "Lp-s.locked=%d gesperrt\n"))));
    // Before the host connects its hook the language file is not asked.
    EXPECT_EQ(LpText(QStringLiteral("s.started")), QStringLiteral("%s gestartet"));
    // From here on "s.started" is answered from the file. Loading the table alone was not enough,
    // as the check above shows.
    SetLpTextHook(PadTextLookup);
    QStringList Logged;
    // Source and text are joined into one string, so the single prefix check at the end covers
    // both the reporting function and the key.
    SetLpLogHook([&](const QString &R, const QString &T) { Logged << R + QStringLiteral(": ") + T; });
    EXPECT_EQ(LpText(QStringLiteral("s.started")), QStringLiteral("%s spielt jetzt"));
    EXPECT_EQ(LpText(QStringLiteral("s.stopped")), QStringLiteral("%s beendet")) << "keys the file lacks";
    // The lookup turns %crlf in the file into a real line break (CR and LF), so the hint arrives
    // as two lines.
    EXPECT_EQ(LpHint(QStringLiteral("h.set")), QStringLiteral("Satz w\u00e4hlen\r\n(Ebenen 1 bis 5)"));
    EXPECT_EQ(LpHint(QStringLiteral("h.grid")), QString());
    // One %s and one argument fit together, so the file's wording is used and nothing is logged.
    EXPECT_EQ(LpFormat(QStringLiteral("s.started"), {QStringLiteral("Intro")}), QStringLiteral("Intro spielt jetzt"));
    // A text whose placeholders do not fit is logged; the built-in one is used.
    EXPECT_EQ(LpFormat(QStringLiteral("s.locked"), {QStringLiteral("A"), QStringLiteral("G"), QStringLiteral("B")}),
              QStringLiteral("A gesperrt: in der Gruppe G laeuft B"));
    // Exactly one entry proves that the fitting "s.started" was not reported and the unfitting
    // "s.locked" was reported once. It is an ASSERT because the next line reads element 0.
    ASSERT_EQ(Logged.size(), 1);
    EXPECT_TRUE(Logged[0].startsWith(QStringLiteral("LpFormat: s.locked"))) << Logged[0].toStdString();
}

// The program's own language files: every control of the pad window and
// the settings dialog has its hint, a toggle says what it switches and
// where it stands, and English has every pad text.
TEST(LpTexts, TheLanguageFilesGiveHintsAndEveryTextInEnglish)
{
    Hooks H;
    // This list is kept by hand. A control that gets a new hint key is only covered once the key
    // is added here.
    const char *HintKeys[] = {"h.set",     "h.show",     "h.edit",       "h.list",     "h.out",        "h.follow",
                              "h.exclusive", "h.occupied", "h.manage",   "h.settings", "h.full",       "h.name",
                              "h.file",    "h.fromsrc",  "h.color",      "h.colorbtn", "h.playmode",   "h.volume",
                              "h.group",   "h.apply",    "h.delete",     "h.st.device", "h.st.tap",    "h.st.threshold",
                              "h.st.fade", "h.st.start", "h.st.fsmon",   "h.st.guestmon", "h.st.layout", "h.st.variant",
                              "h.st.outlive", "h.st.outprev", "h.st.vol"};
    // Whole spoken sentences, not just the hints: each is what ControlDescription makes of the
    // hint and the caption from the same language file.
    const struct {
        const char *File;
        // The edit button while sending, the output button on live, the list
        // button under the grid.
        const char *Edit, *Out, *List;
    } Languages[] = {
        {"de.txt", "Umschalter Senden oder Bearbeiten, wechselt zu Bearbeiten",
         "Umschalter Ausgang der Pads, Live oder Vorh\u00f6ren, jetzt Live",
         "Umschalter Raster oder Liste, wechselt zu Liste"},
        {"en.txt", "Switch between send and edit, switches to Edit", "Switch the pads' output, live or preview, now Live",
         "Switch between grid and list, switches to List"},
    };
    for (const auto &L : Languages) {
        SCOPED_TRACE(L.File);
        // KV_SOURCE_DIR has to point at the source tree. If it is unset, the path starts at
        // "/data/Language/", the file does not open there, and the ASSERT ends the test before the
        // next language is tried.
        QFile F(qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/data/Language/") + QString::fromLatin1(L.File));
        ASSERT_TRUE(F.open(QIODevice::ReadOnly));
        // Replaces the table of the previous pass, so every lookup below answers in the language
        // of this pass.
        SetTextTable(std::make_shared<TTextTable>(TTextTable::FromMainText(QString::fromUtf8(F.readAll()))));
        SetLpTextHook(PadTextLookup);
        // A missing hint comes back empty, so this check finds gaps in the file. The same check on
        // LpText would not, since it falls back to the built-in text or the key.
        for (const char *Key : HintKeys)
            EXPECT_FALSE(LpHint(QString::fromLatin1(Key)).isEmpty()) << Key;
        // Looks the hint up at the time of the call, so one lambda serves both languages. The
        // caption is passed in because the toggles change theirs with their state.
        auto Button = [](const char *AKey, const QString &ACaption) {
            TLpControlFacts Facts;
            Facts.Kind = TLpControlKind::Button;
            Facts.Text = ACaption;
            Facts.Hint = LpHint(QString::fromLatin1(AKey));
            return ControlDescription(Facts);
        };
        // The edit and list buttons are described by the state a press leads to ("wechselt zu
        // Bearbeiten"), the output button by the state it is in ("jetzt Live"). That is why the
        // captions here are "edit", "live" and "list".
        EXPECT_EQ(Button("h.edit", LpText(QStringLiteral("edit"))), QString::fromUtf8(L.Edit));
        EXPECT_EQ(Button("h.out", LpText(QStringLiteral("live"))), QString::fromUtf8(L.Out));
        EXPECT_EQ(Button("h.list", LpText(QStringLiteral("list"))), QString::fromUtf8(L.List));
        // Only English is checked for completeness, because a key missing there would silently
        // show the German built-in text. HasText asks the file's table itself and therefore needs
        // the "Lp-" prefix.
        if (QLatin1String(L.File) == QLatin1String("en.txt")) {
            for (const QString &Key : LpDefaultKeys()) {
                EXPECT_TRUE(HasText(QStringLiteral("Lp-") + Key)) << Key.toStdString() << " in English";
            }
        }
    }
}

// The management dialog's texts as the program shows them, read through
// its lookup from its own language files: German says the built-in table's
// texts (the table writes umlauts out), English has every key with the same
// placeholders in the same order.
TEST(LpTexts, TheManagementTextsReadThroughTheLanguageFilesEqualTheTable)
{
    Hooks H;
    // Brings a German text from the file into the spelling of the built-in table, for example
    // "Sätze" to "Saetze". Capital umlauts need their own rows because the replacement is
    // case-sensitive.
    auto Fold = [](QString AText) {
        const struct {
            const char16_t *From, *To;
        } Umlauts[] = {{u"\u00e4", u"ae"}, {u"\u00f6", u"oe"}, {u"\u00fc", u"ue"}, {u"\u00c4", u"Ae"},
                       {u"\u00d6", u"Oe"}, {u"\u00dc", u"Ue"}, {u"\u00df", u"ss"}};
        for (const auto &U : Umlauts)
            AText.replace(QString::fromUtf16(U.From), QString::fromUtf16(U.To));
        return AText;
    };
    // Collects each percent sign with the character after it, in order of appearance. The text of
    // mg.confirm.group gives "%s", "%d".
    auto Placeholders = [](const QString &AText) {
        QStringList P;
        // The search resumes two characters on, behind the pair just taken. A percent sign at the
        // very end has no second character and ends the loop.
        for (int I = AText.indexOf(QLatin1Char('%')); I >= 0 && I + 1 < AText.size();
             I = AText.indexOf(QLatin1Char('%'), I + 2))
            P << AText.mid(I, 2);
        return P;
    };
    // "colorbad" belongs to the texts compared here but lacks the "mg." prefix that selects the
    // others, so it is put in by hand.
    QStringList Keys{QStringLiteral("colorbad")};
    for (const QString &Key : LpDefaultKeys())
        if (Key.startsWith(QLatin1String("mg.")))
            Keys << Key;
    // 42 keys starting with "mg." plus "colorbad". The fixed number also keeps the loops below
    // from passing on a nearly empty list if the prefix ever changes.
    ASSERT_EQ(Keys.size(), 43);
    for (const char *File : {"de.txt", "en.txt"}) {
        SCOPED_TRACE(File);
        QFile F(qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/data/Language/") + QString::fromLatin1(File));
        ASSERT_TRUE(F.open(QIODevice::ReadOnly));
        SetTextTable(std::make_shared<TTextTable>(TTextTable::FromMainText(QString::fromUtf8(F.readAll()))));
        SetLpTextHook(PadTextLookup);
        for (const QString &Key : Keys) {
            // German has to match word for word after folding. English can only be checked for
            // presence and placeholders.
            if (QLatin1String(File) == QLatin1String("de.txt")) {
                EXPECT_EQ(Fold(LpText(Key)).toStdString(), LpDefaultText(Key).toStdString()) << Key.toStdString();
            } else {
                EXPECT_TRUE(HasText(QStringLiteral("Lp-") + Key)) << Key.toStdString();
                // The order counts as well as the kind, since arguments are handed over by
                // position. A translation that swapped %s and %d in mg.confirm.group would no
                // longer fit its arguments.
                EXPECT_EQ(Placeholders(LpText(Key)), Placeholders(LpDefaultText(Key))) << Key.toStdString();
            }
        }
    }
}

namespace {

// One page with three pads, played through the real TPadPlayer on a fake engine. The order of the
// members matters: Store takes its path from Dir and Player takes Engine, so each has to be
// declared after what it uses.
struct ResultTextTest : ::testing::Test {
    QTemporaryDir Dir;
    TLaunchpadStore Store{Dir.filePath(QStringLiteral("Launchpad"))};
    std::shared_ptr<TFakePadEngine> Engine = std::make_shared<TFakePadEngine>();
    TPadPlayer Player{Engine};
    // Set in SetUp, which gtest runs before each test, and not deleted by the fixture.
    TPadPage *Page = nullptr;

    void SetUp() override
    {
        // The two grouped pads spell their group differently, "Betten" and "betten", and the rule
        // is registered as "Betten". The tests below therefore also prove that group names match
        // regardless of case.
        Page = Store.CreatePage(QStringLiteral("Morgen"));
        Put(1, 1, QStringLiteral("Intro"), QStringLiteral("Betten"));
        Put(1, 2, QStringLiteral("Outro"), QStringLiteral("betten"));
        Put(2, 1, QStringLiteral("Applaus"), QString());
        Player.SetGroups({{QStringLiteral("Betten"), grStop, 0}});
    }
    // The file name follows from the pad's name, so "Intro" gets "intro.mp3". No such file is
    // created in Dir.
    void Put(int R, int C, const QString &Name, const QString &Group)
    {
        TPadDef D;
        D.Used = true;
        D.Row = R;
        D.Col = C;
        D.Name = Name;
        D.Group = Group;
        D.FileName = Name.toLower() + QStringLiteral(".mp3");
        Page->SetPad(D);
    }
    // The result of Find is not looked at, so this is meant for the cells filled in SetUp: (1,1),
    // (1,2) and (2,1).
    TPadSpec Spec(int R, int C)
    {
        TPadDef D;
        Page->Find(R, C, D);
        return Store.PadSpec(Page, D);
    }
    // PadDown is an argument, so the press is finished before ResultText runs, and ResultText sees
    // the player as the press left it. The result is a bare code without names, so those of other
    // pads have to come from the player and the store.
    QString Press(int R, int C, bool Preview = false)
    {
        return ResultText(Store, Player, Page, R, C, Player.PadDown(Spec(R, C), Preview));
    }
};

} // namespace

// The presses build on one another: each expected text depends on what the earlier ones left
// playing, so the lines cannot be reordered or dropped singly.
TEST_F(ResultTextTest, WhatAPressDidAsTold)
{
    EXPECT_EQ(Press(1, 1), QStringLiteral("Intro gestartet"));
    // Intro is still playing from the press before, and the stop rule ends it. The group is spoken
    // as the pressed pad spells it, "betten", not as it was registered.
    EXPECT_EQ(Press(1, 2), QStringLiteral("Outro gestartet. Gruppe betten: Intro beendet"))
        << "the stop group names the pads it stopped";
    // Outro is playing, so a second press on it stops it. This also leaves the group silent for
    // the lock rule below.
    EXPECT_EQ(Press(1, 2), QStringLiteral("Outro beendet"));
    EXPECT_EQ(Press(2, 1, true), QStringLiteral("Applaus im Vorhoeren gestartet"));

    // The same group now locks instead of stopping. Applaus still plays in the preview but has no
    // group, so Intro can start, while Outro is then refused and the text names Intro as the
    // reason.
    Player.SetGroups({{QStringLiteral("Betten"), grLock, 0}});
    EXPECT_EQ(Press(1, 1), QStringLiteral("Intro gestartet"));
    EXPECT_EQ(Press(1, 2), QStringLiteral("Outro gesperrt: in der Gruppe betten laeuft Intro"));

    Player.StopAll(0);
    // These results are handed in directly rather than produced by a press. The two device texts
    // name no pad, because the reason lies with the output.
    const struct {
        TPadResult Result;
        const char *Text;
    } Direct[] = {
        {prStopped, "Applaus beendet"},
        {prPaused, "Applaus angehalten"},
        {prResumed, "Applaus laeuft weiter"},
        {prMissing, "Applaus: Datei fehlt oder nicht lesbar"},
        {prNoPreviewDevice, "Kein Vorhoer-Ausgang eingestellt, Pad nicht gestartet"},
        {prNoLiveDevice, "Der Live-Ausgang ist nicht verfuegbar oder nicht eingestellt, Pad nicht gestartet"},
        {prStillOpening, "Applaus wird noch geoeffnet, startet sobald bereit"},
        {prOpening, ""}, // said when it starts, or once the wait grows long
        {prNothing, ""},
    };
    for (const auto &D : Direct)
        EXPECT_EQ(ResultText(Store, Player, Page, 2, 1, D.Result), QString::fromUtf8(D.Text)) << int(D.Result);
    // Without a pad there is no name to speak, so even prStarted gives an empty text. A null page
    // is allowed and ends the same way.
    EXPECT_EQ(ResultText(Store, Player, Page, 8, 8, prStarted), QString()) << "a free cell";
    EXPECT_EQ(ResultText(Store, Player, nullptr, 1, 1, prStarted), QString()) << "no page";

    // The answer for a file that was being opened: said with its reason, and
    // dropped when the pad holds another file by now.
    TPadDef Def;
    ASSERT_TRUE(Page->Find(2, 1, Def));
    // The answer for an opened file carries only key and file name, so OpenedText has to find the
    // pad again through the store. Taking both from the pad's current spec makes the first two
    // answers match.
    const TPadSpec S = Store.PadSpec(Page, Def);
    EXPECT_EQ(OpenedText(Store, Player, {S.Key, S.FileName, prOpenFailed, TOpenFailure::NoSound}),
              QStringLiteral("Applaus nicht gestartet: die Datei enthaelt keinen lesbaren Ton"));
    EXPECT_EQ(OpenedText(Store, Player, {S.Key, S.FileName, prOpenFailed, TOpenFailure::Missing}),
              QStringLiteral("Applaus nicht gestartet: die Datei fehlt"));
    // With ".alt" appended the file name no longer equals the one the pad holds, so the late
    // answer is dropped although its key still finds the pad.
    EXPECT_EQ(OpenedText(Store, Player, {S.Key, S.FileName + QStringLiteral(".alt"), prOpenFailed, TOpenFailure::Missing}),
              QString())
        << "the pad got another file meanwhile";
}

TEST_F(ResultTextTest, PadNamesOfKeys)
{
    // A key is page, row and column joined by colons, with the page in lower case: "morgen:1:2" is
    // row 1, column 2 of "Morgen". Whatever cannot be resolved comes back unchanged, so the caller
    // always has something to show.
    const struct {
        const char *Key, *Name;
    } Cases[] = {
        {"morgen:1:2", "Outro"},
        {"morgen:2:1", "Applaus"},
        {"morgen:8:8", "morgen:8:8"}, // a free cell
        {"morgen:1", "morgen:1"},     // two parts
        {"morgen:a:1", "morgen:a:1"}, // not a number
        {"morgen:1:2:3", "morgen:1:2:3"},
        {"abend:1:1", "abend:1:1"},   // no such page
        {"", ""},
    };
    for (const auto &C : Cases)
        EXPECT_EQ(PadNameOfKey(Store, QString::fromUtf8(C.Key)), QString::fromUtf8(C.Name)) << C.Key;
}

TEST(LpDescriptions, FocusedControlsAsSpoken)
{
    using K = TLpControlKind;
    // The facts are filled by position and all but the kind are strings, so reordering the fields
    // of TLpControlFacts would compile and mix them up. After kind, caption and hint come the
    // current tab, the list's name, its current row and the label.
    const struct {
        TLpControlFacts Facts;
        const char *Spoken;
    } Cases[] = {
        // A hint with "%s" takes the bare caption: no accelerator, no dots.
        {{K::Button, "&Datei...", "Klang %s", "", "", "", ""}, "Klang Datei"},
        {{K::Button, "&Uebernehmen", "", "", "", "", ""}, "Uebernehmen"},
        {{K::CheckBox, "Vorhoeren &exklusiv", "", "", "", "", ""}, "Vorhoeren exklusiv"},
        // A label pointing at the control names it, and loses its colon.
        {{K::Other, "", "", "", "", "", "Lautst&aerke (%):"}, "Lautstaerke (%)"},
        {{K::Other, "", "Ausblenden (ms):", "", "", "", "Wird nicht gelesen"}, "Ausblenden (ms)"},
        {{K::TabStrip, "", "", "Gruppen", "", "", ""}, "Reiter: Gruppen"},
        {{K::PageControl, "", "", "", "", "", ""}, "Reiter"},
        {{K::ListView, "", "", "", "Seiten", "Name Morgen, Pads 12", ""}, "Seiten, Liste: Name Morgen, Pads 12"},
        {{K::ListView, "", "", "", "", "", ""}, "Liste"},
        {{K::DrawGrid, "", "Wird nicht gelesen", "", "", "", ""}, "Raster der Pads"},
        {{K::Other, "", "", "", "", "", ""}, ""},
        {{K::Button, "...", "", "", "", "", ""}, ""},
    };
    // "&Datei..." is first reduced to "Datei" and then put into "Klang %s". A hint wins over a
    // label, the grid ignores its hint, and a caption of dots alone leaves nothing to say.
    for (const auto &C : Cases)
        EXPECT_EQ(ControlDescription(C.Facts), QString::fromUtf8(C.Spoken)) << C.Spoken;
}

TEST(LpDescriptions, ListRows)
{
    const QStringList Cols = {QStringLiteral("Name"), QStringLiteral("Pads"), QStringLiteral("Saetze")};
    // The caption belongs to the first column and the sub-items to those after it, so "12" is read
    // with "Pads". A blank cell is left out together with its column name, and cells beyond the
    // last column are dropped.
    const struct {
        QStringList Columns;
        const char *Caption;
        QStringList Sub;
        const char *Spoken;
    } Cases[] = {
        {Cols, "Morgen", {"12", "Fruehschicht"}, "Name Morgen, Pads 12, Saetze Fruehschicht"},
        {Cols, "Morgen", {" ", "Fruehschicht"}, "Name Morgen, Saetze Fruehschicht"}, // an empty cell is skipped
        {Cols, "Morgen", {"12", "a", "beyond the columns"}, "Name Morgen, Pads 12, Saetze a"},
        {{}, "Morgen", {"12"}, "Morgen"},                                              // no columns
    };
    for (const auto &C : Cases)
        EXPECT_EQ(ListItemText(C.Columns, QString::fromUtf8(C.Caption), C.Sub), QString::fromUtf8(C.Spoken))
            << C.Spoken;
}

// The announcing functions do nothing but pass pairs of control and text to the host's hook, and
// they filter out what should not be spoken.
TEST(LpDescriptions, SpokenOnlyThroughTheHost)
{
    Hooks H;
    // Plain QObjects are enough, since the test only compares their addresses.
    QObject Control, List;
    TLpControlFacts Facts{TLpControlKind::Button, QStringLiteral("&OK"), QString(), {}, {}, {}, {}};
    AnnounceControl(&Control, Facts); // no hook yet: nothing, and no failure
    QList<QPair<QObject *, QString>> Said;
    // Said is captured by reference, so the hook may only be called while this test runs. Hooks
    // clears it at the end.
    SetLpFocusHook([&](QObject *C, const QString &T) { Said.append({C, T}); });
    AnnounceControl(&Control, Facts);
    AnnounceControl(&Control, TLpControlFacts{}); // nothing to say
    AnnounceControl(nullptr, Facts);
    AnnounceText(&Control, QStringLiteral("Pad gespeichert"));
    AnnounceText(&Control, QString());
    AnnounceListItem(&List, false, QStringLiteral("Name Morgen")); // the list has not the focus
    AnnounceListItem(&List, true, QStringLiteral("Name Abend"));
    // Seven calls follow the setting of the hook and three get through. The empty description, the
    // null control, the empty text and the list without focus are dropped. Comparing the whole
    // list also checks the order.
    const QList<QPair<QObject *, QString>> Want = {{&Control, QStringLiteral("OK")},
                                                    {&Control, QStringLiteral("Pad gespeichert")},
                                                    {&List, QStringLiteral("Name Abend")}};
    EXPECT_EQ(Said, Want);
}

// The dialog's corner is the rectangle's corner plus half the difference in size, then limited to
// the work area. For the first row x is 100 + (800 - 400) / 2 = 300 and y is 100 + (600 - 300) / 2
// = 250.
TEST(LpDescriptions, DialogsCentredOverARectangleStayOnTheirMonitor)
{
    const QRect Work(0, 0, 1920, 1040);
    const QSize Form(400, 300);
    // The limits come from area and form: the second row would give x = 1650, but 1920 - 400 =
    // 1520 is the furthest right. In the last row (1 - 400) / 2 is -199, not -200, which gives
    // -1199. Negative coordinates are normal for a monitor on the left.
    const struct {
        QRect Rect, Area;
        QPoint At;
    } Cases[] = {
        {QRect(100, 100, 800, 600), Work, QPoint(300, 250)},
        {QRect(1800, 100, 100, 100), Work, QPoint(1520, 0)},   // near the right edge: kept inside
        {QRect(-50, 900, 100, 100), Work, QPoint(0, 740)},     // off the left and bottom
        {QRect(-1900, 100, 800, 600), QRect(-1920, 0, 1920, 1040), QPoint(-1700, 250)}, // a monitor on the left
        {QRect(-1000, 0, 1, 2), QRect(-1920, 0, 1920, 1040), QPoint(-1199, 0)}, // division toward zero
    };
    for (const auto &C : Cases) {
        const auto At = CenterOverRect(C.Rect, C.Area, Form);
        // Has to stop the test here, because the next line reads the optional's value.
        ASSERT_TRUE(At.has_value());
        EXPECT_EQ(*At, C.At) << C.Rect.x() << "," << C.Rect.y();
    }
    // A rectangle without an area gives no position at all, even if only its width is zero, so the
    // caller has to be ready for an empty optional.
    EXPECT_FALSE(CenterOverRect(QRect(), Work, Form).has_value());
    EXPECT_FALSE(CenterOverRect(QRect(10, 10, 0, 5), Work, Form).has_value());
}
