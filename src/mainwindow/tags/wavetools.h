#pragma once
// The cue editor's waveform and file tools, a concern of the main window
// beside the tags panel: the waveform of the player's file in the panel's
// paint box (peaks and loudness measured on a worker, the play cursor and
// the cue marks drawn), click-to-seek, the gain bar and "Set Gain", the
// waveform full screen ("WaveFullToggle"), BPM and release year (workers),
// the tags embedded in the local copy, and the trim of voice tracks and
// listener messages. Answers of the workers are dropped when the player's
// file changed or the panel closed meanwhile; a confirmed trim runs to its
// end for the file it was confirmed for.

#include "core/endjobs.h"
#include "library/analysis/tagtooljobs.h"
#include "library/analysis/trimprogress.h"
#include "files/serverwrite.h"
#include "library/analysis/wavemodel.h"
#include "library/libraryservices.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QSlider;
class QFrame;
class QSpinBox;
class ITagsHost;
class TPaintBox;
class TTagsPanel;
class TWaveFullForm;

class TWaveTools : public QObject, public IWaveTools {
    Q_OBJECT
public:
    // Made after the panel: the tools work on the panel's controls.
    TWaveTools(ITagsHost &Host, TTagsPanel &Panel);
    ~TWaveTools() override;

    // The waveform of the player's file made anew (on a worker; the old one
    // stays until the new one is there). Without a file: one centre column.
    void TagsWaveLoad() override;
    // Full: everything; else only the cursor moves.
    void PaintBoxWavePaint(bool Full) override;
    // A left click at X in the paint box: the player goes there; a stopped
    // player plays one second from there and returns.
    void PaintBoxWaveMouseDown(int X) override;
    void WaveFullToggle();
    void WaveFullLeave() override;

    void TrackGainTracking() override;
    void BtnSetGainClick() override;
    // The gain part of the editor's enable state.
    void EnableGain();

    void BitBtnCalcBPMClick() override;
    void BitBtnFetchYearClick() override;
    void BitBtnFetchTagsClick() override;
    void BitBtnTrimVTClick() override;
    bool TrimBusy() const override;
    void TrimAbort() override;
    // The end gave the trim up (or TrimAbort): the encoder is ended, the
    // original stays, the answer is dropped.
    void TrimGivenUp();

    const TWaveModel &Model() const { return FModel; }
    TTagToolJobs &Jobs() { return FJobs; }
    TWaveFullForm *FullForm() const { return FFull; }
    bool FullScreen() const;
    // The length of the file the waveform shows, in ms (0 when none).
    qint64 LengthMs() const;

private:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    bool PanelShown() const;
    bool HasFile() const;
    // The generation of what the player holds; Stale: a job started on
    // Started is answered after the player took something else (logged).
    quint64 Generation() const;
    bool Stale(quint64 Started, const QString &Routine) const;
    void FileChanged();
    void AnalysisDone(const TWaveAnalysis &A);
    QList<int64_t> CueFrames() const;
    int64_t MsToFrames(qint64 Ms) const;
    void SetRow(const QString &Name, const QString &Value, int Table, bool ReadOnly);
    QString Row(const QString &Name) const;
    void EnableActions();
    void SeekShow(qint64 Ms);
    void PreviewEnd();
    // The trim's encoder is done: upload, then the player and the editor
    // hold the trimmed file when the player still holds generation Gen (the
    // one the trim was confirmed for).
    void TrimEncoded(const TTrimPlan &Plan, bool IsMsg, const QString &MsgName, const QString &DirOrig,
                     const QString &Local, const QString &WorkFile, quint64 Gen, const TTrimEncodeResult &R);
    // The trimmed file up. A message's original (Move) goes into its
    // subfolder on the same worker right before, and back there when the
    // upload fails: nothing waits for the window in between, so a trim cut
    // off never leaves the message only among the originals.
    void TrimUploadStep(const TTrimPlan &Plan, bool IsMsg, const QString &MsgName, const QString &DirOrig,
                        const QString &Local, const QString &WorkFile, const struct TMsgMoveJob &Move, quint64 Gen);
    // A step of the trim's upload (Count bytes of Size through, ElapsedMs
    // after its bytes began), queued from its worker: shown while the player
    // still holds the file that is trimmed (generation Gen), dropped once it
    // holds another.
    void TrimProgress(quint64 Gen, qint64 Count, qint64 Size, qint64 ElapsedMs);
    // The trim's upload is done (on a worker): the server consequences, then
    // the player when it still holds that file (generation Gen).
    // Trim: a message's steps (where its original is). StoredAs: a take's
    // new name where its own was another file's (empty: the plan's target).
    void TrimUploaded(const TTrimPlan &Plan, bool IsMsg, const QString &MsgName, const QString &DirOrig,
                      const QString &Local, const QString &WorkFile, const struct TMsgTrimResult &Trim, quint64 Gen,
                      const struct TTrimUploadResult &Up, const QString &StoredAs);

    ITagsHost &FHost;
    TTagsPanel &FPanel;
    QPointer<QFrame> FFrame;    // the window's frame the panel fills
    QPointer<TPaintBox> FBox;
    // The two watched, as the filter meets them: an event may come while one
    // is half destroyed, when it is no longer of its own type.
    QPointer<QObject> FBoxWatched, FFrameWatched;
    QPointer<QSlider> FTrackGain;
    QPointer<QLabel> FLblGain;
    QPointer<QLabel> FPos;      // "LblTagsPos" (in the waveform's tool bar, also in full screen)
    QPointer<QSpinBox> FTargetLufs;
    QPointer<QAbstractButton> FSetGain, FCalcBPM, FFetchYear;
    QPointer<QWidget> FWave;    // "PnlWave", taken to full screen
    TWaveModel FModel;
    TTagToolJobs FJobs;
    TWaveFullForm *FFull = nullptr;
    QString FFile;            // the local copy the waveform is of
    quint64 FWaveGeneration = 0; // the player's generation the waveform is of
    quint64 FJobGeneration = 0;  // the generation the running jobs belong to
    int FRate = 0;            // its rate (frames per second), 0 before the analysis
    QTimer FCursorTimer;      // 100 ms while the panel is shown
    QTimer FPreviewTimer;     // the one second a click plays from a stopped player
    qint64 FPreviewPos = -1;
    bool FToggling = false;
    // The trim on its way, one of the program end's jobs: its encoding
    // (Abort ends the encoder), then its upload.
    TEndJob FTrimJob;
    std::shared_ptr<std::atomic<bool>> FTrimAbort;
    bool FTrimUploading = false; // a trim's upload runs
    // The editor's count of edits when the trim started.
    quint64 FTrimEdits = 0;
    // The voice track as the server held it when the player fetched it, or
    // as this workstation's upload of a take left it: the trim replaces only
    // that.
    TServerOrigin FTrimOrigin;
    // The trim is of a take: where its name is another file's by now, the
    // trimmed take goes up under a new name.
    bool FTrimTake = false;
    TTrimUploadProgress FTrimProgress; // what its status line and voice say
};
