// The tags panel: its date rows, the cue rows' width, the tag grid's rows and
// change detection (also with rows read from the real track database), and
// a presenter's path to the panel and back by keys on the real window.
#include "../db/dbtestutil.h"
#include "core/db/tagrows.h"
#include "core/texts/status.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/tags/cueeditor.h"
#include "mainwindow/tags/tagspanel.h"
#include "platform/inifile.h"
#include "speechprobe.h"
#include "support/testsupport.h"

#include <QAction>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <ctime>
#include <gtest/gtest.h>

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
    EXPECT_FALSE(TagsModified);
    P().SelectCell(1, 2);
    P().SetEditText(1, 2, QStringLiteral("heute"));
    EXPECT_FALSE(TagsModified);
    // Typing into the selected row does; typing it back does not undo it.
    P().SelectCell(1, 1);
    P().SetEditText(1, 1, QStringLiteral("Lied 3"));
    EXPECT_TRUE(TagsModified);
    P().SetEditText(1, 1, QStringLiteral("Lied 2"));
    EXPECT_TRUE(TagsModified);
    // After a save the stored value is the new baseline.
    TagsModified = false;
    P().Grid()->item(0, 1)->setText(QStringLiteral("Lied 3")); // the edit as the grid commits it
    EXPECT_TRUE(TagsModified);
    TagsModified = false;
    P().BaselineReset();
    EXPECT_EQ(P().OrigValue(), QStringLiteral("Lied 3"));
    P().SetEditText(1, 1, QStringLiteral("Lied 3"));
    EXPECT_FALSE(TagsModified);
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
    EXPECT_FALSE(TagsModified);
    P().SelectCell(1, title);
    P().SetEditText(1, title, QStringLiteral("Lied (Edit)"));
    EXPECT_TRUE(TagsModified);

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
    ASSERT_TRUE(Form->FDConnection1 && Form->FDConnection1->IsOpen());
    ASSERT_FALSE(Form->BitBtnTags->isHidden());
    RigTempTables(*Form->FDConnection1);
    RigExec(*Form->FDConnection1,
            QStringLiteral("INSERT INTO tracks2 (track_id, fn, rating) VALUES (9, 'E:\\\\Musik\\\\Lied.mp3', 4)"));
    RigExec(*Form->FDConnection1,
            QStringLiteral("INSERT INTO taginfo (track_id, artist, title) VALUES (9, 'Anna', 'Lied')"));
    Form->show();
    Speech = std::make_unique<TSpeechProbe>(*Form);
    Form->PlayList->setFocus();

    // Nothing in the player: Ctrl+T is not the panel's.
    QTest::keyClick(Form->PlayList, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(Form->PnlTags->isHidden());

    // The player holds a server file.
    PlayTrkLocal = Dir.File(QStringLiteral("playtrack.mp3"));
    PlayTrkFile = QStringLiteral("/Musik/Lied.mp3");
    Form->LblPlayerTag->setText(QStringLiteral("Anna - Lied"));
    QTest::keyClick(Form->PlayList, Qt::Key_T, Qt::ControlModifier);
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
    P().BitBtnTagsClick();
    ASSERT_TRUE(P().Shown());
    // Cancel keeps the panel and its changes; Yes without a file to save
    // them for also keeps them; No discards them.
    TagsModified = true;
    Dialogs.Answers = {mrCancel, mrYes, mrNo};
    P().BitBtnTagsClick();
    EXPECT_TRUE(P().Shown());
    EXPECT_TRUE(TagsModified);
    EXPECT_TRUE(Speech->Heard(QStringLiteral("Cue-Punkte oder Tags wurden geändert.")));
    P().BitBtnTagsClick();
    EXPECT_TRUE(P().Shown());
    EXPECT_TRUE(TagsModified);
    P().BitBtnTagsClick();
    EXPECT_FALSE(P().Shown());
    EXPECT_FALSE(TagsModified);
    EXPECT_EQ(Dialogs.Questions.size(), 3);

    // Closing the program asks the same; a save that cannot happen keeps it open.
    TagsModified = true;
    Dialogs.Answers = {mrYes};
    EXPECT_FALSE(Form->FormCloseQuery());
    EXPECT_TRUE(TagsModified);
    EXPECT_EQ(Dialogs.Questions.size(), 4);
    TagsModified = false;

    // Without a database or playout system there is no panel.
    Form->BitBtnTags->setVisible(false);
    P().BitBtnTagsClick();
    EXPECT_FALSE(P().Shown());
    EXPECT_TRUE(Speech->Heard(QStringLiteral("Tags gibt es nur mit Datenbank oder Playout-System.")));
}
