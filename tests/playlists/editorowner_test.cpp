// The playlist editor's document has one owner, and every path through it
// acts on the document as it stands: a read replaces only the document it
// was started for, unchanged since; a save marks saved and copies exactly
// what it carried; after each question the step judges again; the rows never
// leave the document while a read is on its way; an origin names its server.
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/playlist/playlistformat.h"
#include "fixture.h"
#include "mainwindow/playlists/playlisteditor.h"
#include "support/editorlist.h"
#include "mainwindow/playlists/playlistentries.h"
#include "mainwindow/presets/presettree.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/shell/mainstate.h"
#include "core/netpool.h"
#include "core/settings/standortini.h"
#include "platform/inifile.h"
#include "widgets/panel.h"
#include "widgets/programend.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSemaphore>
#include <QThread>
#include <QTreeWidget>
#include <type_traits>

// The doors stay closed by construction:
// - no program-wide document and no routine that marks it edited: were they
//   still declared, the names below would be ambiguous and this would not build;
namespace editorglobals {
struct TNoGlobal {};
[[maybe_unused]] inline constexpr TNoGlobal PLDoc{}, MarkPlaylistEdited{};
} // namespace editorglobals
using namespace editorglobals;
static_assert(std::is_same_v<std::remove_cvref_t<decltype(PLDoc)>, editorglobals::TNoGlobal> &&
                  std::is_same_v<std::remove_cvref_t<decltype(MarkPlaylistEdited)>, editorglobals::TNoGlobal>,
              "the playlist's document is its editor's alone");
// - the window has no list of the editor's rows for other code to reach;
template <class T>
concept HasRowsWidget = requires(T &W) { W.PlayList; };
static_assert(!HasRowsWidget<TMainForm>, "the editor's rows are reached through the editor");
// - the document is read only outside its owner, and the editor's list is
//   handed out only for a key its row companion alone can make.
static_assert(std::is_const_v<std::remove_reference_t<decltype(std::declval<TPlaylistEditor &>().Document())>>);
static_assert(!std::is_default_constructible_v<TPlaylistEditor::TListKey>);

namespace {
const QString Demo = QStringLiteral("/lists/Demo.m3u8");

// A playlist file of the rows Names ("Noon" is E:\m\Noon.mp3).
QByteArray Lines(const QStringList &Names) {
    QByteArray b = "\xEF\xBB\xBF#EXTM3U\r\n";
    for (const QString &n : Names)
        b += "#EXTINF:10," + n.toUtf8() + "\r\nE:\\m\\" + n.toUtf8() + ".mp3\r\n";
    return b;
}

// The file names of a playlist file's rows.
QStringList Rows(const QByteArray &File) {
    QStringList r;
    for (const TPlaylistEntry &e : ParsePlaylistFile(File))
        r << e.Line.section(QLatin1Char('\\'), -1);
    return r;
}

// Every copy in "Kopien", by its rows.
QList<QStringList> KeptCopies() {
    QList<QStringList> r;
    const QDir d(KeptCopiesDir());
    for (const QString &f : d.entryList(QDir::Files))
        r << Rows(FileText(d.filePath(f)));
    return r;
}

// Lets a gate through for good once the test ends, whatever it left held.
struct TOpenAtEnd {
    QSemaphore &Gate;
    ~TOpenAtEnd() { Gate.release(1000); }
};
} // namespace

class EditorOwnerTest : public PlaylistFormTest {
protected:
    void SetUp() override {
        PlaylistFormTest::SetUp();
        QDir(KeptCopiesDir()).removeRecursively();
    }
    void TearDown() override {
        Dialogs.WhileAsked = nullptr;
        WaitFor([this] { return !SaveBusy && !Form->PlaylistLoading(); });
        PlaylistFormTest::TearDown();
        QDir(KeptCopiesDir()).removeRecursively();
    }
    void Open(const QString &Path) {
        ASSERT_TRUE(Reported([&](auto Done) { Form->LoadPlaylistFile(Path, -1, Done); }));
    }
    // F5 in the editor: its playlist read again.
    void Reload() { Form->PlaylistEditor().Reload(); }
    void Edit(const QString &Caption) { AddEditorRow(Caption); }
    bool Idle() {
        return WaitFor([this] { return !SaveBusy && !Form->PlaylistLoading(); });
    }
    // The question "replace the file Name?" as the write routine asks it.
    static bool IsReplaceQuestion(const QString &Text) {
        return Text.startsWith(TransLang(QStringLiteral("FS-Replace-Qry"), {QStringLiteral("\x01")}).section(QChar(1), 0, 0));
    }
    static bool IsSaveFirstQuestion(const QString &Text) {
        const QString lead =
            TransLang(QStringLiteral("PL-Chg-Save-Qry"), {QStringLiteral("\x01")}).section(QChar(1), 0, 0);
        const QString close =
            TransLang(QStringLiteral("PL-Chg-Close-Qry"), {QStringLiteral("\x01")}).section(QChar(1), 0, 0);
        return Text.startsWith(lead) || Text.startsWith(close);
    }
    // A file-tab row of a playlist in the file tab's folder /lists, chosen.
    void ChooseFileTabPlaylist(const QString &Name) {
        Form->SetPanelDir(QStringLiteral("PnlFTP"), QStringLiteral("/lists"));
        auto *row = new QTreeWidgetItem({Name});
        SetRowImage(row, ImgPlaylist);
        Form->ListFTP->addTopLevelItem(row);
        Form->ListFTP->clearSelection();
        row->setSelected(true);
    }
};

// The editor changed, another workstation changed the same playlist; F5,
// "Ja" to saving first; the save finds the file changed and asks whether to
// replace it; the re-read lands while that question is open; "Nein": the copy
// said to hold the edits holds the presenter's rows, not the other's.
TEST_F(EditorOwnerTest, AReReadLandingDuringTheReplaceQuestionLeavesThePresentersRowsInTheCopy) {
    Files.Put(Demo, Lines({"Morning", "Noon", "Evening"}));
    Open(Demo);
    Form->Entries()->PlaceEditorRow(1, 0);
    ASSERT_EQ(EditorCaptions(), (QStringList{"Noon.mp3", "Morning.mp3", "Evening.mp3"}));
    const QByteArray theirs = Lines({"Morning", "Noon", "Evening", "Night Noise"});
    Files.Put(Demo, theirs);

    QSemaphore gate;
    TOpenAtEnd open{gate};
    Files.DocumentGate = &gate;
    bool replaceAsked = false;
    Dialogs.WhileAsked = [&](const QString &Text) {
        if (!IsReplaceQuestion(Text))
            return;
        replaceAsked = true;
        gate.release();
        WaitFor([this] { return !Form->PlaylistLoading(); });
    };
    Dialogs.Answers = {mrYes, mrNo};
    StatusMsg(QString(), false, false);
    Reload();
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(replaceAsked);
    EXPECT_EQ(Files.File(Demo), theirs);
    const QString kept = KeptCopyNamed();
    ASSERT_FALSE(kept.isEmpty()) << StatusPanelText().toStdString();
    EXPECT_EQ(Rows(FileText(kept)), (QStringList{"Noon.mp3", "Morning.mp3", "Evening.mp3"}));
}

// "Liste ersetzen" with its read held; the close's "Ja" meanwhile saves the
// rows as the presenter sees them: the file is never emptied.
TEST_F(EditorOwnerTest, ReplacingTheListWhileItsReadWaitsNeverEmptiesTheFileAtTheClose) {
    Files.Put(Demo, Lines({"Morning", "Noon", "Evening"}));
    Files.Put(QStringLiteral("/lists/Other.m3u8"), Lines({"X", "Y"}));
    Open(Demo);
    Edit(QStringLiteral("mine.mp3"));
    ChooseFileTabPlaylist(QStringLiteral("Other.m3u8"));

    QSemaphore gate;
    TOpenAtEnd open{gate};
    Files.DocumentGate = &gate;
    Dialogs.Answers = {mrYes};
    Form->PLRepl1Execute();
    ASSERT_TRUE(Form->PlaylistLoading());
    EXPECT_EQ(EditorCaptions(), (QStringList{"Morning.mp3", "Noon.mp3", "Evening.mp3", "mine.mp3"}));

    Dialogs.Answers = {mrYes};
    Form->FormCloseQuery();
    gate.release(1000);
    Idle();
    const QStringList now = Rows(Files.File(Demo));
    EXPECT_TRUE(now == (QStringList{"Morning.mp3", "Noon.mp3", "Evening.mp3"}) ||
                now == (QStringList{"Morning.mp3", "Noon.mp3", "Evening.mp3", "mine.mp3"}))
        << Files.File(Demo).toStdString();
}

// A save given up at the close, and an edit made after it began (here on the
// playlist F5 read again meanwhile): the close asks about it, or the later
// edit lies in a copy.
TEST_F(EditorOwnerTest, ACloseAfterAGivenUpSaveAsksOrKeepsTheLaterEdit) {
    Files.Put(Demo, Lines({"Morning", "Noon"}));
    Open(Demo);
    Edit(QStringLiteral("e1.mp3"));
    // Uploads wait until the end gives them up; then they answer at once.
    std::atomic<bool> released{false};
    Files.WriteThrough = [&](const TServerWrite &W) {
        while (!released) {
            if (NetAborting()) {
                TServerWriteResult r;
                r.Error = QStringLiteral("given up");
                return r;
            }
            QThread::msleep(5);
        }
        return ServerWrite(*Files.Session(), W);
    };
    Dialogs.Answers = {mrYes}; // F5: "Ja" to saving first
    Reload();
    ASSERT_TRUE(WaitFor([this] { return !Form->PlaylistLoading(); }));
    ASSERT_TRUE(SaveBusy);
    Edit(QStringLiteral("e2.mp3"));

    Dialogs.Questions.clear();
    Dialogs.Answers = {mrNo};
    const bool closed = Form->FormCloseQuery();
    released = true;
    Idle();
    bool asked = false;
    for (const auto &q : Dialogs.Questions)
        asked = asked || IsSaveFirstQuestion(q.Text);
    bool kept = false;
    for (const QStringList &c : KeptCopies())
        kept = kept || c.contains(QStringLiteral("e2.mp3"));
    EXPECT_TRUE(asked || kept || !closed) << StatusPanelText().toStdString();
}

// Edits made while an open or F5 reads (a row put in by the presenter, the
// rows of a drop's upload) are never cleared without a word: the presenter
// is asked, or they lie in a copy and that is said.
TEST_F(EditorOwnerTest, EditsMadeWhileAReadWaitsAreNotClearedUnsaid) {
    for (const bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "F5" : "open");
        QDir(KeptCopiesDir()).removeRecursively();
        Files.Put(Demo, Lines({"Morning", "Noon"}));
        Files.Put(QStringLiteral("/lists/Other.m3u8"), Lines({"X"}));
        Open(reload ? Demo : QStringLiteral("/lists/Other.m3u8"));
        QSemaphore gate;
        TOpenAtEnd open{gate};
        Files.DocumentGate = &gate;
        Dialogs.Questions.clear();
        Dialogs.Answers = {mrNo};
        StatusMsg(QString(), false, false);
        if (reload)
            Reload();
        else
            Form->LoadPlaylistFile(Demo, -1);
        ASSERT_TRUE(Form->PlaylistLoading());
        Edit(QStringLiteral("during.mp3"));
        const QStringList held = EditorCaptions();
        gate.release();
        ASSERT_TRUE(Idle());
        Files.DocumentGate = nullptr;
        bool asked = false;
        for (const auto &q : Dialogs.Questions)
            asked = asked || IsSaveFirstQuestion(q.Text);
        const QString copy = KeptCopyNamed();
        EXPECT_TRUE(asked || (!copy.isEmpty() && Rows(FileText(copy)) == held) ||
                    EditorCaptions() == held)
            << StatusPanelText().toStdString();
    }
}

// A preset's close stores the preset as it was before the editor was
// emptied: its playlist stays named in it.
TEST_F(EditorOwnerTest, APresetsCloseStoresThePresetWithItsPlaylist) {
    Files.Put(Demo, Lines({"Morning"}));
    Open(Demo);
    Form->PnlPreset->setText(QStringLiteral("Morgen"));
    PresetModified = true;
    Dialogs.Answers = {mrYes}; // the preset's own changes: saved
    Form->Presets()->PreClose1Execute();
    TIniFile *ini = Form->PreDatei ? Form->PreDatei : static_cast<TIniFile *>(Form->IniDatei);
    ASSERT_NE(ini, nullptr);
    EXPECT_EQ(ini->ReadString(QStringLiteral("Preset_Morgen"), QStringLiteral("Playlist"), QString()), Demo);
}

// The playlist opened on one server, the profile switched to another that
// has a file of that name: the save there is a new write, asked before the
// other server's file is replaced.
TEST_F(EditorOwnerTest, ASaveAfterASwitchToAnotherServerAsksBeforeItReplacesItsFile) {
    Files.Put(Demo, Lines({"Morning"}));
    Files.Second.Put(Demo, Lines({"Morning"}));
    ASSERT_EQ(Files.Server.Files().value(Demo).Mod, Files.Second.Files().value(Demo).Mod);
    Open(Demo);
    Edit(QStringLiteral("mine.mp3"));
    Files.OnSecond = true;
    Dialogs.Questions.clear();
    Dialogs.Answers = {mrNo};
    ASSERT_TRUE(Form->FTPSaveList());
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Files.Second.Get(Demo), Lines({"Morning"}));
    bool asked = false;
    for (const auto &q : Dialogs.Questions)
        asked = asked || IsReplaceQuestion(q.Text);
    EXPECT_TRUE(asked);
}

// A playlist inserted at a row goes in before that row, wherever it stands
// when the read answers; a New meanwhile gets none of it.
TEST_F(EditorOwnerTest, APlaylistInsertedAtARowFollowsTheRowAndNeverGoesIntoANewPlaylist) {
    Files.Put(Demo, Lines({"Morning", "Noon", "Evening"}));
    Files.Put(QStringLiteral("/lists/Ins.m3u8"), Lines({"X"}));
    Open(Demo);
    QSemaphore gate;
    TOpenAtEnd open{gate};
    Files.DocumentGate = &gate;
    // Before Noon; a row comes in at the top while the read waits.
    Form->LoadPlaylistFile(QStringLiteral("/lists/Ins.m3u8"), 1);
    ASSERT_TRUE(Form->PlaylistLoading());
    EditorList(*Form)->insertTopLevelItem(0, new QTreeWidgetItem({QStringLiteral("top.mp3"), QStringLiteral("E:\\m\\")}));
    gate.release();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(EditorCaptions(), (QStringList{"top.mp3", "Morning.mp3", "X.mp3", "Noon.mp3", "Evening.mp3"}));

    // A New while the read waits: the new playlist stays empty.
    Form->SetPanelDir(QStringLiteral("PnlFTP"), QStringLiteral("/lists"));
    Form->LoadPlaylistFile(QStringLiteral("/lists/Ins.m3u8"), 1);
    ASSERT_TRUE(Form->PlaylistLoading());
    Dialogs.Answers = {mrNo};
    Dialogs.InputAnswers = {QStringLiteral("Fresh")};
    Form->PLNeu1Execute(Form->Action(QStringLiteral("PLNeu1")));
    gate.release();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Form->PnlPlay->Caption(), QStringLiteral("/lists/Fresh.m3u8"));
    EXPECT_TRUE(EditorCaptions().isEmpty()) << EditorCaptions().join(',').toStdString();
}

// What the presenter hears: a refusal in the server's words, never as a
// failed connection; outcomes by the file's name, not its path; the title
// follows the save target; Delete, Ctrl+S on an empty editor and Cancel on
// "save as"'s folder question each say what happened.
TEST_F(EditorOwnerTest, EveryOutcomeIsSaidByNameAndARefusalInTheServersWords) {
    Files.Put(Demo, Lines({"Morning", "Noon"}));
    Open(Demo);
    Edit(QStringLiteral("mine.mp3"));
    Form->PageCtrlLeft->setCurrentWidget(Form->TabPlay);

    // Refused in the server's words.
    Files.Server.FailUploads = true;
    Files.Server.RefusalWords = QStringLiteral("550 Permission denied");
    StatusMsg(QString(), false, false);
    ASSERT_TRUE(Form->FTPSaveList());
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(StatusPanelText().contains(QStringLiteral("550 Permission denied"))) << StatusPanelText().toStdString();
    EXPECT_FALSE(StatusPanelText().contains(Tr(QStringLiteral("FTP-Err-Con-Fail")))) << StatusPanelText().toStdString();

    // Saved: said by the file's name.
    Files.Server.FailUploads = false;
    StatusMsg(QString(), false, false);
    ASSERT_TRUE(Form->FTPSaveList());
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(StatusPanelText().contains(TransLang(QStringLiteral("PL-Save-Conf-Msg"), {QStringLiteral("Demo.m3u8")})))
        << StatusPanelText().toStdString();
    EXPECT_FALSE(StatusPanelText().contains(Demo)) << StatusPanelText().toStdString();

    // Save as: the title follows the new name.
    Form->SetPanelDir(QStringLiteral("PnlFTP"), QStringLiteral("/lists"));
    Edit(QStringLiteral("more.mp3"));
    Dialogs.InputAnswers = {QStringLiteral("Renamed")};
    Form->PLSpUnt1Execute();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Form->PnlPlay->Caption(), QStringLiteral("/lists/Renamed.m3u8"));
    EXPECT_TRUE(Form->windowTitle().contains(QStringLiteral("Renamed.m3u8"))) << Form->windowTitle().toStdString();

    // Cancel on the folder question of "save as".
    Form->SetPanelDir(QStringLiteral("PnlFTP"), QStringLiteral("/other"));
    Dialogs.InputAnswers = {QStringLiteral("Third")};
    Dialogs.Answers = {mrCancel};
    StatusMsg(QString(), false, false);
    Form->PLSpUnt1Execute();
    EXPECT_TRUE(StatusPanelText().contains(Tr(QStringLiteral("PL-Save-As-Abrt-Msg")))) << StatusPanelText().toStdString();

    // Delete in the editor: the row removed is said.
    EditorList(*Form)->clearSelection();
    EditorList(*Form)->topLevelItem(0)->setSelected(true);
    Dialogs.Answers = {mrYes};
    StatusMsg(QString(), false, false);
    Form->PLDel1Execute();
    EXPECT_TRUE(StatusPanelText().contains(QStringLiteral("Morning.mp3"))) << StatusPanelText().toStdString();
    EXPECT_FALSE(StatusPanelText().endsWith(TransLang(QStringLiteral("Kvx-Del-Qry-Msg"), {1, QStringLiteral("Morning.mp3")})))
        << StatusPanelText().toStdString();

    // Ctrl+S on an empty editor (after a preset's close emptied it).
    ASSERT_TRUE(Idle());
    Form->PnlPreset->setText(QStringLiteral("Morgen"));
    Dialogs.Answers = {mrNo, mrNo};
    Form->Presets()->PreClose1Execute();
    ASSERT_TRUE(EditorCaptions().isEmpty());
    Form->show();
    QApplication::setActiveWindow(Form.get());
    EditorList(*Form)->setFocus();
    QCoreApplication::processEvents();
    StatusMsg(QString(), false, false);
    QTest::keyClick(EditorList(*Form), Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(StatusPanelText().trimmed().isEmpty());
}

// A file server that keeps the presenter waiting: the save and the open
// each say their wait within a second, and then their outcome.
TEST_F(EditorOwnerTest, ASlowServersWaitIsSaidWithinASecondThenTheOutcome) {
    Files.Put(Demo, Lines({"Morning"}));
    Open(Demo);
    Edit(QStringLiteral("mine.mp3"));
    const auto saidWithin = [this](const QString &Head, int Ms) {
        QElapsedTimer t;
        t.start();
        WaitFor([&] { return StatusPanelText().contains(Head); }, 3000);
        return StatusPanelText().contains(Head) && t.elapsed() < Ms;
    };
    const QString waitHead = QStringLiteral("Warte auf den Dateiserver");

    QSemaphore up;
    TOpenAtEnd openUp{up};
    Files.UploadGate = &up;
    StatusMsg(QString(), false, false);
    ASSERT_TRUE(Form->FTPSaveList());
    EXPECT_TRUE(saidWithin(waitHead, 1000)) << StatusPanelText().toStdString();
    up.release();
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(StatusPanelText().contains(TransLang(QStringLiteral("PL-Save-Conf-Msg"), {QStringLiteral("Demo.m3u8")})))
        << StatusPanelText().toStdString();
    Files.UploadGate = nullptr;

    QSemaphore read;
    TOpenAtEnd openRead{read};
    Files.DocumentGate = &read;
    StatusMsg(QString(), false, false);
    Form->LoadPlaylistFile(Demo, -1);
    EXPECT_TRUE(saidWithin(waitHead, 1000)) << StatusPanelText().toStdString();
    read.release();
    ASSERT_TRUE(Idle());
}

// A kept copy of an earlier session opened into the editor: a changed
// document under its old save target, never marked saved until a save is
// done; its name on the server is replaced only on a yes.
TEST_F(EditorOwnerTest, AKeptCopyOpensAsAChangedDocumentUnderItsOldName) {
    Files.Put(Demo, Lines({"Morning"}));
    TPlaylistEditor &e = Form->PlaylistEditor();
    e.OpenKeptCopy(Lines({"Noon", "Evening"}), Demo);
    EXPECT_EQ(EditorCaptions(), (QStringList{"Noon.mp3", "Evening.mp3"}));
    EXPECT_EQ(e.Target(), Demo);
    EXPECT_EQ(Form->PnlPlay->Caption(), Demo);
    EXPECT_TRUE(e.Document().Changed());
    EXPECT_TRUE(e.Document().Unsaved());
    EXPECT_FALSE(e.Document().Origin().Known());

    // The file of that name is another's now: asked, and No keeps the editor changed.
    Dialogs.Questions.clear();
    Dialogs.Answers = {mrNo};
    ASSERT_TRUE(e.Save());
    ASSERT_TRUE(Idle());
    ASSERT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_TRUE(IsReplaceQuestion(Dialogs.Questions.first().Text));
    EXPECT_EQ(Rows(Files.File(Demo)), QStringList{"Morning.mp3"});
    EXPECT_TRUE(e.Document().Unsaved());

    // Yes: written, and only then saved.
    Dialogs.Answers = {mrYes};
    ASSERT_TRUE(e.Save());
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Rows(Files.File(Demo)), (QStringList{"Noon.mp3", "Evening.mp3"}));
    EXPECT_FALSE(e.Document().Unsaved());
}

// Rows that land while a question is open (a drop's upload puts them in)
// were not seen by its answer: whatever it says, they are never let go. They
// stay in the editor as a change, lie on the server, or in a copy that is
// said; at a close, only the server or a copy counts.
struct TLandingCase {
    const char *Name;
    const char *Question; // the key of the question they land in
    TModalResult Answer;
    bool Ends; // the program ends with that answer
};
void PrintTo(const TLandingCase &C, std::ostream *Os) { *Os << C.Name; }
class QuestionLandings : public EditorOwnerTest, public ::testing::WithParamInterface<TLandingCase> {};

TEST_P(QuestionLandings, RowsThatLandWhileAQuestionIsOpenAreNeverLetGoByItsAnswer) {
    const TLandingCase &c = GetParam();
    Files.Put(Demo, Lines({"Morning", "Noon"}));
    Files.Put(QStringLiteral("/lists/Other.m3u8"), Lines({"X"}));
    Open(Demo);
    Form->SetPanelDir(QStringLiteral("PnlFTP"), QStringLiteral("/lists"));
    const QString lead = TransLang(QLatin1String(c.Question), {QStringLiteral("\x01"), QStringLiteral("\x01")})
                             .section(QChar(1), 0, 0);
    bool landed = false;
    Dialogs.WhileAsked = [&](const QString &Text) {
        if (!landed && Text.startsWith(lead)) {
            landed = true;
            AddEditorRow(QStringLiteral("dropped.mp3"));
        }
    };
    Dialogs.Answers = {c.Answer};
    const QString question = QLatin1String(c.Question);
    if (question == QLatin1String("PL-Chg-Save-Qry")) {
        Edit(QStringLiteral("mine.mp3"));
        Form->PlaylistEditor().MakeNew();
    } else if (question == QLatin1String("PL-Repl-Qry-Qry")) {
        ChooseFileTabPlaylist(QStringLiteral("Other.m3u8"));
        Form->PLRepl1Execute();
    } else {
        // Only the preset is asked about: the playlist is saved.
        Form->PnlPreset->setText(QStringLiteral("Morgen"));
        PresetModified = true;
        EXPECT_EQ(Form->FormCloseQuery(), c.Ends);
    }
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(landed) << "the question was not asked";
    const auto holds = [](const QStringList &Rows) { return Rows.contains(QStringLiteral("dropped.mp3")); };
    bool inCopy = false;
    for (const QStringList &k : KeptCopies())
        inCopy = inCopy || holds(k);
    const bool inEditor = !c.Ends && Form->PlaylistEditor().Document().Unsaved() && holds(EditorCaptions());
    const bool onServer = holds(Rows(Files.File(Demo)));
    EXPECT_TRUE(inEditor || onServer || (inCopy && !KeptCopyNamed().isEmpty()))
        << "editor: " << EditorCaptions().join(QLatin1Char(' ')).toStdString()
        << "\nsaid: " << StatusPanelText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Questions, QuestionLandings,
    ::testing::Values(TLandingCase{"NewAnsweredNo", "PL-Chg-Save-Qry", mrNo, false},
                      TLandingCase{"ReplaceListAnsweredYes", "PL-Repl-Qry-Qry", mrYes, false},
                      TLandingCase{"TheClosesPresetQuestionAnsweredNo", "Pres-Chg-Close-Qry", mrNo, true}),
    [](const ::testing::TestParamInfo<TLandingCase> &I) { return std::string(I.param.Name); });

// A log-out while a playlist's read is on its way to be put in: the end's
// copy is the editor's last state; the read that answers afterwards puts
// nothing in, and no read is said to be on its way once the end took it.
TEST_F(EditorOwnerTest, AReadThatAnswersAfterALogOutPutsNothingIntoTheEditor) {
    Files.Put(Demo, Lines({"Morning", "Noon"}));
    Files.Put(QStringLiteral("/lists/Other.m3u8"), Lines({"X"}));
    Open(Demo);
    Edit(QStringLiteral("mine.mp3"));
    QSemaphore gate;
    TOpenAtEnd open{gate};
    Files.DocumentGate = &gate;
    const int read = Files.DocumentsRead.loadAcquire();
    Form->PlaylistEditor().Insert(QStringLiteral("/lists/Other.m3u8"), TEditorRowRef());
    ASSERT_TRUE(Form->PlaylistLoading());
    const QStringList held = EditorCaptions();
    EXPECT_TRUE(Form->CloseUnattended());
    EXPECT_FALSE(Form->PlaylistLoading());
    bool kept = false;
    for (const QStringList &k : KeptCopies())
        kept = kept || k == held;
    EXPECT_TRUE(kept) << StatusPanelText().toStdString();
    gate.release(1000);
    ASSERT_TRUE(WaitFor([&] { return Files.DocumentsRead.loadAcquire() > read; }));
    Files.DocumentGate = nullptr;
    QCoreApplication::processEvents();
    EXPECT_EQ(EditorCaptions(), held);
}

// A kept copy opened into the editor and kept again at a log-out: the newer
// copy (the editor as it held it) stands for the one it was opened from,
// which is told so (and not offered again beside it). A copy kept of
// another document the editor moved to tells it nothing.
class KeptCopyKeptAgain : public EditorOwnerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KeptCopyKeptAgain, TheNewerCopyStandsForTheOneOpenedOnlyForItsOwnDocument) {
    const bool movedOn = GetParam();
    Files.Put(Demo, Lines({"Morning"}));
    Files.Put(QStringLiteral("/lists/Other.m3u8"), Lines({"X"}));
    TPlaylistEditor &e = Form->PlaylistEditor();
    e.OpenKeptCopy(Lines({"Noon", "Evening"}), Demo);
    int told = 0;
    e.WhenKeptAgain([&told] { ++told; });
    Edit(QStringLiteral("later.mp3"));
    if (movedOn) {
        Dialogs.Answers = {mrNo}; // the copy's edits let go
        Open(QStringLiteral("/lists/Other.m3u8"));
        Edit(QStringLiteral("other.mp3"));
    }
    const QStringList held = EditorCaptions();
    Form->CloseUnattended();
    bool kept = false;
    for (const QStringList &k : KeptCopies())
        kept = kept || k == held;
    EXPECT_TRUE(kept) << StatusPanelText().toStdString();
    EXPECT_EQ(told, movedOn ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Documents, KeptCopyKeptAgain, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &I) {
                             return std::string(I.param ? "MovedOnToAnother" : "TheCopysOwn");
                         });
