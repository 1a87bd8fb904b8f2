// The profile manager's rules on real INI files, and its dialog driven by keys.
#include "core/settings/serverprofiles.h"
#include "core/texts/status.h"
#include "platform/inifile.h"
#include "settings/ui/profileform.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Answers input boxes; "=" keeps the proposed text. Records the proposals.
class TProposalDialogs : public TScriptedDialogs {
public:
    // With "=" at the head of the script Value is left alone and true is returned, so the caller
    // gets its own proposal back. The base is not reached then, so the "=" has to be removed here,
    // or it would answer the next box too.
    bool InputQuery(const QString &Caption, const QString &Prompt, QString &Value) override {
        Proposals << Value;
        if (!InputAnswers.isEmpty() && InputAnswers.first() == QLatin1String("=")) {
            InputAnswers.removeFirst();
            return true;
        }
        return TScriptedDialogs::InputQuery(Caption, Prompt, Value);
    }
    QStringList Proposals;
};

// Records status messages as the voice would speak them.
class TSpokenSink : public IStatusSink {
public:
    QString PanelText() const override { return FText; }
    void SetPanelText(const QString &Text) override { FText = Text; }
    bool SpeechToggleOn() const override { return true; }
    bool SpeechExists() const override { return true; }
    // Only the text is kept; the flag that comes with it plays no part in these tests.
    void Speak(const QString &Text, bool) override { Spoken << Text; }
    bool OnAirLocal() const override { return false; }
    QStringList Spoken;

private:
    QString FText;
};

// The location tests have a TFakeHost of their own; the unnamed namespaces keep the two apart if
// both files are linked into one program.
class TFakeHost : public IProfileFormHost {
public:
    // Only noted. The fake writes no "ActiveServer" and changes no state, so what a test sees
    // after a switch is the form's own doing.
    void SwitchProfile(const QString &Name) override { Switched << Name; }
    // Returns EditOk, which is false at the start: an edit counts as cancelled unless a test says
    // otherwise.
    bool EditProfile(const QString &Name) override {
        Edited << Name;
        return EditOk;
    }
    void ActiveRenamed(const QString &Name) override { Renamed << Name; }
    QStringList Switched, Edited, Renamed;
    bool EditOk = false;
};

// Fixture with two profiles: Studio, the active one with host, password and presets file, and Test
// with nothing but a host.
class ProfileManager : public ::testing::Test {
protected:
    void SetUp() override {
        SetStatusSink(&Sink);
        SetStatusAcc(0);
        Servers = std::make_unique<TIniFile>(Dir.File(QStringLiteral("Servers.ini")), false);
        Main = std::make_unique<TIniFile>(Dir.File(QStringLiteral("Kalvora.ini")), false);
        const QString st = ProfileSectionName(QStringLiteral("Studio"));
        Servers->WriteString(st, QStringLiteral("FTP-Host"), QStringLiteral("ftp.example"));
        // The value itself contains "=", so a copy that cut it at the wrong place would show in
        // the duplicate test.
        Servers->WriteString(st, QStringLiteral("FTP-Pass"), QStringLiteral("PROT:abc=="));
        Servers->WriteString(st, QStringLiteral("Preset-File"), QStringLiteral("Presets_Studio.ini"));
        Servers->WriteString(ProfileSectionName(QStringLiteral("Test")), QStringLiteral("FTP-Host"),
                             QStringLiteral("test.example"));
        // Brings the profiles to disk, where OnDisk and DiskProfiles look with readers of their
        // own.
        Servers->UpdateFile();
        Main->WriteString(QStringLiteral("Init"), QStringLiteral("ActiveServer"), QStringLiteral("Studio"));
        Main->UpdateFile();
        // The state is given the two open files, the active name and the drive root. New writes
        // that root into "Datei-Root" of a fresh profile.
        State = std::make_unique<TProfileManagerState>(*Servers, *Main, QStringLiteral("Studio"),
                                                       QStringLiteral("E:\\"));
    }
    void TearDown() override { SetStatusSink(nullptr); }
    // What another reader of the files sees.
    QString OnDisk(const QString &File, const QString &Sec, const QString &Key) {
        TIniFile f(Dir.File(File), false);
        return f.ReadString(Sec, Key, QStringLiteral("<none>"));
    }
    QStringList DiskProfiles() {
        // The names come in alphabetical order, not in file order: after Test is renamed to Probe
        // it stands before Studio.
        TIniFile f(Dir.File(QStringLiteral("Servers.ini")), false);
        return ListServerProfiles(f);
    }

    TProgramDir Dir;
    TProposalDialogs Dlg;
    TSpokenSink Sink;
    std::unique_ptr<TIniFile> Servers, Main;
    // Declared last and so destroyed first, before the two files it works on and before the folder
    // that holds them.
    std::unique_ptr<TProfileManagerState> State;
};

// A name goes into a section header and into the file name "Presets_<name>.ini". This is why "]"
// is refused as well as path parts, wildcards, control characters and a dot at the end.
TEST_F(ProfileManager, NewNamesAreCheckedAndNewProfilesGetTheirKeys) {
    struct TCase {
        const char *Name, *Key;
    } refused[] = {
        {"", "Profile-Empty-Msg"},         {"   ", "Profile-Empty-Msg"},      {"studio", "Profile-Exists-Msg"},
        {" TEST ", "Profile-Exists-Msg"},  {"a/b", "Profile-BadName-Msg"},    {"..\\x", "Profile-BadName-Msg"},
        {"..", "Profile-BadName-Msg"},     {"x]y", "Profile-BadName-Msg"},    {"a:b", "Profile-BadName-Msg"},
        {"Name.", "Profile-BadName-Msg"},  {"tab\there", "Profile-BadName-Msg"}, {"a*?", "Profile-BadName-Msg"},
    };
    // " TEST " is reported as existing, so the blanks are cut and the case is ignored before the
    // comparison. A refusal gives the key of a text, not the text.
    for (const TCase &c : refused) {
        const TProfileResult r = State->New(QString::fromUtf8(c.Name));
        EXPECT_FALSE(r.Done) << c.Name;
        EXPECT_EQ(r.Key, QLatin1String(c.Key)) << c.Name;
    }
    // None of the twelve refusals may have left a section behind.
    EXPECT_EQ(DiskProfiles(), (QStringList{QStringLiteral("Studio"), QStringLiteral("Test")}));

    // Only the outer blanks go; the one inside "Abend Studio" stays, in the section as well as in
    // the presets file name. Arg carries the trimmed name for the message.
    const TProfileResult r = State->New(QStringLiteral("  Abend Studio  "));
    EXPECT_TRUE(r.Done);
    EXPECT_EQ(r.Key, QStringLiteral("Profile-New-OK-Msg"));
    EXPECT_EQ(r.Arg, QStringLiteral("Abend Studio"));
    const QString sec = ProfileSectionName(QStringLiteral("Abend Studio"));
    TIniFile disk(Dir.File(QStringLiteral("Servers.ini")), false);
    // The comparison covers the order too. "FTP-Host" and "FTP-Pass" are not among the keys, so a
    // new profile starts without them.
    EXPECT_EQ(disk.ReadSection(sec),
              (QStringList{"StationID", "FTP-Port", "FTP-Passive", "FTP-Root", "FTP-Initial", "Datei-Def-Root",
                           "Datei-Root", "Preset-File"}));
    EXPECT_EQ(disk.ReadString(sec, QStringLiteral("Datei-Root"), QString()), QStringLiteral("E:\\"));
    EXPECT_EQ(disk.ReadString(sec, QStringLiteral("Preset-File"), QString()),
              QStringLiteral("Presets_Abend Studio.ini"));
}

// The copy takes over each key as text, the password included, and then gets a presets file of its
// own.
TEST_F(ProfileManager, DuplicateCopiesEveryKeyButThePresetsFile) {
    EXPECT_EQ(TProfileManagerState::DuplicateProposal(QStringLiteral("Studio")), QStringLiteral("Studio-2"));
    const TProfileResult r = State->Duplicate(QStringLiteral("Studio"), QStringLiteral("Studio-2"));
    EXPECT_TRUE(r.Done);
    EXPECT_EQ(r.Key, QStringLiteral("Profile-Dup-OK-Msg"));
    const QString sec = ProfileSectionName(QStringLiteral("Studio-2"));
    EXPECT_EQ(OnDisk(QStringLiteral("Servers.ini"), sec, QStringLiteral("FTP-Host")), QStringLiteral("ftp.example"));
    EXPECT_EQ(OnDisk(QStringLiteral("Servers.ini"), sec, QStringLiteral("FTP-Pass")), QStringLiteral("PROT:abc=="));
    // With the copied value both profiles would share "Presets_Studio.ini", and a change to the
    // presets of one would show in the other.
    EXPECT_EQ(OnDisk(QStringLiteral("Servers.ini"), sec, QStringLiteral("Preset-File")),
              QStringLiteral("Presets_Studio-2.ini"));
    EXPECT_EQ(OnDisk(QStringLiteral("Servers.ini"), ProfileSectionName(QStringLiteral("Studio")),
                     QStringLiteral("Preset-File")),
              QStringLiteral("Presets_Studio.ini"));
    // A second copy under the same name is refused.
    EXPECT_EQ(State->Duplicate(QStringLiteral("Studio"), QStringLiteral("STUDIO-2")).Key,
              QStringLiteral("Profile-Exists-Msg"));
}

TEST_F(ProfileManager, RenameRules) {
    // Case alone: nothing happens, nothing is reported.
    TProfileResult r = State->Rename(QStringLiteral("Studio"), QStringLiteral("STUDIO"));
    // A third outcome beside success and refusal: Done is false and Key is empty, so a caller must
    // not take "not done" as a reason to show a message.
    EXPECT_FALSE(r.Done);
    EXPECT_TRUE(r.Key.isEmpty());
    EXPECT_EQ(State->Rename(QStringLiteral("Studio"), QStringLiteral("test")).Key,
              QStringLiteral("Profile-Exists-Msg"));
    EXPECT_EQ(State->Rename(QStringLiteral("Studio"), QStringLiteral("../etc")).Key,
              QStringLiteral("Profile-BadName-Msg"));
    // Another profile: the active one stays.
    r = State->Rename(QStringLiteral("Test"), QStringLiteral("Probe"));
    EXPECT_TRUE(r.Done);
    // Renaming Test must not touch the entry of the main file, which names Studio.
    EXPECT_EQ(OnDisk(QStringLiteral("Kalvora.ini"), QStringLiteral("Init"), QStringLiteral("ActiveServer")),
              QStringLiteral("Studio"));
    EXPECT_EQ(DiskProfiles(), (QStringList{QStringLiteral("Probe"), QStringLiteral("Studio")}));
    // The active profile: [Init] "ActiveServer" follows at once; keys move along.
    r = State->Rename(QStringLiteral("Studio"), QStringLiteral(" Haupt "));
    EXPECT_TRUE(r.Done);
    // The state's own note of the active name has to follow along with the file. Otherwise the
    // rule that guards the active profile against deletion would look for a name that is gone.
    EXPECT_EQ(State->Active(), QStringLiteral("Haupt"));
    EXPECT_EQ(OnDisk(QStringLiteral("Kalvora.ini"), QStringLiteral("Init"), QStringLiteral("ActiveServer")),
              QStringLiteral("Haupt"));
    EXPECT_EQ(DiskProfiles(), (QStringList{QStringLiteral("Haupt"), QStringLiteral("Probe")}));
    // Unlike a copy, a renamed profile keeps its presets file under the old name, so its presets
    // stay with it.
    EXPECT_EQ(OnDisk(QStringLiteral("Servers.ini"), ProfileSectionName(QStringLiteral("Haupt")),
                     QStringLiteral("Preset-File")),
              QStringLiteral("Presets_Studio.ini"));
}

// Two rules guard a deletion: the active profile stays, whatever the case of the name given, and
// so does the last one.
TEST_F(ProfileManager, DeleteRules) {
    EXPECT_EQ(State->Delete(QStringLiteral("studio")).Key, QStringLiteral("Profile-NoDelActive-Msg"));
    TProfileResult r = State->Delete(QStringLiteral("Test"));
    EXPECT_TRUE(r.Done);
    EXPECT_EQ(DiskProfiles(), QStringList{QStringLiteral("Studio")});
    // The only profile left (here not the active one) cannot go either.
    TProfileManagerState other(*Servers, *Main, QStringLiteral("Elsewhere"), QStringLiteral("E:\\"));
    // The second state names an active profile that does not exist. Only so can Studio get past
    // the rule for the active profile and reach the one for the last.
    EXPECT_EQ(other.Delete(QStringLiteral("Studio")).Key, QStringLiteral("Profile-NoDelLast-Msg"));
    EXPECT_EQ(DiskProfiles(), QStringList{QStringLiteral("Studio")});
}

// One run through the dialog in which each step starts from the list, the selection and the active
// profile left by the step before.
TEST_F(ProfileManager, DialogByKeys) {
    TFakeHost host;
    // Declared after the host it refers to, so the form is destroyed first.
    TProfileForm f(*State, host);
    f.show();
    // Keyboard focus in Qt belongs to the active window; the Tab steps below depend on it.
    QApplication::setActiveWindow(&f);
    ASSERT_EQ(f.List()->count(), 2);
    EXPECT_EQ(f.Selected(), QStringLiteral("Studio"));
    // Down speaks the newly selected profile.
    QTest::keyClick(f.List(), Qt::Key_Down);
    EXPECT_EQ(f.Selected(), QStringLiteral("Test"));
    ASSERT_FALSE(Sink.Spoken.isEmpty());
    EXPECT_EQ(Sink.Spoken.last(), QStringLiteral("Profile-Sel-Msg")); // no language file here: the key
    // Back to Studio, since the button works on the selected line: with Test selected the proposal
    // would not be "Studio-2".
    QTest::keyClick(f.List(), Qt::Key_Up);

    // Duplicate by keys: Tab twice to the button, Space; the proposal is taken.
    Dlg.InputAnswers << QStringLiteral("=");
    QTest::keyClick(f.List(), Qt::Key_Tab);
    ASSERT_NE(f.focusWidget(), nullptr);
    // QTest sends a key to the widget it is given and does not follow the focus, so the widget has
    // to be asked for again after each Tab.
    QTest::keyClick(f.focusWidget(), Qt::Key_Tab);
    // Fixes the tab order. If a control were put in between, Space would press another button.
    ASSERT_EQ(f.focusWidget()->objectName(), QStringLiteral("BtnDup"));
    QTest::keyClick(f.focusWidget(), Qt::Key_Space);
    EXPECT_EQ(Dlg.Proposals, QStringList{QStringLiteral("Studio-2")});
    EXPECT_EQ(DiskProfiles(), (QStringList{"Studio", "Studio-2", "Test"}));
    // The copy is selected at once, which the deletion below uses: it works on "Studio-2" without
    // choosing a line.
    EXPECT_EQ(f.Selected(), QStringLiteral("Studio-2"));
    // Reported in a box as well as spoken.
    ASSERT_FALSE(Dlg.Questions.isEmpty());
    EXPECT_EQ(Dlg.Questions.last().Text, QStringLiteral("Profile-Dup-OK-Msg"));

    // Delete asks; No keeps it, Yes removes it.
    Dlg.Answers << mrNo;
    f.BtnDelClick();
    EXPECT_EQ(DiskProfiles().size(), 3);
    Dlg.Answers << mrYes;
    f.BtnDelClick();
    EXPECT_EQ(DiskProfiles(), (QStringList{"Studio", "Test"}));
    EXPECT_EQ(f.Selected(), QStringLiteral("Studio"));

    // Activate another profile goes through the host; the active one is refused.
    f.BtnActivateClick();
    // The selection is on Studio, which is active, so the host must not be asked at all.
    EXPECT_TRUE(host.Switched.isEmpty());
    // Row 1 is Test again, as the copy between the two is gone.
    f.List()->setCurrentRow(1);
    f.BtnActivateClick();
    EXPECT_EQ(host.Switched, QStringList{QStringLiteral("Test")});
    // The title names the active profile and has to follow the switch while the dialog is open.
    EXPECT_TRUE(f.windowTitle().endsWith(QStringLiteral(" - Test")));
    // Editing a profile that is not active switches nothing.
    f.List()->setCurrentRow(0);
    // The edit now counts as confirmed. Even so Switched keeps its single entry, because Test has
    // become the active profile and Studio is merely edited.
    host.EditOk = true;
    f.BtnEditClick();
    EXPECT_EQ(host.Edited, QStringList{QStringLiteral("Studio")});
    EXPECT_EQ(host.Switched.size(), 1);

    // Esc closes.
    QTest::keyClick(f.List(), Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
}

} // namespace
