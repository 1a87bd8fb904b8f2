#pragma once
// The file tab's file operations: delete (with "Yes to all"), download with
// the overwrite question, edit a text file, new folder, rename (keeping a
// file's extension; also for the source lists), upload, and the reload of
// every list that shows a changed folder. Questions, input boxes and file
// choosers go through the dialog service; every outcome is spoken.

#include "files/listrows.h"
#include "files/serverwrite.h"
#include "mainwindow/shell/rules/handlertable.h"

#include <QObject>
#include <functional>

class IFilePanelsHost;
class TFilePanels;
class QTreeWidget;
class QTreeWidgetItem;

class TFileTabActions : public QObject {
    Q_OBJECT
public:
    TFileTabActions(IFilePanelsHost &Host, TFilePanels &Panels, QObject *Parent = nullptr);

    void RegisterHandlers(THandlerTable &Table);

    void FTPDel1Execute(QObject *Sender);
    void FTPDnLoad1Execute(QObject *Sender);
    void FTPEdit1Execute(QObject *Sender);
    void FTPMkDir1Execute(QObject *Sender);
    // For FTPRenDir1 (the file tab) and TrkRen1 (the source page on view).
    void FTPRenDir1Execute(QObject *Sender);
    void FTPUpload1Execute(QObject *Sender);
    // After a folder on the server changed: Sender ListFTP reloads the file
    // tab and every source list showing its folder; Sender ListVT reloads the
    // file tab when it shows the voice-track folder.
    void FTPUpdChildDir(QObject *Sender);
    // Writes handed to a worker whose outcome has not come back yet.
    int WritesPending() const { return FWrites; }

private:
    bool SessionReady();
    // Every write runs on a worker through the one write routine (a file
    // that is there is replaced only on the presenter's yes, asked there);
    // Done follows on the window's thread.
    void Write(const TServerWrite &W, std::function<void(const TServerWriteResult &)> Done,
               TServerWriteStep Progress = {});
    // Says a write that was not done: Failed (the action's own words) for a
    // failure, and the reason (the name taken, the folder that could not be
    // read, the server's words).
    static void SayRefusal(const TServerWriteResult &R, const QString &Name, const QString &Failed);
    void Renamed(const TServerWriteResult &R, TPanelKind Kind, QTreeWidget *List, const QString &Folder, bool FromFtp,
                 bool IsFolder, const QString &OldPath, const QString &NewPath, const QString &NewName);
    // The one selected row of a list, or nullptr.
    static QTreeWidgetItem *OneSelected(const QTreeWidget *List);
    QTreeWidget *FtpList() const;
    QString FtpDir() const;

    IFilePanelsHost &FHost;
    TFilePanels &FPanels;
    int FWrites = 0;
    // The tab's writes, deletes and downloads: the end waits for them.
    TEndJobList FJobs;
};
