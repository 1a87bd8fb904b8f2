#pragma once
// IPlayoutControl for a RadioBOSS playout system. Holds no state: every call
// reads the instance settings afresh, so one object may serve several threads.

#include "backendintf.h"

class TRadioBOSSControl : public IPlayoutControl {
public:
    TBackendKind Kind() const override { return bkRadioBOSS; }
    TBackendCaps Caps() const override { return TBackendCaps::All(); }
    QString Get(const QString &ComStr, TTarget ATarget) override;
    QString GetEnc(const QString &ComStr, TTarget ATarget) override;
    QString Post(const QStringList *Fields, TTarget ATarget) override;
    TCtlResult GetPlaylist(TTarget ATarget, TPlaylistData &AData, QString &AError) override;
    TCtlResult GetPlaybackInfo(TTarget ATarget, TPlaybackData &AData, QString &AError) override;
    bool MoveEntry(int AOld, int ANew, TTarget ATarget) override;
    bool DeleteEntry(const QString &AIdx, TTarget ATarget) override;
    bool StartEntry(int AIdx, TTarget ATarget) override;
    bool AddEntry(int AIdx, const QString &AFileName, const QString &ACastTitle, TTarget ATarget) override;
    // Kept per thread, so that the object stays shareable.
    QString LastRefusal() const override;
    bool LastNoAnswer() const override;
    bool StopOverlays(TTarget ATarget) override;
    bool SendCommand(const QString &ACommandLine, TTarget ATarget) override;
    void ClearPlaylist(TTarget ATarget) override;
    bool SetCastTitle(const QString &AEncodedTitle, TTarget ATarget) override;
    bool GeneralInfo(TGeneralInfoKind AKind, QStringList *Names, TTarget ATarget) override;
};
