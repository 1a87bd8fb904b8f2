// The remote text editor: which bytes are UTF-8, how each encoding reads and
// writes back, the editor's keys and questions, and a whole edit through a
// local station folder and the rig's FTP server, including an upload that
// fails and keeps the text. The file comes and goes on a worker: a server
// that refuses or does not answer is said, and the window's thread never
// waits for it.
#include "widgets/focusannounce.h"
#include "core/texts/status.h"
#include "core/endjobs.h"
#include "core/netpool.h"
#include "core/texts/texts.h"
#include "files/fileserver.h"
#include "files/rootmapping.h"
#include "files/serverfixture.h"
#include "files/ui/editfrm.h"
#include "platform/appdirs.h"
#include "support/stallproxy.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

// The editor's text counts as unchanged only as read or as the server
// confirmed it: no caller marks it so.
template <class T> concept MarkedUnchangedByHand = requires(T &F) { F.SetModified(false); };
static_assert(!MarkedUnchangedByHand<TEditForm>);

namespace {
std::string S(const QString &T) { return T.toStdString(); }
std::string Hex(const QByteArray &B) { return B.toHex(' ').toStdString(); }

class TSaid : public IStatusSink {
public:
    TSaid() { SetStatusSink(this); }
    ~TSaid() override { SetStatusSink(nullptr); }
    QString PanelText() const override { return FText; }
    void SetPanelText(const QString &Text) override { FText = Text; }
    bool SpeechToggleOn() const override { return Toggle; }
    bool SpeechExists() const override { return true; }
    void Speak(const QString &Text, bool) override { Spoken << Text; }
    bool OnAirLocal() const override { return false; }
    bool Heard(const QString &Text) const { return Spoken.contains(Text); }
    QStringList Spoken;
    bool Toggle = true;

private:
    QString FText;
};

QByteArray Utf16(const QString &T, bool BigEndian) {
    QByteArray out;
    for (const QChar c : T) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out += BigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1} : QByteArray{&lo, 1} + QByteArray{&hi, 1};
    }
    return out;
}

// Runs each drive, in turn, on the editor each time it is shown modally.
void WhenEditorShows(QList<std::function<void(TEditForm &)>> Drives) {
    auto *t = new QTimer;
    auto left = std::make_shared<QList<std::function<void(TEditForm &)>>>(std::move(Drives));
    auto last = std::make_shared<bool>(false); // the editor was seen open at the last tick
    QObject::connect(t, &QTimer::timeout, [t, left, last] {
        auto *f = qobject_cast<TEditForm *>(QApplication::activeModalWidget());
        const bool open = f && f->isVisible();
        if (!open || *last) {
            *last = open;
            return;
        }
        *last = true;
        if (left->isEmpty()) {
            // Not planned: leave without saving so the test cannot hang.
            f->done(QDialog::Rejected);
            t->stop();
            t->deleteLater();
            return;
        }
        left->takeFirst()(*f);
        if (f->isVisible())
            f->done(QDialog::Rejected);
        *last = false;
        if (left->isEmpty()) {
            t->stop();
            t->deleteLater();
        }
    });
    t->start(10);
}

void CtrlS(TEditForm &F, Qt::KeyboardModifiers More = {}) {
    QTest::keyClick(F.Memo(), Qt::Key_S, Qt::ControlModifier | More);
}

class TextEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        LoadTransTable("de");
        Temp = Dir.File("edit.txt");
    }
    void Write(const QByteArray &Data) { ASSERT_TRUE(WriteFile(Temp, Data)); }
    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    TSaid Said;
    QString Temp;
};
} // namespace

TEST(EditRules, StrictUtf8) {
    struct Case {
        const char *Name;
        QByteArray Bytes;
        bool Valid;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"ascii", "abc\r\n", true},
        {"two bytes", "Gr\xC3\xBC\xC3\x9F" "e", true},
        {"three bytes", "\xE2\x82\xAC", true},
        {"four bytes", "\xF0\x9F\x8E\xB5", true},
        {"highest code point", "\xF4\x8F\xBF\xBF", true},
        {"Latin-1 byte alone", "K\xE4se", false},
        {"continuation byte as lead", "\x80", false},
        {"sequence cut at the end", "ab\xE2\x82", false},
        {"bad continuation", "\xC3\x28", false},
        {"overlong slash C0", "\xC0\xAF", false},
        {"overlong C1", "\xC1\xBF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"overlong four bytes", "\xF0\x80\x80\xAF", false},
        {"surrogate D800", "\xED\xA0\x80", false},
        {"surrogate DFFF", "\xED\xBF\xBF", false},
        {"last before surrogates", "\xED\x9F\xBF", true},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lead F5", "\xF5\x80\x80\x80", false},
        {"lead FF", "\xFF", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsValidUtf8(c.Bytes), c.Valid) << c.Name;
}

TEST(EditRules, EditableFiles) {
    for (const char *n : {"cue.txt", "LIST.CSV", "Show.Cue", "a.b.tag", "x.TxT"})
        EXPECT_TRUE(IsEditableFile(n)) << n;
    for (const char *n : {"a.mp3", "txt", "a.txt.bak", "show.m3u8", ".txtx", "a.text"})
        EXPECT_FALSE(IsEditableFile(n)) << n;
}

TEST_F(TextEditorTest, EachEncodingReadsAndWritesBack) {
    const QString text = QString::fromUtf8("Grüße\n€ 5\n");
    struct Case {
        const char *Name;
        QByteArray File;
        int Choice;
        QString Text;
        QByteArray Saved; // empty: the file as it was
    };
    const QByteArray crlfUtf8 = QString(text).replace("\n", "\r\n").toUtf8();
    const QByteArray crlf16 = Utf16(QString(text).replace("\n", "\r\n"), false);
    const Case cases[] = {
        {"ANSI", "K\xE4se\r\nBr\x80t\r\n", eeAnsi, QString::fromUtf8("Käse\nBr€t\n"), {}},
        {"ANSI with bytes Windows leaves undefined", "a\x81\x8D\x8F\x90\x9D", eeAnsi, QString::fromUtf8("a\u0081\u008D\u008F\u0090\u009D"), {}},
        {"overlong UTF-8 is ANSI", "\xC0\xAF", eeAnsi, QString::fromUtf8("À¯"), {}},
        {"pure ASCII", "a;b\r\nc\r\n", eeUtf8, "a;b\nc\n", {}},
        {"UTF-8", crlfUtf8, eeUtf8, text, {}},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + crlfUtf8, eeUtf8Bom, text, {}},
        {"UTF-16 LE", "\xFF\xFE" + crlf16, eeUtf16, text, {}},
        {"UTF-16 BE is saved little-endian", "\xFE\xFF" + Utf16(QString(text).replace("\n", "\r\n"), true), eeUtf16,
         text, "\xFF\xFE" + crlf16},
        {"LF line ends are saved as CR LF", "a\nb\n", eeUtf8, "a\nb\n", "a\r\nb\r\n"},
        {"empty file", "", eeUtf8, "", {}},
    };
    for (const Case &c : cases) {
        Write(c.File);
        TEditForm f;
        f.SetTempPath(Temp);
        ASSERT_TRUE(f.LoadFromTemp()) << c.Name;
        EXPECT_EQ(f.CboEnc()->currentIndex(), c.Choice) << c.Name;
        EXPECT_EQ(S(f.Memo()->toPlainText()), S(c.Text)) << c.Name;
        ASSERT_TRUE(f.SaveToTemp()) << c.Name;
        EXPECT_EQ(Hex(ReadFile(Temp)), Hex(c.Saved.isEmpty() ? c.File : c.Saved)) << c.Name;
    }
}

TEST_F(TextEditorTest, BrokenTextIsNotOpenedSoSavingCannotDamageIt) {
    for (const QByteArray &bad : {QByteArray("\xEF\xBB\xBF" "ok \xE4"), QByteArray("\xFF\xFE" "a"),
                                  QByteArray("\xFF\xFE\x00\xD8" "a\x00", 6)}) {
        Write(bad);
        TEditForm f;
        f.SetTempPath(Temp);
        EXPECT_FALSE(f.LoadFromTemp()) << Hex(bad);
    }
    TEditForm f;
    f.SetTempPath(Dir.File("missing.txt"));
    EXPECT_FALSE(f.LoadFromTemp());
}

TEST_F(TextEditorTest, CtrlShiftSSavesAndCloses) {
    Write("alt\r\n");
    TEditForm f;
    f.SetTempPath(Temp);
    ASSERT_TRUE(f.LoadFromTemp());
    f.show();
    f.Memo()->setFocus();
    QTest::keyClicks(f.Memo(), "neu ");
    EXPECT_TRUE(f.Modified());
    CtrlS(f, Qt::ShiftModifier);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.NeedsUpload());
    EXPECT_FALSE(f.Modified());
    EXPECT_EQ(ReadFile(Temp), QByteArray("neu alt\r\n"));
    // Only the temporary copy is written: saved is said once the server holds it.
    EXPECT_FALSE(Said.Spoken.join("\n").contains("gespeichert", Qt::CaseInsensitive)) << S(Said.Spoken.join(" / "));
    EXPECT_TRUE(Dialogs.Questions.isEmpty());
}

TEST_F(TextEditorTest, ChangingOnlyTheEncodingAsksOnClose) {
    Write("abc\r\n");
    struct Case {
        TModalResult Answer;
        bool Open, Upload;
        QByteArray File;
    };
    const Case cases[] = {{mrNo, false, false, "abc\r\n"},
                          {mrCancel, true, false, "abc\r\n"},
                          {mrYes, false, true, "\xEF\xBB\xBF" "abc\r\n"}};
    for (const Case &c : cases) {
        Write("abc\r\n");
        TEditForm f;
        f.SetTempPath(Temp);
        ASSERT_TRUE(f.LoadFromTemp());
        f.show();
        Said.Spoken.clear();
        f.CboEnc()->setCurrentIndex(eeUtf8Bom);
        EXPECT_TRUE(Said.Heard(Tr("Edit-Enc-Utf8Bom")));
        Dialogs.Questions.clear();
        Dialogs.Answers = {c.Answer};
        QTest::keyClick(f.Memo(), Qt::Key_Escape);
        ASSERT_EQ(Dialogs.Questions.size(), 1);
        EXPECT_EQ(Dialogs.Questions[0].Buttons, TMsgDlgButtons(mbYes | mbNo | mbCancel));
        EXPECT_TRUE(Said.Heard(Tr("Edit-Close-Qry-Spk")));
        EXPECT_EQ(f.isVisible(), c.Open) << c.Answer;
        EXPECT_EQ(f.NeedsUpload(), c.Upload) << c.Answer;
        EXPECT_EQ(Hex(ReadFile(Temp)), Hex(c.File)) << c.Answer;
    }
}

TEST_F(TextEditorTest, TextThatAnsiCannotHoldIsNotSavedAsAnsi) {
    Write("K\xE4se\r\n"); // ANSI
    TEditForm f;
    f.SetTempPath(Temp);
    ASSERT_TRUE(f.LoadFromTemp());
    ASSERT_EQ(f.CboEnc()->currentIndex(), eeAnsi);
    f.show();
    f.Memo()->moveCursor(QTextCursor::End);
    f.Memo()->insertPlainText(QString::fromUtf8("→ ok")); // not a key of the test keyboard
    CtrlS(f);
    EXPECT_TRUE(f.isVisible()); // nothing typed is lost
    EXPECT_FALSE(f.NeedsUpload());
    EXPECT_EQ(ReadFile(Temp), QByteArray("K\xE4se\r\n"));
    EXPECT_TRUE(Said.Heard(Tr("Edit-Save-Err-Spk")));
    EXPECT_TRUE(Said.Heard(Tr("Edit-Save-Ansi-Spk")));
    // In UTF-8 it saves.
    f.CboEnc()->setCurrentIndex(eeUtf8);
    CtrlS(f);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(ReadFile(Temp), QString::fromUtf8("Käse\r\n→ ok").toUtf8());
}

TEST_F(TextEditorTest, TheCaretLineIsReadWhenItChanges) {
    Write("eins, zwei\r\n\r\ndrei\r\n");
    TEditForm f;
    f.SetTempPath(Temp);
    ASSERT_TRUE(f.LoadFromTemp());
    f.show();
    f.Memo()->setFocus();
    f.RememberCaretLine();
    Said.Spoken.clear();
    QTest::keyClick(f.Memo(), Qt::Key_End); // within the line: nothing
    EXPECT_TRUE(Said.Spoken.isEmpty()) << S(Said.Spoken.join(" / "));
    QTest::keyClick(f.Memo(), Qt::Key_Down);
    ASSERT_EQ(Said.Spoken.size(), 1);
    EXPECT_EQ(S(Said.Spoken.last()), S(Tr("Edit-Line-Empty-Spk")));
    QTest::keyClick(f.Memo(), Qt::Key_Down);
    EXPECT_EQ(S(Said.Spoken.last()), "drei");
    QTest::keyClick(f.Memo(), Qt::Key_Up);
    QTest::keyClick(f.Memo(), Qt::Key_Up);
    // The first line again, its punctuation named as the user's level says.
    EXPECT_EQ(S(Said.Spoken.last()), S(SpellPunctuation("eins, zwei", SpellLevel(), true)));
    // The speak button reads the whole text even with the speech toggle off.
    Said.Spoken.clear();
    Said.Toggle = false;
    QTest::keyClick(f.BtnSpeak(), Qt::Key_Space);
    ASSERT_FALSE(Said.Spoken.isEmpty());
    EXPECT_EQ(S(Said.Spoken.last()), "eins, zwei\n\ndrei\n");
}

// ---- through a file server ----------------------------------------------------

namespace {
class RemoteEditTest : public TextEditorTest {
protected:
    void UseLocal() {
        Root = Dir.File("station");
        QDir().mkpath(Root + "/lists");
        TFileServerSettings s;
        s.Mode = fmLocal;
        s.Host = Root;
        s.Roots = {{"/", "E:\\", Root + "/"}};
        Fs.Configure(s);
        SetRootMaps(s.Roots);
    }
    void TearDown() override { SetRootMaps({}); }
    QString TempFile() const { return AppDirs::PrivateTempDir() + "/kvx_edit.cue"; }
    // The edit started; the window's thread is back at once and the outcome
    // comes later.
    TEditOutcome Edit(const QString &Remote, const QString &Name, int Ms = 30000) {
        auto out = std::make_shared<std::optional<TEditOutcome>>();
        QElapsedTimer t;
        t.start();
        EditRemoteFile(Remote, Name, &Fs, nullptr, [out](TEditOutcome O) { *out = O; });
        EXPECT_LT(t.elapsed(), 1000);
        EXPECT_TRUE(QTest::qWaitFor([&] { return out->has_value(); }, Ms)) << S(Remote);
        return out->value_or(TEditOutcome::Busy);
    }
    QString Root;
    TFileServer Fs;
};
} // namespace

TEST_F(RemoteEditTest, SavedTextGoesToTheServerAndTheTemporaryFileGoes) {
    UseLocal();
    ASSERT_TRUE(WriteFile(Root + "/lists/show.cue", "TITLE \"Alt\"\r\n"));
    QString tempSeen;
    WhenEditorShows({[&](TEditForm &F) {
        tempSeen = F.TempPath();
        EXPECT_EQ(S(F.windowTitle()), S(TransLang("Edit-Caption", {"show.cue"})));
        EXPECT_FALSE(F.Modified());
        F.Memo()->moveCursor(QTextCursor::End);
        QTest::keyClicks(F.Memo(), "REM neu");
        CtrlS(F);
    }});
    EXPECT_EQ(Edit("/lists/show.cue", "show.cue"), TEditOutcome::Uploaded);
    EXPECT_EQ(ReadFile(Root + "/lists/show.cue"), QByteArray("TITLE \"Alt\"\r\nREM neu"));
    EXPECT_EQ(S(tempSeen), S(TempFile()));
    EXPECT_FALSE(QFile::exists(TempFile()));
    EXPECT_TRUE(Said.Heard(TransLang("Edit-Open-Spk", {"show.cue", Tr("Edit-Enc-Utf8")})));
    EXPECT_TRUE(Said.Heard(Tr("Edit-Upload-OK-Spk")));
    // Said once, when the server confirmed it.
    EXPECT_EQ(Said.Spoken.filter("gespeichert", Qt::CaseInsensitive), QStringList{Tr("Edit-Upload-OK-Spk")})
        << S(Said.Spoken.join(" / "));
}

TEST_F(RemoteEditTest, ClosingWithoutSavingLeavesTheServerFileAlone) {
    UseLocal();
    ASSERT_TRUE(WriteFile(Root + "/lists/show.cue", "alt"));
    WhenEditorShows({[&](TEditForm &F) {
        QTest::keyClicks(F.Memo(), "x");
        Dialogs.Answers = {mrNo};
        QTest::keyClick(F.Memo(), Qt::Key_Escape);
    }});
    EXPECT_EQ(Edit("/lists/show.cue", "show.cue"), TEditOutcome::NotSaved);
    EXPECT_EQ(ReadFile(Root + "/lists/show.cue"), QByteArray("alt"));
    EXPECT_FALSE(QFile::exists(TempFile()));
}

TEST_F(RemoteEditTest, AFailedUploadKeepsTheEditorOpenWithTheText) {
    UseLocal();
    const QString remote = Root + "/lists/show.cue";
    ASSERT_TRUE(WriteFile(remote, "alt"));
    QString textSecondTime;
    bool modifiedSecondTime = false;
    WhenEditorShows({[&](TEditForm &F) {
                         // Someone puts a folder where the file was: the upload must fail.
                         QFile::remove(remote);
                         QDir().mkpath(remote);
                         F.Memo()->moveCursor(QTextCursor::End);
                         QTest::keyClicks(F.Memo(), " und neu");
                         CtrlS(F);
                     },
                     [&](TEditForm &F) {
                         textSecondTime = F.Memo()->toPlainText();
                         modifiedSecondTime = F.Modified();
                         QDir(remote).removeRecursively();
                         CtrlS(F);
                     }});
    EXPECT_EQ(Edit("/lists/show.cue", "show.cue"), TEditOutcome::Uploaded);
    EXPECT_EQ(S(textSecondTime), "alt und neu");
    EXPECT_TRUE(modifiedSecondTime);
    EXPECT_TRUE(Said.Heard(Tr("Edit-Upload-Err-Spk")));
    EXPECT_EQ(ReadFile(remote), QByteArray("alt und neu"));
}

TEST_F(RemoteEditTest, AMissingFileIsSaidAndNothingOpens) {
    UseLocal();
    // Returns without showing the editor (a shown one would wait for a user).
    EXPECT_EQ(Edit("/lists/none.cue", "none.cue"), TEditOutcome::LoadFailed);
    EXPECT_TRUE(Said.Heard(Tr("Edit-Load-Err-Spk")));
    EXPECT_FALSE(QFile::exists(TempFile()));
}

TEST_F(RemoteEditTest, SaveThroughTheFtpServer) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    Fs.Configure(RigSettings(fmPassive, "KV_FTP_PORT"));
    Fs.FTPDoConnect();
    ASSERT_TRUE(Fs.FTPIsConnected());
    const QString base = RigEnv("KV_FTP_HOME") + "/" + UniqueName("edit");
    Fs.FTPRemoteMkDir(base);
    // An ANSI file: it comes back in ANSI with the new line.
    ASSERT_TRUE(WriteFile(Dir.File("up.tag"), "Gr\xFC\xDF" "e\r\n"));
    ASSERT_TRUE(JobUpload(Fs, Dir.File("up.tag"), base + "/a.tag"));
    int choice = -1;
    WhenEditorShows({[&](TEditForm &F) {
        choice = F.CboEnc()->currentIndex();
        F.Memo()->moveCursor(QTextCursor::End);
        F.Memo()->insertPlainText(QString::fromUtf8("Äpfel"));
        CtrlS(F);
    }});
    {
        // Loaded and saved on a worker: no file-server call on the window's thread.
        TGuardProbe guard;
        EXPECT_EQ(Edit(base + "/a.tag", "a.tag"), TEditOutcome::Uploaded);
        EXPECT_TRUE(guard.Tripped.isEmpty()) << guard.Found();
    }
    EXPECT_EQ(choice, eeAnsi);
    EXPECT_EQ(Hex(ReadFile(base + "/a.tag")), Hex("Gr\xFC\xDF" "e\r\n\xC4pfel"));
    Fs.FTPRemoteDelete(base + "/a.tag");
    Fs.FTPRemoteRmDir(base);
}

// The FTP server behind a relay: a file it refuses to give or take is said
// in its words, its silence as no answer; a save that did not happen opens
// the editor again with the text.
TEST_F(RemoteEditTest, AServerThatRefusesOrIsSilentIsSaid) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    Fs.Configure(RigSettings(fmPassive, "KV_FTP_PORT"));
    const QString base = RigEnv("KV_FTP_HOME") + "/" + UniqueName("editstall");
    ASSERT_TRUE(QDir().mkpath(base));
    OpenToRigServers(base);
    ASSERT_TRUE(WriteFile(base + "/a.cue", "alt"));
    auto relay = std::make_unique<TStallProxy>(RigEnv("KV_FTP_PORT").toInt());
    TFileServerSettings s = RigSettings(fmPassive, "KV_FTP_PORT");
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = relay->Port;
    Fs.Configure(s);
    TGuardProbe guard;
    const QString silent = Tr("FTP-NoAnswer-Msg");

    // Refused: a file that is not there (the server's words follow), a
    // folder the server may not write into.
    EXPECT_EQ(Edit(base + "/none.cue", "none.cue"), TEditOutcome::LoadFailed);
    EXPECT_TRUE(Said.Heard(TransLang("Edit-Load-Wait-Spk", {"none.cue"})));
    EXPECT_TRUE(Said.Heard(Tr("Edit-Load-Err-Spk")));
    EXPECT_TRUE(std::any_of(Said.Spoken.begin(), Said.Spoken.end(), [](const QString &T) {
        return T.startsWith(TransLang("FS-Write-Why-Msg", {QString()}));
    })) << S(Said.Spoken.join(" / "));
    Said.Spoken.clear();
    QString again;
    WhenEditorShows({[&](TEditForm &F) {
                         QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                         QFileDevice::ReadOther | QFileDevice::ExeOther);
                         QTest::keyClicks(F.Memo(), "neu ");
                         CtrlS(F);
                     },
                     [&](TEditForm &F) { again = F.Memo()->toPlainText(); }});
    EXPECT_EQ(Edit(base + "/a.cue", "a.cue"), TEditOutcome::NotSaved);
    OpenToRigServers(base);
    EXPECT_TRUE(Said.Heard(Tr("Edit-Upload-Wait-Spk")));
    EXPECT_TRUE(Said.Heard(Tr("Edit-Upload-Err-Spk")));
    EXPECT_FALSE(Said.Heard(silent)) << S(Said.Spoken.join(" / "));
    EXPECT_EQ(S(again), "neu alt");
    EXPECT_EQ(ReadFile(base + "/a.cue"), QByteArray("alt"));

    // Silent while the text is saved: said; the editor opens again with it.
    Said.Spoken.clear();
    again.clear();
    const int before = relay->Connections.load();
    WhenEditorShows({[&](TEditForm &F) {
                         relay->Hold();
                         QTest::keyClicks(F.Memo(), "neu ");
                         CtrlS(F);
                     },
                     [&](TEditForm &F) { again = F.Memo()->toPlainText(); }});
    auto out = std::make_shared<std::optional<TEditOutcome>>();
    EditRemoteFile(base + "/a.cue", "a.cue", &Fs, nullptr, [out](TEditOutcome O) { *out = O; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return Said.Heard(Tr("Edit-Upload-Wait-Spk")); }, 20000));
    // The load's session and the save's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return relay->Connections.load() >= before + 2; }, 20000));
    // Nothing says saved while the server has not confirmed it.
    EXPECT_FALSE(Said.Spoken.join("\n").contains("gespeichert", Qt::CaseInsensitive)) << S(Said.Spoken.join(" / "));
    relay.reset(); // the connection closes without an answer
    ASSERT_TRUE(QTest::qWaitFor([&] { return out->has_value(); }, 30000));
    EXPECT_EQ(out->value(), TEditOutcome::NotSaved);
    EXPECT_TRUE(Said.Heard(Tr("Edit-Upload-Err-Spk")));
    EXPECT_TRUE(Said.Heard(silent)) << S(Said.Spoken.join(" / "));
    EXPECT_EQ(S(again), "neu alt");

    // Silent while the file is read: nothing opens.
    relay = std::make_unique<TStallProxy>(RigEnv("KV_FTP_PORT").toInt());
    s.Port = relay->Port;
    Fs.Configure(s);
    relay->Hold();
    Said.Spoken.clear();
    out->reset();
    SpeechInput(); // the presenter's key that opens the file again
    EditRemoteFile(base + "/a.cue", "a.cue", &Fs, nullptr, [out](TEditOutcome O) { *out = O; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return relay->Connections.load() >= 1; }, 20000));
    relay.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return out->has_value(); }, 30000));
    EXPECT_EQ(out->value(), TEditOutcome::LoadFailed);
    EXPECT_TRUE(Said.Heard(Tr("Edit-Load-Err-Spk")));
    EXPECT_TRUE(Said.Heard(silent)) << S(Said.Spoken.join(" / "));
    EXPECT_TRUE(guard.Tripped.isEmpty()) << guard.Found();
    QDir(base).removeRecursively();
}

// A save the program's end gave up (its server silent) ends the edit: its
// owner hears it was not saved, and the next edit opens, as it would under
// a second main window or after an end that did not come.
TEST_F(RemoteEditTest, ASaveGivenUpEndsTheEditAndTheNextOneOpens) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    const QString base = RigEnv("KV_FTP_HOME") + "/" + UniqueName("editgiveup");
    ASSERT_TRUE(QDir().mkpath(base));
    OpenToRigServers(base);
    ASSERT_TRUE(WriteFile(base + "/a.cue", "alt"));
    TStallProxy relay(RigEnv("KV_FTP_PORT").toInt());
    TFileServerSettings s = RigSettings(fmPassive, "KV_FTP_PORT");
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = relay.Port;
    Fs.Configure(s);
    bool openedAgain = false;
    WhenEditorShows({[&](TEditForm &F) {
                         relay.Hold();
                         QTest::keyClicks(F.Memo(), "neu ");
                         CtrlS(F);
                     },
                     [&](TEditForm &) { openedAgain = true; }});
    const int before = EndJobsRunning();
    auto out = std::make_shared<std::optional<TEditOutcome>>();
    EditRemoteFile(base + "/a.cue", "a.cue", &Fs, nullptr, [out](TEditOutcome O) { *out = O; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return EndJobsRunning() == before + 1; }, 20000)) << "no save on its way";
    TEndJobs::GiveUpAll();
    EXPECT_EQ(out->value_or(TEditOutcome::Busy), TEditOutcome::NotSaved);
    relay.Release();
    EXPECT_EQ(Edit(base + "/a.cue", "a.cue"), TEditOutcome::NotSaved);
    EXPECT_TRUE(openedAgain) << "the editor did not open again";
    // The given-up save's worker returns once the server answers again.
    EXPECT_TRUE(QTest::qWaitFor([] { return TNetPool::Active() == 0; }, 20000));
    QDir(base).removeRecursively();
}
