#include "radiobosscontrol.h"

#include "bossadapter.h"
#include "playlistreplies.h"

QString TRadioBOSSControl::Get(const QString &ComStr, TTarget ATarget) { return BOSS_Get(ComStr, IsLocal(ATarget)); }

QString TRadioBOSSControl::GetEnc(const QString &ComStr, TTarget ATarget) {
    return BOSS_GetEnc(ComStr, IsLocal(ATarget));
}

QString TRadioBOSSControl::Post(const QStringList *Fields, TTarget ATarget) {
    return BOSS_Post(Fields, IsLocal(ATarget));
}

TCtlResult TRadioBOSSControl::GetPlaylist(TTarget ATarget, TPlaylistData &AData, QString &AError) {
    AData = TPlaylistData();
    AError.clear();
    const bool local = IsLocal(ATarget);
    if (!BOSS_IsConfigured(local))
        return crNotConfigured;
    const QString a = BOSS_Get(QStringLiteral("action=getplaylist2"), local);
    if (a.isEmpty())
        return crNoAnswer;
    return ParsePlaylistXml(a, AData, AError) == 0 ? crOk : crBadAnswer;
}

TCtlResult TRadioBOSSControl::GetPlaybackInfo(TTarget ATarget, TPlaybackData &AData, QString &AError) {
    AData = TPlaybackData();
    AError.clear();
    const bool local = IsLocal(ATarget);
    if (!BOSS_IsConfigured(local))
        return crNotConfigured;
    const QString a = BOSS_Get(QStringLiteral("action=playbackinfo"), local);
    if (a.isEmpty())
        return crNoAnswer;
    switch (ParsePlaybackInfoXml(a, AData, AError)) {
    case 0: return crOk;
    case 1: return crIncomplete;
    default: return crBadAnswer;
    }
}

bool TRadioBOSSControl::MoveEntry(int AOld, int ANew, TTarget ATarget) {
    return BOSS_MovePlayEntry(AOld, ANew, IsLocal(ATarget));
}

bool TRadioBOSSControl::DeleteEntry(const QString &AIdx, TTarget ATarget) {
    return BOSS_DelPlayEntry(AIdx, IsLocal(ATarget));
}

bool TRadioBOSSControl::StartEntry(int AIdx, TTarget ATarget) { return BOSS_StartPlayEntry(AIdx, IsLocal(ATarget)); }

bool TRadioBOSSControl::AddEntry(int AIdx, const QString &AFileName, const QString &ACastTitle, TTarget ATarget) {
    return BOSS_AddPlayEntry(AIdx, AFileName, ACastTitle, IsLocal(ATarget));
}

bool TRadioBOSSControl::StopOverlays(TTarget ATarget) { return BOSS_StopOL(IsLocal(ATarget)); }

bool TRadioBOSSControl::SendCommand(const QString &ACommandLine, TTarget ATarget) {
    return BOSS_SendCommand(ACommandLine, IsLocal(ATarget));
}

void TRadioBOSSControl::ClearPlaylist(TTarget ATarget) { BOSS_ClearPlaylist(IsLocal(ATarget)); }

bool TRadioBOSSControl::SetCastTitle(const QString &AEncodedTitle, TTarget ATarget) {
    return BOSS_SetCastTitle(AEncodedTitle, IsLocal(ATarget));
}

bool TRadioBOSSControl::GeneralInfo(TGeneralInfoKind AKind, QStringList *Names, TTarget ATarget) {
    return BOSS_GeneralInfo(AKind, Names, IsLocal(ATarget));
}
