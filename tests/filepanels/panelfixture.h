#pragma once
// The real main window offscreen over a station folder (local mode or the
// rig's FTP server), with a voice whose spoken texts the test reads back.

#include "files/ftptypes.h"
#include "mainwindow/shell/mainform.h"
#include "simsupport/playoutsim.h"
#include "support/speechrecorder.h"
#include "support/testsupport.h"

#include <QMutex>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class QMenu;

class PanelFormTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A station in a local folder: /Music, /Playlists (as the demo station has).
    void UseLocalStation(const QString &Root = QString());
    // The demo station as tools/make-demo lays it out (its local folder).
    void UseDemoStation();
    // The same folders on the rig's FTP server; false: no server.
    bool UseFtpStation();
    // The same over the rig's SFTP server.
    bool UseSftpStation();
    // Server path -> the file on this machine.
    QString LocalOf(const QString &ServerPath) const { return FLocalRoot + ServerPath.mid(FServerRoot.size()); }
    QString ServerPath(const QString &Rel) const { return FServerRoot + Rel; }
    void PutFile(const QString &Rel, const QByteArray &Data);
    QByteArray FileData(const QString &Rel) const;
    void MakeDir(const QString &Rel);

    bool WaitFor(const std::function<bool()> &Done, int Ms = 20000);
    bool WaitListings();
    QStringList Captions(const class QTreeWidget *List) const;
    // Waits until a spoken text contains Part (texts seen before are used up).
    bool SpokenContains(const QString &Part);
    // The pop-up menu that is open now.
    QMenu *OpenMenu() const;
    // Walks the open menu with the arrow keys to the action and presses Enter.
    bool ChooseInMenu(const QString &ActionName);
    void ClickTab(class QTabWidget *Tabs, QWidget *Page);
    void Key(QWidget *W, int Key);

    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    std::shared_ptr<TSpokenTexts> Voice = std::make_shared<TSpokenTexts>();
    std::unique_ptr<TMainForm> Form;
    QString FLocalRoot;  // the station's folder on this machine
    QString FServerRoot; // the same folder as a server path ("" in local mode: "/")
};
