// The generator wizard's values without widgets: opening on a line, the
// rows, the start options, the preview and warning, the refusals, OK with
// the numbering question, and the presets from the playout system.

#include "commands/genwizstate.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "recordingsink.h"
#include "simsupport/playoutsim.h"
#include "support/qtprint.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

class GenWiz : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
    }
    void TearDown() override { ResetTextsForTests(); }
    static TGenWizState Opened(const QString &Line) {
        TGenWizState w;
        w.LoadLine(Line);
        return w;
    }
    // An asker that notes the question and answers Answer.
    template <typename T> static std::function<T(const QString &)> Answer(T A, QStringList *Asked) {
        return [A, Asked](const QString &Q) {
            Asked->append(Q);
            return A;
        };
    }
    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    TRecordingSink Sink;
};
} // namespace

TEST_F(GenWiz, OpensOnAPlayLineAndGivesItBackUnchanged) {
    TGenWizState w = Opened("generate Morning");
    EXPECT_TRUE(w.PlayMode);
    ASSERT_EQ(w.Job.Rows.size(), 1);
    EXPECT_EQ(w.Selected, 0);
    EXPECT_EQ(S(w.EdPreset), "Morning");
    const TGenWizState::TEnables e = w.Enables();
    EXPECT_FALSE(e.Count || e.Start || e.Out || e.Pick || e.Mac || e.Add || e.Del);
    EXPECT_TRUE(e.Preset && e.Upd);
    EXPECT_EQ(S(w.RowSpeech(0)), "Preset Morning");
    // Played now: no start time or day is missing.
    EXPECT_EQ(S(w.WarningText()), "");
    QStringList asked;
    const TGenWizOutcome ok = w.Ok(Answer(mrCancel, &asked));
    EXPECT_TRUE(ok.Done);
    EXPECT_EQ(S(ok.Result), "generate Morning");
    EXPECT_TRUE(asked.isEmpty());

    // Anything else opens an empty save-mode job of one row.
    for (const char *line : {"", "D:\\a.mp3", "run DarizozuZoriduzodOdu.exe", "run other.exe -preset=A"}) {
        const TGenWizState f = Opened(line);
        EXPECT_FALSE(f.PlayMode) << line;
        ASSERT_EQ(f.Job.Rows.size(), 1) << line;
        EXPECT_EQ(f.Job.Rows.first(), TGenRow()) << line;
        EXPECT_TRUE(f.Job.Extra.isEmpty()) << line;
        EXPECT_EQ(f.DayIndex, 0);
    }
    // A fresh wizard: the same.
    const TGenWizState fresh;
    EXPECT_FALSE(fresh.PlayMode);
    EXPECT_EQ(fresh.Selected, 0);
    // Its empty row says what is missing, not "Preset " with nothing after it.
    EXPECT_EQ(S(Opened("").RowSpeech(0)), "Preset nicht gewählt, Anzahl 1, Startnummer 0, Datei nicht gewählt");
}

TEST_F(GenWiz, RowsAddStoreDeleteAndTheModeSwitch) {
    TGenWizState w = Opened("run DarizozuZoriduzodOdu.exe -preset=A|B|C -n=2 -out=a_%n.m3u8|b_%n.m3u8|c_%n.m3u8 -x=1");
    ASSERT_EQ(w.Job.Rows.size(), 3);
    EXPECT_TRUE(w.Enables().Del);
    // The list and the speech show an empty start number as what it means: 0.
    EXPECT_EQ(w.RowCells(1), (QStringList{"B", "2", "0", "b_%n.m3u8"}));
    EXPECT_EQ(S(w.RowSpeech(1)), "Preset B, Anzahl 2, Startnummer 0, Datei b_%n.m3u8");

    // Unsaved editor values are part of the preview and of OK.
    w.SelectRow(1);
    w.EdPreset = " B2 ";
    w.EdStart = "5";
    EXPECT_EQ(S(w.Preview()),
              "run DarizozuZoriduzodOdu.exe -preset=A|B2|C -n=2 -s=0|5|0 -out=a_%n.m3u8|b_%n.m3u8|c_%n.m3u8 -x=1");
    QStringList asked;
    TGenWizOutcome o = w.StoreRow(Answer(true, &asked));
    EXPECT_TRUE(o.Done);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(o.Announce, (QStringList{"Zeile B2 gespeichert"}));
    EXPECT_EQ(w.Job.Rows.at(1), (TGenRow{"B2", "2", "5", "b_%n.m3u8"}));

    // Add: an empty row at the end, selected.
    o = w.AddRow();
    EXPECT_EQ(w.Job.Rows.size(), 4);
    EXPECT_EQ(w.Selected, 3);
    EXPECT_EQ(o.Focus, gfPreset);
    EXPECT_EQ(o.Announce, (QStringList{"Neue Zeile angefügt"}));
    // Store refuses an empty preset.
    o = w.StoreRow(Answer(true, &asked));
    EXPECT_FALSE(o.Done);
    EXPECT_EQ(S(o.Report), "Bitte ein Preset eingeben.");
    // Delete at the end: the new last row is selected.
    o = w.DeleteRow();
    EXPECT_TRUE(o.Done);
    EXPECT_EQ(w.Selected, 2);
    EXPECT_EQ(S(w.EdPreset), "C");

    // Play mode keeps only the first row; switching back does not bring the others back.
    EXPECT_EQ(S(w.SetPlayMode(true)), "Abspielen aus einem Preset");
    EXPECT_EQ(w.Job.Rows.size(), 1);
    EXPECT_EQ(w.Selected, 0);
    EXPECT_EQ(S(w.Preview()), "generate A | -x=1");
    EXPECT_EQ(S(w.SetPlayMode(false)), "Playlists speichern");
    EXPECT_EQ(w.Job.Rows.size(), 1);
    EXPECT_FALSE(w.Enables().Del);
    o = w.DeleteRow();
    EXPECT_FALSE(o.Done);
    EXPECT_EQ(S(o.Report), "Die letzte Zeile kann nicht gelöscht werden.");
}

TEST_F(GenWiz, NumberingQuestions) {
    // Store: a row with several playlists into one name is offered a placeholder.
    TGenWizState w = Opened("run DarizozuZoriduzodOdu.exe -preset=A -startday=0 -starttime=06:00");
    w.EdCount = "3";
    w.EdOut = "a.m3u8";
    EXPECT_EQ(S(w.WarningText()), "Preset A macht mehrere Playlists, aber der Dateiname hat keinen Platzhalter %n.");
    QStringList asked;
    TGenWizOutcome o = w.StoreRow(Answer(true, &asked));
    EXPECT_EQ(asked, (QStringList{"Diese Zeile macht 3 Playlists in denselben Dateinamen. Nummer-Platzhalter einfügen?"}));
    EXPECT_EQ(S(w.EdOut), "a_%n.m3u8");
    EXPECT_EQ(o.Announce, (QStringList{"Dateiname jetzt a_%n.m3u8", "Zeile A gespeichert"}));
    EXPECT_TRUE(w.WarningText().isEmpty());
    // No: stored as typed.
    w.EdOut = "b.m3u8";
    asked.clear();
    w.StoreRow(Answer(false, &asked));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(S(w.Job.Rows.first().OutFile), "b.m3u8");

    // OK: Cancel stays, No keeps, Yes numbers every row that makes several.
    w.EdStart = "98";
    asked.clear();
    o = w.Ok(Answer(mrCancel, &asked));
    EXPECT_FALSE(o.Done);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first(), QStringLiteral("Preset A macht mehrere Playlists in denselben Dateinamen.\r\n\r\n"
                                            "Ja: Nummer-Platzhalter einfügen\r\nNein: so lassen\r\n"
                                            "Abbrechen: zurück zum Assistenten"));
    EXPECT_EQ(S(w.Job.Rows.first().StartNo), ""); // nothing stored
    o = w.Ok(Answer(mrNo, &asked));
    EXPECT_TRUE(o.Done);
    EXPECT_EQ(S(o.Result), "run DarizozuZoriduzodOdu.exe -preset=A -n=3 -s=98 -out=b.m3u8 -starttime=06:00 -startday=0");
    o = w.Ok(Answer(mrYes, &asked));
    EXPECT_TRUE(o.Done);
    // Start 98, three playlists: the last is 100, three digits.
    EXPECT_EQ(S(o.Result), "run DarizozuZoriduzodOdu.exe -preset=A -n=3 -s=98 -out=b_%nnn.m3u8 -starttime=06:00 -startday=0");
    EXPECT_EQ(o.Announce, (QStringList{"Nummer-Platzhalter eingefügt"}));
    EXPECT_EQ(S(w.EdOut), "b_%nnn.m3u8");

    // Several rows: only those that make more than one playlist get numbered;
    // a row without an output name is not warned about and stays empty.
    TGenWizState m = Opened("run DarizozuZoriduzodOdu.exe -preset=A|B|C -n=2|1|4 -out=a.m3u8|b.m3u8|");
    EXPECT_EQ(S(m.WarningText()).rfind("Preset A macht", 0), 0u);
    asked.clear();
    o = m.Ok(Answer(mrYes, &asked));
    EXPECT_EQ(S(o.Result), "run DarizozuZoriduzodOdu.exe -preset=A|B|C -n=2|1|4 -out=a_%n.m3u8|b.m3u8|");
    TGenWizState empty = Opened("run DarizozuZoriduzodOdu.exe -preset=C -n=4");
    EXPECT_EQ(S(empty.WarningText()), "Startzeit oder Starttag fehlt.");
    asked.clear();
    o = empty.Ok(Answer(mrCancel, &asked));
    EXPECT_TRUE(o.Done);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(GenWiz, StartDays) {
    TGenWizState w = Opened("run DarizozuZoriduzodOdu.exe -preset=A");
    const QStringList items = w.DayItems();
    ASSERT_EQ(items.size(), 9);
    EXPECT_EQ(S(items.at(0)), "(kein Starttag)");
    EXPECT_EQ(S(items.at(1)), "Sonntag");
    EXPECT_EQ(S(items.at(8)), "jetzt");
    w.DayIndex = 8;
    EXPECT_EQ(S(w.Preview()), "run DarizozuZoriduzodOdu.exe -preset=A -startday=now");
    w.DayIndex = 1;
    EXPECT_EQ(S(w.Preview()), "run DarizozuZoriduzodOdu.exe -preset=A -startday=0");
    w.DayIndex = 0;
    EXPECT_EQ(S(w.Preview()), "run DarizozuZoriduzodOdu.exe -preset=A");

    const struct {
        const char *Value;
        int Index;
    } reads[] = {{"", 0}, {"0", 1}, {"6", 7}, {"NOW", 8}, {" now ", 8}, {"7", 9}, {"-1", 9}, {"monday", 9}};
    for (const auto &r : reads)
        EXPECT_EQ(w.DayIndexOf(r.Value), r.Index) << r.Value;

    // A value the list does not offer is kept as an item of its own and written back.
    TGenWizState k = Opened("generate Morning | -startday=Monday -starttime=06:00");
    EXPECT_EQ(k.DayIndex, 9);
    ASSERT_EQ(k.DayItems().size(), 10);
    EXPECT_EQ(S(k.DayItems().last()), "Monday (unverändert)");
    EXPECT_EQ(S(k.Preview()), "generate Morning | -starttime=06:00 -startday=Monday");
    // Choosing another day and back again keeps it.
    k.DayIndex = 3;
    EXPECT_EQ(S(k.Preview()), "generate Morning | -starttime=06:00 -startday=2");
    k.DayIndex = 9;
    EXPECT_TRUE(k.WarningText().isEmpty());
    EXPECT_EQ(S(k.Ok(nullptr).Result), "generate Morning | -starttime=06:00 -startday=Monday");
}

TEST_F(GenWiz, QuotesAndBarsAreRefused) {
    const struct {
        const char *Preset, *Out, *Time;
        TGenWizField Focus;
        const char *Report;
    } cases[] = {
        {"Mor\"ning", "a.m3u8", "", gfPreset, "Zeile 1: Anführungszeichen und | sind in Preset und Dateiname nicht erlaubt."},
        {"A|B", "a.m3u8", "", gfPreset, "Zeile 1: Anführungszeichen und | sind in Preset und Dateiname nicht erlaubt."},
        {"A", "D:\\x\"y.m3u8", "", gfOut, "Zeile 1: Anführungszeichen und | sind in Preset und Dateiname nicht erlaubt."},
        {"A", "a.m3u8|b.m3u8", "", gfOut, "Zeile 1: Anführungszeichen und | sind in Preset und Dateiname nicht erlaubt."},
        {"A", "a.m3u8", "06:00\"", gfTime, "Anführungszeichen sind in Startzeit und Zeitverschiebung nicht erlaubt."},
    };
    for (const auto &c : cases) {
        TGenWizState w = Opened("run DarizozuZoriduzodOdu.exe -preset=Z");
        w.EdPreset = c.Preset;
        w.EdOut = c.Out;
        w.StartTime = c.Time;
        const TGenRow before = w.Job.Rows.first();
        if (QString::fromUtf8(c.Time).isEmpty()) {
            const TGenWizOutcome s = w.StoreRow(nullptr);
            EXPECT_FALSE(s.Done) << c.Preset << c.Out;
            EXPECT_EQ(S(s.Report), c.Report);
            EXPECT_EQ(s.Focus, c.Focus);
            EXPECT_EQ(w.Job.Rows.first(), before);
        }
        const TGenWizOutcome ok = w.Ok(nullptr);
        EXPECT_FALSE(ok.Done) << c.Preset << c.Out << c.Time;
        EXPECT_EQ(S(ok.Report), c.Report);
        EXPECT_EQ(ok.Focus, c.Focus);
        EXPECT_TRUE(ok.Result.isEmpty());
    }
    // A bad row that is not selected: named by its number, the list focused.
    TGenWizState w = Opened("run DarizozuZoriduzodOdu.exe -preset=A|B");
    w.Job.Rows[1].OutFile = "x\"y";
    w.SelectRow(0);
    const TGenWizOutcome ok = w.Ok(nullptr);
    EXPECT_EQ(S(ok.Report), "Zeile 2: Anführungszeichen und | sind in Preset und Dateiname nicht erlaubt.");
    EXPECT_EQ(ok.Focus, gfList);
    // An empty preset in any row keeps the wizard open.
    w.Job.Rows[1] = TGenRow();
    EXPECT_EQ(S(w.Ok(nullptr).Report), "Bitte ein Preset eingeben.");
}

TEST_F(GenWiz, SpeakText) {
    TGenWizState w = Opened("generate Morning | -starttime=06:00 -startday=now");
    EXPECT_EQ(S(w.SpeakText()), "Zeile: generate Morning | -starttime=06:00 -startday=now");
    EXPECT_EQ(w.PreviewSpeech(), w.SpeakText());
    w.StartTime.clear();
    EXPECT_EQ(S(w.SpeakText()), "Zeile: generate Morning | -startday=now");
    // Saved as playlists, the job misses its start time.
    w.SetPlayMode(false);
    EXPECT_EQ(S(w.SpeakText()), "Zeile: run DarizozuZoriduzodOdu.exe -preset=Morning -startday=now Startzeit oder Starttag fehlt.");
}

TEST_F(GenWiz, PresetsComeFromThePlayoutSystem) {
    TPlayoutSim sim{QString(), QStringLiteral("demo")};
    KV_REQUIRE_SIM(sim);
    sim.Install();
    const TGenPresets read = ReadGenPresets(tgMain);
    EXPECT_TRUE(read.Ok);
    EXPECT_EQ(read.Names, (QStringList{"Morning", "Evening", "Night Mix"}));
    EXPECT_TRUE(sim.Requests().last().contains(QLatin1String("action=generalinfo")));
    sim.Control(QStringLiteral("fail=1"));
    const TGenPresets refused = ReadGenPresets(tgMain);
    EXPECT_FALSE(refused.Ok);
    EXPECT_FALSE(refused.NoAnswer);
    EXPECT_TRUE(refused.Names.isEmpty());
    EXPECT_EQ(S(GenPresetsOutcome(refused)), S(Tr("Gen-Preset-Err-Msg")));
}

TEST_F(GenWiz, OkKeepsTheProgramPathAndRefusesWhatCannotReadBack) {
    // A working line that names the generator program by its path.
    const QString line =
        QStringLiteral("run \"C:\\Program Files\\RadioBOSS\\DarizozuZoriduzodOdu.exe\" -preset=A -n=2 -out=a_%n.m3u8 "
                       "-starttime=06:00:00 -startday=1");
    TGenWizState w = Opened(line);
    QStringList asked;
    TGenWizOutcome ok = w.Ok(Answer(mrCancel, &asked));
    EXPECT_TRUE(ok.Done) << S(ok.Report);
    EXPECT_EQ(S(ok.Result), S(line));

    // A start day the list keeps as it stands, with a quotation mark no line
    // can hold: refused with the value named, nothing returned.
    w = Opened(QStringLiteral("run DarizozuZoriduzodOdu.exe -preset=A -startday=x\"y z"));
    ok = w.Ok(Answer(mrCancel, &asked));
    EXPECT_FALSE(ok.Done);
    EXPECT_TRUE(ok.Result.isEmpty());
    EXPECT_EQ(S(ok.Report), S(TransLang(QStringLiteral("Gen-Unwritable-Spk"), {QStringLiteral("x\"y z")})));
}
