#pragma once
// The watcher's host over the program's own pieces: a profile file
// ("Servers.ini") and the main file-server session's settings. The main window hands
// over where its settings file is and whether a playlist upload runs.

#include "msgwatch.h"

#include <functional>

class TIniFile;
class TFileServer;

class TMsgWatchFileHost : public IMsgWatchHost {
public:
    // Ini: the settings file now (nullptr: none, nothing is read or saved);
    // Server: the main session (nullptr: the program's one).
    TMsgWatchFileHost(std::function<TIniFile *()> Ini, std::function<bool()> SaveBusy,
                      TFileServer *Server = nullptr);

    QString ReadSetting(const QString &Section, const QString &Key, const QString &Default) override;
    void WriteSetting(const QString &Section, const QString &Key, const QString &Value) override;
    TFileServerSettings BgSettings() override;
    bool SaveBusy() override;

private:
    TFileServer &Server();
    std::function<TIniFile *()> FIni;
    std::function<bool()> FSaveBusy;
    TFileServer *FServer;
};
