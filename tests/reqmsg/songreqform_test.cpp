// The song-request dialog against the playout simulator: what each insert
// place does to the live list, the message entries, the handled set, the
// questions and the counts after a delete.
#include "support/liveentryfortests.h"
#include "backend/requests/songrequests.h"
#include "backend/curltransport.h"
#include "backend/httptransport.h"
#include "backend/requests/tagapi.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/rootmapping.h"
#include "library/reqmsg/ui/songreqform.h"
#include "reqfakehost.h"
#include "simsupport/playoutsim.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

class SongReqForm : public ::testing::Test {
protected:
    void SetUp() override {
        KV_REQUIRE_SIM(Sim);
        Sim.Install();
        Dir.InstallLanguageFiles();
        LoadTransTable(QStringLiteral("de"));
        RegisterRadioBOSSControls();
        SetRootMaps({{"/", "E:\\", Dir.Dir() + "/"}});
        Host.Target.Page = TInsertPage::Live;
        Host.Target.Selected = 1;
        Host.Target.LivePosText = QStringLiteral("1"); // the playing title
        Restart();
    }
    void TearDown() override {
        Form.reset();
        SetRootMaps({});
    }
    // The simulator's list back to its start, with three requests: one with a
    // two-line message, one without, one outside the mapped roots. The
    // simulator numbers them from the start again: the handled marks of the
    // requests before (of this test or an earlier one) go with them.
    void Restart() {
        Sim.Control(QStringLiteral("reset"));
        ForgetHandledRequestsForTests();
        ASSERT_TRUE(Req_Clear(false));
        ASSERT_TRUE(Req_Add(QStringLiteral("E:\\Music\\Noon.mp3"), QStringLiteral("Hallo\r\nNachbarn"), false));
        ASSERT_TRUE(Req_Add(QStringLiteral("E:\\Music\\Evening.mp3"), QString(), false));
        ASSERT_TRUE(Req_Add(QStringLiteral("D:\\Other\\Far.mp3"), QStringLiteral("weit weg"), false));
        ChooseLiveRow();
    }
    // The presenter's live row at LivePosText, as the window shows the list.
    void ChooseLiveRow() {
        const QStringList shown = Live();
        const int row = Host.Target.LivePosText.toInt() - 1;
        ASSERT_TRUE(row >= 0 && row < shown.size());
        Host.Target.LiveRow = TLiveEntryForTests::Make(shown, row, Host.Target.LivePosText, shown.at(row));
    }
    void Open() {
        Form = std::make_unique<TSongReqForm>(Host, GetBackend()->Requests());
        Form->show();
        ASSERT_TRUE(WaitUntil([&] { return Form->Loads() >= 1 && !Form->Busy(); }));
    }
    void Select(std::initializer_list<int> Rows) {
        QTreeWidget *l = Form->List();
        l->clearSelection();
        for (int r : Rows)
            l->topLevelItem(r)->setSelected(true);
    }
    // Inserts and waits until every answer, question and reload is through.
    void Insert(int Position) {
        const int loads = Form->Loads();
        Form->InsertSelectedRequests(Position);
        ASSERT_TRUE(WaitUntil([&] { return !Form->Busy() && Form->Loads() > loads; })) << "the insert did not finish";
    }
    QStringList Live() {
        TPlaylistData d;
        QString err;
        IPlayoutControlPtr ctl = CreatePlayout(bkRadioBOSS);
        EXPECT_EQ(ctl->GetPlaylist(tgMain, d, err), crOk) << S(err);
        QStringList out;
        for (const TPlayEntry &e : d.Entries)
            out << e.FileName;
        return out;
    }
    QStringList States() {
        QStringList out;
        for (int i = 0; i < Form->List()->topLevelItemCount(); ++i)
            out << Form->List()->topLevelItem(i)->text(2);
        return out;
    }

    TPlayoutSim Sim{QStringLiteral("demo"), QStringLiteral("demo")};
    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    TSaid Said;
    TFakeReqHost Host;
    std::unique_ptr<TSongReqForm> Form;
};

const QString Anna = QStringLiteral("D:\\Music\\Pop\\Anna Blue - Morning Light.mp3");
const QString Station = QStringLiteral("D:\\Jingles\\Station ID.mp3");
const QString Rivets = QStringLiteral("D:\\Music\\Rock\\The Rivets - Über den Dächern.mp3");
const QString Noon = QStringLiteral("E:\\Music\\Noon.mp3");
const QString Evening = QStringLiteral("E:\\Music\\Evening.mp3");
const QString Greeting = QStringLiteral("tts=Hallo Nachbarn");
} // namespace

TEST_F(SongReqForm, ListsRequestsWithTheirStatesAndSaysTheCount) {
    Open();
    ASSERT_EQ(Form->List()->topLevelItemCount(), 3);
    EXPECT_EQ(Form->List()->topLevelItem(0)->text(0), "Noon.mp3");
    EXPECT_EQ(Form->List()->topLevelItem(0)->text(4), "E:\\Music\\");
    EXPECT_EQ(States(), QStringList({"offen", "offen", "nicht erreichbar"}));
    EXPECT_TRUE(Said.Spoken.contains("3 Hörerwünsche")) << S(Said.Spoken.join(" / "));
    EXPECT_TRUE(Form->List()->topLevelItem(0)->isSelected());
    // A failed load leaves the list empty and says so in a box.
    Sim.Control(QStringLiteral("fail=1"));
    Form->ReloadSongRequests();
    ASSERT_TRUE(WaitUntil([&] { return Form->Loads() >= 2; }));
    EXPECT_EQ(Form->List()->topLevelItemCount(), 0);
    ASSERT_FALSE(Dialogs.Questions.isEmpty());
    EXPECT_EQ(S(Dialogs.Questions.last().Text), "Die Wunschliste konnte nicht von RadioBOSS geladen werden.");
}

// The list stays open while the requests wait: a row said or shown later
// gives the age it has then, not the one it had when the list was read.
TEST_F(SongReqForm, TheAgeFollowsTheClockWhileTheListStaysOpen) {
    TFakeClock clock;
    Open();
    ASSERT_EQ(Form->List()->topLevelItemCount(), 3);
    // Just asked for: the playout system gives a few seconds at most.
    const int atLoad = Form->State().Reqs.at(1).Age;
    ASSERT_LT(atLoad, 30);
    Said.Spoken.clear();
    clock.Advance(30000);
    Select({1});
    const QString said = TransLang(QStringLiteral("Req-Age-Spk"), {RequestAgeText(atLoad + 30)});
    ASSERT_FALSE(Said.Spoken.isEmpty());
    EXPECT_TRUE(Said.Spoken.last().contains(said)) << S(Said.Spoken.last()) << " / " << S(said);
    EXPECT_EQ(S(Form->List()->topLevelItem(1)->text(3)), S(RequestAgeText(atLoad + 30)));
    // Two minutes later, in minutes.
    clock.Advance(120000);
    Select({0});
    ASSERT_FALSE(Said.Spoken.isEmpty());
    EXPECT_TRUE(Said.Spoken.last().contains(TransLang(QStringLiteral("Req-Age-Spk"), {RequestAgeText(Form->State().Reqs.at(0).Age + 150)})))
        << S(Said.Spoken.last());
}

// Each place on the live list, with the playing title at position 1; the
// message goes in as its own entry just before the title.
TEST_F(SongReqForm, InsertOrderOnTheLiveListForEachPlace) {
    const struct {
        const char *Name;
        int Position;
        const char *PosText;
        QList<int> Rows;
        QStringList Head; // the list from the start
        int Tail;         // or: the last entries
    } cases[] = {
        {"after", ipAfter, "1", {0}, {Anna, Greeting, Noon, Station}, 0},
        {"before", ipBefore, "2", {0}, {Anna, Greeting, Noon, Station}, 0},
        {"next two", ipNext, "4", {0, 1}, {Anna, Greeting, Noon, Evening, Station}, 0},
        {"end", ipEnd, "4", {1, 0}, {Noon, Evening}, 0},
        {"after, both", ipAfter, "3", {0, 1}, {Anna, Station, Rivets, Greeting, Noon, Evening}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Restart();
        Dialogs.Answers = {mrNo}; // keep the requests
        Host.Target.LivePosText = QLatin1String(c.PosText);
        ChooseLiveRow();
        Open();
        Form->List()->clearSelection();
        for (int r : c.Rows)
            Form->List()->topLevelItem(r)->setSelected(true);
        Host.Target.Selected = 1;
        Insert(c.Position);
        const QStringList live = Live();
        if (QByteArray(c.Name) == "end") {
            // Appended in the list's order (Noon carries its greeting).
            EXPECT_EQ(live.mid(live.size() - 3), QStringList({Greeting, Noon, Evening})) << S(live.join(" | "));
        } else {
            EXPECT_EQ(live.mid(0, c.Head.size()), c.Head) << S(live.join(" | "));
        }
        EXPECT_EQ(States().mid(0, 2), QStringList({"eingeplant", "eingeplant"}).mid(0, int(c.Rows.size())) +
                                          (c.Rows.size() == 1 ? QStringList({"offen"}) : QStringList()));
        EXPECT_GE(Host.Refreshes, 1);
        Form.reset();
    }
}

TEST_F(SongReqForm, ARefusedInsertLeavesThePlacesOfTheOthers) {
    Dialogs.Answers = {mrNo};
    Open();
    Select({0, 1});
    // The greeting is refused (the list read before each insert is answered).
    Sim.Control(QStringLiteral("refuse=inserttrack&times=1&text=Error%3A%20simulated%20failure"));
    Insert(ipAfter);
    EXPECT_EQ(Live().mid(0, 4), QStringList({Anna, Noon, Evening, Station}));
    // Both went in; the first without its greeting, which is said.
    EXPECT_TRUE(Said.Spoken.contains(
        "2 Wünsche in die Sendeliste eingefügt. tts=Hallo Nachbarn nicht eingefügt: Error: simulated failure."))
        << S(Said.Spoken.join(" / "));

    // The first file refused: the next request's greeting and file take its place.
    // (New requests with new ids: the handled set knows the earlier ones.)
    Form.reset();
    ASSERT_TRUE(Req_Clear(false));
    ASSERT_TRUE(Req_Add(Evening, QString(), false));
    ASSERT_TRUE(Req_Add(Noon, QStringLiteral("Hallo Nachbarn"), false));
    Dialogs.Questions.clear();
    Dialogs.Answers = {mrNo};
    Open();
    Select({0, 1});
    Sim.Control(QStringLiteral("refuse=inserttrack&times=1&text=Error%3A%20simulated%20failure"));
    Insert(ipAfter);
    EXPECT_EQ(Live().mid(0, 4), QStringList({Anna, Greeting, Noon, Noon}));
    ASSERT_EQ(Dialogs.Questions.size(), 2);
    EXPECT_EQ(S(Dialogs.Questions.at(0).Text), "Der Wunsch ist eingefügt. Aus der Wunschliste von RadioBOSS löschen?");
    // The refusal in the playout's own words.
    EXPECT_EQ(S(Dialogs.Questions.at(1).Text), "Evening.mp3 nicht eingefügt: Error: simulated failure");
    EXPECT_EQ(States(), QStringList({"offen", "eingeplant"}));
}

TEST_F(SongReqForm, InsertedRequestsAreDeletedOnYesAndCountedAfterTheReload) {
    Dialogs.Answers = {mrYes};
    Open();
    Select({0});
    Insert(ipNext);
    EXPECT_EQ(Live().mid(0, 3), QStringList({Anna, Greeting, Noon}));
    ASSERT_FALSE(Dialogs.Questions.isEmpty());
    EXPECT_EQ(S(Dialogs.Questions.first().Text), "Der Wunsch ist eingefügt. Aus der Wunschliste von RadioBOSS löschen?");
    ASSERT_TRUE(WaitUntil([&] { return Said.Spoken.contains("1 Wunsch nach dem laufenden Titel eingefügt. 1 Wunsch gelöscht."); }))
        << S(Said.Spoken.join(" / "));
    EXPECT_EQ(Form->List()->topLevelItemCount(), 2);

    // Delete: one request goes; a refused delete is counted from the reload.
    Dialogs.Questions.clear();
    Dialogs.Answers = {mrYes};
    Select({0});
    int loads = Form->Loads();
    Form->DeleteSelectedRequests();
    ASSERT_TRUE(WaitUntil([&] { return Form->Loads() > loads && !Form->Busy(); }));
    EXPECT_EQ(S(Dialogs.Questions.at(0).Text), "Den gewählten Wunsch löschen?");
    EXPECT_EQ(S(Dialogs.Questions.at(1).Text), "1 Wunsch gelöscht.");
    ASSERT_EQ(Form->List()->topLevelItemCount(), 1);

    Dialogs.Questions.clear();
    Dialogs.Answers = {mrYes};
    Select({0});
    Sim.Control(QStringLiteral("fail=1")); // the playout system refuses the delete
    loads = Form->Loads();
    Form->DeleteSelectedRequests();
    ASSERT_TRUE(WaitUntil([&] { return Form->Loads() > loads && !Form->Busy(); }));
    EXPECT_EQ(S(Dialogs.Questions.at(1).Text), "1 Wunsch konnte nicht gelöscht werden.");
    EXPECT_EQ(Form->List()->topLevelItemCount(), 1);

    // No answer: nothing is asked of the playout system.
    Dialogs.Questions.clear();
    Dialogs.Answers = {mrNo};
    Sim.ClearRequests();
    Form->DeleteSelectedRequests();
    EXPECT_FALSE(Sim.Requests().join("\n").contains("songrequestdelete"));
}

TEST_F(SongReqForm, EditorInsertsNotesAndMarksTheRequestsTaken) {
    Host.Target.Page = TInsertPage::Editor;
    Host.Target.Selected = 0;
    Host.Target.EditorRows = 2;
    Host.Editor = {{"a.mp3", "E:\\", "#EXTINF:1,a", 52, QString()}, {"b.mp3", "E:\\", "#EXTINF:1,b", 52, QString()}};
    Open();
    Form->RbNote()->setFocus();
    QTest::keyClick(Form->RbNote(), Qt::Key_Space);
    EXPECT_EQ(Host.Mode, 1);
    // Nothing chosen in the editor: before and after are off, end is on, next is hidden.
    Select({0});
    Form->UpdatePopup();
    const QList<QAction *> items = Form->Popup()->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_FALSE(items[ipBefore]->isEnabled());
    EXPECT_FALSE(items[ipAfter]->isEnabled());
    EXPECT_FALSE(items[ipNext]->isVisible());
    EXPECT_TRUE(items[ipEnd]->isEnabled());
    Form->InsertSelectedRequests(ipBefore); // off: nothing happens
    EXPECT_EQ(Host.Editor.size(), 2);

    Select({0, 1, 2});
    const int loads = Form->Loads();
    Form->InsertSelectedRequests(ipEnd);
    ASSERT_TRUE(WaitUntil([&] { return Form->Loads() > loads; }));
    ASSERT_EQ(Host.Editor.size(), 5);
    EXPECT_EQ(Host.Editor[2].Caption, "Hallo Nachbarn.comment");
    EXPECT_EQ(Host.Editor[2].ExtInf, "#EXTINF:0,Hallo Nachbarn.comment");
    EXPECT_EQ(Host.Editor[3].Caption, "Noon.mp3");
    // The file's line is read in the background from its server path.
    EXPECT_EQ(Host.Editor[3].ExtInf, "#EXTINF:0,Noon.mp3");
    EXPECT_EQ(Host.Editor[3].ServerPath, "/Music/Noon.mp3");
    EXPECT_TRUE(Host.Editor[2].ServerPath.isEmpty());
    EXPECT_EQ(Host.Editor[4].Caption, "Evening.mp3");
    EXPECT_EQ(Host.EditorChanges, 1);
    EXPECT_EQ(States(), QStringList({"eingeplant", "eingeplant", "nicht erreichbar"}));
    // The one outside the roots is told in a box; nothing was sent live.
    EXPECT_EQ(S(Dialogs.Questions.last().Text), "1 Wunsch liegt außerhalb der Server-Ordner und wurde nicht eingefügt.");
    EXPECT_EQ(Host.Batches, 0);
}

TEST_F(SongReqForm, NoSelectionOrNoTargetIsToldAndKeysWork) {
    Open();
    Form->List()->clearSelection();
    Form->InsertSelectedRequests(ipEnd);
    EXPECT_EQ(S(Dialogs.Questions.last().Text), "Kein Wunsch gewählt.");
    Select({0});
    Host.Target.Page = TInsertPage::Other;
    Form->InsertSelectedRequests(ipEnd);
    EXPECT_EQ(S(Dialogs.Questions.last().Text), "Zum Einfügen zuerst die Playlist oder die Sendeliste öffnen.");
    // F5 reloads; Delete on the list asks; Enter opens the pop-up.
    int loads = Form->Loads();
    QTest::keyClick(Form.get(), Qt::Key_F5);
    ASSERT_TRUE(WaitUntil([&] { return Form->Loads() > loads; }));
    Select({2});
    Dialogs.Answers = {mrNo};
    Form->List()->setFocus();
    QTest::keyClick(Form->List(), Qt::Key_Delete);
    EXPECT_EQ(S(Dialogs.Questions.last().Text), "Den gewählten Wunsch löschen?");
    Form->List()->setCurrentItem(Form->List()->topLevelItem(0));
    QTimer::singleShot(0, [] {
        if (QWidget *m = QApplication::activePopupWidget())
            m->close();
    });
    QTest::keyClick(Form->List(), Qt::Key_Return);
    EXPECT_TRUE(Form->isVisible());
}

// RadioBOSS silent: "Neu laden" (F5) says within a second that it waits,
// and so do the arrows and Enter on the list while it loads; the end of the
// wait is said as no answer, never as a list that could not be read.
TEST_F(SongReqForm, AReloadThatWaitsSaysSoAndItsTimeOutAsNoAnswer) {
    Open();
    TCurlTransport quick(1000, 2500);
    SetHttpTransportForTests(&quick);
    struct TBack {
        ~TBack() { SetHttpTransportForTests(nullptr); }
    } back;
    const QString waits = Tr(QStringLiteral("Req-Wait-List-Msg"));
    ASSERT_FALSE(waits.isEmpty());
    Sim.Control(QStringLiteral("stall=1"));
    Said.Spoken.clear();
    const int asked = int(Dialogs.Questions.size());
    const int loads = Form->Loads();
    QTest::keyClick(Form.get(), Qt::Key_F5);
    EXPECT_TRUE(WaitUntil([&] { return Said.Spoken.join(" / ").contains(waits); }, 1000)) << S(Said.Spoken.join(" / "));
    for (const int key : {int(Qt::Key_Down), int(Qt::Key_Return)}) {
        Said.Spoken.clear();
        Form->List()->setFocus();
        QTest::keyClick(Form->List(), Qt::Key(key));
        EXPECT_TRUE(WaitUntil([&] { return Said.Spoken.join(" / ").contains(waits); }, 1000))
            << key << ": " << S(Said.Spoken.join(" / "));
    }
    ASSERT_TRUE(WaitUntil([&] { return Form->Loads() > loads; }, 10000));
    const QString all = Said.Spoken.join(" / ");
    EXPECT_TRUE(all.contains(Tr(QStringLiteral("Req-Load-NoAnswer-Msg")))) << S(all);
    EXPECT_FALSE(all.contains(Tr(QStringLiteral("Req-Load-Err-Msg")))) << S(all);
    ASSERT_GT(Dialogs.Questions.size(), asked);
    EXPECT_EQ(Dialogs.Questions.last().Text, Tr(QStringLiteral("Req-Load-NoAnswer-Msg")));
    Sim.Control(QStringLiteral("unstall"));
    ASSERT_TRUE(WaitUntil([&] { return !Form->Busy(); }));
}

// RadioBOSS silent for delete, clear and a new request: each says within a
// second what it waits for, and its time-out as no answer (never as a
// refusal), before the list read after it.
TEST_F(SongReqForm, DeleteClearAndNewSayTheirWaitAndTheirTimeOutAsNoAnswer) {
    struct TCase {
        const char *Name;
        std::function<void(TSongReqForm &)> Act;
        const char *Waits;
        const char *Refused;
    };
    const TCase cases[] = {
        {"delete", [](TSongReqForm &F) { F.DeleteSelectedRequests(); }, "Req-Wait-Del-Msg", "Req-Del-Err-Msg-1"},
        {"clear", [](TSongReqForm &F) { F.ClearSongRequests(); }, "Req-Wait-Clear-Msg", "Req-Clear-Err-Msg"},
        {"new", [](TSongReqForm &F) { F.NewSongRequest(); }, "Req-Wait-New-Msg", "Req-New-Err-Msg"},
    };
    Open();
    TCurlTransport quick(1000, 2500);
    SetHttpTransportForTests(&quick);
    struct TBack {
        ~TBack() { SetHttpTransportForTests(nullptr); }
    } back;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Select({0});
        Dialogs.Answers = {mrYes};
        Dialogs.InputAnswers = {QStringLiteral("Gruß")};
        Host.Picks = {QStringLiteral("E:\\Music\\Night.mp3")};
        const QString waits = Tr(QLatin1String(c.Waits));
        ASSERT_TRUE(waits.startsWith(QStringLiteral("Warte auf RadioBOSS"))) << S(waits);
        Sim.Control(QStringLiteral("stall=1")); // the action's own request only
        Said.Spoken.clear();
        const int loads = Form->Loads();
        c.Act(*Form);
        EXPECT_TRUE(WaitUntil([&] { return Said.Spoken.contains(waits); }, 1000)) << S(Said.Spoken.join(" / "));
        ASSERT_TRUE(WaitUntil([&] { return Form->Loads() > loads && !Form->Busy(); }, 10000));
        const QStringList said = Said.Spoken;
        const int noAnswer = int(std::find_if(said.begin(), said.end(),
                                              [](const QString &X) { return X.startsWith("RadioBOSS antwortet nicht"); }) -
                                 said.begin());
        ASSERT_LT(noAnswer, said.size()) << S(said.join(" / "));
        EXPECT_FALSE(said.contains(Tr(QLatin1String(c.Refused)))) << S(said.join(" / "));
        // The outcome comes before the list read after it.
        const int loaded = int(said.indexOf(QRegularExpression(QStringLiteral("Hörerw"))));
        if (loaded >= 0) {
            EXPECT_LT(noAnswer, loaded) << S(said.join(" / "));
        }
        EXPECT_EQ(Dialogs.Questions.last().Text, said.at(noAnswer));
        Sim.Control(QStringLiteral("unstall"));
    }
}

// F5 while a delete's own reload is still on its way: the newer list is the
// one shown, and the delete's outcome is said with it.
TEST_F(SongReqForm, F5DuringADeletesReloadStillSaysTheDelete) {
    Open();
    Select({1});
    Dialogs.Answers = {mrYes};
    Sim.ClearRequests();
    Sim.Control(QStringLiteral("stall=1")); // the delete is held
    Form->DeleteSelectedRequests();
    ASSERT_TRUE(WaitUntil([&] { return Sim.Requests().join("\n").contains("songrequestdelete"); }));
    // The delete is answered; the reload that follows it is held.
    Sim.ClearRequests();
    Sim.Control(QStringLiteral("unstall&stall=1"));
    ASSERT_TRUE(WaitUntil([&] { return Sim.Requests().join("\n").contains("songrequestlist"); }))
        << S(Sim.Requests().join("\n"));
    Said.Spoken.clear();
    const int loads = Form->Loads();
    QTest::keyClick(Form.get(), Qt::Key_F5);
    ASSERT_TRUE(WaitUntil([&] { return Form->Loads() > loads; }));
    EXPECT_EQ(Form->List()->topLevelItemCount(), 2);
    EXPECT_TRUE(WaitUntil([&] { return Said.Spoken.contains("1 Wunsch gelöscht."); })) << S(Said.Spoken.join(" / "));
    Sim.Control(QStringLiteral("unstall"));
    ASSERT_TRUE(WaitUntil([&] { return !Form->Busy(); }));
    EXPECT_EQ(Said.Spoken.count("1 Wunsch gelöscht."), 1);
}

// Another workstation changes the playout's request list while the dialog is
// open: every reload keeps the chosen requests by their id (several of them
// too) and says the chosen one; a chosen request that is gone leaves no
// choice, which is said, and Delete and Insert then act on nothing.
TEST_F(SongReqForm, TheChoiceFollowsItsRequestsThroughEveryReload) {
    ASSERT_TRUE(Req_Add(QStringLiteral("E:\\Music\\Night.mp3"), QString(), false));
    Open();
    ASSERT_EQ(Form->List()->topLevelItemCount(), 4);
    auto idOf = [](const QString &File) {
        TSongRequests reqs;
        EXPECT_TRUE(Req_List(reqs, false));
        for (const TSongRequest &r : reqs)
            if (r.FileName == File)
                return r.Id;
        return QString();
    };
    auto chosen = [&] {
        QStringList out;
        for (int i = 0; i < Form->List()->topLevelItemCount(); ++i)
            if (Form->List()->topLevelItem(i)->isSelected())
                out << Form->List()->topLevelItem(i)->text(0);
        return out;
    };
    auto reload = [&] {
        const int loads = Form->Loads();
        QTest::keyClick(Form.get(), Qt::Key_F5);
        ASSERT_TRUE(WaitUntil([&] { return Form->Loads() > loads && !Form->Busy(); }));
    };
    const QString night = QStringLiteral("E:\\Music\\Night.mp3");

    // Evening and Night chosen; the request above them goes elsewhere.
    Select({1, 3});
    ASSERT_TRUE(Req_Delete(idOf(Noon), false));
    Said.Spoken.clear();
    reload();
    EXPECT_EQ(chosen(), QStringList({"Evening.mp3", "Night.mp3"}));
    EXPECT_EQ(Form->List()->currentItem()->text(0), "Evening.mp3");
    ASSERT_GE(Said.Spoken.size(), 2) << S(Said.Spoken.join(" / "));
    EXPECT_EQ(Said.Spoken.at(0), "3 Hörerwünsche");
    EXPECT_TRUE(Said.Spoken.at(1).startsWith("Evening.mp3, offen")) << S(Said.Spoken.at(1));

    // One of the two goes: the other stays chosen.
    ASSERT_TRUE(Req_Delete(idOf(Evening), false));
    reload();
    EXPECT_EQ(chosen(), QStringList({"Night.mp3"}));

    // The last chosen one goes: nothing is chosen, and that is said.
    ASSERT_TRUE(Req_Delete(idOf(night), false));
    Said.Spoken.clear();
    reload();
    ASSERT_EQ(Form->List()->topLevelItemCount(), 1);
    EXPECT_EQ(chosen(), QStringList());
    EXPECT_TRUE(Said.Spoken.contains("Der gewählte Wunsch ist nicht mehr in der Liste; kein Wunsch gewählt."))
        << S(Said.Spoken.join(" / "));
    // Delete and Insert find nothing chosen; the request left stays.
    Dialogs.Questions.clear();
    Form->DeleteSelectedRequests();
    Form->InsertSelectedRequests(ipNext);
    ASSERT_EQ(Dialogs.Questions.size(), 2);
    EXPECT_EQ(S(Dialogs.Questions.at(0).Text), "Kein Wunsch gewählt.");
    EXPECT_EQ(S(Dialogs.Questions.at(1).Text), "Kein Wunsch gewählt.");
    EXPECT_EQ(Host.Batches, 0);
    TSongRequests left;
    ASSERT_TRUE(Req_List(left, false));
    EXPECT_EQ(left.size(), 1);
}

namespace {
// A playout system of an older kind: its requests carry no id.
class TIdLessRequests : public ISongRequestControl {
public:
    bool List(QList<TSongRequest> &Reqs, TTarget) override {
        Reqs.clear();
        for (const char *file : {"E:\\Music\\Noon.mp3", "E:\\Music\\Noon.mp3", "E:\\Music\\Evening.mp3"}) {
            TSongRequest r;
            r.FileName = QLatin1String(file);
            r.Message = QStringLiteral("Hallo");
            Reqs << r;
        }
        return true;
    }
    bool Add(const QString &, const QString &, TTarget) override { return false; }
    bool Delete(const QString &, TTarget) override { return false; }
    bool Clear(TTarget) override { return false; }
};
} // namespace

// Two alike requests without an id are two requests: the one chosen stays
// the only one chosen through a reload (both chosen would both go on air).
TEST(SongReqFormIdLess, TwoAlikeRequestsWithoutIdAreNeverBothChosen) {
    TProgramDir dir;
    dir.InstallLanguageFiles();
    LoadTransTable(QStringLiteral("de"));
    TSaid said;
    TFakeReqHost host;
    TSongReqForm form(host, std::make_shared<TIdLessRequests>());
    form.show();
    ASSERT_TRUE(WaitUntil([&] { return form.Loads() >= 1 && !form.Busy(); }));
    ASSERT_EQ(form.List()->topLevelItemCount(), 3);
    form.List()->clearSelection();
    form.List()->setCurrentItem(form.List()->topLevelItem(1));
    form.List()->topLevelItem(1)->setSelected(true);
    const int loads = form.Loads();
    form.ReloadSongRequests();
    ASSERT_TRUE(WaitUntil([&] { return form.Loads() > loads && !form.Busy(); }));
    QList<int> chosen;
    for (int i = 0; i < form.List()->topLevelItemCount(); ++i)
        if (form.List()->topLevelItem(i)->isSelected())
            chosen << i;
    EXPECT_EQ(chosen, QList<int>{1});
    EXPECT_NE(TSongReqForm::KeyOf(form.State().Reqs, 0), TSongReqForm::KeyOf(form.State().Reqs, 1));
}
