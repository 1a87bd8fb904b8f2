// The pad window driven by mouse and keys over a real pad store on disk and
// the pad player with a scripted engine: playing, previewing, group stops,
// spoken descriptions, editing, moving and swapping across levels, drops.

#include "../padplayer/fakepadengine.h"
#include "../padplayer/tonewav.h"
#include "core/netpool.h"
#include "pads/paddescriptions.h"
#include "pads/padplayer.h"
#include "pads/padstore.h"
#include "pads/padtexts.h"
#include "pads/ui/launchpadpadform.h"
#include "pads/ui/padgrid.h"
#include "pads/ui/padmanageform.h"
#include "pads/ui/padsettingsform.h"
#include "core/texts/texts.h"
#include "support/testsupport.h"
#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct PadFormTest : ::testing::Test {
    QTemporaryDir Dir;
    QString Root = Dir.filePath(QStringLiteral("Launchpad"));
    std::unique_ptr<TLaunchpadStore> Store = std::make_unique<TLaunchpadStore>(Root);
    std::shared_ptr<TFakePadEngine> Engine = std::make_shared<TFakePadEngine>();
    TPadPlayer Player{Engine};
    std::unique_ptr<TLaunchpadPadForm> Form;
    QStringList Said, Described;
    QList<TPadPage *> Edited;
    QList<TPadResult> Results;

    void SetUp() override
    {
        SetLpFocusHook([this](QObject *, const QString &Text) { Described << Text; });
        // The language file's texts of the window that the built-in table lacks.
        SetLpTextHook([](const QString &Key, QString &Text) {
            if (Key == QLatin1String("noaudio"))
                Text = QStringLiteral("%s ist keine Audiodatei");
            else if (Key == QLatin1String("savefail"))
                Text = QStringLiteral("Seite %s nicht gespeichert: %s");
            else if (Key == QLatin1String("restorefail"))
                Text = QStringLiteral("Seite %s nicht gespeichert: %s. Seite %s nicht zurueckgesetzt");
            else
                return false;
            return true;
        });
        TPadPage *Morgen = Store->CreatePage(QStringLiteral("Morgen"));
        TPadPage *Abend = Store->CreatePage(QStringLiteral("Abend"));
        Put(Morgen, 1, 1, QStringLiteral("Intro"), QStringLiteral("Betten"), 2.5);
        Put(Morgen, 1, 2, QStringLiteral("Outro"), QStringLiteral("Betten"), 3.5);
        Put(Morgen, 2, 1, QStringLiteral("Applaus"), QString(), 4);
        Put(Abend, 1, 1, QStringLiteral("Nacht"), QString(), 5);
        Store->SavePage(Morgen);
        Store->SavePage(Abend);
        Store->AddGroup({QStringLiteral("Betten"), grStop, 0, QString()});
        const int Frueh = Store->AddSet(QStringLiteral("Frueh"));
        TLevelSet Set = Store->Sets()[Frueh];
        Set.PageIds = QStringList{Morgen->Id, Abend->Id};
        Set.Show = QStringLiteral("Morgenshow");
        Store->UpdateSet(Frueh, Set);
        const int Spaet = Store->AddSet(QStringLiteral("Spaet"));
        Set = Store->Sets()[Spaet];
        Set.PageIds = QStringList{Abend->Id};
        Set.Show = QStringLiteral("Abendshow");
        Store->UpdateSet(Spaet, Set);
        Player.SetGroups({{QStringLiteral("Betten"), grStop, 0}});
        Open();
    }
    void TearDown() override
    {
        Form.reset();
        SetLpFocusHook({});
        SetLpTextHook({});
    }
    void Open()
    {
        Form = std::make_unique<TLaunchpadPadForm>(nullptr, Store.get(), &Player);
        Form->OnAnnounce = [this](const QString &Text) { Said << Text; };
        Form->OnEdited = [this](TPadPage *Page) { Edited << Page; };
        // What the host does with a press.
        Form->OnPress = [this](TPadPage *Page, int Row, int Col, bool Preview) {
            TPadDef Def;
            Page->Find(Row, Col, Def);
            const TPadResult R = Player.PadDown(Store->PadSpec(Page, Def), Preview);
            Results << R;
            Form->ReportResult(Page, Row, Col, R);
        };
        Form->show();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }
    void Put(TPadPage *Page, int Row, int Col, const QString &Name, const QString &Group, double Seconds)
    {
        const QString Wav = Dir.filePath(Name + QStringLiteral(".wav"));
        ASSERT_TRUE(WriteToneWav(Wav, Seconds, 0.1, 8000));
        TPadDef Def;
        Def.Used = true;
        Def.Row = Row;
        Def.Col = Col;
        Def.Name = Name;
        Def.Group = Group;
        Def.FileName = Store->CopyIntoStore(Wav);
        Engine->FileLengths.insert(Store->FilePath(Def.FileName), Seconds);
        Page->SetPad(Def);
    }
    // Copies into the store run in the background: waits for them and for
    // their answers.
    void Settle()
    {
        ASSERT_TRUE(TNetPool::Idle(20000));
        QCoreApplication::processEvents();
    }
    QPoint CellCentre(int Row, int Col) const { return Form->Grid()->CellRect(Row - 1, Col - 1).center(); }
    void Click(int Row, int Col, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        QTest::mouseClick(Form->Grid(), Qt::LeftButton, Mods, CellCentre(Row, Col));
    }
    void Key(QWidget *W, int K, Qt::KeyboardModifiers Mods = Qt::NoModifier) { QTest::keyClick(W, Qt::Key(K), Mods); }
    QString FileOf(const QString &Name) const
    {
        return Store->FilePath(Store->CopyIntoStore(Dir.filePath(Name + QStringLiteral(".wav"))));
    }
    // The pads of a page as the store's files hold them now.
    QString OnDisk(const QString &PageId, int Row, int Col) const
    {
        TLaunchpadStore Fresh(Root);
        Fresh.Load();
        const TPadPage *Page = Fresh.FindPage(PageId);
        TPadDef Def;
        return Page && Page->Find(Row, Col, Def) ? Def.Name : QString();
    }
    void Send(QWidget *W, QEvent::Type Type, const QPoint &Pos, Qt::MouseButton Button, Qt::MouseButtons Buttons)
    {
        QMouseEvent E(Type, Pos, W->mapToGlobal(Pos), Button, Buttons, Qt::NoModifier);
        QApplication::sendEvent(W, &E);
    }
};

} // namespace

TEST_F(PadFormTest, PlaysPreviewsAndStopsAGroupByMouseAndKeys)
{
    EXPECT_EQ(Form->Tabs()->tabText(0), QStringLiteral("1 Morgen"));
    EXPECT_EQ(Form->Tabs()->tabText(1), QStringLiteral("2 Abend"));
    EXPECT_EQ(Form->Tabs()->tabText(2), QStringLiteral("3 (keine Seite)"));
    EXPECT_EQ(Form->ShowCombo()->currentText(), QStringLiteral("Morgenshow"));

    Click(1, 1);
    EXPECT_TRUE(Engine->S(FileOf(QStringLiteral("Intro"))).Playing);
    EXPECT_EQ(Engine->S(FileOf(QStringLiteral("Intro"))).Output, poLive);
    EXPECT_EQ(Form->StatusText(), QStringLiteral("Intro gestartet"));
    EXPECT_EQ(Said.last(), QStringLiteral("Intro gestartet"));

    // Ctrl+click plays on the preview output.
    Click(2, 1, Qt::ControlModifier);
    EXPECT_EQ(Engine->S(FileOf(QStringLiteral("Applaus"))).Output, poPreview);
    EXPECT_EQ(Said.last(), QStringLiteral("Applaus im Vorhoeren gestartet"));

    // Outro belongs to Intro's stop group.
    Form->Grid()->setFocus();
    Form->SelectPad(1, 2);
    Key(Form->Grid(), Qt::Key_Return);
    EXPECT_EQ(Said.last(), QStringLiteral("Outro gestartet. Gruppe Betten: Intro beendet"));
    EXPECT_FALSE(Player.Running(Store->Pages()[0]->Id + QStringLiteral(":1:1")));

    // The refresh shows the states and times; an idle cartwall repaints nothing.
    Form->ShowList(true);
    Form->RefreshStates();
    const QString Sig = Form->State().Signature;
    EXPECT_TRUE(Sig.endsWith(QStringLiteral("LS"))) << Sig.toStdString();
    ASSERT_EQ(Form->List()->topLevelItemCount(), 3);
    EXPECT_EQ(Form->List()->topLevelItem(1)->text(2), QStringLiteral("spielt"));
    Form->RefreshStates();
    EXPECT_EQ(Form->State().Signature, Sig);

    // Space in the grid plays the selected pad again: a one-shot stops.
    Form->ShowList(false);
    Key(Form->Grid(), Qt::Key_Space);
    EXPECT_EQ(Said.last(), QStringLiteral("Outro beendet"));

    // A free cell in sending mode does nothing.
    const int Before = Results.size();
    Form->SelectPad(8, 8);
    Key(Form->Grid(), Qt::Key_Return);
    Click(8, 8);
    EXPECT_EQ(Results.size(), Before);

    // A double click in sending mode plays nothing beyond its click.
    QTest::mouseDClick(Form->Grid(), Qt::LeftButton, Qt::NoModifier, CellCentre(8, 8));
    EXPECT_EQ(Results.size(), Before);
}

TEST_F(PadFormTest, DescribesFocusedControlsAndCells)
{
    Form->SetCombo()->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(!Described.isEmpty(), 2000);
    Described.clear();
    Form->Grid()->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(Described.contains(QStringLiteral("Raster")) || !Described.isEmpty(), 2000);
    Described.clear();
    Form->SelectPad(1, 1);
    Key(Form->Grid(), Qt::Key_Right);
    ASSERT_FALSE(Described.isEmpty());
    EXPECT_EQ(Described.last(), QStringLiteral("1/2, Outro, bereit"));
    Key(Form->Grid(), Qt::Key_Down);
    EXPECT_EQ(Described.last(), QStringLiteral("2/2, frei"));
    EXPECT_EQ(Form->State().SelRow, 2);
    EXPECT_EQ(Form->State().SelCol, 2);

    // The tab strip says which level it shows.
    Described.clear();
    Form->Tabs()->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(!Described.isEmpty(), 2000);
    EXPECT_TRUE(Described.last().endsWith(QStringLiteral(": 1 Morgen"))) << Described.last().toStdString();

    // In edit mode Enter on a free cell chooses it and says so; the edit
    // panel follows the arrows.
    Form->EditButton()->click();
    EXPECT_EQ(Said.last(), LpText(QStringLiteral("editon")));
    Form->Grid()->setFocus();
    Form->SelectPad(1, 1);
    EXPECT_EQ(Form->NameEdit()->text(), QStringLiteral("Intro"));
    Key(Form->Grid(), Qt::Key_Right);
    EXPECT_EQ(Form->NameEdit()->text(), QStringLiteral("Outro"));
    Key(Form->Grid(), Qt::Key_Return);
    EXPECT_EQ(Form->NameEdit()->text(), QStringLiteral("Outro"));
    EXPECT_EQ(Said.last(), QStringLiteral("Outro, bereit"));
    Form->SelectPad(5, 5);
    Key(Form->Grid(), Qt::Key_Return);
    EXPECT_EQ(Said.last(), QStringLiteral("frei"));
    EXPECT_TRUE(Results.isEmpty()) << "edit mode plays nothing on Enter";
    // A double click in edit mode plays the pad on the preview output.
    QTest::mouseDClick(Form->Grid(), Qt::LeftButton, Qt::NoModifier, CellCentre(1, 1));
    ASSERT_FALSE(Results.isEmpty());
    EXPECT_EQ(Engine->S(FileOf(QStringLiteral("Intro"))).Output, poPreview);
}

TEST_F(PadFormTest, LevelsFollowTheDeviceOnlyWhenAsked)
{
    Form->LevelChosen(3);
    EXPECT_EQ(Form->Tabs()->currentIndex(), 2);
    EXPECT_EQ(Form->CurrentPage(), nullptr);
    Click(1, 1);
    EXPECT_TRUE(Results.isEmpty()) << "a level without a page plays nothing";
    Form->LevelChosen(6);
    EXPECT_EQ(Form->Tabs()->currentIndex(), 2);
    Form->SetFollowLevel(false);
    Form->LevelChosen(1);
    EXPECT_EQ(Form->Tabs()->currentIndex(), 2);
    Form->SetFollowLevel(true);
    Form->LevelChosen(2);
    EXPECT_EQ(Form->CurrentPage()->Name, QStringLiteral("Abend"));
    Form->ChooseSet(QStringLiteral("SPAET"));
    EXPECT_EQ(Form->ShowCombo()->currentText(), QStringLiteral("Abendshow"));
    EXPECT_EQ(Form->Tabs()->tabText(1), QStringLiteral("2 (keine Seite)"));
}

TEST_F(PadFormTest, EditsAndDeletesPadsAndAPlayingPadStopsFirst)
{
    Form->SetEditMode(true);
    Form->SelectPad(2, 1);
    Form->NameEdit()->setText(QStringLiteral(" Beifall "));
    Form->ColorEdit()->setText(QStringLiteral("#12345"));
    Form->ApplyButton()->click();
    EXPECT_EQ(Said.last(), LpText(QStringLiteral("colorbad")));
    EXPECT_EQ(OnDisk(Store->Pages()[0]->Id, 2, 1), QStringLiteral("Applaus"));
    Form->ColorEdit()->setText(QStringLiteral("#FF8000"));
    Form->VolumeEdit()->setValue(80);
    Form->ApplyButton()->click();
    EXPECT_EQ(Said.last(), LpText(QStringLiteral("saved")));
    EXPECT_EQ(OnDisk(Store->Pages()[0]->Id, 2, 1), QStringLiteral("Beifall"));
    ASSERT_EQ(Edited.size(), 1);

    // Deleting a pad that plays stops it before it leaves the page.
    const QString Key = Store->Pages()[0]->Id + QStringLiteral(":2:1");
    TPadDef Def;
    Store->Pages()[0]->Find(2, 1, Def);
    Player.PadDown(Store->PadSpec(Store->Pages()[0], Def), false);
    ASSERT_TRUE(Player.Running(Key));
    Form->DeleteButton()->click();
    EXPECT_FALSE(Player.Running(Key));
    EXPECT_EQ(Said.last(), LpText(QStringLiteral("deleted")));
    EXPECT_EQ(OnDisk(Store->Pages()[0]->Id, 2, 1), QString());

    // A store that cannot write keeps the page as it was and says so.
    const QString PageFile = Root + QStringLiteral("/Seiten/") + Store->Pages()[0]->Id + QStringLiteral(".ini");
    ASSERT_TRUE(QFile::remove(PageFile));
    ASSERT_TRUE(QDir().mkpath(PageFile));
    Form->SelectPad(1, 1);
    Form->NameEdit()->setText(QStringLiteral("Neu"));
    Form->ApplyButton()->click();
    TPadDef Kept;
    ASSERT_TRUE(Store->Pages()[0]->Find(1, 1, Kept));
    EXPECT_EQ(Kept.Name, QStringLiteral("Intro"));
    EXPECT_TRUE(Form->StatusText().startsWith(QStringLiteral("Seite Morgen nicht gespeichert: ")))
        << Form->StatusText().toStdString();
    Form->DeleteButton()->click();
    EXPECT_TRUE(Store->Pages()[0]->Find(1, 1, Kept)) << "a failed delete keeps the pad";
}

// Apply and Delete act on the cell under the cursor, so the edit panel
// shows that cell wherever the arrow keys take the cursor.
TEST_F(PadFormTest, TheEditPanelFollowsTheCellUnderTheCursor)
{
    Form->SetEditMode(true);
    Form->SelectPad(1, 1);
    Form->Grid()->setFocus();
    EXPECT_EQ(Form->NameEdit()->text(), QStringLiteral("Intro"));
    Key(Form->Grid(), Qt::Key_Right);
    EXPECT_EQ(Form->State().SelCol, 2);
    EXPECT_EQ(Form->NameEdit()->text(), QStringLiteral("Outro"));
    Key(Form->Grid(), Qt::Key_Right);
    EXPECT_EQ(Form->NameEdit()->text(), QString()) << "a free cell shows empty fields";
    Key(Form->Grid(), Qt::Key_Down);
    Key(Form->Grid(), Qt::Key_Left);
    Key(Form->Grid(), Qt::Key_Left);
    EXPECT_EQ(Form->NameEdit()->text(), QStringLiteral("Applaus"));
    // Apply stores the fields into the pad the panel shows.
    Form->NameEdit()->setText(QStringLiteral("Beifall"));
    Form->ApplyButton()->click();
    EXPECT_EQ(OnDisk(Store->Pages()[0]->Id, 2, 1), QStringLiteral("Beifall"));
    EXPECT_EQ(OnDisk(Store->Pages()[0]->Id, 1, 1), QStringLiteral("Intro"));
}

TEST_F(PadFormTest, MovesAndSwapsPadsByDraggingAlsoOntoAnotherLevel)
{
    TPadPage *Morgen = Store->Pages()[0];
    TPadPage *Abend = Store->Pages()[1];
    Form->SetEditMode(true);
    TPadGrid *Grid = Form->Grid();

    // 6 px is no drag yet; then onto a free cell of the same page: moved.
    const QPoint From = CellCentre(2, 1);
    Send(Grid, QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
    Send(Grid, QEvent::MouseMove, From + QPoint(6, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(Form->State().Dragging);
    Send(Grid, QEvent::MouseMove, CellCentre(3, 4), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(Form->State().Dragging);
    Send(Grid, QEvent::MouseButtonRelease, CellCentre(3, 4), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Said.last(), LpText(QStringLiteral("moved")));
    EXPECT_EQ(OnDisk(Morgen->Id, 3, 4), QStringLiteral("Applaus"));
    EXPECT_EQ(OnDisk(Morgen->Id, 2, 1), QString());

    // Onto an occupied cell of the same page: swapped; the playing pad stops.
    TPadDef Intro;
    Morgen->Find(1, 1, Intro);
    Player.PadDown(Store->PadSpec(Morgen, Intro), false);
    Send(Grid, QEvent::MouseButtonPress, CellCentre(1, 1), Qt::LeftButton, Qt::LeftButton);
    Send(Grid, QEvent::MouseMove, CellCentre(3, 4), Qt::NoButton, Qt::LeftButton);
    Send(Grid, QEvent::MouseButtonRelease, CellCentre(3, 4), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Said.last(), LpText(QStringLiteral("swapped")));
    EXPECT_FALSE(Player.AnyRunning());
    EXPECT_EQ(OnDisk(Morgen->Id, 1, 1), QStringLiteral("Applaus"));
    EXPECT_EQ(OnDisk(Morgen->Id, 3, 4), QStringLiteral("Intro"));

    // Resting on the tab of level 2 shows that level; the drop there swaps
    // with its pad, and both pages are saved.
    Edited.clear();
    Send(Grid, QEvent::MouseButtonPress, CellCentre(1, 2), Qt::LeftButton, Qt::LeftButton);
    const QPoint OverTab =
        Grid->mapFromGlobal(Form->Tabs()->mapToGlobal(Form->Tabs()->tabRect(1).center()));
    Send(Grid, QEvent::MouseMove, OverTab, Qt::NoButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(Form->Tabs()->currentIndex(), 1, 3000);
    Send(Grid, QEvent::MouseMove, CellCentre(1, 1), Qt::NoButton, Qt::LeftButton);
    Send(Grid, QEvent::MouseButtonRelease, CellCentre(1, 1), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Said.last(), LpFormat(QStringLiteral("swappedpage"), {QStringLiteral("Morgen")}));
    EXPECT_EQ(OnDisk(Abend->Id, 1, 1), QStringLiteral("Outro"));
    EXPECT_EQ(OnDisk(Morgen->Id, 1, 2), QStringLiteral("Nacht"));
    EXPECT_EQ(Edited, QList<TPadPage *>({Abend, Morgen})) << "the shown page is written first";

    // Back onto level 1's free cell by the same way: moved to the shown page.
    Form->Tabs()->setCurrentIndex(1);
    Send(Grid, QEvent::MouseButtonPress, CellCentre(1, 1), Qt::LeftButton, Qt::LeftButton);
    const QPoint OverTab1 =
        Grid->mapFromGlobal(Form->Tabs()->mapToGlobal(Form->Tabs()->tabRect(0).center()));
    Send(Grid, QEvent::MouseMove, OverTab1, Qt::NoButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(Form->Tabs()->currentIndex(), 0, 3000);
    Send(Grid, QEvent::MouseButtonRelease, CellCentre(8, 8), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Said.last(), LpFormat(QStringLiteral("movedpage"), {QStringLiteral("Morgen")}));
    EXPECT_EQ(OnDisk(Morgen->Id, 8, 8), QStringLiteral("Outro"));
    EXPECT_EQ(OnDisk(Abend->Id, 1, 1), QString());
}

// The same by keys: in edit mode Ctrl+X takes the pad under the cursor,
// the arrows (and Ctrl+Tab to another level) choose the cell, Ctrl+V puts it
// there; each step is said and the store written. Tab onto the grid says
// the cell it stands on; Ctrl+Alt+L closing the window is said.
TEST_F(PadFormTest, MovesAndSwapsPadsByKeysEachSaidAndStored)
{
    TPadPage *Morgen = Store->Pages()[0];
    TPadPage *Abend = Store->Pages()[1];
    TPadGrid *Grid = Form->Grid();

    // Tab onto the grid: the cell it stands on.
    Form->SelectPad(1, 2);
    Described.clear();
    Form->EditButton()->setFocus();
    Described.clear();
    for (int I = 0; I < 30 && !Grid->hasFocus(); ++I)
        Key(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(Grid->hasFocus());
    QTRY_VERIFY_WITH_TIMEOUT(!Described.isEmpty(), 2000);
    EXPECT_TRUE(Described.last().endsWith(QStringLiteral("1/2, Outro, bereit"))) << Described.last().toStdString();

    // Outside edit mode nothing is taken, and that is said.
    Key(Grid, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Said.last(), LpText(QStringLiteral("moveedit")));

    Form->SetEditMode(true);
    Grid->setFocus();
    struct TStep {
        const char *Name;
        int Row, Col;   // the cell taken (Ctrl+X)
        int Level;      // the level the target lies on
        int ToRow, ToCol;
        QString Said;
        QString PageId; // where the pad lies on disk afterwards
        QString AtTarget, AtSource;
    };
    // What Ctrl+X took is the pad that lands at the target.
    const TStep steps[] = {
        {"moved onto a free cell", 2, 1, 1, 3, 4, LpText(QStringLiteral("moved")), Morgen->Id, QStringLiteral("Applaus"), QString()},
        {"swapped with a pad", 1, 1, 1, 3, 4, LpText(QStringLiteral("swapped")), Morgen->Id, QStringLiteral("Intro"), QStringLiteral("Applaus")},
    };
    for (const TStep &t : steps) {
        SCOPED_TRACE(t.Name);
        Form->SelectPad(t.Row, t.Col);
        Key(Grid, Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(Said.last(), LpFormat(QStringLiteral("movetake"), {t.AtTarget}));
        // To the target by the arrows.
        while (Form->State().SelRow < t.ToRow)
            Key(Grid, Qt::Key_Down);
        while (Form->State().SelCol < t.ToCol)
            Key(Grid, Qt::Key_Right);
        Key(Grid, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Said.last(), t.Said);
        EXPECT_EQ(OnDisk(t.PageId, t.ToRow, t.ToCol), t.AtTarget);
        EXPECT_EQ(OnDisk(t.PageId, t.Row, t.Col), t.AtSource);
    }

    // Onto another level: taken on level 1, put on level 2's pad (swapped).
    Form->SelectPad(1, 2);
    Key(Grid, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Said.last(), LpFormat(QStringLiteral("movetake"), {QStringLiteral("Outro")}));
    Form->Tabs()->setCurrentIndex(1);
    Grid->setFocus();
    Form->SelectPad(1, 1);
    Key(Grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Said.last(), LpFormat(QStringLiteral("swappedpage"), {QStringLiteral("Morgen")}));
    EXPECT_EQ(OnDisk(Abend->Id, 1, 1), QStringLiteral("Outro"));
    EXPECT_EQ(OnDisk(Morgen->Id, 1, 2), QStringLiteral("Nacht"));

    // A free cell gives nothing to take; Ctrl+V with nothing taken says so;
    // Escape lets a taken pad go.
    Form->SelectPad(8, 8);
    Key(Grid, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Said.last(), LpText(QStringLiteral("movenone")));
    Key(Grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Said.last(), LpText(QStringLiteral("movenone")));
    Form->SelectPad(1, 1);
    Key(Grid, Qt::Key_X, Qt::ControlModifier);
    Key(Grid, Qt::Key_Escape);
    EXPECT_EQ(Said.last(), LpText(QStringLiteral("movecancel")));
    Form->SelectPad(2, 2);
    Key(Grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Said.last(), LpText(QStringLiteral("movenone")));
    EXPECT_EQ(OnDisk(Abend->Id, 1, 1), QStringLiteral("Outro"));

    // Ctrl+Alt+L closes the window, and says so.
    Key(Grid, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Said.last(), LpText(QStringLiteral("closed")));
}

// A swap across levels writes two page files. Whichever write fails, the
// pads on disk stay where they were (or the status says which page already
// holds the change), and the failure is said.
TEST_F(PadFormTest, ACrossPageSwapThatCannotBeWrittenLosesNoPad)
{
    TPadPage *Morgen = Store->Pages()[0];
    TPadPage *Abend = Store->Pages()[1];
    auto FileOfPage = [this](const TPadPage *Page) {
        return Root + QStringLiteral("/Seiten/") + Page->Id + QStringLiteral(".ini");
    };
    auto ReadOnly = [](const QString &File, bool On) {
        QFile::setPermissions(File, On ? QFileDevice::ReadOwner | QFileDevice::ReadUser
                                       : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser);
    };
    // Intro (level 1, cell 1/1) dragged onto Nacht (level 2, cell 1/1).
    auto SwapIntroWithNacht = [&] {
        Form->Tabs()->setCurrentIndex(1);
        Form->MovePad(Morgen, 1, 1, 1, 1);
    };
    Form->SetEditMode(true);
    struct TCase {
        const char *What;
        bool TargetReadOnly, SourceReadOnly;
        // The page the window reports as changed becomes read-only at once,
        // as a disk that fails between the two writes.
        bool LockReported;
        const char *Morgen, *Abend; // the names at 1/1 on disk afterwards
        const char *Status, *StatusEnd;
    } Cases[] = {
        {"the shown page read-only, the disk failing after the first write", true, false, true, "Intro", "Nacht",
         "Seite Abend nicht gespeichert: ", ""},
        {"the dragged pad's page read-only: the shown page is put back", false, true, false, "Intro", "Nacht",
         "Seite Morgen nicht gespeichert: ", ""},
        {"the disk failing after the first page: both are written to temporary names first, so neither changes",
         false, true, true, "Intro", "Nacht", "Seite Morgen nicht gespeichert: ", ""},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.What);
        ReadOnly(FileOfPage(Abend), C.TargetReadOnly);
        ReadOnly(FileOfPage(Morgen), C.SourceReadOnly);
        Form->OnEdited = [&](TPadPage *Page) {
            if (C.LockReported)
                ReadOnly(FileOfPage(Page), true);
        };
        Said.clear();
        SwapIntroWithNacht();
        EXPECT_EQ(OnDisk(Morgen->Id, 1, 1), QString::fromUtf8(C.Morgen));
        EXPECT_EQ(OnDisk(Abend->Id, 1, 1), QString::fromUtf8(C.Abend));
        // The window shows what is on disk.
        TPadDef Def;
        ASSERT_TRUE(Morgen->Find(1, 1, Def));
        EXPECT_EQ(Def.Name, QString::fromUtf8(C.Morgen));
        ASSERT_TRUE(Abend->Find(1, 1, Def));
        EXPECT_EQ(Def.Name, QString::fromUtf8(C.Abend));
        const QString Status = Form->StatusText();
        EXPECT_TRUE(Status.startsWith(QString::fromUtf8(C.Status))) << Status.toStdString();
        EXPECT_TRUE(Status.endsWith(QString::fromUtf8(C.StatusEnd))) << Status.toStdString();
        ASSERT_FALSE(Said.isEmpty());
        EXPECT_EQ(Said.last(), Status);
        ReadOnly(FileOfPage(Abend), false);
        ReadOnly(FileOfPage(Morgen), false);
    }
}

// A move or swap across levels whose second page file cannot take its place
// (a failure hook in the store): the first page is put back, so no pad is
// doubled or lost; where even that fails, the status says which pad is on
// both pages and which is missing. Nothing is left beside the page files.
TEST_F(PadFormTest, ACrossPageMoveWhoseSecondWriteFailsSaysWhatIsOnDisk)
{
    SetLpTextHook([](const QString &Key, QString &Text) {
        if (Key == QLatin1String("savefail"))
            Text = QStringLiteral("savefail %s: %s");
        else if (Key == QLatin1String("restorefail"))
            Text = QStringLiteral("missing %s: %s. %s holds it, %s missing");
        else if (Key == QLatin1String("restorefail-double"))
            Text = QStringLiteral("double %s: %s. %s holds it, %s on both");
        else if (Key == QLatin1String("restorefail-swap"))
            Text = QStringLiteral("swap %s: %s. %s holds it, %s on both, %s missing");
        else
            return false;
        return true;
    });
    TPadPage *Morgen = Store->Pages()[0];
    TPadPage *Abend = Store->Pages()[1];
    const TPadPage MorgenBefore = *Morgen, AbendBefore = *Abend;
    Form->SetEditMode(true);
    struct TCase {
        const char *What;
        int Row, Col;      // where on Abend Intro (Morgen 1/1) is dropped
        bool UndoFails;    // Abend, written first, cannot be put back either
        const char *Morgen11, *AbendThere; // on disk afterwards
        const char *Status;
    } Cases[] = {
        {"a move onto an empty cell, put back", 2, 2, false, "Intro", "", "savefail Morgen: "},
        {"a swap, put back", 1, 1, false, "Intro", "Nacht", "savefail Morgen: "},
        {"a move whose first page stays changed: Intro on both", 2, 2, true, "Intro", "Intro", "double Morgen: "},
        {"a swap whose first page stays changed: Intro on both, Nacht missing", 1, 1, true, "Intro", "Intro",
         "swap Morgen: "},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.What);
        TLaunchpadStore::SetRenameHookForTests([&C](int Index, bool Undo) { return Undo ? !C.UndoFails : Index == 0; });
        Said.clear();
        Form->Tabs()->setCurrentIndex(1);
        Form->MovePad(Morgen, 1, 1, C.Row, C.Col);
        TLaunchpadStore::SetRenameHookForTests({});
        EXPECT_EQ(OnDisk(Morgen->Id, 1, 1), QString::fromUtf8(C.Morgen11));
        EXPECT_EQ(OnDisk(Abend->Id, C.Row, C.Col), QString::fromUtf8(C.AbendThere));
        const QString Status = Form->StatusText();
        EXPECT_TRUE(Status.startsWith(QString::fromUtf8(C.Status))) << Status.toStdString();
        if (C.UndoFails) {
            const QString End = C.Row == 2 ? QStringLiteral("Abend holds it, Intro on both")
                                           : QStringLiteral("Abend holds it, Intro on both, Nacht missing");
            EXPECT_TRUE(Status.endsWith(End)) << Status.toStdString();
        }
        ASSERT_FALSE(Said.isEmpty());
        EXPECT_EQ(Said.last(), Status);
        const QStringList Left = QDir(Root + QStringLiteral("/Seiten"))
                                     .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &F : Left)
            EXPECT_TRUE(F.endsWith(QLatin1String(".ini")) && !F.startsWith(QLatin1Char('.'))) << F.toStdString();
        *Morgen = MorgenBefore;
        *Abend = AbendBefore;
        Store->SavePage(Morgen);
        Store->SavePage(Abend);
    }
}

// A program that ends between the two renames of a change to two pages
// leaves the journal: the next start completes the change, so both pages
// hold it (or, ended while putting the first page back, neither does).
TEST_F(PadFormTest, ACrossPageSwapCutShortByTheProgramsEndIsCompletedAtTheNextStart)
{
    struct TEnded {};
    for (const bool WhileUndoing : {false, true}) {
        SCOPED_TRACE(WhileUndoing ? "ended while putting back" : "ended between the renames");
        TLaunchpadStore Store1(Root);
        Store1.Load();
        TPadPage *Morgen = Store1.FindPage(Store->Pages()[0]->Id);
        TPadPage *Abend = Store1.FindPage(Store->Pages()[1]->Id);
        ASSERT_TRUE(Morgen && Abend);
        TPadDef Intro, Nacht;
        ASSERT_TRUE(Morgen->Find(1, 1, Intro));
        ASSERT_TRUE(Abend->Find(1, 1, Nacht));
        Morgen->SetPad(Nacht);
        Abend->SetPad(Intro);
        TLaunchpadStore::SetRenameHookForTests([WhileUndoing](int Index, bool Undo) {
            if (!WhileUndoing && Index == 1 && !Undo)
                throw TEnded();
            if (WhileUndoing && Undo)
                throw TEnded();
            return !(WhileUndoing && Index == 1);
        });
        EXPECT_THROW(Store1.SavePages({Abend, Morgen}), TEnded);
        TLaunchpadStore::SetRenameHookForTests({});
        ASSERT_TRUE(QFileInfo::exists(Root + QStringLiteral("/Seiten/.swap.journal")));
        // The next start.
        const QString Want11 = WhileUndoing ? QStringLiteral("Intro") : QStringLiteral("Nacht");
        EXPECT_EQ(OnDisk(Morgen->Id, 1, 1), Want11);
        EXPECT_EQ(OnDisk(Abend->Id, 1, 1), WhileUndoing ? QStringLiteral("Nacht") : QStringLiteral("Intro"));
        EXPECT_FALSE(QFileInfo::exists(Root + QStringLiteral("/Seiten/.swap.journal")));
        // Back to the start for the next case.
        TLaunchpadStore Store2(Root);
        Store2.Load();
        TPadPage *M = Store2.FindPage(Morgen->Id);
        TPadPage *A = Store2.FindPage(Abend->Id);
        M->SetPad(Intro);
        A->SetPad(Nacht);
        Store2.SavePages({M, A});
    }
}

// A page file that is a link stays a link through a move across pages: the
// file it leads to holds the change.
TEST_F(PadFormTest, ALinkedPageFileStaysALinkThroughAMoveAcrossPages)
{
    TPadPage *Morgen = Store->Pages()[0];
    const QString File = Root + QStringLiteral("/Seiten/") + Morgen->Id + QStringLiteral(".ini");
    const QString Elsewhere = Dir.filePath(QStringLiteral("shared-morgen.ini"));
    ASSERT_TRUE(QFile::rename(File, Elsewhere));
    ASSERT_TRUE(QFile::link(Elsewhere, File));
    Form->SetEditMode(true);
    Form->Tabs()->setCurrentIndex(1);
    Form->MovePad(Morgen, 1, 1, 2, 2);
    EXPECT_TRUE(QFileInfo(File).isSymLink());
    EXPECT_EQ(QFileInfo(File).symLinkTarget(), Elsewhere);
    EXPECT_EQ(OnDisk(Morgen->Id, 1, 1), QString());
    EXPECT_EQ(OnDisk(Store->Pages()[1]->Id, 2, 2), QStringLiteral("Intro"));
}

TEST_F(PadFormTest, ADropOfThreeFilesTakesTheFirstAndOnlySoundFiles)
{
    const QString Jingle = Dir.filePath(QStringLiteral("Stinger.wav"));
    const QString Text = Dir.filePath(QStringLiteral("Notiz.txt"));
    const QString Other = Dir.filePath(QStringLiteral("Zweite.wav"));
    ASSERT_TRUE(WriteToneWav(Jingle, 1, 0.1, 8000));
    ASSERT_TRUE(WriteToneWav(Other, 1, 0.1, 8000));
    QFile F(Text);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write("kein Klang");
    F.close();
    TPadPage *Morgen = Store->Pages()[0];

    auto Drop = [&](const QStringList &Files, const QPoint &At) {
        QMimeData Data;
        QList<QUrl> Urls;
        for (const QString &File : Files)
            Urls << QUrl::fromLocalFile(File);
        Data.setUrls(Urls);
        QDragEnterEvent Enter(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form->Grid(), &Enter);
        QDragMoveEvent Move(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form->Grid(), &Move);
        QDropEvent Dropped(QPointF(At), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form->Grid(), &Dropped);
        return Dropped.isAccepted();
    };
    // Sending mode works too; only the first file becomes a pad.
    EXPECT_TRUE(Drop({Jingle, Text, Other}, CellCentre(3, 3)));
    Settle();
    EXPECT_EQ(OnDisk(Morgen->Id, 3, 3), QStringLiteral("Stinger"));
    EXPECT_EQ(Said.last(), QStringLiteral("Pad gespeichert: Stinger"));
    int Pads = 0;
    for (int R = 1; R <= 8; ++R)
        for (int C = 1; C <= 8; ++C)
            Pads += OnDisk(Morgen->Id, R, C).isEmpty() ? 0 : 1;
    EXPECT_EQ(Pads, 4);
    EXPECT_EQ(Edited.size(), 1);

    // A file that is not a sound is refused with a message; nothing changes.
    EXPECT_FALSE(Drop({Text, Other}, CellCentre(4, 4)));
    Settle();
    EXPECT_EQ(Form->StatusText(), QStringLiteral("Notiz.txt ist keine Audiodatei"));
    EXPECT_EQ(OnDisk(Morgen->Id, 4, 4), QString());
    EXPECT_EQ(Edited.size(), 1);

    // Dropping a new sound on a playing pad replaces it and stops the old one.
    TPadDef Intro;
    Morgen->Find(1, 1, Intro);
    const QString Key = Store->PadSpec(Morgen, Intro).Key;
    Player.PadDown(Store->PadSpec(Morgen, Intro), false);
    EXPECT_TRUE(Drop({Other}, CellCentre(1, 1)));
    Settle();
    EXPECT_FALSE(Player.Running(Key));
    Morgen->Find(1, 1, Intro);
    EXPECT_EQ(Intro.Name, QStringLiteral("Intro"));
    EXPECT_EQ(Intro.Origin, Other);

    // No page at the level: refused.
    Form->Tabs()->setCurrentIndex(2);
    EXPECT_FALSE(Drop({Jingle}, CellCentre(1, 1)));
}

TEST_F(PadFormTest, PlacementTextRoundTrip)
{
    Form.reset();
    Form = std::make_unique<TLaunchpadPadForm>(nullptr, Store.get(), &Player);
    Form->ApplyPlacementText(QStringLiteral("20,30,500,400,0"));
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    EXPECT_EQ(Form->PlacementText(), QStringLiteral("20,30,500,400,0"));
    Form->ApplyPlacementText(QStringLiteral("20,30,500,400"));
    EXPECT_EQ(Form->geometry(), QRect(20, 30, 500, 400));
}

// Every text and description of the pad windows as the language files give
// them: no "%s" or "%d" is left in any of them (the hints carry the
// control's caption in its place), in the pad window's states and in both
// dialogs.
TEST_F(PadFormTest, NoPlaceholderIsLeftInAnyTextOrDescription)
{
    TProgramDir Prog;
    Prog.InstallLanguageFiles();
    ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
    SetLpTextHook(PadTextLookup);
    Form.reset();
    Open();
    auto Check = [](QWidget *AWindow, const QString &AWhat) {
        QStringList Texts{AWindow->windowTitle()};
        for (QWidget *W : AWindow->findChildren<QWidget *>()) {
            Texts << W->toolTip() << W->accessibleName() << W->accessibleDescription();
            if (auto *B = qobject_cast<QAbstractButton *>(W))
                Texts << B->text();
            if (auto *L = qobject_cast<QLabel *>(W))
                Texts << L->text();
            if (auto *G = qobject_cast<QGroupBox *>(W))
                Texts << G->title();
            if (auto *T = qobject_cast<QTabBar *>(W))
                for (int I = 0; I < T->count(); ++I)
                    Texts << T->tabText(I);
            if (auto *H = qobject_cast<QTreeWidget *>(W))
                for (int I = 0; I < H->columnCount(); ++I)
                    Texts << H->headerItem()->text(I);
        }
        for (const QString &T : Texts)
            EXPECT_FALSE(T.contains(QLatin1String("%s")) || T.contains(QLatin1String("%d")))
                << AWhat.toStdString() << ": " << T.toStdString();
    };
    Check(Form.get(), QStringLiteral("pad window"));
    // The edit button's hint follows its caption.
    EXPECT_TRUE(Form->EditButton()->toolTip().endsWith(Form->EditButton()->text())) << Form->EditButton()->toolTip().toStdString();
    Form->SetEditMode(true);
    Form->ShowList(true);
    Form->ToggleFullScreen();
    Check(Form.get(), QStringLiteral("pad window in edit mode, list, full screen"));
    EXPECT_TRUE(Form->EditButton()->toolTip().endsWith(Form->EditButton()->text())) << Form->EditButton()->toolTip().toStdString();
    // The full-screen button's hint says what it does now.
    EXPECT_EQ(Form->FullButton()->toolTip(), QStringLiteral("Umschalter Vollbild, wechselt zu Vollbild aus"));
    Form->ToggleFullScreen();
    EXPECT_EQ(Form->FullButton()->toolTip(), QStringLiteral("Umschalter Vollbild, wechselt zu Vollbild"));
    TSettingsForm Settings(nullptr, TPadSettings(), {QStringLiteral("Novation-Mini-MK3")}, {QStringLiteral("Pult")},
                           QStringLiteral("Studio"), 2, {});
    Check(&Settings, QStringLiteral("settings"));
    TManageForm Manage(nullptr, *Store);
    Check(&Manage, QStringLiteral("management"));
    SetLpTextHook({});
    ResetTextsForTests();
}

// Typed and not yet applied, the edit panel's fields stay while the pad
// under them stays: another pad's new sound arriving does not wipe them;
// moving to another cell shows that cell's pad.
TEST_F(PadFormTest, UnappliedEditPanelTextStaysUntilThePadUnderItChanges)
{
    Form->SetEditMode(true);
    Form->SelectPad(1, 1);
    Form->NameEdit()->setFocus();
    Form->NameEdit()->selectAll();
    QTest::keyClicks(Form->NameEdit(), QStringLiteral("Eroeffnung"));
    Form->ColorEdit()->setFocus();
    QTest::keyClicks(Form->ColorEdit(), QStringLiteral("#102030"));
    const QString Tusch = Dir.filePath(QStringLiteral("Tusch.wav"));
    ASSERT_TRUE(WriteToneWav(Tusch, 1, 0.1, 8000));
    ASSERT_TRUE(Form->AssignFile(Store->Pages()[0], 5, 5, Tusch, Tusch, QString()));
    Settle();
    EXPECT_EQ(OnDisk(Store->Pages()[0]->Id, 5, 5), QStringLiteral("Tusch"));
    EXPECT_EQ(Form->NameEdit()->text(), QStringLiteral("Eroeffnung"));
    EXPECT_EQ(Form->ColorEdit()->text(), QStringLiteral("#102030"));
    Form->ApplyButton()->click();
    EXPECT_EQ(OnDisk(Store->Pages()[0]->Id, 1, 1), QStringLiteral("Eroeffnung"));
    // Another cell: its own pad.
    Form->NameEdit()->setFocus();
    QTest::keyClicks(Form->NameEdit(), QStringLiteral("x"));
    Form->SelectPad(1, 2);
    EXPECT_EQ(Form->NameEdit()->text(), QStringLiteral("Outro"));
}
