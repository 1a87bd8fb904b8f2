/*
 * Answers the watcher from the settings file, the main file-server session and the upload
 * callback. The settings file is asked for anew at each call, so it may change in between.
 */
#include "msgwatchhost.h"

#include "files/fileserver.h"
#include "platform/inifile.h"

TMsgWatchFileHost::TMsgWatchFileHost(std::function<TIniFile *()> Ini, std::function<bool()> SaveBusy,
                                     TFileServer *Server)
    : FIni(std::move(Ini)), FSaveBusy(std::move(SaveBusy)), FServer(Server) {}

TFileServer &TMsgWatchFileHost::Server() { return FServer ? *FServer : MainFileServer(); }

QString TMsgWatchFileHost::ReadSetting(const QString &Section, const QString &Key, const QString &Default) {
    TIniFile *ini = FIni ? FIni() : nullptr;
    return ini ? ini->ReadString(Section, Key, Default) : Default;
}

void TMsgWatchFileHost::WriteSetting(const QString &Section, const QString &Key, const QString &Value) {
    TIniFile *ini = FIni ? FIni() : nullptr;
    if (!ini)
        return;
    ini->WriteString(Section, Key, Value);
    // The mark of the last seen message is written this way, so it must not wait for a later save.
    ini->UpdateFile();
}

TFileServerSettings TMsgWatchFileHost::BgSettings() { return Server().BgSettings(); }

// Without a callback no upload counts as running.
bool TMsgWatchFileHost::SaveBusy() { return FSaveBusy && FSaveBusy(); }
