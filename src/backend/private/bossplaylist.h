#pragma once
// The playout's raw playlist commands: a position or a command line as the
// caller gives it, sent as it is. Only the backend's own control sends them
// (and the backend's tests try them): every change of the on-air list goes
// through the on-air routine, which finds its entries again first. This
// folder is an include folder of the backend's own targets alone.

#ifndef KV_BACKEND_OWN
#error "the playout's raw playlist commands are the backend's own; change the on-air list through the on-air routine"
#endif

#include <QString>

// Why a change of the on-air list did not go through: the playout's own words
// (the body, or an error status's body; at most 4 KiB kept), or no answer at
// all (the change may have been made; the transport's message goes to the log).
struct TChangeRefusal {
    QString Words;
    bool NoAnswer = false;
};

// Playlist commands; true on success. Refusal (when given) is set on failure.
bool BOSS_MovePlayEntry(int AOld, int ANew, bool Local, TChangeRefusal *Refusal = nullptr);
bool BOSS_DelPlayEntry(const QString &AIdx, bool Local, TChangeRefusal *Refusal = nullptr);
bool BOSS_StartPlayEntry(int AIdx, bool Local, TChangeRefusal *Refusal = nullptr);
bool BOSS_StopOL(bool Local);
bool BOSS_AddPlayEntry(int AIdx, const QString &AFileName, const QString &ACastTitle, bool Local,
                       TChangeRefusal *Refusal = nullptr);
bool BOSS_SendCommand(const QString &ACommandLine, bool Local);
void BOSS_ClearPlaylist(bool Local);
bool BOSS_SetCastTitle(const QString &AEncodedTitle, bool Local);
