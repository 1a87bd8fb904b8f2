// The orphan review window driven by keys (offscreen): what it says on the
// way through a real speech thread whose engine records, what it hands its
// writer, how it waits for the answer without blocking, and what it refuses
// meanwhile.
#include "adminfixture.h"

#include "widgets/focusannounce.h"
#include "widgets/focushandon.h"
#include "core/texts/texts.h"
#include "library/admin/ui/orphanform.h"
#include "platform/speech/speakthread.h"
#include "support/speechrecorder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

// The status line's speech goes to a speech thread whose engine records;
// every text handed to it is noted too (a later message may cut one off).
class TVoiceSink : public IStatusSink {
public:
    TVoiceSink()
        : FThread(QString(), QString(), 90, 3,
                  [t = FTexts] { return std::unique_ptr<ISpeechEngine>(new TRecordingSpeechEngine(t)); },
                  [] { return std::unique_ptr<IVoiceOutput>(new TSilentVoiceOutput()); }) {
        SetStatusSink(this);
    }
    ~TVoiceSink() override {
        SetStatusSink(nullptr);
        FThread.StopAndWait();
    }
    QString PanelText() const override { return FText; }
    void SetPanelText(const QString &Text) override { FText = Text; }
    bool SpeechToggleOn() const override { return true; }
    bool SpeechExists() const override { return true; }
    void Speak(const QString &Text, bool Purge) override {
        Queued << Text;
        FThread.QueueSpeak(Text, Purge);
    }
    bool OnAirLocal() const override { return false; }

    // Waits (bounded) until Text was handed to the voice guide since the last Clear.
    bool Heard(const QString &Text) {
        const bool ok = WaitFor([&] { return Queued.contains(Text); }, 5000);
        if (!ok)
            ADD_FAILURE() << "not said: " << S(Text) << "\nsaid: " << S(Queued.join(" / "));
        return ok;
    }
    // What the engine spoke (waits until it holds Text).
    bool Spoken(const QString &Text) {
        return WaitFor([&] {
            QMutexLocker l(&FTexts->Lock);
            return FTexts->Texts.contains(Text);
        }, 5000);
    }
    void Clear() { Queued.clear(); }
    QStringList Queued;

private:
    std::shared_ptr<TSpokenTexts> FTexts = std::make_shared<TSpokenTexts>();
    TSpeakThread FThread;
    QString FText;
};

// Takes the jobs and answers when the test says so.
class TFakeWriter : public IOrphanWriter {
public:
    void Write(const TOrphanWriteJob &Job) override { Jobs << Job; }
    void Closed(int Changes) override { ClosedWith << Changes; }
    QList<TOrphanWriteJob> Jobs;
    QList<int> ClosedWith;
};

class OrphanFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        LoadTransTable(QStringLiteral("de"));
        SetStatusAcc(0);
    }
    // 3 missing and 2 found tracks in /Music.
    TOrphanReviewSetup CleanUp() const {
        TOrphanReviewSetup s;
        const struct {
            qint32 Id;
            const char *File;
            bool Missing;
        } rows[] = {{11, "a.mp3", true}, {12, "b.mp3", false}, {13, "c.mp3", true}, {14, "d.mp3", false},
                    {15, "e.mp3", true}};
        for (const auto &r : rows) {
            TOrphanEntry e;
            e.TrackId = r.Id;
            e.FileName = QLatin1String(r.File);
            e.DirFtp = QStringLiteral("/Music");
            e.Fn = QStringLiteral("E:\\Music\\") + e.FileName;
            e.Missing = r.Missing;
            s.Entries << e;
        }
        s.LibKnown = true;
        s.LibTables = {"library_10", "library_2"};
        return s;
    }
    std::unique_ptr<TOrphanForm> Open(const TOrphanReviewSetup &Setup) {
        auto w = std::make_unique<TFakeWriter>();
        Writer = w.get();
        auto f = std::make_unique<TOrphanForm>(Setup, std::move(w));
        f->show();
        f->activateWindow();
        f->List()->setFocus();
        EXPECT_TRUE(WaitFor([&] { return f->List()->hasFocus(); }, 5000));
        return f;
    }
    QStringList Rows(TOrphanForm &F) const {
        QStringList r;
        for (int i = 0; i < F.List()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *it = F.List()->topLevelItem(i);
            r << it->text(0) + (it->checkState(0) == Qt::Checked ? "+" : "-");
        }
        return r;
    }
    void Key(TOrphanForm &F, int K) { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &F, Qt::Key(K)); }

    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    TVoiceSink Voice;
    TFakeWriter *Writer = nullptr;
};
} // namespace

TEST_F(OrphanFormTest, CleanUpByKeys) {
    auto f = Open(CleanUp());
    EXPECT_EQ(S(f->windowTitle()), S(Tr("Orph-Caption")));
    EXPECT_EQ(Rows(*f), (QStringList{"a.mp3+", "b.mp3-", "c.mp3+", "d.mp3-", "e.mp3+"}));
    EXPECT_TRUE(Voice.Heard(TransLang("Orph-Loaded-Msg", {5, 3, 2})));
    EXPECT_TRUE(Voice.Heard(Tr("Orph-List-Hnt")));
    const QString first = TransLang("Orph-Sel-Msg", {"a.mp3", "/Music", Tr("Orph-St-Missing")});
    EXPECT_TRUE(Voice.Heard(first));
    EXPECT_TRUE(Voice.Spoken(first)); // the voice guide really says it
    EXPECT_TRUE(f->BtnDel()->isEnabled());
    EXPECT_TRUE(f->BtnKeep()->isEnabled());

    // Down selects and says the next track; Space unticks it... and ticks it back.
    Key(*f, Qt::Key_Down);
    EXPECT_TRUE(Voice.Heard(TransLang("Orph-Sel-Msg", {"b.mp3", "/Music", Tr("Orph-St-Found")})));
    Key(*f, Qt::Key_Space);
    EXPECT_EQ(Rows(*f)[1], "b.mp3+");

    // Tab to Delete (All, None, Keep, Delete): each button is described.
    Voice.Clear();
    for (int i = 0; i < 4; ++i)
        Key(*f, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), f->BtnDel());
    EXPECT_TRUE(Voice.Heard(DescribeControl(f->BtnDel(), true)));

    // Delete: asked (spoken first, default No), then handed to the writer:
    // the three missing tracks; the ticked found one is skipped.
    Dialogs.Answers = {mrYes};
    Voice.Clear();
    Key(*f, Qt::Key_Space);
    ASSERT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_EQ(S(Dialogs.Questions[0].Text), S(TrCount(3, "Orph-Del-Qry", {3})));
    EXPECT_EQ(Dialogs.Questions[0].Default, mbNo);
    EXPECT_TRUE(Voice.Heard(Tr("Orph-Del-Qry-Spk")));
    ASSERT_EQ(Writer->Jobs.size(), 1);
    EXPECT_TRUE(Writer->Jobs[0].Delete);
    EXPECT_EQ(Writer->Jobs[0].Entries, (QList<int>{0, 2, 4}));

    // While it writes, the window stays usable but refuses to close or start again.
    EXPECT_TRUE(f->Busy());
    Voice.Clear();
    Key(*f, Qt::Key_Escape);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(Voice.Heard(Tr("Orph-Busy-Msg")));
    f->close();
    EXPECT_TRUE(f->isVisible());
    Key(*f, Qt::Key_Space);
    EXPECT_EQ(Writer->Jobs.size(), 1);
    f->WriteProgress(2, 3);
    EXPECT_TRUE(Voice.Heard(TransLang("Orph-Progress-Msg", {2, 3})));

    // One track failed: it stays, the others leave the list.
    TOrphanWriteResult r;
    r.Handled = {0, 4};
    r.Done = 2;
    r.Failed = 1;
    Voice.Clear();
    f->WriteDone(r);
    EXPECT_FALSE(f->Busy());
    EXPECT_EQ(Rows(*f), (QStringList{"b.mp3+", "c.mp3+", "d.mp3-"}));
    EXPECT_TRUE(Voice.Heard(TrCount(2, "Orph-Del-Done-Msg", {2, 1, 1})));
    EXPECT_EQ(f->Changes(), 2);

    // Esc closes now, and the run learns how much changed.
    Key(*f, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(Writer->ClosedWith, (QList<int>{2}));
}

TEST_F(OrphanFormTest, RestoreAllAndTheEmptyList) {
    TOrphanReviewSetup s = CleanUp();
    s.Purpose = opRestore;
    s.LimitDir = "/Music";
    auto f = Open(s);
    EXPECT_EQ(S(f->windowTitle()), S(TransLang("Orph-Caption-Dir", {"/Music"})));
    EXPECT_EQ(Rows(*f), (QStringList{"a.mp3-", "b.mp3+", "c.mp3-", "d.mp3+", "e.mp3-"}));
    EXPECT_TRUE(Voice.Heard(TransLang("Orph-Loaded-Back-Msg", {5, 2, 3})));

    // Tab to Keep (All, None, Keep) and press it: the found ones go to the writer.
    for (int i = 0; i < 3; ++i)
        Key(*f, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), f->BtnKeep());
    Key(*f, Qt::Key_Space);
    ASSERT_EQ(Writer->Jobs.size(), 1);
    EXPECT_FALSE(Writer->Jobs[0].Delete);
    EXPECT_EQ(Writer->Jobs[0].Entries, (QList<int>{1, 3}));
    EXPECT_TRUE(Dialogs.Questions.isEmpty()); // restoring is not asked
    TOrphanWriteResult r;
    r.Handled = {1, 3};
    r.Done = 2;
    // As in the program: a control taken out of the way by what it did
    // hands the focus on after what was said.
    InstallFocusHandOn();
    Voice.Clear();
    f->WriteDone(r);
    const QString done = TrCount(2, "Orph-Keep-Done-Msg", {2, 0, 0});
    EXPECT_TRUE(Voice.Heard(done));
    // Keep has nothing left: the focus goes to the list, said after the outcome.
    EXPECT_FALSE(f->BtnKeep()->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), f->List());
    const QString listLine = f->List()->toolTip() + ", a.mp3 in /Music, fehlt";
    EXPECT_TRUE(Voice.Heard(listLine));
    EXPECT_LT(Voice.Queued.indexOf(done), Voice.Queued.indexOf(listLine)) << S(Voice.Queued.join(" / "));

    // All ticks everything.
    f->BtnAll()->setFocus();
    Voice.Clear();
    Key(*f, Qt::Key_Space);
    EXPECT_TRUE(Voice.Heard(TrBool(true, "Orph-Check-Msg", {3})));
    EXPECT_EQ(Rows(*f), (QStringList{"a.mp3+", "c.mp3+", "e.mp3+"}));

    // Delete them all: the list empties, every action is disabled, the focus
    // moves from the disabled button to the list, and that is said.
    f->BtnDel()->setFocus();
    Dialogs.Answers = {mrYes};
    Key(*f, Qt::Key_Space);
    ASSERT_EQ(Writer->Jobs.size(), 2);
    EXPECT_EQ(Writer->Jobs[1].Entries, (QList<int>{0, 2, 4}));
    r.Handled = {0, 2, 4};
    r.Done = 3;
    Voice.Clear();
    f->WriteDone(r);
    EXPECT_EQ(f->List()->topLevelItemCount(), 0);
    for (QPushButton *b : {f->BtnAll(), f->BtnNone(), f->BtnKeep(), f->BtnDel()})
        EXPECT_FALSE(b->isEnabled()) << S(b->objectName());
    EXPECT_EQ(QApplication::focusWidget(), f->List());
    EXPECT_TRUE(Voice.Heard(Tr("Orph-Empty-Msg")));
    EXPECT_EQ(f->Changes(), 5);
}

// One folder could not be read whole: its tracks show as not checked, are
// never ticked, and neither Keep nor Delete takes them, even when ticked by
// hand or by All.
TEST_F(OrphanFormTest, TracksOfAFolderThatCouldNotBeReadAreNeitherTickedNorRestored) {
    for (const TOrphanPurpose purpose : {opRestore, opCleanUp}) {
        SCOPED_TRACE(purpose == opRestore ? "restore" : "clean-up");
        TOrphanReviewSetup s = CleanUp();
        s.Purpose = purpose;
        // b.mp3 and c.mp3 lie in a folder whose listing could not be read whole.
        for (TOrphanEntry &e : s.Entries)
            if (e.FileName == "b.mp3" || e.FileName == "c.mp3") {
                e.DirFtp = "/Music/Rock";
                e.Missing = false;
                e.Unchecked = true;
            }
        auto f = Open(s);
        if (purpose == opRestore) {
            EXPECT_EQ(Rows(*f), (QStringList{"a.mp3-", "b.mp3-", "c.mp3-", "d.mp3+", "e.mp3-"}));
        } else {
            EXPECT_EQ(Rows(*f), (QStringList{"a.mp3+", "b.mp3-", "c.mp3-", "d.mp3-", "e.mp3+"}));
        }
        EXPECT_EQ(S(f->List()->topLevelItem(1)->text(2)), S(Tr("Orph-St-Unchecked")));
        f->BtnAll()->setFocus();
        Key(*f, Qt::Key_Space);
        f->BtnKeep()->setFocus();
        Key(*f, Qt::Key_Space);
        ASSERT_EQ(Writer->Jobs.size(), 1);
        EXPECT_EQ(Writer->Jobs[0].Entries, (QList<int>{3}));
        TOrphanWriteResult r;
        r.Handled = {3};
        r.Done = 1;
        f->WriteDone(r);
        f->BtnDel()->setFocus();
        Dialogs.Answers = {mrYes};
        Key(*f, Qt::Key_Space);
        ASSERT_EQ(Writer->Jobs.size(), 2);
        EXPECT_EQ(Writer->Jobs[1].Entries, (QList<int>{0, 4}));
        r.Handled = {0, 4};
        r.Done = 2;
        f->WriteDone(r);
        EXPECT_EQ(Rows(*f), (QStringList{"b.mp3+", "c.mp3+"}));
        Dialogs.Answers.clear();
    }
}

TEST_F(OrphanFormTest, RefusalsAndTheWarningAboutTablesWithoutTransactions) {
    TOrphanReviewSetup s = CleanUp();
    s.NoTransTables = {"library_2"};
    auto f = Open(s);
    // Declined: nothing goes to the writer.
    f->BtnDel()->setFocus();
    Dialogs.Answers = {mrNo};
    Voice.Clear();
    Key(*f, Qt::Key_Space);
    ASSERT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_TRUE(Dialogs.Questions[0].Text.contains("library_2")) << S(Dialogs.Questions[0].Text);
    EXPECT_EQ(Dialogs.Questions[0].Type, mtWarning);
    EXPECT_TRUE(Voice.Heard(Tr("Orph-Del-Qry-Spk") + " " + TransLang("Orph-Del-NoTrans-Msg", {"library_2"})));
    EXPECT_TRUE(Voice.Heard(Tr("Orph-Abort-Msg")));
    EXPECT_TRUE(Writer->Jobs.isEmpty());

    // Nothing ticked.
    f->BtnNone()->setFocus();
    Key(*f, Qt::Key_Space);
    f->BtnDel()->setFocus();
    Voice.Clear();
    Key(*f, Qt::Key_Space);
    EXPECT_TRUE(Voice.Heard(Tr("Orph-NoTick-Msg")));

    // Library tables unknown: Delete is refused, Keep still works.
    TOrphanReviewSetup u = CleanUp();
    u.LibKnown = false;
    u.LibTables.clear();
    auto g = Open(u);
    g->BtnDel()->setFocus();
    Voice.Clear();
    Key(*g, Qt::Key_Space);
    EXPECT_TRUE(Voice.Heard(Tr("Orph-Del-NoLib-Msg")));
    EXPECT_TRUE(Writer->Jobs.isEmpty());
    g->List()->topLevelItem(1)->setCheckState(0, Qt::Checked);
    g->BtnKeep()->setFocus();
    Key(*g, Qt::Key_Space);
    ASSERT_EQ(Writer->Jobs.size(), 1);
    EXPECT_EQ(Writer->Jobs[0].Entries, (QList<int>{1}));

    // The program ends while it writes: the window closes anyway.
    g->ForceClose();
    EXPECT_FALSE(g->isVisible());
    EXPECT_EQ(Writer->ClosedWith, (QList<int>{0}));
}
