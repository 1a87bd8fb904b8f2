#pragma once
// A playout control that answers nothing: every request fails or is empty.
// Test fakes derive from it and give only the requests they play a part in.

#include "backend/backendintf.h"

class TStubPlayout : public IPlayoutControl {
public:
    TBackendKind Kind() const override { return bkRadioBOSS; }
    TBackendCaps Caps() const override { return TBackendCaps::All(); }
    QString Get(const QString &, TTarget) override { return {}; }
    QString GetEnc(const QString &, TTarget) override { return {}; }
    QString Post(const QStringList *, TTarget) override { return {}; }
    TCtlResult GetPlaylist(TTarget, TPlaylistData &, QString &) override { return crNoAnswer; }
    TCtlResult GetPlaybackInfo(TTarget, TPlaybackData &, QString &) override { return crNoAnswer; }
    bool MoveEntry(int, int, TTarget) override { return false; }
    bool DeleteEntry(const QString &, TTarget) override { return false; }
    bool StartEntry(int, TTarget) override { return false; }
    bool AddEntry(int, const QString &, const QString &, TTarget) override { return false; }
    bool StopOverlays(TTarget) override { return false; }
    bool SendCommand(const QString &, TTarget) override { return false; }
    void ClearPlaylist(TTarget) override {}
    bool SetCastTitle(const QString &, TTarget) override { return false; }
    bool GeneralInfo(TGeneralInfoKind, QStringList *, TTarget) override { return false; }
};
