// The tags panel: its date rows, the cue rows' width, the tag grid's rows and
// change detection (also with rows read from the real track database), the
// panel and its editor over a stand-in window, and a presenter's path to the
// panel and back by keys on the real window.
#include "../db/dbtestutil.h"
#include "support/editorlist.h"
#include "core/db/tagrows.h"
#include "core/db/trackdblink.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/tags/cueeditor.h"
#include "mainwindow/tags/tagshost.h"
#include "mainwindow/tags/tagspanel.h"
#include "library/previewplayer.h"
#include "platform/inifile.h"
#include "speechprobe.h"
#include "support/testsupport.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>

// Only the panel drops the editor's changes, on the presenter's No: no
// caller marks them gone by hand.
template <class E> concept DroppedByHand = requires(E &Editor) { Editor.Discard(); };
static_assert(!DroppedByHand<TCueEditor>);

namespace {
// The workstation's own number format must not matter.
struct TGermanLocale {
    TGermanLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~TGermanLocale() { QLocale::setDefault(QLocale::c()); }
};
// The process's time zone for one case.
struct TTimeZone {
    explicit TTimeZone(const char *Zone) : FOld(qgetenv("TZ")), FHad(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", Zone);
        tzset();
    }
    ~TTimeZone() {
        if (FHad)
            qputenv("TZ", FOld);
        else
            qunsetenv("TZ");
        tzset();
    }
    QByteArray FOld;
    bool FHad;
};
} // namespace

TEST(TagsPanelRules, DateRowsAndCueWidths) {
    TGermanLocale de;
    struct Case {
        const char *In, *Out;
    } dates[] = {
        {"45657.99998842593", "31.12.2024 23:59:59"},
        {"45657.5104166667", "31.12.2024 12:15:00"}, // minutes, not months
        {" 45292 ", "01.01.2024 00:00:00"},
        {"45657,5", "45657,5"}, // no number in the stored form: shown as it is
        {"gestern", "gestern"},
    };
    for (const Case &c : dates)
        EXPECT_EQ(TagDateText(QLatin1String(c.In)), QString::fromUtf8(c.Out)) << c.In;

    // Stamps are calendar dates and times of day: in a German time zone a
    // summer date is not an hour late, and a time inside the night the clocks
    // spring forward is shown as stored.
    TTimeZone berlin("Europe/Berlin");
    const Case zoned[] = {
        {"45488.520833333336", "15.07.2024 12:30:00"},
        {"45306.520833333336", "15.01.2024 12:30:00"},
        {"45382.104166666664", "31.03.2024 02:30:00"},
        {"-1.25", "29.12.1899 06:00:00"},
        {"45657.999999999", "01.01.2025 00:00:00"}, // rounds into the next day
    };
    for (const Case &c : zoned)
        EXPECT_EQ(TagDateText(QLatin1String(c.In)), QString::fromUtf8(c.Out)) << c.In;

    struct WCase {
        QList<int> Captions;
        int PlayLeft, Static, Width;
    } widths[] = {
        {{40, 50, 60}, 400, 70, 113},   // short captions: the minimum
        {{40, 150, 60}, 400, 70, 172},  // the widest caption + 22 for all
        {{40, 350, 60}, 400, 70, 303},  // never past the play buttons
        {{40, 350, 60}, 200, 70, 113},  // no room at all: the minimum again
    };
    for (const WCase &w : widths)
        EXPECT_EQ(CueRadioWidth(w.Captions, w.PlayLeft, w.Static), w.Width) << w.PlayLeft;
}

namespace {
// A window that is no main window: the panel, its editor and what they ask
// of the window, noted.
class TFakeTagsHost : public ITagsHost {
public:
    TFakeTagsHost() {
        auto *l = new QVBoxLayout(&Win);
        Frame = new QFrame(&Win);
        Frame->hide();
        l->addWidget(Frame);
        TagsBtn = new QPushButton(QStringLiteral("Tags"), &Win);
        TagsBtn->setObjectName(QStringLiteral("BitBtnTags"));
        l->addWidget(TagsBtn);
        for (const char *a : {"TagsBeg1", "TagsPre1", "TagsPlay1", "TagsSet1", "TagsUndo1", "TagsSave1", "TagsQuit1"}) {
            auto *act = new QAction(QLatin1String(a), &Win);
            act->setObjectName(QLatin1String(a));
            Actions.insert(act->objectName(), act);
        }
        for (int i = 0; i < 10; ++i) {
            TpCuePoint c;
            c.Caption = QStringLiteral("Cue %1").arg(i + 1);
            Cues << c;
        }
    }
    QWidget &Window() override { return Win; }
    QFrame *Panel() override { return Frame; }
    void ShowLeftPages(bool Show) override { Calls << QStringLiteral("pages %1").arg(Show); }
    QAbstractButton *TagsButton() override { return TagsBtn; }
    QAction *Action(const QString &Name) override { return Actions.value(Name); }
    void SetHandler(const QString &Name, THandlerTable::THandler Fn) override { Handlers.insert(Name, std::move(Fn)); }
    void BindHandler(QObject *Control, const QString &Event, const QString &Name) override {
        Bindings << Control->objectName() + QLatin1Char('.') + Event + QStringLiteral(" -> ") + Name;
    }
    bool RunHandler(const QString &Name, QObject *Sender) override {
        if (!Handlers.contains(Name))
            return false;
        Handlers.value(Name)(THandlerCall{Sender, 0});
        return true;
    }
    TStandortIni *MainIni() override { return nullptr; }
    TTrackDbLink *TrackDb() override { return nullptr; }
    QList<TpCuePoint> &CuePoints() override { return Cues; }
    QTimer *CueTimer() override { return &Timer; }
    TPreviewPlayer &Player() override {
        ADD_FAILURE() << "the panel asked for the window's player";
        if (!FPlayer)
            FPlayer = std::make_unique<TPreviewPlayer>();
        return *FPlayer;
    }
    QString PlayerTitle() const override { return QStringLiteral("Anna - Lied"); }
    void ShowPlayPos(qint64 Ms) override { Calls << QStringLiteral("pos %1").arg(Ms); }
    void DisableTransport() override { Calls << QStringLiteral("transport off"); }
    void SetLiveAllowed(bool Allowed) override { Calls << QStringLiteral("live %1").arg(Allowed); }
    QString StyleName() const override { return QString(); }
    void WindowKey(int &, Qt::KeyboardModifiers) override {}

    QWidget Win;
    QFrame *Frame = nullptr;
    QPushButton *TagsBtn = nullptr;
    QHash<QString, QAction *> Actions;
    QList<TpCuePoint> Cues;
    QTimer Timer;
    QHash<QString, THandlerTable::THandler> Handlers;
    QStringList Bindings, Calls;

private:
    std::unique_ptr<TPreviewPlayer> FPlayer;
};

// Every text of the status bar, in order.
class TStatusLog : public IStatusSink {
public:
    TStatusLog() { SetStatusSink(this); }
    ~TStatusLog() override { SetStatusSink(nullptr); }
    QString PanelText() const override { return Texts.value(Texts.size() - 1); }
    void SetPanelText(const QString &Text) override { Texts << Text; }
    bool SpeechToggleOn() const override { return false; }
    bool SpeechExists() const override { return false; }
    void Speak(const QString &, bool) override {}
    bool OnAirLocal() const override { return false; }
    bool Said(const QString &Part) const {
        for (const QString &t : Texts)
            if (t.contains(Part))
                return true;
        return false;
    }
    QStringList Texts;
};
} // namespace

// Everything the panel does to the window it does through its host: the
// handlers behind its controls are the panel's own, opening takes the left
// pages and Live away and says the player's title, a cue row is chosen from
// the host's cue points, and closing gives pages and Live back.
TEST(TagsPanelHost, OpensChoosesACueAndClosesThroughTheHost) {
    ResetMainState();
    TProgramDir dir;
    dir.InstallLanguageFiles();
    ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
    TScriptedDialogs dialogs;
    TStatusLog status;
    TFakeTagsHost host;
    auto *panel = new TTagsPanel(host);
    for (const char *h : {"BitBtnTagsClick", "TagsCueClick", "TagsNav", "TagsStep", "CueLockedSpeak",
                          "TagsEnableActions", "FormResizeTags", "BtnSetGainClick", "WaveFullToggle"})
        EXPECT_EQ(host.Handlers.contains(QLatin1String(h)), qstrcmp(h, "WaveFullToggle") != 0) << h;
    EXPECT_TRUE(host.Bindings.contains(QStringLiteral("BitBtnTags.OnClick -> BitBtnTagsClick")));
    EXPECT_TRUE(host.Bindings.contains(QStringLiteral("Cue03PlayButton.OnClick -> TagsCueClick")));

    // Without the tags button (no database, no playout system) nothing opens.
    host.TagsBtn->setVisible(false);
    ASSERT_TRUE(host.RunHandler(QStringLiteral("BitBtnTagsClick"), host.TagsBtn));
    EXPECT_FALSE(panel->Shown());
    EXPECT_TRUE(host.Calls.isEmpty());

    host.TagsBtn->setVisible(true);
    host.RunHandler(QStringLiteral("BitBtnTagsClick"), host.TagsBtn);
    ASSERT_TRUE(panel->Shown());
    EXPECT_FALSE(host.Frame->isHidden());
    EXPECT_EQ(host.Calls, QStringList({QStringLiteral("pages 0"), QStringLiteral("live 0")}));
    EXPECT_TRUE(status.Said(QStringLiteral("Tag-Editor für Anna - Lied geöffnet.")))
        << status.Texts.join(QLatin1Char('\n')).toStdString();

    // The third cue is set in the host's points: its play button chooses the
    // row, and the editor's actions follow (back from there, but no Set on
    // the same place).
    host.Cues[2].Old = host.Cues[2].Pos = 4410;
    QWidget *play = panel->CueControl(3, "PlayButton");
    ASSERT_TRUE(play);
    host.RunHandler(QStringLiteral("TagsCueClick"), panel->CueControl(3, "Radio"));
    EXPECT_EQ(CurCue, 2);
    EXPECT_EQ(CueAuditionPos, 4410);
    EXPECT_TRUE(qobject_cast<QAbstractButton *>(panel->CueControl(3, "Radio"))->isChecked());
    EXPECT_TRUE(host.Actions.value(QStringLiteral("TagsPre1"))->isEnabled());
    EXPECT_FALSE(host.Actions.value(QStringLiteral("TagsSet1"))->isEnabled());
    EXPECT_FALSE(host.Actions.value(QStringLiteral("TagsSave1"))->isEnabled());
    // A cue that is not set is chosen and may be set where the last one was heard.
    host.RunHandler(QStringLiteral("TagsCueClick"), panel->CueControl(5, "Radio"));
    EXPECT_EQ(CurCue, 4);
    EXPECT_EQ(CueAuditionPos, 4410);
    EXPECT_TRUE(host.Actions.value(QStringLiteral("TagsSet1"))->isEnabled());
    EXPECT_EQ(panel->CueControl(5, "Knob"), nullptr);

    host.Calls.clear();
    host.RunHandler(QStringLiteral("BitBtnTagsClick"), host.TagsBtn);
    EXPECT_FALSE(panel->Shown());
    EXPECT_EQ(host.Calls, QStringList({QStringLiteral("pages 1"), QStringLiteral("live 1")}));
    EXPECT_FALSE(qobject_cast<QAbstractButton *>(panel->CueControl(3, "Radio"))->isChecked());
    EXPECT_TRUE(dialogs.Questions.isEmpty());
    // Said once the window has the focus again (it never gets it here).
    EXPECT_TRUE(QTest::qWaitFor([&] { return status.Said(Tr(QStringLiteral("Cue-Close-Spk"))); }));
    ResetTextsForTests();
}

namespace {
class TagsPanel : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMainState();
        Dir.InstallLanguageFiles();
        Form = std::make_unique<TMainForm>();
        Form->Timer1->stop();
    }
    void TearDown() override {
        Speech.reset();
        Form.reset();
    }
    TTagsPanel &P() { return Form->TagsPanel(); }
    // The panel opened; its values are read on a worker and taken in
    // through the event loop.
    bool Opened() {
        P().BitBtnTagsClick();
        return P().Shown() && QTest::qWaitFor([this] { return !P().Editor().Busy(); }, 10000);
    }
    int Row(const QString &Name) {
        for (int r = 1; r <= P().RowCount(); ++r)
            if (P().RowName(r) == Name)
                return r;
        return -1;
    }
    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    std::unique_ptr<TMainForm> Form;
    std::unique_ptr<TSpeechProbe> Speech;
};
} // namespace

TEST_F(TagsPanel, GridRowsAndChangeDetection) {
    TGermanLocale de;
    Speech = std::make_unique<TSpeechProbe>(*Form);
    P().MakeARow(QStringLiteral("title"), QStringLiteral("Lied"), 1, false);
    P().MakeARow(QStringLiteral("modified_tag"), QStringLiteral("45657.99998842593"), 1, true);
    P().MakeARow(QStringLiteral("modified_len"), QString(), 1, true);
    P().MakeARow(QStringLiteral("rating"), QStringLiteral("3"), 0, false);
    // The same name again updates its one row; a negative table keeps the row's.
    P().MakeARow(QStringLiteral("Title"), QStringLiteral("Lied 2"), -1, false);
    ASSERT_EQ(P().RowCount(), 4);
    EXPECT_EQ(P().RowValue(1), QStringLiteral("Lied 2"));
    EXPECT_EQ(P().RowTable(1), 1);
    EXPECT_EQ(P().RowValue(2), QStringLiteral("31.12.2024 23:59:59"));
    EXPECT_EQ(P().RowValue(3), QString());
    EXPECT_EQ(P().RowTable(4), 0);
    EXPECT_TRUE(P().RowReadOnly(2));
    // A row is never made editable again.
    P().MakeARow(QStringLiteral("modified_tag"), QString(), 1, false);
    EXPECT_TRUE(P().RowReadOnly(2));

    // Selecting a row speaks it and sets the baseline.
    P().SelectCell(1, 1);
    EXPECT_TRUE(Speech->Heard(QStringLiteral("Tags, title: Lied 2")));
    EXPECT_EQ(P().OrigRow(), 1);
    // Typing into another row than the selected one, or the name column, or a
    // read-only row changes nothing; the same value changes nothing.
    P().SetEditText(1, 4, QStringLiteral("5"));
    P().SetEditText(0, 1, QStringLiteral("x"));
    P().SetEditText(1, 1, QStringLiteral("Lied 2"));
    EXPECT_FALSE(P().Editor().TagsChanged());
    P().SelectCell(1, 2);
    P().SetEditText(1, 2, QStringLiteral("heute"));
    EXPECT_FALSE(P().Editor().TagsChanged());
    // Typing into the selected row does; typing it back does not undo it.
    P().SelectCell(1, 1);
    P().SetEditText(1, 1, QStringLiteral("Lied 3"));
    EXPECT_TRUE(P().Editor().TagsChanged());
    P().SetEditText(1, 1, QStringLiteral("Lied 2"));
    EXPECT_TRUE(P().Editor().TagsChanged());
    // The edit as the grid commits it counts; the stored value is the new
    // baseline once reset (after a save).
    quint64 edits = P().Editor().Edits();
    P().Grid()->item(0, 1)->setText(QStringLiteral("Lied 3"));
    EXPECT_GT(P().Editor().Edits(), edits);
    P().BaselineReset();
    EXPECT_EQ(P().OrigValue(), QStringLiteral("Lied 3"));
    // Once changed, typing back to the stored value is an edit too: a save
    // on its way may hold the value typed before.
    P().SetEditText(1, 1, QStringLiteral("Lied 4"));
    edits = P().Editor().Edits();
    P().SetEditText(1, 1, QStringLiteral("Lied 3"));
    EXPECT_GT(P().Editor().Edits(), edits);
}

// Rows as the track database holds them (numbers as the server sends them),
// with a German workstation.
TEST_F(TagsPanel, RowsFromTheTrackDatabase) {
    KV_REQUIRE_RIG("KV_MYSQL_HOST");
    TGermanLocale de;
    TDBConnection c;
    ASSERT_TRUE(RigConnect(c));
    RigTempTables(c);
    RigExec(c, QStringLiteral("INSERT INTO tracks2 (track_id, fn, rating, gender) VALUES (7, 'E:\\\\Musik\\\\Lied.mp3', 3, 1)"));
    RigExec(c, QStringLiteral("INSERT INTO taginfo (track_id, artist, title, genre, bpm, replaygain_t, modified_tag) "
                              "VALUES (7, 'Anna', 'Lied', NULL, '120', '-7.10 dB', 45657.99998842593)"));
    QList<TTagRow> rows;
    int id = -1;
    ASSERT_TRUE(DBReadTagRows(c, QStringLiteral("E:\\Musik\\Lied.mp3"), rows, id));
    EXPECT_EQ(id, 7);
    for (const TTagRow &r : rows)
        P().MakeARow(r.Name, r.Value, r.Table, r.ReadOnly);
    const int title = Row(QStringLiteral("title")), stamp = Row(QStringLiteral("modified_tag")),
              rating = Row(QStringLiteral("rating")), bpm = Row(QStringLiteral("bpm")),
              genre = Row(QStringLiteral("genre"));
    ASSERT_GT(title, 0);
    ASSERT_GT(stamp, 0);
    ASSERT_GT(rating, 0);
    ASSERT_GT(bpm, 0);
    ASSERT_GT(genre, 0);
    EXPECT_EQ(P().RowValue(Row(QStringLiteral("artist"))), QStringLiteral("Anna"));
    EXPECT_EQ(P().RowValue(genre), QString());
    EXPECT_EQ(P().RowValue(stamp), QStringLiteral("31.12.2024 23:59:59"));
    EXPECT_EQ(P().RowValue(rating), QStringLiteral("3"));
    EXPECT_EQ(P().RowTable(rating), 0);
    EXPECT_EQ(P().RowTable(title), 1);
    EXPECT_TRUE(P().RowReadOnly(bpm));
    EXPECT_TRUE(P().RowReadOnly(stamp));
    EXPECT_TRUE(P().RowReadOnly(Row(QStringLiteral("replaygain_t"))));
    EXPECT_FALSE(P().RowReadOnly(title));
    // Change detection on these rows.
    P().SelectCell(1, bpm);
    P().SetEditText(1, bpm, QStringLiteral("128"));
    EXPECT_FALSE(P().Editor().TagsChanged());
    P().SelectCell(1, title);
    P().SetEditText(1, title, QStringLiteral("Lied (Edit)"));
    EXPECT_TRUE(P().Editor().TagsChanged());

    // A file the database does not know has no rows.
    ASSERT_TRUE(DBReadTagRows(c, QStringLiteral("E:\\Musik\\Neu.mp3"), rows, id));
    EXPECT_EQ(id, -1);
    EXPECT_TRUE(rows.isEmpty());
}

// A presenter opens the tags panel of the file in the player with Ctrl+T,
// hears it, reads a tag row, tries a cue button, and closes it again.
TEST_F(TagsPanel, PresenterPathByKeys) {
    KV_REQUIRE_RIG("KV_MYSQL_HOST");
    Form.reset();
    ResetMainState();
    Dir.WriteText(QStringLiteral("Servers.ini"),
                  QStringLiteral("[Server:Standard]\r\nSQL-Host=%1\r\nSQL-Port=%2\r\nSQL-DB=%3\r\nSQL-User=%4\r\n"
                                 "SQL-Pass=%5\r\nFTP-Root=/\r\nDatei-Root=E:\\\r\n")
                      .arg(RigEnv("KV_MYSQL_HOST"), RigEnv("KV_MYSQL_PORT"), RigEnv("KV_MYSQL_DB"),
                           RigEnv("KV_MYSQL_USER"), RigEnv("KV_MYSQL_PASS")));
    Form = std::make_unique<TMainForm>();
    Form->Timer1->stop();
    // The profile's connect runs on the database's own thread.
    ASSERT_TRUE(WaitUntil([this] { return Form->DBConnected(); }));
    ASSERT_FALSE(Form->BitBtnTags->isHidden());
    Form->TrackDb()->RunAndWait([](TDBConnection &C) {
        RigTempTables(C);
        RigExec(C, QStringLiteral("INSERT INTO tracks2 (track_id, fn, rating) VALUES (9, 'E:\\\\Musik\\\\Lied.mp3', 4)"));
        RigExec(C, QStringLiteral("INSERT INTO taginfo (track_id, artist, title) VALUES (9, 'Anna', 'Lied')"));
    });
    Form->show();
    Speech = std::make_unique<TSpeechProbe>(*Form);
    EditorList(*Form)->setFocus();

    // Nothing in the player: Ctrl+T is not the panel's.
    QTest::keyClick(EditorList(*Form), Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(Form->PnlTags->isHidden());

    // The player holds a server file.
    PlayTrkLocal = Dir.File(QStringLiteral("playtrack.mp3"));
    PlayTrkFile = QStringLiteral("/Musik/Lied.mp3");
    Form->LblPlayerTag->setText(QStringLiteral("Anna - Lied"));
    QTest::keyClick(EditorList(*Form), Qt::Key_T, Qt::ControlModifier);
    ASSERT_FALSE(Form->PnlTags->isHidden());
    EXPECT_TRUE(Form->PageCtrlLeft->isHidden());
    EXPECT_TRUE(Speech->Heard(QStringLiteral("Tag-Editor für Anna - Lied geöffnet.")));
    EXPECT_EQ(CurCue, -1);
    EXPECT_EQ(CueAuditionPos, 0);
    // No player stream behind it (the file is not really loaded): nothing
    // to measure cues against, so the editor shows no rows.
    QTableWidget *grid = Form->TagsPanel().Grid();
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(Form->TagsPanel().Editor().TrackId(), -1);
    // A cue row is chosen by its radio button.
    auto *radio = Form->findChild<QRadioButton *>(QStringLiteral("Cue03Radio"));
    ASSERT_TRUE(radio);
    // On its button and caption, not in the empty room right of them.
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
    EXPECT_EQ(CurCue, 2);
    EXPECT_TRUE(radio->isChecked());

    // Ctrl+T again closes it; the pages come back.
    QTest::keyClick(grid, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(Form->PnlTags->isHidden());
    EXPECT_FALSE(Form->PageCtrlLeft->isHidden());
    EXPECT_FALSE(radio->isChecked());
    EXPECT_TRUE(Speech->Heard(QStringLiteral("Tag-Editor geschlossen.")));
    // Nothing was asked on the way (the offer of an incomplete set-up aside).
    for (const auto &q : Dialogs.Questions)
        EXPECT_TRUE(q.Text.contains(QStringLiteral("Dateiserver"))) << q.Text.toStdString();
}

TEST_F(TagsPanel, ClosingWithChangesAsksFirst) {
    Form->BitBtnTags->setVisible(true);
    Speech = std::make_unique<TSpeechProbe>(*Form);
    ASSERT_TRUE(Opened());
    // Cancel keeps the panel and its changes; Yes without a file to save
    // them for also keeps them; No discards them.
    P().Editor().TagsEdited();
    Dialogs.Answers = {mrCancel, mrYes, mrNo};
    P().BitBtnTagsClick();
    EXPECT_TRUE(P().Shown());
    EXPECT_TRUE(P().Editor().TagsChanged());
    EXPECT_TRUE(Speech->Heard(QStringLiteral("Cue-Punkte oder Tags wurden geändert.")));
    P().BitBtnTagsClick();
    EXPECT_TRUE(P().Shown());
    EXPECT_TRUE(P().Editor().TagsChanged());
    P().BitBtnTagsClick();
    EXPECT_FALSE(P().Shown());
    EXPECT_FALSE(P().Editor().TagsChanged());
    EXPECT_EQ(Dialogs.Questions.size(), 3);

    // Closing the program asks the same; a save that cannot happen keeps it open.
    P().Editor().TagsEdited();
    Dialogs.Answers = {mrYes};
    EXPECT_FALSE(Form->FormCloseQuery());
    EXPECT_TRUE(P().Editor().TagsChanged());
    EXPECT_EQ(Dialogs.Questions.size(), 4);

    // Without a database or playout system there is no panel.
    Form->BitBtnTags->setVisible(false);
    P().BitBtnTagsClick();
    EXPECT_FALSE(P().Shown());
    EXPECT_TRUE(Speech->Heard(QStringLiteral("Tags gibt es nur mit Datenbank oder Playout-System.")));
}

// Another file into the player while the editor holds unsaved changes asks
// first: Cancel keeps the file and the changes, No drops them and loads.
TEST_F(TagsPanel, AnotherFileIntoThePlayerAsksFirst) {
    Form->BitBtnTags->setVisible(true);
    ASSERT_TRUE(Opened());
    P().Editor().CueEdited();
    // The question names what comes after it: another file, a recording.
    const struct {
        const char *What, *Asked;
        std::function<void()> Run;
    } cases[] = {
        {"another file", "Cue-Chg-Load-Qry",
         [this] { EXPECT_FALSE(Form->PlayTrk(QStringLiteral("/Music/Noon.mp3"), false)); }},
        {"a recording", "Cue-Chg-Rec-Qry",
         [this] { Form->RunHandler(QStringLiteral("bRecordClick"), Form->bRecord); }},
    };
    for (const auto &c : cases) {
        Dialogs.Questions.clear();
        Dialogs.Answers = {mrCancel};
        c.Run();
        ASSERT_EQ(Dialogs.Questions.size(), 1) << c.What;
        EXPECT_EQ(Dialogs.Questions.first().Text, Tr(QLatin1String(c.Asked))) << c.What;
        EXPECT_TRUE(P().Editor().CuesChanged()) << c.What;
        EXPECT_FALSE(Recording) << c.What;
    }
    Dialogs.Questions.clear();
    Dialogs.Answers = {mrCancel, mrNo};
    EXPECT_FALSE(Form->PlayTrk(QStringLiteral("/Music/Noon.mp3"), false));
    ASSERT_EQ(Dialogs.Questions.size(), 1);
    Form->PlayTrk(QStringLiteral("/Music/Noon.mp3"), false);
    EXPECT_EQ(Dialogs.Questions.size(), 2);
    EXPECT_FALSE(P().Editor().CuesChanged());
    // Nothing changed: no question.
    Form->PlayTrk(QStringLiteral("/Music/Noon.mp3"), false);
    EXPECT_EQ(Dialogs.Questions.size(), 2);
}
