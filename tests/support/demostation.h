#pragma once
// The program as a new user starts it: a program folder laid out by
// tools/make-demo (the demo station, its local file server and audio), the
// playout simulator it names, and the real main window made through the
// program's own start path (its constructor reads Kalvora.ini and
// Servers.ini as the program does), shown offscreen. The voice guide is on,
// as at a station with a blind presenter; what it says is recorded instead
// of sounded. Message boxes are the real ones: a test answers them by keys.
//
// Presenter-path tests start here and never set the station up themselves.

#include "mainwindow/shell/mainform.h"
#include "simsupport/playoutsim.h"
#include "support/speechrecorder.h"
#include "support/stallproxy.h"
#include "support/testsupport.h"

#include <QMap>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class QMenu;
class QTabWidget;
class QTreeWidget;

// Settings a test adds to the demo before the program starts, as a station
// would have them in its files: [Section] -> key -> value.
using TIniValues = QMap<QString, QMap<QString, QString>>;

struct TDemoOptions {
    TIniValues MainIni;     // Kalvora.ini
    TIniValues Servers;     // Servers.ini ("Server:Standard" is the demo's profile)
    bool WithSimulator = true; // false: the profile names a playout system that does not answer
};

// The demo's profile on the rig's FTP server (transfer Mode as the profile
// stores it, "FTP-Passive"; Port: the server's, or a relay's in front of it)
// with Root as its folder and the mapping's root, without a preset (the
// demo's folders are not on that server).
void UseRigFtp(TDemoOptions &Options, int Mode, const QString &Port, const QString &Root);
// A folder of the test's own on the rig's FTP server (Tag and the process
// name it), made afresh and open to the rig's servers, holding the playlist
// "Playlists/Show.m3u8" with one entry (E:\Music\Noon.mp3). Empty (with
// the reason as a test failure) when it could not be made.
QString RigFtpShowFolder(const QString &Tag);

// A file's bytes as they lie now (empty when it cannot be read).
QByteArray FileBytes(const QString &Path);

class TDemoStation {
public:
    TDemoStation();
    ~TDemoStation();
    TDemoStation(const TDemoStation &) = delete;
    TDemoStation &operator=(const TDemoStation &) = delete;

    // Lays out the folder and starts the window. False (with the reason as a
    // test failure) when the folder or the simulator could not be made.
    bool Start(const TDemoOptions &Options = {});
    // Ends the window as the program's own close would not: at once, with no
    // questions (what a test left unsaved is dropped).
    void Stop();

    TMainForm &Form() { return *FForm; }
    bool Started() const { return FForm != nullptr; }
    TPlayoutSim &Sim() { return *FSim; }
    const TProgramDir &Dir() const { return FDir; }
    // The demo's file server (a local folder) and a file below it.
    QString Files() const;
    QString File(const QString &Rel) const;

    // Every text the voice guide was asked to say, in order.
    std::shared_ptr<TSpokenTexts> Voice = std::make_shared<TSpokenTexts>();
    // Waits until a text said since the last call contains Part; texts up to
    // it are used up. A failure lists what was said.
    bool Spoken(const QString &Part, int Ms = 10000);
    // What was said since the last call (used up).
    QStringList TakeSpoken();
    // Every text the voice guide was asked to speak since the start, as the
    // speech trace has it: "+ text" queued behind, "! text" cutting off what
    // was being said.
    QStringList Queued() const;

    // Connects the window's track database (on its own thread) with these
    // values and waits for it; False when it did not connect.
    bool ConnectTrackDb(const QString &Host, const QString &Port, const QString &Database, const QString &User,
                        const QString &Password);

    // Waits (bounded) for a state; the event loop runs meanwhile.
    static bool WaitFor(const std::function<bool()> &Done, int Ms = 20000);
    // A key as the presenter presses it on the focused control (or on W).
    void Key(int Key, Qt::KeyboardModifiers Mods = Qt::NoModifier);
    void Key(QWidget *W, int Key, Qt::KeyboardModifiers Mods = Qt::NoModifier);
    void ClickTab(QTabWidget *Tabs, QWidget *Page);
    QWidget *Focus() const;

    // The pop-up menu open now, and a walk with the arrow keys to an item,
    // then Enter.
    static QMenu *OpenMenu();
    bool ChooseInMenu(const QString &ActionName);

    // Modal boxes and dialogs. A key that opens one blocks the test inside the
    // box's own loop, so the answer is arranged first: Then runs once the next
    // modal window is up (within Ms), with that window.
    void OnNextModal(const std::function<void(QWidget *)> &Then, int Ms = 10000);
    // The next box's text into Asked, then Escape once the box has the focus
    // (the presenter's Cancel).
    void EscapeNextBox(QString &Asked, int Ms = 10000);

    // The test's own code inside a handler the program's event loop calls
    // (a modal window's): it may ask the peers directly (the simulator's
    // state) with the thread guard off; the fixture's keys and waits inside
    // it switch the guard on again.
    class TTestCode {
    public:
        TTestCode();
        ~TTestCode();
        TTestCode(const TTestCode &) = delete;
        TTestCode &operator=(const TTestCode &) = delete;

    private:
        bool FWas;
    };
    // A file chosen in Qt's file box as the presenter chooses it: its path
    // in the box's name field, then the box's Open (or Save) button. True
    // once the box took it and closed; false with the reason as a test
    // failure. (The box's selectFile leaves a name field that has the focus
    // as it is, and its accept then waits on with no file.)
    static bool ChooseFile(QWidget *Box, const QString &Path);
    // The text of a message box ("" for another window).
    static QString BoxText(QWidget *Modal);
    // Closes a box that no test answered within this many ms as a failure,
    // so that a forgotten question never hangs the suite.
    static constexpr int kModalGuardMs = 30000;

    // The rows of a list as shown (column 0).
    static QStringList Rows(const QTreeWidget *List);

private:
    class TDriving;
    TProgramDir FDir;
    std::unique_ptr<TPlayoutSim> FSim;
    std::unique_ptr<TMainForm> FForm;
    std::unique_ptr<class TWidgetDialogs> FDialogs;
    QObject *FGuard = nullptr;
};

// A test case over the demo station: Demo is started in SetUp.
class DemoWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Options of the station for this test (override to add settings).
    virtual TDemoOptions Options() const { return {}; }
    TMainForm &F() { return Demo.Form(); }

    TDemoStation Demo;
};

// A test case over the demo station with its profile on the rig's FTP server
// (passive), in a folder of its own (RigFtpShowFolder(Tag): Root), reached
// through a relay (Relay; Gated: it keeps each new client waiting before the
// server until Relay->Open()).
class DemoOnRigFtp : public DemoWindowTest {
protected:
    DemoOnRigFtp(QString Tag, bool Gated) : FTag(std::move(Tag)), FGated(Gated) {}
    void SetUp() override;
    void TearDown() override;
    TDemoOptions Options() const override;

    QString Root;
    std::unique_ptr<TStallProxy> Relay;

private:
    QString FTag;
    bool FGated;
};
