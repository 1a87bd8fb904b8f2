#pragma once
// IPlayoutControl for a RadioBOSS playout system. Holds no state: every call
// reads the instance settings afresh, so one object may serve several threads.
// The backend's own: it is made only by the backend (its one control and
// CreatePlayout), and taken only through IPlayoutControl.

#ifndef KV_BACKEND_OWN
#error "the RadioBOSS control is the backend's own; take a playout control through the backend"
#endif

#include "backend/backendintf.h"

#include <type_traits>

class TRadioBOSSBackend;

class TRadioBOSSControl : public IPlayoutControl {
    TRadioBOSSControl() = default;
    friend class TRadioBOSSBackend;
    friend IPlayoutControlPtr CreatePlayout(TBackendKind Kind);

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

static_assert(!std::is_default_constructible_v<TRadioBOSSControl>,
              "the RadioBOSS control is made only by the backend");
