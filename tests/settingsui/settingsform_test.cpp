// The settings dialog driven by keys: live speech changes on a real speech
// thread (its engine records), the audio devices re-opened with a preview
// carried on, what is spoken on the way, and Escape leaving the files alone.
#include "core/kvxshared.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "platform/inifile.h"
#include "platform/speech/speakthread.h"
#include "settings/ui/settingsform.h"
#include "support/speechrecorder.h"
#include "support/testsupport.h"
#include "widgets/focusannounce.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Both ini sections the tests work with: kSec holds the server entry in Servers.ini, kInit the
// program settings in Kalvora.ini. SetUp fills them, and the disk checks after a save read from
// the same two.
const QString kSec = QStringLiteral("Server:Studio");
const QString kInit = QStringLiteral("Init");

// Stands in as the status sink and keeps spoken and shown texts in call order. Both speech
// questions are answered with yes whether or not Voice has a thread, so announcements can be
// checked in tests that run without a speech thread. Tests clear Spoken before the step they
// examine, or look at its last entry.
class TSpokenSink : public IStatusSink {
public:
    QString PanelText() const override { return FText; }
    // FText is the text shown now, Panels the history. A text that is overwritten at once stays in
    // Panels, which lets the password test search everything that was shown, not just the last
    // text.
    void SetPanelText(const QString &Text) override {
        FText = Text;
        Panels << Text;
    }
    bool SpeechToggleOn() const override { return true; }
    bool SpeechExists() const override { return true; }
    void Speak(const QString &Text, bool) override { Spoken << Text; }
    bool OnAirLocal() const override { return false; }
    QStringList Spoken, Panels;

private:
    QString FText;
};

// Voice host with fixed lists around a real TSpeakThread. Thread is null until Start or InitVoice
// has run, so a test chooses the state without a speech thread simply by not calling Start before
// Open.
class TFakeVoice : public IVoiceSettingsHost {
public:
    TSpeakThread *SpeechThread() override { return Thread.get(); }
    // Counting the calls tells one start from several; Thread alone would look the same after a
    // second start.
    void InitVoice() override {
        ++Inits;
        Start();
    }
    QStringList VoiceOutputs() override { return {QStringLiteral("Out A"), QStringLiteral("Out B")}; }
    // Returns the same two voices for whatever language is asked and notes the question, so a test
    // can check both the language passed and how often the list was fetched.
    QStringList Voices(const QString &LangId) override {
        AskedLang << LangId;
        return {QStringLiteral("German"), QStringLiteral("Austrian")};
    }
    // Builds a thread on "Out A" with the voice "German", volume 90 and rate 3; a form opened
    // afterwards shows these numbers on its sliders. A second call replaces the thread, and the
    // recordings of both end up in the same Texts.
    void Start() {
        // The lambda captures this copy of the shared pointer, not the fake itself, so the
        // recorder stays alive for as long as the engine factory can still be called.
        auto texts = Texts;
        Thread = std::make_unique<TSpeakThread>(
            QStringLiteral("Out A"), QStringLiteral("German"), 90, 3,
            [texts] { return std::unique_ptr<ISpeechEngine>(new TRecordingSpeechEngine(texts)); },
            [] { return std::unique_ptr<IVoiceOutput>(new TSilentVoiceOutput()); });
    }
    std::shared_ptr<TSpokenTexts> Texts = std::make_shared<TSpokenTexts>();
    std::unique_ptr<TSpeakThread> Thread;
    int Inits = 0;
    QStringList AskedLang;
};

// A player that notes what the output switch does with it.
class TFakePlayer : public IPreviewPlayer {
public:
    // The starting state, set directly by a test. Calls then collects the method calls in order,
    // and comparing the full list checks the sequence as well as the set of calls.
    bool Stream = false, IsPlaying = false;
    double Pos = 0;
    QString Local;
    QStringList FailingDevices;
    QStringList Calls;
    bool HasStream() const override { return Stream; }
    bool Playing() const override { return IsPlaying; }
    double PositionSecs() const override { return Pos; }
    QString LocalCopy() const override { return Local; }
    void StopUrlStream() override { Calls << QStringLiteral("StopUrl"); }
    // Both flags fall here while Pos stays. Code that asks Playing() only after freeing gets
    // false, so an expected "Resume:42" behind "Free" requires that the playing state was read
    // beforehand.
    void FreeStream() override {
        Calls << QStringLiteral("Free");
        Stream = IsPlaying = false;
    }
    // The attempt is noted before the answer, so a refused device shows up in Calls too. An empty
    // name means the default output; putting an empty string into FailingDevices makes that one
    // fail as well.
    bool OpenOutput(const QString &Device) override {
        Calls << QStringLiteral("Open:") + Device;
        return !FailingDevices.contains(Device);
    }
    // Notes the bare file name, which keeps the expected lists independent of the temporary
    // folder. Loading gives a stream but does not set it playing; that takes Resume.
    bool LoadLocal(const QString &File) override {
        Calls << QStringLiteral("Load:") + QFileInfo(File).fileName();
        Stream = true;
        return true;
    }
    // The number is formatted without trailing zeros: 42 gives "Resume:42" and 12.5 gives
    // "Resume:12.5".
    void Resume(double P) override {
        Calls << QStringLiteral("Resume:%1").arg(P);
        IsPlaying = true;
        Pos = P;
    }
    void ShowStopped() override { Calls << QStringLiteral("Stopped"); }
    bool StartLive(const QString &Url) override {
        Calls << QStringLiteral("Live:") + Url;
        return true;
    }
    // The bool is written as a number, so the expected lists contain "LiveBtn:1" for enabled and
    // "LiveBtn:0" for disabled.
    void SetLiveEnabled(bool On) override { Calls << QStringLiteral("LiveBtn:%1").arg(On); }
};

// Audio host that answers from lists and keeps the last value given to each setter. The player
// inside is shared with the form through Player(), so a test can prepare a running preview before
// Open and read its calls later.
class TFakeAudio : public IAudioSettingsHost {
public:
    QStringList OutputDevices() override { return {QStringLiteral("Karte 1"), QStringLiteral("Karte 2")}; }
    QStringList InputDevices() override { return Inputs; }
    // The device is noted even when it fails, so Recording.last() is the latest attempt, not the
    // latest success.
    bool StartRecording(const QString &Device) override {
        Recording << Device;
        return !FailingInputs.contains(Device);
    }
    void SetRecordEnabled(bool On) override { RecordEnabled = On; }
    void SetRecFormat(int F) override { Format = F; }
    void SetRecVolume(int V) override { Volume = V; }
    void SetRecDevice(const QString &D) override { RecDevice = D; }
    void SetOutDevice(const QString &D) override { OutDevice = D; }
    IPreviewPlayer &Player() override { return FPlayer; }
    QString StationLive() override { return Live; }
    TFakePlayer FPlayer;
    QStringList Inputs = {QStringLiteral("Mikro 1"), QStringLiteral("Mikro 2")};
    QStringList Recording, FailingInputs;
    bool RecordEnabled = true;
    // Start values that no real call in these tests produces: -1 for numbers and "<unset>" for
    // names. They separate a setter that was not called from one called with 0 or with the empty
    // name of the default device.
    int Format = -1, Volume = -1;
    QString RecDevice = QStringLiteral("<unset>"), OutDevice = QStringLiteral("<unset>"), Live;
};

// Gives each test its own program folder, ini files, fakes and recorder. The usual course is to
// adjust the ini files or fakes, call Open, choose a Page, set the Focus, send a key, and then
// check the recorder, the fakes or the files on disk.
class SettingsForm : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        // The expected announcements are German texts, so the German table has to be loaded before
        // a form is built. A failed assertion in SetUp also keeps the test body from running.
        ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
        SetStatusSink(&Sink);
        SetStatusAcc(0);
        Servers = std::make_unique<TIniFile>(Dir.File(QStringLiteral("Servers.ini")), false);
        Main = std::make_unique<TIniFile>(Dir.File(QStringLiteral("Kalvora.ini")), false);
        Servers->WriteString(kSec, QStringLiteral("FTP-Host"), QStringLiteral("ftp.sender"));
        Servers->WriteString(kSec, QStringLiteral("FTP-User"), QStringLiteral("anna"));
        // The four passwords differ from each other, so a failing search names the field whose
        // content got out.
        WriteProtected(*Servers, kSec, QStringLiteral("FTP-Pass"), QStringLiteral("FtpGeheim1"));
        WriteProtected(*Servers, kSec, QStringLiteral("Boss-Pass"), QStringLiteral("BossGeheim2"));
        WriteProtected(*Servers, kSec, QStringLiteral("SQL-Pass"), QStringLiteral("SqlGeheim3"));
        WriteProtected(*Servers, kSec, QStringLiteral("Boss-L-Pass"), QStringLiteral("LokGeheim4"));
        Servers->WriteString(kSec, QStringLiteral("Boss-Site"), QStringLiteral("http://alt:9000"));
        // The comparisons before and after a dialog read the file itself, so the values must be on
        // disk before a form opens. Tests that add keys of their own call UpdateFile again for the
        // same reason.
        Servers->UpdateFile();
        Main->WriteString(kInit, QStringLiteral("VoiceName"), QStringLiteral("German"));
        Main->WriteString(kInit, QStringLiteral("VoiceOut"), QStringLiteral("Out A"));
        Main->WriteString(kInit, QStringLiteral("VoiceGuide"), QStringLiteral("1"));
        Main->UpdateFile();
    }
    void TearDown() override {
        // The form goes first, while the sink and the texts it uses still exist. The global sink
        // pointer is cleared next, because it points at a member of this fixture and would dangle
        // once the fixture is destroyed.
        Form.reset();
        SetStatusSink(nullptr);
        ResetTextsForTests();
    }
    // Can be called again within a test. The new form is then built from the same ini objects and
    // fakes while the old one still exists, and the old one is deleted on assignment; what a fake
    // has kept, such as a running speech thread, carries over.
    void Open(bool WithVoice = true, bool WithAudio = true) {
        Form = std::make_unique<TFormSettings>(*Servers, *Main, kSec, TSettingsState::TInUse{},
                                               WithVoice ? &Voice : nullptr, WithAudio ? &Audio : nullptr);
        Form->show();
        // Focus needs an active window: without one, focusWidget() is null and hasFocus() is
        // false. The event pass that follows delivers the show and focus events before the test
        // goes on.
        QApplication::setActiveWindow(Form.get());
        QCoreApplication::processEvents();
    }
    // Has to come before Focus for a control on another page, because Qt gives no focus to a
    // widget that is not visible.
    void Page(QWidget *P) {
        Form->PageCtrlSet->setCurrentWidget(P);
        QCoreApplication::processEvents();
    }
    void Focus(QWidget *W) {
        // The Tab reason makes this look like keyboard navigation. It matters for text fields:
        // QLineEdit selects its whole text on Tab focus, so keys typed next replace the content
        // instead of adding to it.
        W->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    // Waits (bounded) until the speech thread has carried out N commands.
    bool Processed(int N) {
        // N is the total since the thread was started, not a number of new commands. A test that
        // has waited for 1 therefore waits for 2 after its next command. If the total is already
        // reached the loop is skipped; after five seconds the answer is false, so a stuck thread
        // fails the test rather than hanging it.
        QElapsedTimer t;
        t.start();
        while (Voice.Thread->Processed() < N && t.elapsed() < 5000)
            QThread::msleep(2);
        return Voice.Thread->Processed() >= N;
    }
    // Reads the raw file rather than going through TIniFile, so a rewrite that keeps the values
    // but changes order or line ends counts as a change too.
    QByteArray Bytes(const QString &Name) {
        QFile f(Dir.File(Name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    TSpokenSink Sink;
    TFakeVoice Voice;
    TFakeAudio Audio;
    // Declared after the fakes and before Form. Members are destroyed in reverse order, so the
    // form, which works on references to these objects, goes before them.
    std::unique_ptr<TIniFile> Servers, Main;
    std::unique_ptr<TFormSettings> Form;
};

TEST_F(SettingsForm, EveryTextKeyIsInBothLanguageFiles) {
    for (const char *lang : {"de", "en"}) {
        QFile f(QStringLiteral(KV_TEST_SOURCE_DIR "/data/Language/") + QLatin1String(lang) + QStringLiteral(".txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const TTextTable table = TTextTable::FromMainText(QString::fromUtf8(f.readAll()));
        // Missing keys are collected first and reported together, so one run names the whole gap
        // of a language instead of its first key.
        QStringList missing;
        for (const QString &k : TFormSettings::TextKeys())
            if (!table.Contains(k))
                missing << k;
        EXPECT_TRUE(missing.isEmpty()) << lang << ": " << missing.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(SettingsForm, ChoosingAVoiceTakesEffectAtOnceAndCancelKeepsTheStoredName) {
    // The thread must exist before the form is built, as the form takes voice, rate and volume
    // from it. From here the commands are counted: the voice change is 1, the probe text 2, the
    // rate change 3.
    Voice.Start();
    Open();
    EXPECT_EQ(Voice.AskedLang, QStringList{QStringLiteral("de")});
    // The voice shown by its German name; its own name is what the voice guide takes.
    EXPECT_EQ(Form->TabPrefSpeak->ComboSpkVoice->currentText(), QStringLiteral("Deutsch"));
    // The combo box keeps two names per entry. The item text is the translated one, "Deutsch"; the
    // item data is the name the speech thread knows, "German". For "Austrian" the shown text is
    // the voice name itself.
    EXPECT_EQ(Form->TabPrefSpeak->ComboSpkVoice->currentData().toString(), QStringLiteral("German"));
    EXPECT_TRUE(Form->TabPrefSpeak->ComboSpkVoice->isEnabled());
    Page(Form->TabPrefSpeak);
    Focus(Form->TabPrefSpeak->ComboSpkVoice);
    // Opening the form and focusing the box have already spoken; clearing leaves just what the key
    // press causes.
    Sink.Spoken.clear();
    // Down moves from the first entry, German, to the second, Austrian.
    QTest::keyClick(Form->TabPrefSpeak->ComboSpkVoice, Qt::Key_Down);
    ASSERT_TRUE(Processed(1));
    EXPECT_EQ(Voice.Thread->VoiceName(), QStringLiteral("Austrian"));
    EXPECT_TRUE(Sink.Spoken.join(QLatin1Char('|')).contains(QStringLiteral("Stimme Austrian.")))
        << Sink.Spoken.join(QLatin1Char('|')).toStdString();
    // The next text is spoken with it.
    Voice.Thread->QueueSpeak(QStringLiteral("Probe"), false);
    ASSERT_TRUE(Processed(2));
    QElapsedTimer t;
    t.start();
    QString usedVoice;
    // A command counted as processed need not have reached the recorder yet, so this loop waits
    // separately for the text to appear, again for at most five seconds.
    while (usedVoice.isEmpty() && t.elapsed() < 5000) {
        {
            // The speech thread writes these lists, so they are read under their lock. The inner
            // block ends before the sleep, which releases the lock and lets the thread add its
            // text.
            QMutexLocker l(&Voice.Texts->Lock);
            // Texts and Voices run in parallel: the entry at the same index is the voice the text
            // was spoken with. As long as the probe is not found usedVoice stays empty and the
            // loop goes on.
            const int i = int(Voice.Texts->Texts.indexOf(QStringLiteral("Probe")));
            if (i >= 0)
                usedVoice = Voice.Texts->Voices.value(i);
        }
        QThread::msleep(2);
    }
    EXPECT_EQ(usedVoice, QStringLiteral("Austrian"));

    // Escape: the voice stays for this run, the file keeps the old name.
    const QByteArray before = Bytes(QStringLiteral("Kalvora.ini"));
    QTest::keyClick(Form->TabPrefSpeak->ComboSpkVoice, Qt::Key_Escape);
    EXPECT_EQ(Form->result(), QDialog::Rejected);
    EXPECT_EQ(Bytes(QStringLiteral("Kalvora.ini")), before);
    // Cancel does not take back what was changed live; it just leaves the file as it was. Thread
    // and file now disagree: Austrian here, German on disk.
    EXPECT_EQ(Voice.Thread->VoiceName(), QStringLiteral("Austrian"));

    // Opened again and saved: the thread's values are stored.
    Open();
    // The file still says German, so Austrian in the box shows that a running thread takes
    // precedence over the stored name.
    EXPECT_EQ(Form->TabPrefSpeak->ComboSpkVoice->currentText(), QStringLiteral("Austrian"));
    Page(Form->TabPrefSpeak);
    Focus(Form->TabPrefSpeak->TrackSpkSpd);
    // One step to the right takes the rate from the thread's 3 to 4.
    QTest::keyClick(Form->TabPrefSpeak->TrackSpkSpd, Qt::Key_Right);
    ASSERT_TRUE(Processed(3));
    EXPECT_EQ(Voice.Thread->Rate(), 4);
    EXPECT_EQ(Sink.Spoken.last(), QStringLiteral("Tempo 4."));
    Focus(Form->ButtonSave);
    QTest::keyClick(Form->ButtonSave, Qt::Key_Space);
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    // A new TIniFile reads what is really on disk. Asking Main instead would also accept values
    // that had been set in memory but not written.
    TIniFile disk(Dir.File(QStringLiteral("Kalvora.ini")), false);
    EXPECT_EQ(disk.ReadString(kInit, QStringLiteral("VoiceName"), QString()), QStringLiteral("Austrian"));
    EXPECT_EQ(disk.ReadInteger(kInit, QStringLiteral("VoiceSpd"), 0), 4);
    EXPECT_EQ(disk.ReadString(kInit, QStringLiteral("VoiceOut"), QString()), QStringLiteral("Out A"));
}

TEST_F(SettingsForm, WithoutASpeechThreadTheVoiceControlsDoNothing) {
    // With VoiceGuide off and no call to Voice.Start, SpeechThread() returns null, so the sliders
    // can show nothing but the stored values, here the rate 7.
    Main->WriteString(kInit, QStringLiteral("VoiceGuide"), QStringLiteral("0"));
    Main->WriteInteger(kInit, QStringLiteral("VoiceSpd"), 7);
    Main->UpdateFile();
    Open();
    EXPECT_FALSE(Form->TabPrefSpeak->ComboSpkChan->isEnabled());
    EXPECT_FALSE(Form->TabPrefSpeak->TrackSpkSpd->isEnabled());
    EXPECT_EQ(Form->TabPrefSpeak->TrackSpkSpd->value(), 7);
    // Choosing by handler (the controls are disabled) changes nothing.
    Form->TabPrefSpeak->ComboSpkChan->setCurrentIndex(1);
    // Disabled controls take no keys, so the index is set in code and the handler is called
    // directly. This proves that the handler itself copes with the missing thread and does not
    // depend on the disabled state.
    Form->TabPrefSpeak->ComboSpkChanSelect();
    Form->TabPrefSpeak->TrackSpkSpd->setValue(-2);
    // Opening may speak other things; what must be absent is the announcement of a newly chosen
    // speech output.
    for (const QString &s : Sink.Spoken)
        EXPECT_FALSE(s.startsWith(QStringLiteral("Sprachausgabe auf"))) << s.toStdString();
    Form->ButtonSaveClick();
    TIniFile disk(Dir.File(QStringLiteral("Kalvora.ini")), false);
    EXPECT_EQ(disk.ReadString(kInit, QStringLiteral("VoiceOut"), QString()), QStringLiteral("Out A"));
    EXPECT_EQ(disk.ReadString(kInit, QStringLiteral("VoiceName"), QString()), QStringLiteral("German"));
    // The slider stands at -2 by now, yet 7 is kept: without a thread the four voice values are
    // not taken from the controls.
    EXPECT_EQ(disk.ReadInteger(kInit, QStringLiteral("VoiceSpd"), 0), 7);
    // The default passed here is true, the opposite of what is expected, so a key missing from the
    // file fails the check as well.
    EXPECT_FALSE(disk.ReadBool(kInit, QStringLiteral("VoiceGuide"), true));

    // Ticking the box starts the voice at once and enables its controls.
    Open();
    Page(Form->TabPrefSpeak);
    Focus(Form->TabPrefSpeak->CheckSpkInit);
    // The stored value was off, so Space ticks the box. That calls InitVoice, which starts a
    // thread in the fake, and the controls can then be enabled because there is a thread to act
    // on.
    QTest::keyClick(Form->TabPrefSpeak->CheckSpkInit, Qt::Key_Space);
    EXPECT_EQ(Voice.Inits, 1);
    EXPECT_TRUE(Form->TabPrefSpeak->ComboSpkChan->isEnabled());
    EXPECT_EQ(Sink.Spoken.last(), Form->TabPrefSpeak->CheckSpkInit->toolTip() + QStringLiteral(", angehakt"));
}

TEST_F(SettingsForm, PasswordsAreMaskedAndNeverSpokenOrShown) {
    Open();
    const QStringList secrets = {"FtpGeheim1", "BossGeheim2", "SqlGeheim3", "LokGeheim4"};
    for (QLineEdit *e : {Form->TabPrefCommon->EditPass, Form->TabPrefRB->EditBossPass, Form->TabPrefRB->EditSQLPass,
                         Form->TabPrefExtended->EditRBLocPW})
        EXPECT_EQ(e->echoMode(), QLineEdit::Password) << e->objectName().toStdString();
    EXPECT_EQ(Form->TabPrefCommon->EditPass->text(), QStringLiteral("FtpGeheim1"));
    // Walk every page with Tab, and type into one password field.
    for (QWidget *p : QList<QWidget *>{Form->TabPrefCommon, Form->TabPrefRB, Form->TabPrefSpeak, Form->TabPrefAudio,
                                       Form->TabPrefExtended}) {
        Page(p);
        // The focused widget is looked up again for each key, as Tab moves the focus on. When
        // nothing has the focus the form itself gets the key. Whatever is announced on the way
        // collects in Sink for the search below.
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Form.get(), Qt::Key_Tab);
    }
    Page(Form->TabPrefRB);
    Focus(Form->TabPrefRB->EditBossPass);
    // A password field is announced by its hint and the state "ausgefüllt" in place of its
    // content. The address field checked next shows the contrast: there the content is spoken.
    EXPECT_EQ(Sink.Spoken.last(), Form->TabPrefRB->EditBossPass->toolTip() + QStringLiteral(", ausgefüllt"));
    // The Tab focus has selected the stored password, so typing replaces it. The last check of
    // this test relies on that: it expects exactly the new password, not the old one with the new
    // one appended.
    QTest::keyClicks(Form->TabPrefRB->EditBossPass, QStringLiteral("NeuGeheim5"));
    Focus(Form->TabPrefRB->EditBossSite);
    EXPECT_EQ(Sink.Spoken.last(), Form->TabPrefRB->EditBossSite->toolTip() + QStringLiteral(": http://alt:9000"));
    Focus(Form->ButtonSave);
    QTest::keyClick(Form->ButtonSave, Qt::Key_Space);
    ASSERT_EQ(Form->result(), QDialog::Accepted);
    const QStringList heard = Sink.Spoken + Sink.Panels;
    // Guards the search itself: with an empty or tiny list the loop below would pass without
    // having examined anything.
    ASSERT_GT(heard.size(), 20);
    for (const QString &s : heard)
        for (const QString &secret : secrets + QStringList{QStringLiteral("NeuGeheim5")})
            EXPECT_FALSE(s.contains(secret)) << s.toStdString();
    const QString log = Dir.ReadText(QStringLiteral("Kalvora.log"));
    const QString servers = Dir.ReadText(QStringLiteral("Servers.ini"));
    for (const QString &secret : secrets + QStringList{QStringLiteral("NeuGeheim5")}) {
        EXPECT_FALSE(log.contains(secret));
        EXPECT_FALSE(servers.contains(secret));
    }
    TIniFile disk(Dir.File(QStringLiteral("Servers.ini")), false);
    // The password is absent from the file as plain text but can be read back, so it was stored in
    // protected form and not lost.
    EXPECT_EQ(ReadProtected(disk, kSec, QStringLiteral("Boss-Pass"), QString()), QStringLiteral("NeuGeheim5"));
}

TEST_F(SettingsForm, TheRootListIsAnnouncedByItsSelectedLine) {
    Servers->WriteString(kSec, QStringLiteral("Root-Count"), QStringLiteral("1"));
    Servers->WriteString(kSec, QStringLiteral("Root1-Ftp"), QStringLiteral("/musik/"));
    Servers->WriteString(kSec, QStringLiteral("Root1-Drive"), QStringLiteral("E:\\Musik\\"));
    Servers->UpdateFile();
    Open();
    auto *list = Form->findChild<QListWidget *>(QStringLiteral("LBRoots"));
    ASSERT_NE(list, nullptr);
    Focus(list);
    QCoreApplication::processEvents();
    // The spoken line joins the two stored paths with the separator of the list. The row has no
    // third value, so nothing follows the drive path.
    EXPECT_EQ(Sink.Spoken.last(), QStringLiteral("/musik/  |  E:\\Musik\\"));
}

TEST_F(SettingsForm, EscapeDiscardsEveryChange) {
    Open();
    // Both files are read before the first change, so the later comparison covers the whole
    // editing session including the way it ends.
    const QByteArray servers = Bytes(QStringLiteral("Servers.ini")), main = Bytes(QStringLiteral("Kalvora.ini"));
    Focus(Form->TabPrefCommon->EditHost);
    QTest::keyClicks(Form->TabPrefCommon->EditHost, QStringLiteral("x"));
    Focus(Form->TabPrefCommon->RBSFTP);
    QTest::keyClick(Form->TabPrefCommon->RBSFTP, Qt::Key_Space);
    // Choosing SFTP sets the port to 22. Checking this before Escape proves that there was a real
    // change to discard.
    EXPECT_EQ(Form->TabPrefCommon->SpinPort->value(), 22);
    QTest::keyClick(Form->TabPrefCommon->RBSFTP, Qt::Key_Escape);
    EXPECT_EQ(Form->result(), QDialog::Rejected);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Bytes(QStringLiteral("Servers.ini")), servers);
    EXPECT_EQ(Bytes(QStringLiteral("Kalvora.ini")), main);
}

// Enter on the focused "Speichern" saves as Space does; Enter in a field
// saves nothing (the buttons are no default buttons).
TEST_F(SettingsForm, EnterPressesTheFocusedButtonButNeverSavesFromAField) {
    Open();
    Focus(Form->TabPrefCommon->EditHost);
    QTest::keyClick(Form->TabPrefCommon->EditHost, Qt::Key_Return);
    // The Enter key of the number block is a key of its own in Qt, with its own modifier, and is
    // tried separately from Return.
    QTest::keyClick(Form->TabPrefCommon->EditHost, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(Form->isVisible());
    // An open dialog already has the result Rejected, since that is its initial value. The
    // visibility check before it is therefore what shows that the dialog has not been closed; this
    // one rules out Accepted.
    EXPECT_EQ(Form->result(), QDialog::Rejected);
    Focus(Form->ButtonSave);
    QTest::keyClick(Form->ButtonSave, Qt::Key_Return);
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_FALSE(Form->isVisible());
}

// Space or Enter on a choice button says the choice, also on the one that
// is chosen already; Enter chooses as Space does.
TEST_F(SettingsForm, SpaceOrEnterOnAChoiceButtonSaysTheChoice) {
    Open();
    Form->PageCtrlSet->setCurrentWidget(Form->TabPrefAudio);
    // The format in use is chosen; another one is not.
    QRadioButton *on = nullptr, *off = nullptr;
    // The checked button goes to on, and off ends as the last unchecked one. With rbOGG checked,
    // for example, off is first rbMP3 and then rbACM.
    for (QRadioButton *rb : {Form->TabPrefAudio->rbOGG, Form->TabPrefAudio->rbMP3, Form->TabPrefAudio->rbACM})
        (rb->isChecked() ? on : off) = rb;
    ASSERT_TRUE(on && off);
    // The order of the cases matters. The first two press the button already chosen, the third
    // moves the choice to the other one, and the fourth presses that one again, now as the chosen
    // button.
    const struct {
        QRadioButton *Button;
        int Key;
    } cases[] = {{on, Qt::Key_Space}, {on, Qt::Key_Return}, {off, Qt::Key_Return}, {off, Qt::Key_Space}};
    for (const auto &c : cases) {
        Focus(c.Button);
        ASSERT_TRUE(c.Button->hasFocus());
        // Focusing describes the button as well, so its text is dropped here; otherwise the count
        // below could include the focus announcement.
        Sink.Spoken.clear();
        QTest::keyClick(c.Button, Qt::Key(c.Key));
        QCoreApplication::processEvents();
        EXPECT_TRUE(c.Button->isChecked()) << c.Button->text().toStdString() << " " << c.Key;
        EXPECT_TRUE(Form->isVisible());
        const QString all = Sink.Spoken.join(QLatin1Char('|'));
        // The description is built after the key press and so contains the chosen state. Exactly
        // one occurrence is required: 0 would mean silence, 2 that the click and the key handling
        // both spoke.
        EXPECT_EQ(all.count(DescribeControl(c.Button, true)), 1) << c.Button->text().toStdString() << " " << c.Key
                                                                 << ": " << all.toStdString();
    }
}

TEST_F(SettingsForm, ModeButtonsSwitchTheFileServerFields) {
    Servers->WriteString(kSec, QStringLiteral("FTPS"), QStringLiteral("1"));
    Servers->UpdateFile();
    Open();
    EXPECT_TRUE(Form->TabPrefCommon->Check_FTPS->isChecked());
    Focus(Form->TabPrefCommon->RBLocal);
    QTest::keyClick(Form->TabPrefCommon->RBLocal, Qt::Key_Space);
    // Local mode needs no server, so host and password are locked, the host is shown empty and the
    // root becomes "/". The form has to remember the host meanwhile, because switching to SFTP
    // below brings "ftp.sender" back.
    EXPECT_EQ(Form->TabPrefCommon->EditHost->text(), QString());
    EXPECT_FALSE(Form->TabPrefCommon->EditHost->isEnabled());
    EXPECT_FALSE(Form->TabPrefCommon->EditPass->isEnabled());
    EXPECT_EQ(Form->TabPrefCommon->EditFtpRoot->text(), QStringLiteral("/"));
    EXPECT_EQ(Form->TabPrefCommon->EditHost->toolTip(), Tr(QStringLiteral("Set-FTL-Host-Hint")));
    Form->ModeClick(smSFTP);
    EXPECT_EQ(Form->TabPrefCommon->EditHost->text(), QStringLiteral("ftp.sender"));
    EXPECT_EQ(Form->TabPrefCommon->SpinPort->value(), 22);
    EXPECT_FALSE(Form->TabPrefCommon->Check_FTPS->isEnabled());
    // SFTP locks the FTPS box but leaves its tick, and the save below keeps it. The setting thus
    // survives a detour through modes that do not use it.
    EXPECT_TRUE(Form->TabPrefCommon->Check_FTPS->isChecked());
    Form->ButtonSaveClick();
    TIniFile disk(Dir.File(QStringLiteral("Servers.ini")), false);
    // The key FTP-Passive holds the whole connection mode, not a yes or no; smSFTP is stored there
    // as 3.
    EXPECT_EQ(disk.ReadInteger(kSec, QStringLiteral("FTP-Passive"), 0), 3);
    EXPECT_EQ(disk.ReadInteger(kSec, QStringLiteral("FTP-Port"), 0), 22);
    EXPECT_TRUE(disk.ReadBool(kSec, QStringLiteral("FTPS"), false));
}

TEST_F(SettingsForm, AudioDevicesTakeEffectAtOnce) {
    // The stored output is the second card, so a form that just took the first entry would be
    // noticed. The stored input is in no device list, which forces the fallback to "Mikro 1".
    Main->WriteString(kInit, QStringLiteral("Audioausgabe"), QStringLiteral("Karte 2"));
    Main->WriteString(kInit, QStringLiteral("Audioquelle"), QStringLiteral("Fehlt"));
    Main->UpdateFile();
    const QString file = Dir.File(QStringLiteral("playtrack.mp3"));
    Dir.WriteText(QStringLiteral("playtrack.mp3"), QStringLiteral("x"));
    Audio.FPlayer.Stream = Audio.FPlayer.IsPlaying = true;
    Audio.FPlayer.Pos = 12.5;
    Audio.FPlayer.Local = file;
    Open();
    // At creation: the stored output, a missing input gives the first one.
    EXPECT_EQ(Form->TabPrefAudio->cbOutput->currentText(), QStringLiteral("Karte 2"));
    EXPECT_EQ(Form->TabPrefAudio->cbInput->currentText(), QStringLiteral("Mikro 1"));
    EXPECT_EQ(Audio.OutDevice, QStringLiteral("Karte 2"));
    EXPECT_EQ(Audio.RecDevice, QStringLiteral("Mikro 1"));
    // FreeStream in the fake clears IsPlaying, so a preview freed for the switch must have been
    // resumed for this to hold. The position check that follows excludes a resume from the start.
    EXPECT_TRUE(Audio.FPlayer.IsPlaying);
    EXPECT_EQ(Audio.FPlayer.Pos, 12.5);

    // The other card fails: the preview goes on, on the default output.
    Audio.FPlayer.FailingDevices << QStringLiteral("Karte 1");
    // Drops the calls made while opening. The position is changed to 20 as well, so that the
    // resume of this switch cannot be mistaken for one at 12.5.
    Audio.FPlayer.Calls.clear();
    Audio.FPlayer.Pos = 20;
    Page(Form->TabPrefAudio);
    Focus(Form->TabPrefAudio->cbOutput);
    QTest::keyClick(Form->TabPrefAudio->cbOutput, Qt::Key_Up);
    // The stream is freed before the device changes. "Karte 1" is refused, the empty name opens
    // the default output, and the local copy is loaded again and resumed at 20. The live button is
    // locked during the switch and stays locked because the preview is playing.
    EXPECT_EQ(Audio.FPlayer.Calls, (QStringList{"Free", "LiveBtn:0", "Open:Karte 1", "Open:", "Load:playtrack.mp3",
                                                "Resume:20", "LiveBtn:0"}));
    // The host is told the device really in use, the default with its empty name, not the one that
    // was chosen.
    EXPECT_EQ(Audio.OutDevice, QString());
    // Must be a fatal check, since last() may not be called on an empty list.
    ASSERT_FALSE(Dialogs.Questions.isEmpty());
    EXPECT_EQ(Dialogs.Questions.last().Text, TransLang(QStringLiteral("Set-Err-Aud-Out-Dflt"), {QStringLiteral("Karte 1")}));

    // An input that fails disables recording.
    Audio.FailingInputs << QStringLiteral("Mikro 2");
    Focus(Form->TabPrefAudio->cbInput);
    QTest::keyClick(Form->TabPrefAudio->cbInput, Qt::Key_Down);
    EXPECT_FALSE(Audio.RecordEnabled);
    EXPECT_EQ(Dialogs.Questions.last().Text, Tr(QStringLiteral("Set-Err-Aud-Inp")));

    // Format and level change at once; saving stores the list texts.
    Focus(Form->TabPrefAudio->rbACM);
    QTest::keyClick(Form->TabPrefAudio->rbACM, Qt::Key_Space);
    EXPECT_EQ(Audio.Format, 2);
    Focus(Form->TabPrefAudio->TrackRecVol);
    QTest::keyClick(Form->TabPrefAudio->TrackRecVol, Qt::Key_Right);
    // The level starts at 10, and one step to the right makes 11. It reaches the host at once,
    // before anything is saved.
    EXPECT_EQ(Audio.Volume, 11);
    EXPECT_EQ(Sink.Spoken.last(), QStringLiteral("Aufnahmepegel 11."));
    Form->ButtonSaveClick();
    TIniFile disk(Dir.File(QStringLiteral("Kalvora.ini")), false);
    // The file gets the chosen entry although that card failed and the default is in use; the same
    // goes for "Mikro 2" below. The choice applies again when the device is back.
    EXPECT_EQ(disk.ReadString(kInit, QStringLiteral("Audioausgabe"), QString()), QStringLiteral("Karte 1"));
    EXPECT_EQ(disk.ReadString(kInit, QStringLiteral("Audioquelle"), QString()), QStringLiteral("Mikro 2"));
    EXPECT_EQ(disk.ReadInteger(kInit, QStringLiteral("Encoding"), 0), 2);
    EXPECT_EQ(disk.ReadInteger(kInit, QStringLiteral("RecVolume"), 0), 11);
}

TEST_F(SettingsForm, WithoutAnyRecordingDeviceTheDialogOpensAsQuietlyAsTheProgramStarts) {
    // The default device fails as on a machine without recording devices.
    struct TCase {
        // The two cases differ in whether a device is listed. Recording is disabled in both, but a
        // failure is reported just where there was a device that could fail.
        const char *Name;
        QStringList Inputs;
        bool Reported;
    } cases[] = {
        {"no recording device at all", {}, false},
        {"the listed device fails", {QStringLiteral("Mikro 1")}, true},
    };
    const QString failed = Tr(QStringLiteral("Set-Err-Aud-Inp"));
    for (const TCase &c : cases) {
        Audio.Inputs = c.Inputs;
        // The empty name is the default device. It is what gets tried when the list is empty, so
        // it has to fail as well for the first case to end without recording.
        Audio.FailingInputs = {QString(), QStringLiteral("Mikro 1")};
        // The cases share one fixture, so the traces of the previous one are reset: it left
        // recording disabled, and its dialogs and texts would be counted again.
        Audio.RecordEnabled = true;
        Dialogs.Questions.clear();
        Sink.Spoken.clear();
        Open();
        EXPECT_FALSE(Audio.RecordEnabled) << c.Name;
        // value(0) gives an empty string for an empty list, which is the default device; in the
        // second case it gives "Mikro 1".
        EXPECT_EQ(Audio.Recording.last(), c.Inputs.value(0)) << c.Name;
        bool boxed = false;
        for (const auto &q : Dialogs.Questions)
            boxed = boxed || q.Text == failed;
        EXPECT_EQ(boxed, c.Reported) << c.Name;
        EXPECT_EQ(Sink.Spoken.contains(failed), c.Reported) << c.Name;
        // The total is checked too, so that some other message box would be noticed and not just
        // the known text.
        EXPECT_EQ(Dialogs.Questions.size(), c.Reported ? 1 : 0) << c.Name;
    }
}

// Every value of the state by name, to tell which ones a page changed.
QMap<QString, QString> Values(const TSettingsState &S) {
    // Root rows are turned into their display lines and joined, so that a difference in one row
    // shows up as a difference in one string.
    QStringList roots;
    for (const TRootMap &r : S.Roots.Rows())
        roots << TRootMapEditState::LineText(r);
    auto b = [](bool V) { return QString::number(int(V)); };
    auto n = [](int V) { return QString::number(V); };
    // A new member of the state needs an entry here to be covered by the page test. That test then
    // demands different values in StateToShow and OtherState, and a page, or the list of thread
    // values, that owns the name.
    return {
        {"FTPHost", S.FTPHost},         {"FTPPort", n(S.FTPPort)},       {"FTPMode", n(S.FTPMode)},
        {"FTPS", b(S.FTPS)},            {"FTPUser", S.FTPUser},          {"FTPPass", S.FTPPass},
        {"FTPRoot", S.FTPRoot},         {"FTPInitial", S.FTPInitial},    {"Roots", roots.join(QLatin1Char(';'))},
        {"BossTab", b(S.BossTab)},      {"BossSite", S.BossSite},        {"BossUser", S.BossUser},
        {"BossPass", S.BossPass},       {"SQLHost", S.SQLHost},          {"SQLPort", n(S.SQLPort)},
        {"SQLDB", S.SQLDB},             {"SQLUser", S.SQLUser},          {"SQLPass", S.SQLPass},
        {"RelayRoot", S.RelayRoot},     {"TriggerRoot", S.TriggerRoot},  {"StationLive", S.StationLive},
        {"ShowOnAir", b(S.ShowOnAir)},  {"StartTabOnAir", b(S.StartTabOnAir)}, {"LaunchpadOn", b(S.LaunchpadOn)},
        {"BossLSite", S.BossLSite},     {"BossLUser", S.BossLUser},      {"BossLPass", S.BossLPass},
        {"NPPort", n(S.NPPort)},        {"NPOn", b(S.NPOn)},             {"NPInt", b(S.NPInt)},
        {"VoiceGuide", b(S.VoiceGuide)}, {"VoiceEnabled", b(S.VoiceEnabled)}, {"MouseMove", b(S.MouseMove)},
        {"SpellLevel", n(S.SpellLevel)}, {"Language", S.Language},       {"VoiceRunning", b(S.VoiceRunning)},
        {"VoiceOut", S.VoiceOut},       {"VoiceName", S.VoiceName},      {"VoiceSpd", n(S.VoiceSpd)},
        {"VoiceVol", n(S.VoiceVol)},    {"RecFormat", n(S.RecFormat)},   {"RecVolume", n(S.RecVolume)},
        {"RecInput", S.RecInput},       {"AudioOutput", S.AudioOutput},  {"ShowVU", b(S.ShowVU)},
        {"OpenFtpFolderOnEnter", b(S.OpenFtpFolderOnEnter)}, {"VersUpdRem", b(S.VersUpdRem)},
    };
}

// Two states that differ in every value (the first one's devices are listed).
TSettingsState StateToShow() {
    // The values a page is given to show. They must be ones the controls can hold: "Karte 2" and
    // "Mikro 2" are in the lists of TFakeAudio, since an unlisted input would be replaced by the
    // first one. VoiceRunning is false because the voice page is tested without a host.
    TSettingsState s;
    s.FTPHost = "ftp.gezeigt", s.FTPPort = 2121, s.FTPMode = smPassive, s.FTPS = true;
    s.FTPUser = "anna", s.FTPPass = "Geheim1", s.FTPRoot = "/sender/", s.FTPInitial = "/sender/musik/";
    s.Roots.Add("/musik/", "E:\\Musik\\", QString());
    s.Roots.Add("/jingles/", "E:\\Jingles\\", "/srv/jingles");
    s.BossTab = false, s.BossSite = "http://boss:9000", s.BossUser = "boss", s.BossPass = "Geheim2";
    s.SQLHost = "db", s.SQLPort = 3307, s.SQLDB = "radio", s.SQLUser = "dbu", s.SQLPass = "Geheim3";
    s.RelayRoot = "/relay/", s.TriggerRoot = "/trigger/", s.StationLive = "http://live:8000/";
    s.ShowOnAir = false, s.StartTabOnAir = true, s.LaunchpadOn = true;
    s.BossLSite = "http://lokal:9000", s.BossLUser = "lok", s.BossLPass = "Geheim4";
    s.NPPort = 8123, s.NPOn = true, s.NPInt = true;
    s.VoiceGuide = true, s.VoiceEnabled = true, s.MouseMove = false, s.SpellLevel = 2, s.Language = "en";
    s.VoiceRunning = false, s.VoiceOut = "Out B", s.VoiceName = "Austrian", s.VoiceSpd = -4, s.VoiceVol = 40;
    s.RecFormat = 2, s.RecVolume = 33, s.RecInput = "Mikro 2", s.AudioOutput = "Karte 2";
    s.ShowVU = false, s.OpenFtpFolderOnEnter = true, s.VersUpdRem = false;
    return s;
}
TSettingsState OtherState() {
    // The state that Pull writes into. Its flags are the reverse of those above and its other
    // values differ too, so an untouched value can be told from a pulled one. These values are not
    // shown on a page and so may name devices that no list contains.
    TSettingsState s;
    s.FTPHost = "ftp.anders", s.FTPPort = 2222, s.FTPMode = smAuto, s.FTPS = false;
    s.FTPUser = "bert", s.FTPPass = "Anders1", s.FTPRoot = "/anders/", s.FTPInitial = "/anders/start/";
    s.Roots.Add("/anders/", "F:\\Anders\\", QString());
    s.BossTab = true, s.BossSite = "http://anders:9000", s.BossUser = "chef", s.BossPass = "Anders2";
    s.SQLHost = "db2", s.SQLPort = 3308, s.SQLDB = "archiv", s.SQLUser = "dbv", s.SQLPass = "Anders3";
    s.RelayRoot = "/r/", s.TriggerRoot = "/t/", s.StationLive = "http://anderslive/";
    s.ShowOnAir = true, s.StartTabOnAir = false, s.LaunchpadOn = false;
    s.BossLSite = "http://nah:9000", s.BossLUser = "nah", s.BossLPass = "Anders4";
    s.NPPort = 8124, s.NPOn = false, s.NPInt = false;
    s.VoiceGuide = false, s.VoiceEnabled = false, s.MouseMove = true, s.SpellLevel = 1, s.Language = "de";
    s.VoiceRunning = true, s.VoiceOut = "Out C", s.VoiceName = "Swiss", s.VoiceSpd = 5, s.VoiceVol = 70;
    s.RecFormat = 0, s.RecVolume = 12, s.RecInput = "Mikro 9", s.AudioOutput = "Karte 9";
    s.ShowVU = true, s.OpenFtpFolderOnEnter = false, s.VersUpdRem = true;
    return s;
}

TEST_F(SettingsForm, EachPagePullsBackWhatItShowedAndNothingElse) {
    const QMap<QString, QString> shown = Values(StateToShow()), other = Values(OtherState());
    // Precondition of the whole test: a value equal in both states would pass whether or not a
    // page wrote it. The loop names the offending key.
    for (auto it = shown.begin(); it != shown.end(); ++it)
        ASSERT_NE(it.value(), other.value(it.key())) << it.key().toStdString();
    // The pages are used on their own here, without the dialog, so what comes back is the work of
    // the page and not of the form around it.
    TSettingsCommonPage common(nullptr);
    TSettingsPlayoutPage playout;
    TSettingsVoicePage voice(nullptr, QStringLiteral("en"));
    TSettingsAudioPage audio(&Audio);
    TSettingsExtendedPage extended;
    const struct {
        const char *Name;
        ISettingsPage *Page;
        QStringList Owned;
    } pages[] = {
        {"common", &common,
         {"FTPHost", "FTPPort", "FTPMode", "FTPS", "FTPUser", "FTPPass", "FTPRoot", "FTPInitial", "Roots"}},
        {"playout", &playout,
         {"BossTab", "BossSite", "BossUser", "BossPass", "SQLHost", "SQLPort", "SQLDB", "SQLUser", "SQLPass",
          "RelayRoot", "TriggerRoot", "StationLive"}},
        {"voice", &voice, {"VoiceGuide", "VoiceEnabled", "MouseMove", "SpellLevel", "Language", "VoiceRunning"}},
        {"audio", &audio, {"RecFormat", "RecVolume", "RecInput", "AudioOutput"}},
        {"extended", &extended,
         {"ShowOnAir", "StartTabOnAir", "LaunchpadOn", "BossLSite", "BossLUser", "BossLPass", "NPPort", "NPOn",
          "NPInt", "ShowVU", "OpenFtpFolderOnEnter", "VersUpdRem"}},
    };
    // Without a speech thread its four values stay as stored (they are the thread's own).
    QStringList owners = {"VoiceOut", "VoiceName", "VoiceSpd", "VoiceVol"};
    for (const auto &p : pages) {
        p.Page->Show(StateToShow());
        // Starts anew from the other state for each page. After Pull the owned values must be the
        // shown ones and the rest unchanged: FTPPort comes back as 2121 from the common page and
        // must stay 2222 after the playout page.
        TSettingsState pulled = OtherState();
        p.Page->Pull(pulled);
        const QMap<QString, QString> got = Values(pulled);
        for (auto it = got.begin(); it != got.end(); ++it) {
            const bool own = p.Owned.contains(it.key());
            EXPECT_EQ(it.value(), own ? shown.value(it.key()) : other.value(it.key()))
                << p.Name << ": " << it.key().toStdString() << (own ? " not pulled back" : " pulled, not its own");
        }
        owners << p.Owned;
    }
    // Every value belongs to a page.
    for (const QString &k : shown.keys())
        EXPECT_TRUE(owners.contains(k)) << k.toStdString();
}

TEST_F(SettingsForm, ShowingTheValuesChangesNothingLive) {
    // The bars start elsewhere than the values shown; only the presenter's moves are live changes.
    Voice.Start();
    Open();
    // Rate and volume come from the values Voice.Start gave the thread. Setting the sliders to
    // them moves them in code, and that must not count as a change by the user.
    EXPECT_EQ(Form->TabPrefSpeak->TrackSpkSpd->value(), 3);
    EXPECT_EQ(Form->TabPrefSpeak->TrackSpkVol->value(), 90);
    EXPECT_EQ(Form->TabPrefAudio->TrackRecVol->value(), 10);
    // Still the start value, so SetRecVolume was not called even though the slider now shows 10.
    EXPECT_EQ(Audio.Volume, -1);
    // Looks for the exact announcements a user's move to these values would cause. Other texts
    // spoken while opening are allowed.
    for (const QString &s : Sink.Spoken + Sink.Panels)
        for (const QString &live : {TransLang(QStringLiteral("Set-Sel-Spk-Spd"), {3}),
                                    TransLang(QStringLiteral("Set-Sel-Spk-Vol"), {90}),
                                    TransLang(QStringLiteral("Set-Sel-Aud-RVol"), {10})})
            EXPECT_NE(s, live);
    // What the thread was handed before a probe text is done once the probe is spoken.
    Voice.Thread->QueueSpeak(QStringLiteral("Probe"), false);
    ASSERT_TRUE(Processed(1));
    QElapsedTimer t;
    t.start();
    bool spoken = false;
    while (!spoken && t.elapsed() < 5000) {
        {
            QMutexLocker l(&Voice.Texts->Lock);
            spoken = Voice.Texts->Texts.contains(QStringLiteral("Probe"));
        }
        QThread::msleep(2);
    }
    ASSERT_TRUE(spoken);
    // The probe is the one command counted. Had opening sent the rate to the thread, for instance,
    // the count would be 2 here.
    EXPECT_EQ(Voice.Thread->Processed(), 1);
}

// The output switch, case by case.
TEST(OutputSwitch, CarriesOnWhatPlayed) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("playtrack.ogg"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    // Each row gives the state before the switch to device "B" and the full list of calls
    // expected. A local copy wins over the live address: the paused row has both and loads the
    // file. The live button ends enabled just in that row, where an address exists and nothing is
    // playing.
    struct TCase {
        const char *Name;
        bool Stream, Playing;
        QString Local, Live;
        QStringList Failing;
        // True while the dialog is being built. A stream without a local copy is then stopped by
        // StopUrlStream before it is freed, and the button goes to 1 instead of 0 until the live
        // stream has taken over.
        bool AtCreation;
        // Ok says that some output is open, FellBack that it is the default after "B" had failed.
        // If the default fails too, both are false and nothing is loaded or resumed.
        bool Ok, FellBack;
        QStringList Calls;
    } cases[] = {
        {"local preview continues", true, true, file, "", {}, false, true, false,
         {"Free", "LiveBtn:0", "Open:B", "Load:playtrack.ogg", "Resume:42", "LiveBtn:0"}},
        {"paused preview stays stopped", true, false, file, "http://live", {}, false, true, false,
         {"Free", "LiveBtn:0", "Open:B", "Load:playtrack.ogg", "Stopped", "LiveBtn:1"}},
        {"url stream: the live stream takes over", true, true, "", "http://live", {}, false, true, false,
         {"Free", "LiveBtn:0", "Open:B", "Live:http://live", "LiveBtn:0"}},
        {"url stream at creation is stopped first", true, true, "", "http://live", {}, true, true, false,
         {"StopUrl", "Free", "LiveBtn:1", "Open:B", "Live:http://live", "LiveBtn:0"}},
        {"url stream without live url", true, true, "", "", {}, false, true, false, {"Free", "LiveBtn:0", "Open:B"}},
        {"failing device falls back to the default", true, true, file, "", {"B"}, false, true, true,
         {"Free", "LiveBtn:0", "Open:B", "Open:", "Load:playtrack.ogg", "Resume:42", "LiveBtn:0"}},
        {"nothing opens", true, true, file, "", {"B", ""}, false, false, false, {"Free", "LiveBtn:0", "Open:B", "Open:"}},
        {"no stream, nothing to carry on", false, false, "", "", {}, false, true, false, {"Open:B"}},
    };
    for (const TCase &c : cases) {
        // A new player per case, so neither the calls nor the flags of one row reach the next.
        TFakePlayer p;
        p.Stream = c.Stream;
        p.IsPlaying = c.Playing;
        // The position that has to reappear in "Resume:42"; the paused row does not use it and
        // expects "Stopped" instead.
        p.Pos = 42;
        p.Local = c.Local;
        p.FailingDevices = c.Failing;
        const TOutputSwitchResult r = ReopenOutput(p, QStringLiteral("B"), c.Live, c.AtCreation);
        EXPECT_EQ(r.Ok, c.Ok) << c.Name;
        EXPECT_EQ(r.FellBack, c.FellBack) << c.Name;
        EXPECT_EQ(p.Calls, c.Calls) << c.Name << ": " << p.Calls.join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace

// Ctrl+Tab and Ctrl+Shift+Tab from inside a field say the new page and its
// control, each line once, and the page never again after its control.
TEST_F(SettingsForm, APageKeySaysThePageAndItsControlOnce) {
    Open();
    QWidget *const pages[] = {Form->TabPrefCommon, Form->TabPrefRB, Form->TabPrefSpeak, Form->TabPrefAudio,
                              Form->TabPrefExtended};
    Focus(Form->TabPrefCommon->EditHost);
    ASSERT_TRUE(Form->TabPrefCommon->EditHost->hasFocus());
    // Three steps forward and two back. With Shift held Qt reports the Tab key as Key_Backtab, so
    // the way back needs that key together with both modifiers.
    const struct {
        int Key;
        Qt::KeyboardModifiers Mods;
    } keys[] = {{Qt::Key_Tab, Qt::ControlModifier},
                {Qt::Key_Tab, Qt::ControlModifier},
                {Qt::Key_Tab, Qt::ControlModifier},
                {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
                {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier}};
    for (const auto &k : keys) {
        // The key goes to whatever control has the focus after the previous step, so each page
        // change starts from inside a page, as it does for a user.
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        Sink.Spoken.clear();
        QTest::keyClick(focus, Qt::Key(k.Key), k.Mods);
        QCoreApplication::processEvents();
        const QString page = Form->PageCtrlSet->currentWidget()->toolTip();
        const QString all = Sink.Spoken.join(QLatin1Char('|'));
        // The hint of the page is its spoken name. It is looked up after the key, so it belongs to
        // the page that was reached.
        EXPECT_EQ(all.count(page), 1) << all.toStdString();
        // Something must have been spoken, and the page may stand in the last line only if that is
        // the single line. Page then control passes, as does the page alone; control then page
        // fails.
        EXPECT_FALSE(Sink.Spoken.isEmpty() || (Sink.Spoken.last().contains(page) && Sink.Spoken.size() > 1))
            << all.toStdString();
        EXPECT_TRUE(std::find(std::begin(pages), std::end(pages), Form->PageCtrlSet->currentWidget()) != std::end(pages));
    }
}
