#pragma once
// The track menu of the source lists (PopTracks) and its actions: which items
// a selection offers, pre-listening, the text editor, deleting voice-track
// files on the server, showing a list's folder in the file tab and running a
// fixed playout command at once. The folders, listings and the opening of a
// row stay with the file panels; this object acts on their lists.

#include "core/endjoblist.h"
#include "mainwindow/shell/rules/handlertable.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <array>
#include <functional>

class QMenu;
class QTabWidget;
class QTreeWidget;
class QWidget;
class TFilePanels;
class TPanel;

// Which items the track menu offers, without widgets: what is selected where.
struct TPopTracksInput {
    enum TLeft { Other, Play, OnAir };
    bool Boss = false;         // the menu acts on ListBoss
    QString Folder;            // the list's folder (empty for ListBoss)
    QList<int> Images;         // the row image of each selected row
    QString Caption;           // the caption of the one selected row
    TLeft LeftPage = Other;    // the playlist editor or the live list is on view
    int TargetSelected = 0;    // selected rows of the list on view at the left
    QString TargetCaption;     // the caption of its one selected row
    bool SourceVT = false;     // the voice-track page is on view
    bool LocalInstance = false; // a local playout instance is configured
};

struct TTrackItem {
    bool Enabled = false;
    bool Visible = true;
    QString Hint;
    QString Caption; // empty: the item's own; else it names where it puts the entries
};
// By action name: TrkAppend1, TrkAddBef1, TrkAddAft1, TrkAddNext1, TrkSend1,
// TrkSendLocal1, TrkPlay1, TrkDel1, TrkRen1, TrkEdit1, TrkFTPNav1.
using TPopTracksState = QMap<QString, TTrackItem>;
TPopTracksState PopTracksRules(const TPopTracksInput &In);
// The fixed commands that may run at once from the menu ("setsendung" and
// "dummytrack" need an entry and never run directly).
bool IsDirectCommand(const QString &Caption);

// What the track actions need of the main window.
class ISourceListsHost {
public:
    virtual ~ISourceListsHost() = default;
    // Connects the main session when needed; true when it is connected.
    virtual bool FTPDoConnect() = 0;
    // The local playout instance's site and password are set.
    virtual bool LocalInstanceSet() const = 0;
    // The file tab shows ServerDir again after files in it changed.
    virtual void ReloadFileTabIfShowing(const QString &ServerDir) = 0;
};

struct TSourceListWidgets {
    QTabWidget *PageCtrlLeft = nullptr, *PageCtrlSrc = nullptr;
    QWidget *TabPlay = nullptr, *TabOnAirPL = nullptr, *TabVT = nullptr, *TabBoss = nullptr;
    QTreeWidget *OnAirList = nullptr, *ListBoss = nullptr;
    // The captions of the playlist editor's chosen rows (the editor owns them).
    std::function<QStringList()> EditorChosen;
    // Song, VT, Jingle, Drop, Opener, Promo, Cont
    std::array<QTreeWidget *, 7> Lists{};
    std::array<QWidget *, 7> Tabs{};
    std::array<TPanel *, 7> Panels{};
    TPanel *PnlPlay = nullptr;
    QMenu *PopTracks = nullptr;
};

class TSourceLists : public QObject {
    Q_OBJECT
public:
    TSourceLists(ISourceListsHost &Host, TFilePanels &Panels, const TSourceListWidgets &Widgets,
                 QObject *Parent = nullptr);

    void RegisterHandlers(THandlerTable &Table);

    // The list the track menu acts on ("openedFor" of PopTracks).
    QObject *PopupComponent() const;
    void SetPopupComponent(QObject *List);

    void PopTracksPopup();
    void TrkPlay1Execute();
    void TrkEdit1Execute(QObject *Sender);
    void TrkDel1Execute(QObject *Sender);
    void TrkFTPNav1Execute(QObject *Sender);
    void TrkSend1Execute(QObject *Sender);

private:
    int IndexOfList(const QObject *List) const;
    QTreeWidget *ListOfSourcePage() const;

    ISourceListsHost &FHost;
    TFilePanels &FPanels;
    TSourceListWidgets FW;
    // The lists' deletes: the end waits for them.
    TEndJobList FJobs;
};
