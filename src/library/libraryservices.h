#pragma once
// What the main window calls in the music-library tools (tags panel, admin
// tools, pre-listening; the listener messages are in library/msgwatch).
// Pre-listening plays; the other tools are not built yet: until they are,
// their entry points are inert (nothing is loaded, nothing changes) and report
// that nothing was done.

#include <QString>
#include <atomic>

class QObject;

// Pre-listening: a server file (IsStream false) or a stream URL into the
// program's player (the main window registers it when it creates it). True
// when the request started: a file then plays once it has been fetched (or
// the player reports why not); false without a player or when it could not
// start.
class TPreviewPlayer;
void SetLibraryPlayer(TPreviewPlayer *Player);
TPreviewPlayer *LibraryPlayer();
bool PlayTrk(const QString &FileName, bool IsStream);

// The cue editor's waveform and tag tools on the tags panel (the editor
// itself is the panel's, src/mainwindow/tags/cueeditor.h). They run the
// registered tools (src/mainwindow/tags/wavetools.h); without them they are
// inert.
class IWaveTools {
public:
    virtual ~IWaveTools() = default;
    virtual void TagsWaveLoad() = 0;
    // Full: everything; else only the cursor.
    virtual void PaintBoxWavePaint(bool Full) = 0;
    virtual void PaintBoxWaveMouseDown(int X) = 0;
    virtual void WaveFullLeave() = 0;
    virtual void BtnSetGainClick() = 0;
    virtual void TrackGainTracking() = 0;
    virtual void BitBtnFetchTagsClick() = 0;
    virtual void BitBtnCalcBPMClick() = 0;
    virtual void BitBtnFetchYearClick() = 0;
    virtual void BitBtnTrimVTClick() = 0;
    // A trim runs (its encoding, the move of a message, its upload).
    virtual bool TrimBusy() const { return false; }
    // The program ends: a running trim is given up (said); what it left on
    // the server stays as it is.
    virtual void TrimAbort() {}
};
// Main thread; nullptr unregisters.
void SetWaveTools(IWaveTools *Tools);
void WaveFullLeave();
void TagsWaveLoad();
void PaintBoxWaveMouseDown(QObject *Sender, int X, int Y);
void PaintBoxWavePaint(QObject *Sender);
void BtnSetGainClick(QObject *Sender);
void TrackGainTracking(QObject *Sender);
void BitBtnFetchTagsClick(QObject *Sender);
void BitBtnCalcBPMClick(QObject *Sender);
void BitBtnFetchYearClick(QObject *Sender);
void BitBtnTrimVTClick(QObject *Sender);
bool TrimBusy();
void TrimAbort();

// Admin tools (admintools.h starts them). AdminRunning: a tool runs (also
// while its review window is open); AdminContinue: it may go on, cleared by
// Esc on the main window. Atomic: the tool's worker reads them.
extern std::atomic<bool> AdminRunning;
extern std::atomic<bool> AdminContinue;
