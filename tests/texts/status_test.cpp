// Status messages and focus announcements as the user meets them: what the
// status panel shows and what the voice guide is asked to say.
#include "widgets/focusannounce.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <thread>

namespace {

class TRecordingSink : public IStatusSink {
public:
    struct Said {
        QString Text;
        bool Purge;
        bool operator==(const Said &O) const { return Text == O.Text && Purge == O.Purge; }
    };
    QString PanelText() const override { return Panel; }
    void SetPanelText(const QString &Text) override { Panel = Text; }
    bool SpeechToggleOn() const override { return Toggle; }
    bool SpeechExists() const override { return Thread; }
    void Speak(const QString &Text, bool Purge) override { Spoken.append({Text, Purge}); }
    bool OnAirLocal() const override { return Local; }

    QString Panel;
    bool Toggle = true, Thread = true, Local = false;
    QList<Said> Spoken;
};

std::ostream &operator<<(std::ostream &os, const TRecordingSink::Said &s) {
    return os << '"' << s.Text.toStdString() << '"' << (s.Purge ? " purge" : "");
}

const char *kTexts = "0=fehlt\n"
                     "FTP-Func-Dir-Up=Ordner nach oben\n"
                     "FEnt-Ctrl-Text-0=, leer\n"
                     "FEnt-Ctrl-Text-1=, Inhalt: %s\n"
                     "FEnt-Ctrl-Bool-0=, nicht aktiviert\n"
                     "FEnt-Ctrl-Bool-1=, aktiviert\n"
                     "FEnt-Ctrl-Track=, Position %d\n"
                     "FEnt-Ctrl-Masked-0=, leer\n"
                     "FEnt-Ctrl-Masked-1=, ausgefüllt\n"
                     "Char-Tab=Tabulator\nChar-Comma=Komma\nChar-Colon=Doppelpunkt\nChar-Semicolon=Semikolon\n"
                     "Char-Pipe=Strich\nChar-Space=Leerzeichen\nChar-Period=Punkt\nChar-Exclam=Ausrufezeichen\n"
                     "Char-Question=Fragezeichen\nChar-Hyphen=Bindestrich\nChar-Underscore=Unterstrich\n"
                     "Char-Slash=Schrägstrich\nChar-Backslash=Rückstrich\nChar-At=At\nChar-Percent=Prozent\n";

class StatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetTextsForTests();
        QDir().mkpath(Prog.File(QStringLiteral("Language")));
        Prog.WriteText(QStringLiteral("Language/de.txt"), QString::fromUtf8(kTexts));
        ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
        SetStatusSink(&Sink);
        SetStatusAcc(0);
        SetSpellLevel(0);
        // A window a test before opened holds the purge until a key, which
        // no test gives at its end.
        HoldSpeechPurge(false);
    }
    void TearDown() override {
        FieldFocusReset();
        SetStatusSink(nullptr);
        ResetTextsForTests();
    }
    TProgramDir Prog;
    TRecordingSink Sink;
};

TEST_F(StatusTest, NewThenAppendedMessages) {
    StatusNew(QStringLiteral("A"));
    EXPECT_EQ(Sink.Panel, QStringLiteral("A"));
    StatusAdd(QStringLiteral("B"), true); // nothing appended yet: B replaces A
    EXPECT_EQ(Sink.Panel, QStringLiteral("B"));
    StatusAdd(QStringLiteral("C"), true);
    EXPECT_EQ(Sink.Panel, QStringLiteral("B | C"));
    EXPECT_EQ(StatusAcc(), 2);
    const QList<TRecordingSink::Said> want = {{QStringLiteral("A"), true}, {QStringLiteral("B"), false},
                                              {QStringLiteral("C"), false}};
    EXPECT_EQ(Sink.Spoken, want);
}

// What one key makes the program say is heard once: a text said for the key
// is not said again (also with another text between, also as the focus),
// a window's title is left out where a line of the key said it, and a line
// that only repeats the title is dropped; the next key starts afresh.
TEST_F(StatusTest, OneKeysLinesAreSaidOnce) {
    enum TStep { New, Focus, Title, Key };
    const struct {
        const char *Name;
        QList<std::pair<TStep, const char *>> Steps;
        QStringList Heard;
    } cases[] = {
        {"A B A", {{Key, ""}, {New, "A"}, {New, "B"}, {New, "A"}}, {"A", "B"}},
        {"focus, outcome, focus",
         {{Key, ""}, {Focus, "Liste"}, {New, "Gespeichert"}, {Focus, "Liste"}},
         {"Liste", "Gespeichert"}},
        {"page, control, page", {{Key, ""}, {New, "Seite 2"}, {Focus, "Feld"}, {New, "Seite 2"}}, {"Seite 2", "Feld"}},
        {"again after the next key", {{Key, ""}, {New, "A"}, {Key, ""}, {New, "A"}}, {"A", "A"}},
        {"opened, then its title", {{Key, ""}, {New, "Kommando-Assistent geöffnet"}, {Title, "Kommando-Assistent"}},
         {"Kommando-Assistent geöffnet"}},
        {"waiting, then the title that holds it",
         {{Key, ""}, {New, "Warte auf RadioBOSS"}, {Title, "Zeitplaner - Warte auf RadioBOSS"}},
         {"Warte auf RadioBOSS", "Zeitplaner"}},
        {"the title, then a part of it",
         {{Key, ""}, {Title, "Zeitplaner - Warte auf RadioBOSS"}, {New, "Warte auf RadioBOSS"}, {New, "Zeitplaner"}},
         {"Zeitplaner - Warte auf RadioBOSS"}},
        {"the title, then a line that holds more",
         {{Key, ""}, {Title, "Serverprofile"}, {Focus, "Liste der Serverprofile"}},
         {"Serverprofile", "Liste der Serverprofile"}},
    };
    for (const auto &c : cases) {
        SetStatusSink(&Sink);
        Sink.Spoken.clear();
        for (const auto &[step, text] : c.Steps) {
            const QString t = QString::fromUtf8(text);
            switch (step) {
            case New: StatusNew(t); break;
            case Focus: SpeakFocusText(t); break;
            case Title: SayWindowTitle(t); break;
            case Key: SpeechInput(); break;
            }
        }
        QStringList heard;
        for (const auto &s : Sink.Spoken)
            heard << s.Text;
        EXPECT_EQ(heard, c.Heard) << c.Name;
    }
}

// Outside a key's output a text is not said again right after itself; a
// new listener never heard it, and hears it (a watcher's news said to the
// window before is news to the one that follows).
TEST_F(StatusTest, ATextRightAfterItselfIsSaidOnceToEachListener) {
    const struct {
        const char *Name;
        bool NewListener;
        QStringList Heard; // by the listener of the second text
    } cases[] = {
        {"the same listener", false, {}},
        {"a new listener", true, {"1 neue Nachricht"}},
    };
    for (const auto &c : cases) {
        SetStatusSink(&Sink);
        StatusNew(QStringLiteral("1 neue Nachricht"));
        TRecordingSink next;
        if (c.NewListener)
            SetStatusSink(&next);
        TRecordingSink &second = c.NewListener ? next : Sink;
        second.Spoken.clear();
        StatusNew(QStringLiteral("1 neue Nachricht"));
        QStringList heard;
        for (const auto &h : second.Spoken)
            heard << h.Text;
        EXPECT_EQ(heard, c.Heard) << c.Name;
        SetStatusSink(&Sink);
    }
}

// A key's output is heard whole: its first line cuts off what was being said
// before the key; what follows (the focus after the outcome, a page's
// control after the page) is queued behind it.
TEST_F(StatusTest, OnlyAKeysFirstLineCutsOff) {
    SpeechInput();
    StatusNew(QStringLiteral("Die Aufnahme startet, bitte warten"));
    SpeakFocusText(QStringLiteral("Moderationsordner"));
    StatusNew(QStringLiteral("Liste der Moderationen"));
    SpeechInput();
    SpeakFocusText(QStringLiteral("Musikordner"));
    const QList<TRecordingSink::Said> want = {{QStringLiteral("Die Aufnahme startet, bitte warten"), true},
                                              {QStringLiteral("Moderationsordner"), false},
                                              {QStringLiteral("Liste der Moderationen"), false},
                                              {QStringLiteral("Musikordner"), true}};
    EXPECT_EQ(Sink.Spoken, want);
}

// While a window closes, the focus coming back is kept until what the close
// did is said; the last focus kept is then shown and said, once. A window
// opened meanwhile drops it.
TEST_F(StatusTest, TheOutcomeOfACloseIsSaidBeforeTheFocus) {
    SpeechInput();
    DeferFocusSpeech(true);
    StatusFocus(QStringLiteral("Sendeliste"));
    SpeakFocusText(QStringLiteral("Musikordner"));
    Sink.Panel = QStringLiteral("Musikordner, Evening.mp3");
    StatusFocus(QStringLiteral("Musikordner, Evening.mp3"));
    StatusAdd(QStringLiteral("Tag-Editor geschlossen."), true);
    EXPECT_TRUE(FocusSpeechDeferred());
    DeferFocusSpeech(false);
    EXPECT_FALSE(FocusSpeechDeferred());
    QStringList heard;
    for (const auto &s : Sink.Spoken)
        heard << s.Text;
    EXPECT_EQ(heard, (QStringList{QStringLiteral("Tag-Editor geschlossen."), QStringLiteral("Musikordner, Evening.mp3")}));
    EXPECT_EQ(Sink.Panel, QStringLiteral("Musikordner, Evening.mp3"));

    // Nested: only the last end says it; an end without saying drops it.
    Sink.Spoken.clear();
    SpeechInput();
    DeferFocusSpeech(true);
    DeferFocusSpeech(true);
    StatusFocus(QStringLiteral("Liste"));
    DeferFocusSpeech(false);
    EXPECT_TRUE(Sink.Spoken.isEmpty());
    DeferFocusSpeech(false, false);
    EXPECT_TRUE(Sink.Spoken.isEmpty());
    StatusFocus(QStringLiteral("Liste"));
    EXPECT_EQ(Sink.Spoken.size(), 1);
}

// A change that waits on a peer holds the focus line that comes meanwhile
// until its outcome: then the caller says the focus anew. The presenter's
// next key ends the hold at once: that key's focus is said as it comes, the
// old one never.
TEST_F(StatusTest, AFocusHeldForAnOutcomeIsSaidAnewOrDroppedByTheNextKey) {
    const struct {
        const char *Name;
        bool FocusCame; // a focus line came while the change waited
        bool KeyCame;   // the presenter pressed a key meanwhile
        bool Again;     // the caller is to say the focus anew
    } cases[] = {{"focus kept, no key", true, false, true},
                 {"nothing kept", false, false, false},
                 {"focus kept, then a key", true, true, false},
                 {"a key, nothing kept", false, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Sink.Spoken.clear();
        SpeechInput();
        const TFocusHold hold = HoldFocusForOutcome();
        if (c.FocusCame)
            StatusFocus(QStringLiteral("Sendeliste, 7"));
        EXPECT_TRUE(Sink.Spoken.isEmpty());
        if (c.KeyCame) {
            SpeechInput();
            // The key's own focus is said at once.
            StatusFocus(QStringLiteral("Sendeliste, 8"));
            ASSERT_EQ(Sink.Spoken.size(), 1);
            EXPECT_EQ(Sink.Spoken.first().Text, QStringLiteral("Sendeliste, 8"));
        }
        StatusAdd(QStringLiteral("Gestartet."), true);
        EXPECT_EQ(EndFocusHold(hold), c.Again);
        EXPECT_FALSE(FocusSpeechDeferred());
        QStringList heard;
        for (const auto &s : Sink.Spoken)
            heard << s.Text;
        EXPECT_FALSE(heard.contains(QStringLiteral("Sendeliste, 7"))) << heard.join(" / ").toStdString();
        EXPECT_EQ(heard.last(), QStringLiteral("Gestartet."));
    }
}

// A running job's progress line: shown, never spoken itself, its few words
// queued behind what is being said; the next message, appended or not, takes
// the line's place instead of being added to it.
TEST_F(StatusTest, AProgressLineIsShownAndTheNextMessageTakesItsPlace) {
    StatusAdd(QStringLiteral("Start"), true);
    StatusProgress(QStringLiteral("10 %"), QString());
    EXPECT_EQ(Sink.Panel, QStringLiteral("10 %"));
    StatusProgress(QStringLiteral("25 %"), QStringLiteral("ein Viertel"));
    EXPECT_EQ(Sink.Panel, QStringLiteral("25 %"));
    StatusAdd(QStringLiteral("Fertig"), true);
    EXPECT_EQ(Sink.Panel, QStringLiteral("Fertig"));
    StatusAdd(QStringLiteral("mehr"), true);
    EXPECT_EQ(Sink.Panel, QStringLiteral("Fertig | mehr"));
    const QList<TRecordingSink::Said> want = {{QStringLiteral("Start"), false},
                                              {QStringLiteral("ein Viertel"), false},
                                              {QStringLiteral("Fertig"), false},
                                              {QStringLiteral("mehr"), false}};
    EXPECT_EQ(Sink.Spoken, want);

    Sink.Spoken.clear();
    Sink.Toggle = false;
    StatusProgress(QStringLiteral("50 %"), QStringLiteral("die Hälfte"));
    EXPECT_EQ(Sink.Panel, QStringLiteral("50 %"));
    EXPECT_TRUE(Sink.Spoken.isEmpty());
}

TEST_F(StatusTest, FolderUpToggleAndAlwaysSpoken) {
    StatusMsg(QStringLiteral(".."), false, false);
    EXPECT_EQ(Sink.Panel, QStringLiteral("Ordner nach oben"));
    ASSERT_EQ(Sink.Spoken.size(), 1);
    EXPECT_EQ(Sink.Spoken[0].Text, QStringLiteral("Ordner nach oben"));

    Sink.Spoken.clear();
    Sink.Toggle = false;
    StatusMsg(QStringLiteral("still"), false, false);
    EXPECT_TRUE(Sink.Spoken.isEmpty());
    StatusSpeakAlways(QStringLiteral("immer"), false, false);
    ASSERT_EQ(Sink.Spoken.size(), 1);
    EXPECT_EQ(Sink.Spoken[0].Text, QStringLiteral("immer"));

    Sink.Thread = false;
    StatusSpeakAlways(QStringLiteral("ohne Stimme"), false, false);
    EXPECT_EQ(Sink.Spoken.size(), 1);
    EXPECT_EQ(Sink.Panel, QStringLiteral("ohne Stimme"));
}

TEST_F(StatusTest, MessageBoxOnRequest) {
    TScriptedDialogs dialogs;
    StatusMsg(QStringLiteral("Fehler beim Senden"), false, true);
    ASSERT_EQ(dialogs.Questions.size(), 1);
    EXPECT_EQ(dialogs.Questions[0].Text, QStringLiteral("Fehler beim Senden"));
    EXPECT_EQ(dialogs.Questions[0].Buttons, TMsgDlgButtons(mbOK));
}

TEST_F(StatusTest, OnAirKeysFollowTheLocalFlag) {
    EXPECT_EQ(OALKey(QStringLiteral("OAL-Del-Conf-Msg")), QStringLiteral("OAL-Del-Conf-Msg"));
    Sink.Local = true;
    EXPECT_EQ(OALKey(QStringLiteral("OAL-Del-Conf-Msg")), QStringLiteral("OALL-Del-Conf-Msg"));
    EXPECT_EQ(OALKey(QStringLiteral("PCL-OAL-List-Hnt")), QStringLiteral("PCL-OALL-List-Hnt"));
    EXPECT_EQ(OALKey(QStringLiteral("oal-Del")), QStringLiteral("oal-Del"));
    EXPECT_EQ(OALKey(QStringLiteral("PCL-PL-List-Hnt")), QStringLiteral("PCL-PL-List-Hnt"));
}

TEST_F(StatusTest, MessagesFromAWorkerThreadReachTheMainThread) {
    std::thread t([] { StatusNew(QStringLiteral("vom Hintergrund")); });
    t.join();
    EXPECT_TRUE(Sink.Panel.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(Sink.Panel, QStringLiteral("vom Hintergrund"));
}

TEST_F(StatusTest, SpellingLevels) {
    struct Case {
        QString Text;
        int Level;
        bool Pause;
        QString Want;
    };
    const QList<Case> cases = {
        {QStringLiteral("Wort: A, B"), 0, false, QStringLiteral("Wort: A, B")},
        {QStringLiteral("a;b;c"), 0, true, QStringLiteral("a;, b;, c")},
        {QStringLiteral("Wort: A, B"), 1, false, QStringLiteral("Wort Doppelpunkt  A Komma  B")},
        {QStringLiteral("a.b"), 1, false, QStringLiteral("a.b")},
        {QStringLiteral("a.b"), 2, false, QStringLiteral("a Punkt, b")},
        {QStringLiteral("x@y.de"), 2, false, QStringLiteral("x At y Punkt, de")},
        {QStringLiteral("C:\\a b"), 2, false, QStringLiteral("C Doppelpunkt  Rückstrich a Leerzeichen b")},
        {QStringLiteral("$<>`"), 2, false, QStringLiteral("$<>`")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SpellPunctuation(c.Text, c.Level, c.Pause), c.Want) << c.Text.toStdString() << " " << c.Level;
}

// A small dialog with the controls the program's dialogs use.
struct TSmallDialog {
    TSmallDialog() {
        auto *lay = new QVBoxLayout(&Dlg);
        Name = new QLineEdit(QStringLiteral("Studio: A, B"), &Dlg);
        Name->setToolTip(QStringLiteral("Name"));
        Pass = new QLineEdit(QStringLiteral("geheim,123"), &Dlg);
        Pass->setEchoMode(QLineEdit::Password);
        Pass->setToolTip(QStringLiteral("Passwort"));
        Check = new QCheckBox(QStringLiteral("Aktiv"), &Dlg);
        Check->setToolTip(QStringLiteral("Automatisch verbinden"));
        Check->setChecked(true);
        Combo = new QComboBox(&Dlg);
        Combo->setEditable(true);
        Combo->addItems({QStringLiteral("Live"), QStringLiteral("Vorhören")});
        Combo->setToolTip(QStringLiteral("Ausgabe"));
        Slider = new QSlider(Qt::Horizontal, &Dlg);
        Slider->setRange(0, 100);
        Slider->setValue(90);
        Slider->setToolTip(QStringLiteral("Lautstärke"));
        Ok = new QPushButton(QStringLiteral("OK"), &Dlg);
        Ok->setToolTip(QStringLiteral("Speichern"));
        for (QWidget *w : {static_cast<QWidget *>(Name), static_cast<QWidget *>(Pass), static_cast<QWidget *>(Check),
                           static_cast<QWidget *>(Combo), static_cast<QWidget *>(Slider), static_cast<QWidget *>(Ok)}) {
            w->setFocusPolicy(Qt::StrongFocus);
            lay->addWidget(w);
        }
        InstallFormFieldEnter(&Dlg);
    }
    QDialog Dlg;
    QLineEdit *Name, *Pass;
    QCheckBox *Check;
    QComboBox *Combo;
    QSlider *Slider;
    QPushButton *Ok;
};

TEST_F(StatusTest, TabbingThroughADialogSpeaksEachControl) {
    SetSpellLevel(1);
    TSmallDialog d;
    d.Dlg.show();
    QApplication::setActiveWindow(&d.Dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d.Dlg));
    d.Name->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QStringList spoken;
    // The control the dialog opens on is queued behind what its opener said
    // (the window is still opening); each Tab of the presenter cuts off.
    for (const auto &s : Sink.Spoken) {
        EXPECT_EQ(s.Purge, !spoken.isEmpty()) << s;
        spoken << s.Text;
    }
    const QStringList want = {
        QStringLiteral("Name, Inhalt: Studio Doppelpunkt  A Komma  B"),
        QStringLiteral(u"Passwort, ausgefüllt"),
        QStringLiteral("Automatisch verbinden, aktiviert"),
        QStringLiteral("Ausgabe, Inhalt: Live"),
        QStringLiteral(u"Lautstärke, Position 90"),
        QStringLiteral("Speichern"),
    };
    EXPECT_EQ(spoken, want);
    EXPECT_EQ(Sink.Panel, QStringLiteral("Speichern"));
    for (const QString &s : spoken)
        EXPECT_FALSE(s.contains(QStringLiteral("geheim")));
}

TEST_F(StatusTest, WrittenDescriptionsAndMaskedFields) {
    TSmallDialog d;
    SetSpellLevel(2);
    FormFieldEnter(d.Name);
    EXPECT_EQ(Sink.Panel, QStringLiteral("Name, Inhalt: Studio: A, B")); // the panel shows the text as written
    d.Pass->clear();
    EXPECT_EQ(DescribeControl(d.Pass, false), QStringLiteral("Passwort, leer"));
    d.Pass->setText(QStringLiteral("x"));
    d.Pass->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    EXPECT_EQ(DescribeControl(d.Pass, true), QStringLiteral(u"Passwort, ausgefüllt"));
    d.Name->clear();
    EXPECT_EQ(DescribeControl(d.Name, true), QStringLiteral("Name, leer"));
    d.Check->setChecked(false);
    EXPECT_EQ(DescribeControl(d.Check, false), QStringLiteral("Automatisch verbinden, nicht aktiviert"));
    Sink.Toggle = false;
    Sink.Spoken.clear();
    FormFieldEnter(d.Check);
    EXPECT_TRUE(Sink.Spoken.isEmpty());
    EXPECT_EQ(StatusAcc(), 0);
}

// A control without a hint speaks its caption; one with neither says
// nothing, so what is being said is not cut off by an empty text.
TEST_F(StatusTest, AControlWithoutAHintSpeaksItsCaptionOrNothing) {
    QDialog dlg;
    QPushButton save(QStringLiteral("&Speichern"), &dlg);
    QWidget bare(&dlg);
    FormFieldEnter(&save);
    ASSERT_EQ(Sink.Spoken.size(), 1);
    EXPECT_EQ(Sink.Spoken[0].Text, QStringLiteral("Speichern"));
    EXPECT_EQ(Sink.Panel, QStringLiteral("Speichern"));
    Sink.Spoken.clear();
    FormFieldEnter(&bare);
    EXPECT_TRUE(Sink.Spoken.isEmpty());
    EXPECT_EQ(Sink.Panel, QStringLiteral("Speichern"));
}

TEST_F(StatusTest, HighlightIsRestoredAndAFreedControlIsForgotten) {
    SetFieldFocusColor(QColor(Qt::yellow));
    auto *d = new TSmallDialog();
    const QColor base = d->Name->palette().color(QPalette::Base);
    FieldFocusSet(d->Name);
    EXPECT_EQ(d->Name->palette().color(QPalette::Base), QColor(Qt::yellow));
    FieldFocusSet(d->Check); // moving on restores the edit field
    EXPECT_EQ(d->Name->palette().color(QPalette::Base), base);
    EXPECT_EQ(FocusedControl(), d->Check);
    delete d; // the dialog goes while its check box is highlighted
    EXPECT_EQ(FocusedControl(), nullptr);
    FieldFocusReset(); // must not touch the freed control
    QLineEdit other;
    FieldFocusSet(&other);
    EXPECT_EQ(FocusedControl(), &other);
    QLabel *label = new QLabel(QStringLiteral("x"));
    FieldFocusSet(label); // not highlighted, nothing remembered
    EXPECT_EQ(FocusedControl(), nullptr);
    delete label;
    SetFieldFocusColor(QColor());
}

} // namespace
