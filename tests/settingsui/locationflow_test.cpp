// The location commands of the admin menu on real files: learn, delete and
// detect with their questions answered by script, the name rules, and what
// "Standorte.ini" holds afterwards.
#include "core/settings/standortini.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "platform/inifile.h"
#include "settings/ui/locationflow.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Records status messages as the voice would speak them.
class TSpokenSink : public IStatusSink {
public:
    // The panel text is only stored and handed back; the tests judge what was said by Spoken
    // alone.
    QString PanelText() const override { return FText; }
    void SetPanelText(const QString &Text) override { FText = Text; }
    // Fixed answers: speech switched on, a voice present, nothing on air. The tests read Spoken,
    // so a sink that reported speech as off could leave them with an empty list.
    bool SpeechToggleOn() const override { return true; }
    bool SpeechExists() const override { return true; }
    // The second argument is dropped: Spoken tells the texts and their order, not how they were
    // flagged.
    void Speak(const QString &Text, bool) override { Spoken << Text; }
    bool OnAirLocal() const override { return false; }
    QStringList Spoken;

private:
    QString FText;
};

// Answers input boxes from the script and notes what they proposed.
class TNameDialogs : public TScriptedDialogs {
public:
    bool InputQuery(const QString &Caption, const QString &Prompt, QString &Value) override {
        // Value still holds the caller's proposal here. It has to be noted before the base call,
        // which may replace it with the scripted answer.
        Proposals << Value;
        return TScriptedDialogs::InputQuery(Caption, Prompt, Value);
    }
    QStringList Proposals;
};

// The main window's part, as far as the flow sees it.
class TFakeHost : public ILocationHost {
public:
    // Keeps a reference to the fixture's TStandortIni, so the host has to go before that object
    // does; Open and TearDown both keep this order.
    explicit TFakeHost(TStandortIni &Ini) : FIni(Ini) {}
    QStringList PresentDevices() override { return Present; }
    // The prefix makes a caption differ from its entry, so a test can tell whether captions or raw
    // entries reached the chooser.
    QString DeviceCaption(const QString &Entry) override { return QStringLiteral("Cap ") + Entry; }
    // Plays the device chooser: keeps what was offered for later checks and answers from Choose.
    // With ChooserOk off it empties Chosen and returns false, as a cancelled box.
    bool ChooseDevices(const QString &Caption, const QString &, const QString &, const QStringList &Devices,
                       const QStringList &Captions, const QStringList &PreChecked, QStringList &Chosen) override {
        ++ChooserShown;
        ChooserCaption = Caption;
        ShownDevices = Devices;
        ShownCaptions = Captions;
        ShownPreChecked = PreChecked;
        Chosen = ChooserOk ? Choose : QStringList();
        return ChooserOk;
    }
    // Notes which location is active at the moment of the call, not just that a call came. An
    // empty entry means that the defaults were applied.
    void StandortApply() override { Applied << FIni.Active(); }
    void StandortLog(const QString &Why) override { Logged << Why; }
    // Writes through TStandortIni and not into a file of its own choice. While a location is
    // active the values land in its section as "Start.Left" and so on, and the main file keeps
    // Left=10; the learn test relies on this.
    void StoreWindowPlace() override {
        FIni.WriteInteger(QStringLiteral("Start"), QStringLiteral("Left"), -1500);
        FIni.WriteInteger(QStringLiteral("Start"), QStringLiteral("Top"), 40);
        FIni.WriteBool(QStringLiteral("Start"), QStringLiteral("Maximized"), false);
    }
    void LearnedCaption() override { ++Captioned; }
    void LocationsNotSaved() override { ++NotSaved; }

    // Input for the flow: a test sets these before it calls Learn or Detect. Choose need not be a
    // part of Present, nothing here checks it.
    QStringList Present, Choose;
    bool ChooserOk = true;
    int ChooserShown = 0, Captioned = 0, NotSaved = 0;
    QString ChooserCaption;
    // The Shown lists hold the last chooser call only, while Applied and Logged grow with each
    // call and so also tell the order.
    QStringList ShownDevices, ShownCaptions, ShownPreChecked, Applied, Logged;

private:
    TStandortIni &FIni;
};

// Fixture with a program folder, real INI files, scripted dialogs and a recording sink. Ini, Host
// and Flow are null until a test calls Open.
class LocationFlow : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
        // The sink is a member of the fixture and is handed over as a pointer; TearDown takes it
        // back before the member is destroyed.
        SetStatusSink(&Sink);
        SetStatusAcc(0);
        Dir.WriteText(QStringLiteral("Kalvora.ini"),
                      QStringLiteral("[Init]\nAudioausgabe=Pult\nLanguage=de\n[Start]\nLeft=10\nTop=20\n"));
    }
    // Runs against the order of creation: Flow was built on Host and Ini, and Host refers to Ini.
    // The loaded texts are dropped last, so the next test does not start with the German table.
    void TearDown() override {
        Flow.reset();
        Host.reset();
        Ini.reset();
        SetStatusSink(nullptr);
        ResetTextsForTests();
    }
    // Starts the flow anew on the same folder. A null LocText, the default, leaves "Standorte.ini"
    // as it is, be it absent or even a folder; any other text is written first, so that
    // TStandortIni finds it when it is built.
    void Open(const QString &LocText = QString()) {
        if (!LocText.isNull())
            Dir.WriteText(QStringLiteral("Standorte.ini"), LocText);
        // Both must go before the assignment to Ini, which destroys the TStandortIni they refer
        // to. This matters in tests that call Open more than once.
        Flow.reset();
        Host.reset();
        Ini = std::make_unique<TStandortIni>(Dir.File(QStringLiteral("Kalvora.ini")),
                                             Dir.File(QStringLiteral("Standorte.ini")));
        Host = std::make_unique<TFakeHost>(*Ini);
        Host->Present = {QStringLiteral("Monitor:DEL4071-1"), QStringLiteral("Monitor:BNQ7F-9"),
                         QStringLiteral("Audio:USB Headset")};
        Flow = std::make_unique<TLocationFlow>(*Ini, *Host);
    }
    // What another reader of the file sees.
    QString OnDisk(const QString &File, const QString &Sec, const QString &Key) {
        TIniFile f(Dir.File(File), false);
        return f.ReadString(Sec, Key, QStringLiteral("<none>"));
    }
    QStringList DiskSections() {
        TIniFile f(Dir.File(QStringLiteral("Standorte.ini")), false);
        return f.ReadSections();
    }

    TProgramDir Dir;
    TNameDialogs Dlg;
    TSpokenSink Sink;
    std::unique_ptr<TStandortIni> Ini;
    std::unique_ptr<TFakeHost> Host;
    std::unique_ptr<TLocationFlow> Flow;
};

// The refused names hold characters that the file layout needs for itself: brackets enclose the
// section "[Standort:...]", "=" ends a key, ";" separates the devices of a fingerprint, and a line
// break would end the line.
TEST(LocationNames, RulesAndMenuCaptions) {
    struct TCase {
        const char *Name;
        bool Valid;
    } cases[] = {
        {"Studio", true},     {"Büro & Technik", true}, {"Heim 2", true},   {"", false},
        {"a;b", false},       {"[Studio", false},       {"Studio]", false}, {"a=b", false},
        {"Zwei\nZeilen", false}, {"Tab\there", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ValidLocationName(QString::fromUtf8(c.Name)), c.Valid) << c.Name;
    // "&" shows as it is in the menu and comes back unchanged.
    EXPECT_EQ(LocationMenuCaption(QStringLiteral("R&B && Soul")), QStringLiteral("R&&B &&&& Soul"));
    // Round trip: "a&&b" becomes "a&&&&b" in the menu and must come back with two. The way back
    // therefore has to read "&" in pairs and drop only a single one.
    for (const char *n : {"R&B", "&Studio", "Studio&", "a&&b", "Studio"})
        EXPECT_EQ(LocationFromMenuCaption(LocationMenuCaption(QLatin1String(n))), QLatin1String(n)) << n;
    // A caption with an accelerator mark gives the name without it.
    EXPECT_EQ(LocationFromMenuCaption(QStringLiteral("&Studio")), QStringLiteral("Studio"));
}

// Follows one whole learning run: name box, device chooser, the write to disk, the window place,
// then log, caption and spoken result.
TEST_F(LocationFlow, LearnStoresTheTrimmedNameTheChosenDevicesAndTheValuesInEffect) {
    Open(QStringLiteral(""));
    Dlg.InputAnswers << QStringLiteral("  Studio  ");
    Host->Choose = {QStringLiteral("Monitor:BNQ7F-9"), QStringLiteral("Audio:USB Headset")};
    Flow->Learn();

    EXPECT_EQ(Dlg.Proposals, QStringList{QString()}); // no active location: empty proposal
    ASSERT_EQ(Host->ChooserShown, 1);
    EXPECT_EQ(Host->ChooserCaption, QStringLiteral("Geräte des Standorts"));
    EXPECT_EQ(Host->ShownDevices, Host->Present);
    EXPECT_EQ(Host->ShownCaptions.value(2), QStringLiteral("Cap Audio:USB Headset"));
    EXPECT_TRUE(Host->ShownPreChecked.isEmpty()); // a new location: every device starts ticked

    // On disk: the trimmed name, the fingerprint in the chosen order, the
    // overridden value in effect, and the window place written afterwards.
    EXPECT_EQ(DiskSections(), QStringList{QStringLiteral("Standort:Studio")});
    const QString sec = QStringLiteral("Standort:Studio");
    // Two of the three present devices were chosen, and only these two are stored, joined by ";".
    EXPECT_EQ(OnDisk(QStringLiteral("Standorte.ini"), sec, QStringLiteral("Erkennung")),
              QStringLiteral("Monitor:BNQ7F-9;Audio:USB Headset"));
    // Section and key of the main file are joined by a dot: [Init] "Audioausgabe" becomes
    // "Init.Audioausgabe" in the location's section.
    EXPECT_EQ(OnDisk(QStringLiteral("Standorte.ini"), sec, QStringLiteral("Init.Audioausgabe")), QStringLiteral("Pult"));
    // The host writes -1500, the main file holds 10. A 10 here would mean that the place was
    // copied from the main file and not stored after the location became active.
    EXPECT_EQ(OnDisk(QStringLiteral("Standorte.ini"), sec, QStringLiteral("Start.Left")), QStringLiteral("-1500"));
    EXPECT_EQ(OnDisk(QStringLiteral("Standorte.ini"), sec, QStringLiteral("Start.Maximized")), QStringLiteral("0"));
    // The main file keeps its own place.
    EXPECT_EQ(OnDisk(QStringLiteral("Kalvora.ini"), QStringLiteral("Start"), QStringLiteral("Left")),
              QStringLiteral("10"));
    EXPECT_EQ(Ini->Active(), QStringLiteral("Studio"));
    EXPECT_EQ(Host->Logged, QStringList{QStringLiteral("Gelernt")});
    EXPECT_EQ(Host->Captioned, 1);
    EXPECT_TRUE(Host->Applied.isEmpty()); // learning keeps the running output and place
    // The whole list is compared, so a further message, or the success told before the chooser's
    // prompt, fails the test.
    EXPECT_EQ(Sink.Spoken, (QStringList{Tr(QStringLiteral("Loc-Pick-Prompt")),
                                        QStringLiteral("Standort Studio gelernt und aktiv.")}));
}

// The names cover a forbidden character, blanks that leave nothing after trimming, the separator
// of the fingerprint, and brackets.
TEST_F(LocationFlow, InvalidNamesAreRefusedWithAWarningAndChangeNothing) {
    for (const char *name : {"a=b", "   ", "Studio;2", "[x]"}) {
        Open(QStringLiteral("[Standort:Alt]\r\nErkennung=Audio:X\r\n"));
        const QString before = Dir.ReadText(QStringLiteral("Standorte.ini"));
        // Each try is the presenter's own (a key): its warning is said again.
        SpeechInput();
        // Open makes a new host with its counters at zero, but the sink and the dialogs live as
        // long as the fixture. Without clearing them the second round would also see the first
        // one's messages.
        Sink.Spoken.clear();
        Dlg.Questions.clear();
        Dlg.InputAnswers << QString::fromUtf8(name);
        Flow->Learn();
        const QString msg = Tr(QStringLiteral("Loc-Name-Invalid"));
        EXPECT_EQ(Sink.Spoken, QStringList{msg}) << name;
        ASSERT_EQ(Dlg.Questions.size(), 1) << name;
        EXPECT_EQ(Dlg.Questions[0].Text, msg);
        EXPECT_EQ(Dlg.Questions[0].Type, mtWarning);
        EXPECT_EQ(Dlg.Questions[0].Buttons, TMsgDlgButtons(mbOK));
        EXPECT_EQ(Host->ChooserShown, 0) << name;
        // The full text is compared, so even a rewrite with the same values in another layout
        // would be noticed.
        EXPECT_EQ(Dir.ReadText(QStringLiteral("Standorte.ini")), before) << name;
        EXPECT_TRUE(Ini->Active().isEmpty());
    }
}

// Names are compared without regard to case, while the spelling typed last is the one that is
// asked about, stored and made active.
TEST_F(LocationFlow, LearningAnExistingNameInOtherCaseAsksFirst) {
    // GONE-1 is not among the present devices, and "Launchpad.Ausgang" is a value that the chooser
    // knows nothing of; both are traced through the overwrite below.
    const QString loc = QStringLiteral("[Standort:Studio]\r\nErkennung=Monitor:BNQ7F-9;Monitor:GONE-1\r\n"
                                       "Start.Left=300\r\nLaunchpad.Ausgang=Pads\r\n");
    // No: nothing changes, the chooser is not shown.
    Open(loc);
    Dlg.InputAnswers << QStringLiteral("studio");
    Dlg.Answers << mrNo;
    Flow->Learn();
    ASSERT_EQ(Dlg.Questions.size(), 1);
    EXPECT_EQ(Dlg.Questions[0].Text, QStringLiteral("Den Standort studio gibt es schon. Überschreiben?"));
    EXPECT_EQ(Dlg.Questions[0].Type, mtConfirmation);
    EXPECT_EQ(Host->ChooserShown, 0);
    EXPECT_EQ(Dir.ReadText(QStringLiteral("Standorte.ini")), loc);
    EXPECT_TRUE(Sink.Spoken.contains(Dlg.Questions[0].Text));

    // Yes, with the location active: its fingerprint is pre-ticked, the
    // proposal is its name, and the location is replaced whole (its values
    // in effect are carried over).
    Open(loc);
    // With the location active its "Launchpad.Ausgang=Pads" is a value in effect. That is how it
    // reaches the new section although the old one is replaced.
    ASSERT_TRUE(Ini->Activate(QStringLiteral("Studio")));
    Dlg.Questions.clear();
    Dlg.InputAnswers << QStringLiteral("studio");
    Dlg.Answers << mrYes;
    Host->Choose = {QStringLiteral("Audio:USB Headset")};
    Flow->Learn();
    EXPECT_EQ(Dlg.Proposals.last(), QStringLiteral("Studio"));
    // The stored fingerprint is handed over unfiltered: GONE-1 is in the list although the device
    // is not present.
    EXPECT_EQ(Host->ShownPreChecked,
              (QStringList{QStringLiteral("Monitor:BNQ7F-9"), QStringLiteral("Monitor:GONE-1")}));
    // One section is left, in the new spelling; the old "Standort:Studio" does not stay beside it.
    EXPECT_EQ(DiskSections(), QStringList{QStringLiteral("Standort:studio")});
    const QString sec = QStringLiteral("Standort:studio");
    // The fingerprint is replaced and not merged: both monitors of the old one are gone.
    EXPECT_EQ(OnDisk(QStringLiteral("Standorte.ini"), sec, QStringLiteral("Erkennung")),
              QStringLiteral("Audio:USB Headset"));
    EXPECT_EQ(OnDisk(QStringLiteral("Standorte.ini"), sec, QStringLiteral("Launchpad.Ausgang")), QStringLiteral("Pads"));
    EXPECT_EQ(Ini->Active(), QStringLiteral("studio"));
}

TEST_F(LocationFlow, CancelAtEitherQuestionChangesNothing) {
    // No locations file is written here, so if one exists at the end, the flow wrote before both
    // questions were answered.
    Open(QString());
    // Cancel in the name box.
    Flow->Learn();
    EXPECT_EQ(Host->ChooserShown, 0);
    // Cancel in the device chooser.
    Dlg.InputAnswers << QStringLiteral("Heim");
    Host->ChooserOk = false;
    Flow->Learn();
    EXPECT_EQ(Host->ChooserShown, 1);
    EXPECT_FALSE(QFile::exists(Dir.File(QStringLiteral("Standorte.ini"))));
    EXPECT_TRUE(Ini->Active().isEmpty());
    EXPECT_TRUE(Host->Logged.isEmpty());
}

// Three calls build on each other: No for Heim, Yes for Heim, Yes for the active Studio. The lists
// of host and sink are not cleared in between.
TEST_F(LocationFlow, DeleteAsksAndReappliesOnlyForTheActiveLocation) {
    Open(QStringLiteral("[Standort:Heim]\r\nErkennung=Audio:X\r\n[Standort:Studio]\r\nErkennung=Audio:Y\r\n"));
    ASSERT_TRUE(Ini->Activate(QStringLiteral("Studio")));
    // No keeps it.
    Dlg.Answers << mrNo;
    Flow->DeletePick(QStringLiteral("Heim"));
    EXPECT_EQ(DiskSections().size(), 2);
    ASSERT_EQ(Dlg.Questions.size(), 1);
    EXPECT_EQ(Dlg.Questions[0].Text, QStringLiteral("Standort Heim löschen?"));
    EXPECT_EQ(Sink.Spoken, QStringList{Dlg.Questions[0].Text});

    // Another location: the running program stays as it is.
    Dlg.Answers << mrYes;
    Flow->DeletePick(QStringLiteral("Heim"));
    EXPECT_EQ(DiskSections(), QStringList{QStringLiteral("Standort:Studio")});
    EXPECT_TRUE(Host->Applied.isEmpty());
    EXPECT_EQ(Ini->Active(), QStringLiteral("Studio"));
    EXPECT_EQ(Sink.Spoken.last(), QStringLiteral("Standort Heim gelöscht."));

    // The active one (another letter case): no location is active any more
    // and the defaults are applied.
    Dlg.Answers << mrYes;
    Flow->DeletePick(QStringLiteral("STUDIO"));
    EXPECT_TRUE(DiskSections().isEmpty());
    EXPECT_TRUE(Ini->Active().isEmpty());
    // One empty entry: of the three calls only the last applied anything, and by then the location
    // was no longer active.
    EXPECT_EQ(Host->Applied, QStringList{QString()});
    // Two entries for three calls: the deletion answered with No is not logged.
    EXPECT_EQ(Host->Logged, (QStringList{QStringLiteral("Geloescht"), QStringLiteral("Geloescht")}));
}

TEST_F(LocationFlow, DetectActivatesAndAppliesOnlyAChange) {
    Open(QStringLiteral("[Standort:Studio]\r\nErkennung=Monitor:DEL4071-1;Audio:USB Headset\r\n"));
    // Applied is a running total, not a count per step. The fingerprint needs both devices: the
    // monitor alone matches nothing (0), both activate Studio (1), the other order is the same
    // location (still 1), and no device at all drops it (2).
    struct TStep {
        QStringList Present;
        const char *Active, *Spoken;
        int Applied;
    } steps[] = {
        {{QStringLiteral("Monitor:DEL4071-1")}, "", "Kein Standort passt, es gelten die Standardwerte.", 0},
        {{QStringLiteral("Monitor:DEL4071-1"), QStringLiteral("Audio:USB Headset")}, "Studio",
         "Standort Studio ist aktiv.", 1},
        {{QStringLiteral("Audio:USB Headset"), QStringLiteral("Monitor:DEL4071-1")}, "Studio",
         "Standort Studio ist bereits aktiv.", 1},
        {{}, "", "Kein Standort passt, es gelten die Standardwerte.", 2},
    };
    // The active location carries over from step to step, so the rows cannot be reordered:
    // "bereits aktiv" needs the match before it.
    for (const auto &s : steps) {
        Host->Present = s.Present;
        Flow->Detect();
        EXPECT_EQ(Ini->Active(), QLatin1String(s.Active)) << s.Spoken;
        EXPECT_EQ(Sink.Spoken.last(), QString::fromUtf8(s.Spoken));
        EXPECT_EQ(Host->Applied.size(), s.Applied) << s.Spoken;
        // This holds from the first step on, where nothing matches and nothing is applied: the
        // attempt is logged all the same.
        EXPECT_EQ(Host->Logged.last(), QStringLiteral("Erkennen"));
    }
    // The message comes although the file still holds Studio, so the caller has to decide when it
    // fits.
    Flow->NoProfiles();
    EXPECT_EQ(Sink.Spoken.last(), QStringLiteral("Es sind keine Standorte gespeichert."));
}

// A folder of that name makes the write fail without touching file rights. Open gets a null text,
// since writing the file from the test would fail as well.
TEST_F(LocationFlow, ALocationsFileThatCannotBeWrittenIsToldNotLearned) {
    // A folder stands where "Standorte.ini" should be.
    ASSERT_TRUE(QDir().mkpath(Dir.File(QStringLiteral("Standorte.ini"))));
    Open(QString());
    Dlg.InputAnswers << QStringLiteral("Studio");
    Host->Choose = {QStringLiteral("Audio:USB Headset")};
    Flow->Learn();
    EXPECT_EQ(Host->NotSaved, 1);
    EXPECT_FALSE(Sink.Spoken.contains(QStringLiteral("Standort Studio gelernt und aktiv.")));
    // The failed save must not clear the way by removing what stands there.
    EXPECT_TRUE(QFileInfo(Dir.File(QStringLiteral("Standorte.ini"))).isDir());
}

} // namespace
