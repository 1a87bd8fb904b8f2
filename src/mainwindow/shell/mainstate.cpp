/*
 * Holds the main window's shared state as plain globals and gives them their start values in one
 * place, ResetMainState. gInit calls it during static initialisation and stands last because the
 * globals of one file are initialised in order of definition. A new value needs its extern, its
 * definition here and a line in ResetMainState, or it carries over from one test to the next.
 */
#include "mainstate.h"

QString StationID, StationLive, FTPHost;
int FTPMode;
QString FTPRoot, FileDefRoot, FileRoot, FTPInitial, RelayRoot, TriggerRoot, UsrUploadDir;
bool BossListeners;
QString BossAlarm;
int NPPort;
bool NPEnabled, NPLocal;
QString ActiveServer, EditServer;

QString LangId;
bool ShowVU, MouseMoveHints, StartTabOnAir, OpenFtpFolderOnEnter;
int RecVolume, RecFormat;
QString RecDevice, OutDevice;
int SampleRate;

quintptr MainHandle;
QString LastSpokenHint;

bool PresetModified;

std::atomic<bool> SearchRunning{false};
std::atomic<bool> SaveBusy{false};
std::atomic<bool> SendBusy{false};
bool Recording, UpdateStarted;

int OnAirPos, RefreshTicks;
QString PlayState, CurFileName;
int CurDuration, CurIntroMs, CurOutroMs;
bool PlayRelayOn, PlayRelayActive;
std::atomic<bool> PlaybackAnswered{false};


QString PlayTrkLocal, PlayTrkFile;
double PlayPosSecs, LastShownSecs;
// CueAuditionPos counts frames of the loaded file, not milliseconds. CurCue is zero-based, while
// the cue controls are numbered from 1.
int PreviewMs, CueAuditionPos, CurCue;
double TagsGain, TagsLufs;
bool TagsVTOrMessage;
quint32 BeepStream;

int ProfileConnectGen;
qint64 LastFTPActivity;

void ResetMainState() {
    StationID = QStringLiteral("Kalvora");
    StationLive.clear();
    FTPHost.clear();
    FTPMode = 0;
    FTPRoot = QStringLiteral("/");
    FileDefRoot = QStringLiteral("E:\\");
    FileRoot = QStringLiteral("E:\\");
    FTPInitial = QStringLiteral("/");
    RelayRoot.clear();
    TriggerRoot.clear();
    UsrUploadDir.clear();
    BossListeners = false;
    BossAlarm.clear();
    NPPort = 8000;
    NPEnabled = false;
    NPLocal = false;
    ActiveServer = QStringLiteral("Standard");
    EditServer = QStringLiteral("Standard");

    LangId = QStringLiteral("de");
    ShowVU = false;
    MouseMoveHints = true;
    StartTabOnAir = false;
    OpenFtpFolderOnEnter = false;
    RecVolume = 0;
    RecFormat = 0;
    RecDevice.clear();
    OutDevice.clear();
    SampleRate = 44100;

    MainHandle = 0;
    LastSpokenHint.clear();

    PresetModified = false;
    SearchRunning = false;
    SaveBusy = false;
    SendBusy = false;
    Recording = UpdateStarted = false;

    OnAirPos = -1;
    RefreshTicks = 0;
    PlayState = QStringLiteral("play");
    CurFileName.clear();
    CurDuration = CurIntroMs = CurOutroMs = 0;
    PlayRelayOn = PlayRelayActive = false;
    PlaybackAnswered = false;
    // Declared in backend/bossinstances.h; the cue editor derives the target of its loads and
    // saves from it.
    OnAirLocal = false;


    PlayTrkLocal.clear();
    PlayTrkFile.clear();
    PlayPosSecs = 0;
    LastShownSecs = -1.0;
    // Length of a short audition; a timed one starts this long before the cue, so a cue at 5 s is
    // heard from 4 s.
    PreviewMs = 1000;
    CueAuditionPos = -1;
    // -1 means no cue row is chosen; 0 would be the first row.
    CurCue = -1;
    TagsGain = 0;
    TagsLufs = 100.0;
    TagsVTOrMessage = false;
    BeepStream = 0;

    ProfileConnectGen = 0;
    LastFTPActivity = 0;
}

namespace {
// Module initialisation: the values hold their initial values before any form exists.
const bool gInit = (ResetMainState(), true);
}
