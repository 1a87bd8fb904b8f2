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

const QString kSec = QStringLiteral("Server:Studio");
const QString kInit = QStringLiteral("Init");

class TSpokenSink : public IStatusSink {
public:
    QString PanelText() const override { return FText; }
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

class TFakeVoice : public IVoiceSettingsHost {
public:
    TSpeakThread *SpeechThread() override { return Thread.get(); }
    void InitVoice() override {
        ++Inits;
        Start();
    }
    QStringList VoiceOutputs() override { return {QStringLiteral("Out A"), QStringLiteral("Out B")}; }
    QStringList Voices(const QString &LangId) override {
        AskedLang << LangId;
        return {QStringLiteral("German"), QStringLiteral("Austrian")};
    }
    void Start() {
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
    void FreeStream() override {
        Calls << QStringLiteral("Free");
        Stream = IsPlaying = false;
    }
    bool OpenOutput(const QString &Device) override {
        Calls << QStringLiteral("Open:") + Device;
        return !FailingDevices.contains(Device);
    }
    bool LoadLocal(const QString &File) override {
        Calls << QStringLiteral("Load:") + QFileInfo(File).fileName();
        Stream = true;
        return true;
    }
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
    void SetLiveEnabled(bool On) override { Calls << QStringLiteral("LiveBtn:%1").arg(On); }
};

class TFakeAudio : public IAudioSettingsHost {
public:
    QStringList OutputDevices() override { return {QStringLiteral("Karte 1"), QStringLiteral("Karte 2")}; }
    QStringList InputDevices() override { return {QStringLiteral("Mikro 1"), QStringLiteral("Mikro 2")}; }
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
    QStringList Recording, FailingInputs;
    bool RecordEnabled = true;
    int Format = -1, Volume = -1;
    QString RecDevice = QStringLiteral("<unset>"), OutDevice = QStringLiteral("<unset>"), Live;
};

class SettingsForm : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
        SetStatusSink(&Sink);
        SetStatusAcc(0);
        Servers = std::make_unique<TIniFile>(Dir.File(QStringLiteral("Servers.ini")), false);
        Main = std::make_unique<TIniFile>(Dir.File(QStringLiteral("Kalvora.ini")), false);
        Servers->WriteString(kSec, QStringLiteral("FTP-Host"), QStringLiteral("ftp.sender"));
        Servers->WriteString(kSec, QStringLiteral("FTP-User"), QStringLiteral("anna"));
        WriteProtected(*Servers, kSec, QStringLiteral("FTP-Pass"), QStringLiteral("FtpGeheim1"));
        WriteProtected(*Servers, kSec, QStringLiteral("Boss-Pass"), QStringLiteral("BossGeheim2"));
        WriteProtected(*Servers, kSec, QStringLiteral("SQL-Pass"), QStringLiteral("SqlGeheim3"));
        WriteProtected(*Servers, kSec, QStringLiteral("Boss-L-Pass"), QStringLiteral("LokGeheim4"));
        Servers->WriteString(kSec, QStringLiteral("Boss-Site"), QStringLiteral("http://alt:9000"));
        Servers->UpdateFile();
        Main->WriteString(kInit, QStringLiteral("VoiceName"), QStringLiteral("German"));
        Main->WriteString(kInit, QStringLiteral("VoiceOut"), QStringLiteral("Out A"));
        Main->WriteString(kInit, QStringLiteral("VoiceGuide"), QStringLiteral("1"));
        Main->UpdateFile();
    }
    void TearDown() override {
        Form.reset();
        SetStatusSink(nullptr);
        ResetTextsForTests();
    }
    void Open(bool WithVoice = true, bool WithAudio = true) {
        Form = std::make_unique<TFormSettings>(*Servers, *Main, kSec, TSettingsState::TInUse{},
                                               WithVoice ? &Voice : nullptr, WithAudio ? &Audio : nullptr);
        Form->show();
        QApplication::setActiveWindow(Form.get());
        QCoreApplication::processEvents();
    }
    void Page(QWidget *P) {
        Form->PageCtrlSet->setCurrentWidget(P);
        QCoreApplication::processEvents();
    }
    void Focus(QWidget *W) {
        W->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    // Waits (bounded) until the speech thread has carried out N commands.
    bool Processed(int N) {
        QElapsedTimer t;
        t.start();
        while (Voice.Thread->Processed() < N && t.elapsed() < 5000)
            QThread::msleep(2);
        return Voice.Thread->Processed() >= N;
    }
    QByteArray Bytes(const QString &Name) {
        QFile f(Dir.File(Name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    TSpokenSink Sink;
    TFakeVoice Voice;
    TFakeAudio Audio;
    std::unique_ptr<TIniFile> Servers, Main;
    std::unique_ptr<TFormSettings> Form;
};

TEST_F(SettingsForm, EveryTextKeyIsInBothLanguageFiles) {
    for (const char *lang : {"de", "en"}) {
        QFile f(QStringLiteral(KV_TEST_SOURCE_DIR "/data/Language/") + QLatin1String(lang) + QStringLiteral(".txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const TTextTable table = TTextTable::FromMainText(QString::fromUtf8(f.readAll()));
        QStringList missing;
        for (const QString &k : TFormSettings::TextKeys())
            if (!table.Contains(k))
                missing << k;
        EXPECT_TRUE(missing.isEmpty()) << lang << ": " << missing.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(SettingsForm, ChoosingAVoiceTakesEffectAtOnceAndCancelKeepsTheStoredName) {
    Voice.Start();
    Open();
    EXPECT_EQ(Voice.AskedLang, QStringList{QStringLiteral("de")});
    EXPECT_EQ(Form->ComboSpkVoice->currentText(), QStringLiteral("German"));
    EXPECT_TRUE(Form->ComboSpkVoice->isEnabled());
    Page(Form->TabPrefSpeak);
    Focus(Form->ComboSpkVoice);
    Sink.Spoken.clear();
    QTest::keyClick(Form->ComboSpkVoice, Qt::Key_Down);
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
    while (usedVoice.isEmpty() && t.elapsed() < 5000) {
        {
            QMutexLocker l(&Voice.Texts->Lock);
            const int i = int(Voice.Texts->Texts.indexOf(QStringLiteral("Probe")));
            if (i >= 0)
                usedVoice = Voice.Texts->Voices.value(i);
        }
        QThread::msleep(2);
    }
    EXPECT_EQ(usedVoice, QStringLiteral("Austrian"));

    // Escape: the voice stays for this run, the file keeps the old name.
    const QByteArray before = Bytes(QStringLiteral("Kalvora.ini"));
    QTest::keyClick(Form->ComboSpkVoice, Qt::Key_Escape);
    EXPECT_EQ(Form->result(), QDialog::Rejected);
    EXPECT_EQ(Bytes(QStringLiteral("Kalvora.ini")), before);
    EXPECT_EQ(Voice.Thread->VoiceName(), QStringLiteral("Austrian"));

    // Opened again and saved: the thread's values are stored.
    Open();
    EXPECT_EQ(Form->ComboSpkVoice->currentText(), QStringLiteral("Austrian"));
    Page(Form->TabPrefSpeak);
    Focus(Form->TrackSpkSpd);
    QTest::keyClick(Form->TrackSpkSpd, Qt::Key_Right);
    ASSERT_TRUE(Processed(3));
    EXPECT_EQ(Voice.Thread->Rate(), 4);
    EXPECT_EQ(Sink.Spoken.last(), QStringLiteral("Tempo 4."));
    Focus(Form->ButtonSave);
    QTest::keyClick(Form->ButtonSave, Qt::Key_Space);
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    TIniFile disk(Dir.File(QStringLiteral("Kalvora.ini")), false);
    EXPECT_EQ(disk.ReadString(kInit, QStringLiteral("VoiceName"), QString()), QStringLiteral("Austrian"));
    EXPECT_EQ(disk.ReadInteger(kInit, QStringLiteral("VoiceSpd"), 0), 4);
    EXPECT_EQ(disk.ReadString(kInit, QStringLiteral("VoiceOut"), QString()), QStringLiteral("Out A"));
}

TEST_F(SettingsForm, WithoutASpeechThreadTheVoiceControlsDoNothing) {
    Main->WriteString(kInit, QStringLiteral("VoiceGuide"), QStringLiteral("0"));
    Main->WriteInteger(kInit, QStringLiteral("VoiceSpd"), 7);
    Main->UpdateFile();
    Open();
    EXPECT_FALSE(Form->ComboSpkChan->isEnabled());
    EXPECT_FALSE(Form->TrackSpkSpd->isEnabled());
    EXPECT_EQ(Form->TrackSpkSpd->value(), 7);
    // Choosing by handler (the controls are disabled) changes nothing.
    Form->ComboSpkChan->setCurrentIndex(1);
    Form->ComboSpkChanSelect();
    Form->TrackSpkSpd->setValue(-2);
    for (const QString &s : Sink.Spoken)
        EXPECT_FALSE(s.startsWith(QStringLiteral("Sprachausgabe auf"))) << s.toStdString();
    Form->ButtonSaveClick();
    TIniFile disk(Dir.File(QStringLiteral("Kalvora.ini")), false);
    EXPECT_EQ(disk.ReadString(kInit, QStringLiteral("VoiceOut"), QString()), QStringLiteral("Out A"));
    EXPECT_EQ(disk.ReadString(kInit, QStringLiteral("VoiceName"), QString()), QStringLiteral("German"));
    EXPECT_EQ(disk.ReadInteger(kInit, QStringLiteral("VoiceSpd"), 0), 7);
    EXPECT_FALSE(disk.ReadBool(kInit, QStringLiteral("VoiceGuide"), true));

    // Ticking the box starts the voice at once and enables its controls.
    Open();
    Page(Form->TabPrefSpeak);
    Focus(Form->CheckSpkInit);
    QTest::keyClick(Form->CheckSpkInit, Qt::Key_Space);
    EXPECT_EQ(Voice.Inits, 1);
    EXPECT_TRUE(Form->ComboSpkChan->isEnabled());
    EXPECT_EQ(Sink.Spoken.last(), Form->CheckSpkInit->toolTip() + QStringLiteral(", angehakt"));
}

TEST_F(SettingsForm, PasswordsAreMaskedAndNeverSpokenOrShown) {
    Open();
    const QStringList secrets = {"FtpGeheim1", "BossGeheim2", "SqlGeheim3", "LokGeheim4"};
    for (QLineEdit *e : {Form->EditPass, Form->EditBossPass, Form->EditSQLPass, Form->EditRBLocPW})
        EXPECT_EQ(e->echoMode(), QLineEdit::Password) << e->objectName().toStdString();
    EXPECT_EQ(Form->EditPass->text(), QStringLiteral("FtpGeheim1"));
    // Walk every page with Tab, and type into one password field.
    for (QWidget *p : {Form->TabPrefCommon, Form->TabPrefRB, Form->TabPrefSpeak, Form->TabPrefAudio,
                       Form->TabPrefExtended}) {
        Page(p);
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Form.get(), Qt::Key_Tab);
    }
    Page(Form->TabPrefRB);
    Focus(Form->EditBossPass);
    EXPECT_EQ(Sink.Spoken.last(), Form->EditBossPass->toolTip() + QStringLiteral(", ausgefüllt"));
    QTest::keyClicks(Form->EditBossPass, QStringLiteral("NeuGeheim5"));
    Focus(Form->EditBossSite);
    EXPECT_EQ(Sink.Spoken.last(), Form->EditBossSite->toolTip() + QStringLiteral(": http://alt:9000"));
    Focus(Form->ButtonSave);
    QTest::keyClick(Form->ButtonSave, Qt::Key_Space);
    ASSERT_EQ(Form->result(), QDialog::Accepted);
    const QStringList heard = Sink.Spoken + Sink.Panels;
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
    EXPECT_EQ(Sink.Spoken.last(), QStringLiteral("/musik/  |  E:\\Musik\\"));
}

TEST_F(SettingsForm, EscapeDiscardsEveryChange) {
    Open();
    const QByteArray servers = Bytes(QStringLiteral("Servers.ini")), main = Bytes(QStringLiteral("Kalvora.ini"));
    Focus(Form->EditHost);
    QTest::keyClicks(Form->EditHost, QStringLiteral("x"));
    Focus(Form->RBSFTP);
    QTest::keyClick(Form->RBSFTP, Qt::Key_Space);
    EXPECT_EQ(Form->SpinPort->value(), 22);
    QTest::keyClick(Form->RBSFTP, Qt::Key_Escape);
    EXPECT_EQ(Form->result(), QDialog::Rejected);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Bytes(QStringLiteral("Servers.ini")), servers);
    EXPECT_EQ(Bytes(QStringLiteral("Kalvora.ini")), main);
}

// Enter on the focused "Speichern" saves as Space does; Enter in a field
// saves nothing (the buttons are no default buttons).
TEST_F(SettingsForm, EnterPressesTheFocusedButtonButNeverSavesFromAField) {
    Open();
    Focus(Form->EditHost);
    QTest::keyClick(Form->EditHost, Qt::Key_Return);
    QTest::keyClick(Form->EditHost, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(Form->result(), QDialog::Rejected);
    Focus(Form->ButtonSave);
    QTest::keyClick(Form->ButtonSave, Qt::Key_Return);
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_FALSE(Form->isVisible());
}

TEST_F(SettingsForm, ModeButtonsSwitchTheFileServerFields) {
    Servers->WriteString(kSec, QStringLiteral("FTPS"), QStringLiteral("1"));
    Servers->UpdateFile();
    Open();
    EXPECT_TRUE(Form->Check_FTPS->isChecked());
    Focus(Form->RBLocal);
    QTest::keyClick(Form->RBLocal, Qt::Key_Space);
    EXPECT_EQ(Form->EditHost->text(), QString());
    EXPECT_FALSE(Form->EditHost->isEnabled());
    EXPECT_FALSE(Form->EditPass->isEnabled());
    EXPECT_EQ(Form->EditFtpRoot->text(), QStringLiteral("/"));
    EXPECT_EQ(Form->EditHost->toolTip(), Tr(QStringLiteral("Set-FTL-Host-Hint")));
    Form->ModeClick(smSFTP);
    EXPECT_EQ(Form->EditHost->text(), QStringLiteral("ftp.sender"));
    EXPECT_EQ(Form->SpinPort->value(), 22);
    EXPECT_FALSE(Form->Check_FTPS->isEnabled());
    EXPECT_TRUE(Form->Check_FTPS->isChecked());
    Form->ButtonSaveClick();
    TIniFile disk(Dir.File(QStringLiteral("Servers.ini")), false);
    EXPECT_EQ(disk.ReadInteger(kSec, QStringLiteral("FTP-Passive"), 0), 3);
    EXPECT_EQ(disk.ReadInteger(kSec, QStringLiteral("FTP-Port"), 0), 22);
    EXPECT_TRUE(disk.ReadBool(kSec, QStringLiteral("FTPS"), false));
}

TEST_F(SettingsForm, AudioDevicesTakeEffectAtOnce) {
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
    EXPECT_EQ(Form->cbOutput->currentText(), QStringLiteral("Karte 2"));
    EXPECT_EQ(Form->cbInput->currentText(), QStringLiteral("Mikro 1"));
    EXPECT_EQ(Audio.OutDevice, QStringLiteral("Karte 2"));
    EXPECT_EQ(Audio.RecDevice, QStringLiteral("Mikro 1"));
    EXPECT_TRUE(Audio.FPlayer.IsPlaying);
    EXPECT_EQ(Audio.FPlayer.Pos, 12.5);

    // The other card fails: the preview goes on, on the default output.
    Audio.FPlayer.FailingDevices << QStringLiteral("Karte 1");
    Audio.FPlayer.Calls.clear();
    Audio.FPlayer.Pos = 20;
    Page(Form->TabPrefAudio);
    Focus(Form->cbOutput);
    QTest::keyClick(Form->cbOutput, Qt::Key_Up);
    EXPECT_EQ(Audio.FPlayer.Calls, (QStringList{"Free", "LiveBtn:0", "Open:Karte 1", "Open:", "Load:playtrack.mp3",
                                                "Resume:20", "LiveBtn:0"}));
    EXPECT_EQ(Audio.OutDevice, QString());
    ASSERT_FALSE(Dialogs.Questions.isEmpty());
    EXPECT_EQ(Dialogs.Questions.last().Text, TransLang(QStringLiteral("Set-Err-Aud-Out-Dflt"), {QStringLiteral("Karte 1")}));

    // An input that fails disables recording.
    Audio.FailingInputs << QStringLiteral("Mikro 2");
    Focus(Form->cbInput);
    QTest::keyClick(Form->cbInput, Qt::Key_Down);
    EXPECT_FALSE(Audio.RecordEnabled);
    EXPECT_EQ(Dialogs.Questions.last().Text, Tr(QStringLiteral("Set-Err-Aud-Inp")));

    // Format and level change at once; saving stores the list texts.
    Focus(Form->rbACM);
    QTest::keyClick(Form->rbACM, Qt::Key_Space);
    EXPECT_EQ(Audio.Format, 2);
    Focus(Form->TrackRecVol);
    QTest::keyClick(Form->TrackRecVol, Qt::Key_Right);
    EXPECT_EQ(Audio.Volume, 11);
    EXPECT_EQ(Sink.Spoken.last(), QStringLiteral("Aufnahmepegel 11."));
    Form->ButtonSaveClick();
    TIniFile disk(Dir.File(QStringLiteral("Kalvora.ini")), false);
    EXPECT_EQ(disk.ReadString(kInit, QStringLiteral("Audioausgabe"), QString()), QStringLiteral("Karte 1"));
    EXPECT_EQ(disk.ReadString(kInit, QStringLiteral("Audioquelle"), QString()), QStringLiteral("Mikro 2"));
    EXPECT_EQ(disk.ReadInteger(kInit, QStringLiteral("Encoding"), 0), 2);
    EXPECT_EQ(disk.ReadInteger(kInit, QStringLiteral("RecVolume"), 0), 11);
}

// The output switch, case by case.
TEST(OutputSwitch, CarriesOnWhatPlayed) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("playtrack.ogg"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    struct TCase {
        const char *Name;
        bool Stream, Playing;
        QString Local, Live;
        QStringList Failing;
        bool AtCreation;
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
        TFakePlayer p;
        p.Stream = c.Stream;
        p.IsPlaying = c.Playing;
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
