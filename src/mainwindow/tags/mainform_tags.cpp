// The main window's side of the tags panel: what the panel, its cue editor
// and its waveform tools ask of the window.
#include "mainwindow/player/mainplayer.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainhandlerhost.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/tags/cueeditor.h"
#include "mainwindow/tags/tagshost.h"
#include "mainwindow/tags/tagspanel.h"
#include "mainwindow/tags/wavetools.h"

#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

namespace {
// Answers the tags panel, its cue editor and its waveform tools mostly by passing on the window's
// own members, with null checks where a control may be absent. InstallTagsPanel makes this host
// first, then the panel on it, then the tools on both. TagsLoad goes through the panel, so it
// needs InstallTagsPanel to have run.
class TMainTagsHost : public TMainHandlerHost<ITagsHost> {
public:
    using TMainHandlerHost::TMainHandlerHost;
    QWidget &Window() override { return Form; }
    QFrame *Panel() override { return Form.PnlTags; }
    void ShowLeftPages(bool Show) override {
        if (Form.PageCtrlLeft)
            Form.PageCtrlLeft->setVisible(Show);
    }
    QAbstractButton *TagsButton() override { return Form.BitBtnTags; }
    QAction *Action(const QString &Name) override { return Form.Action(Name); }
    bool RunHandler(const QString &Name, QObject *Sender) override { return Form.RunHandler(Name, Sender); }
    TStandortIni *MainIni() override { return Form.IniDatei; }
    TTrackDbLink *TrackDb() override { return Form.TrackDb(); }
    QList<TpCuePoint> &CuePoints() override { return Form.CuePoints; }
    QTimer *CueTimer() override { return Form.CueTimer; }
    TPreviewPlayer &Player() override { return Form.MainPlayer().Player(); }
    QString PlayerTitle() const override { return Form.LblPlayerTag ? Form.LblPlayerTag->text() : QString(); }
    void ShowPlayPos(qint64 Ms) override {
        if (QSlider *bar = Form.TrackPlayPos) {
            // The bar's signals stay blocked until the end of this branch, so slots on its value
            // change don't take a shown position for a move by the user.
            const QSignalBlocker block(bar);
            bar->setValue(int(Ms));
        }
    }
    void DisableTransport() override {
        for (QPushButton *b : {Form.BitBtnPlay, Form.BitBtnStop, Form.BitBtnLive, Form.BitBtnPause})
            if (b)
                b->setEnabled(false);
    }
    void SetLiveAllowed(bool Allowed) override {
        // Allowed alone is not enough: with an empty StationLive the button stays off even when
        // the panel closes.
        if (Form.BitBtnLive)
            Form.BitBtnLive->setEnabled(Allowed && !StationLive.isEmpty());
    }
    QString StyleName() const override { return Form.StyleName(); }
    void WindowKey(int &Key, Qt::KeyboardModifiers Mods) override {
        // The window's shortcuts come first; a key they take is zeroed for the caller, and only
        // the others reach FormKeyDown.
        if (Form.FormShortCut(Key, Mods))
            Key = 0;
        else
            Form.FormKeyDown(&Form, Key, Mods);
    }
};
} // namespace

void TMainForm::InstallTagsPanel() {
    // The panel keeps a reference to the host, so the window holds it and a second call reuses it.
    if (!FTagsHost)
        FTagsHost = std::make_unique<TMainTagsHost>(*this);
    FTagsPanel = new TTagsPanel(*FTagsHost);
    // After the panel: its waveform, gain and tool buttons are wired here.
    new TWaveTools(*FTagsHost, *FTagsPanel);
}

// The source lists' double click: the open editor follows the player.
void TMainForm::TagsLoad() { FTagsPanel->Editor().TagsLoad(); }
