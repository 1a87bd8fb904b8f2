#include "radiobosscontrol.h"

#include "bossadapter.h"
#include "bossplaylist.h"
#include "playlistreplies.h"

#include "core/netpool.h"

#include <algorithm>

QString TRadioBOSSControl::Get(const QString &ComStr, TTarget ATarget) { return BOSS_Get(ComStr, IsLocal(ATarget)); }

QString TRadioBOSSControl::GetEnc(const QString &ComStr, TTarget ATarget) {
    return BOSS_GetEnc(ComStr, IsLocal(ATarget));
}

QString TRadioBOSSControl::Post(const QStringList *Fields, TTarget ATarget) {
    return BOSS_Post(Fields, IsLocal(ATarget));
}

namespace {
// Replies this large leave memory in the heap that is worth handing back.
constexpr qsizetype LargeReply = 1024 * 1024;

// One read of the on-air list or the playback info. A failure is reported
// through the result and AError, never logged here: the caller reports it
// once per change of the peer's state. Parse gets the body as bytes.
template <class TParse>
TCtlResult ReadReply(const QString &ComStr, bool Local, QString &AError, TParse Parse, bool IncompleteKnown) {
    qsizetype size = 0;
    int rc = 0;
    {
        TBossAnswer a = BOSS_GetRaw(ComStr, Local);
        if (!a.Ok) {
            if (a.Status == 401 || a.Status == 403 || IsWrongPasswordAnswer(a.ErrorBody)) {
                AError = WrongPasswordError();
                return crBadAnswer;
            }
            AError = a.Error;
            return crNoAnswer;
        }
        size = a.Body.size();
        if (std::all_of(a.Body.cbegin(), a.Body.cend(), [](char C) { return QChar::isSpace(uchar(C)); })) {
            AError = QStringLiteral("empty answer");
            return crNoAnswer;
        }
        if (size < 64 && IsWrongPasswordAnswer(QString::fromUtf8(a.Body))) {
            AError = WrongPasswordError();
            return crBadAnswer;
        }
        rc = Parse(a.Body);
    }
    if (size >= LargeReply)
        ReleaseFreeMemory();
    if (rc == 0)
        return crOk;
    if (rc == 1 && IncompleteKnown)
        return crIncomplete;
    return crBadAnswer;
}
} // namespace

namespace {
bool Noted(bool Ok);
} // namespace

TCtlResult TRadioBOSSControl::GetPlaylist(TTarget ATarget, TPlaylistData &AData, QString &AError) {
    AData = TPlaylistData();
    AError.clear();
    const bool local = IsLocal(ATarget);
    if (!BOSS_IsConfigured(local))
        return crNotConfigured;
    const TCtlResult got = ReadReply(
        QStringLiteral("action=getplaylist2"), local, AError,
        [&](const QByteArray &Body) { return ParsePlaylistXml(Body, AData, AError); }, false);
    // A change reads the list before it acts: whether that read got any answer.
    Noted(got == crOk);
    return got;
}

TCtlResult TRadioBOSSControl::GetPlaybackInfo(TTarget ATarget, TPlaybackData &AData, QString &AError) {
    AData = TPlaybackData();
    AError.clear();
    const bool local = IsLocal(ATarget);
    if (!BOSS_IsConfigured(local))
        return crNotConfigured;
    return ReadReply(
        QStringLiteral("action=playbackinfo"), local, AError,
        [&](const QByteArray &Body) { return ParsePlaybackInfoXml(Body, AData, AError); }, true);
}

namespace {
// Kept per thread, so that the object stays shareable.
thread_local TChangeRefusal tLastRefusal;
} // namespace

bool TRadioBOSSControl::MoveEntry(int AOld, int ANew, TTarget ATarget) {
    return BOSS_MovePlayEntry(AOld, ANew, IsLocal(ATarget), &tLastRefusal);
}

bool TRadioBOSSControl::DeleteEntry(const QString &AIdx, TTarget ATarget) {
    return BOSS_DelPlayEntry(AIdx, IsLocal(ATarget), &tLastRefusal);
}

bool TRadioBOSSControl::StartEntry(int AIdx, TTarget ATarget) {
    return BOSS_StartPlayEntry(AIdx, IsLocal(ATarget), &tLastRefusal);
}

bool TRadioBOSSControl::AddEntry(int AIdx, const QString &AFileName, const QString &ACastTitle, TTarget ATarget) {
    return BOSS_AddPlayEntry(AIdx, AFileName, ACastTitle, IsLocal(ATarget), &tLastRefusal);
}

QString TRadioBOSSControl::LastRefusal() const { return tLastRefusal.Words; }

bool TRadioBOSSControl::LastNoAnswer() const { return tLastRefusal.NoAnswer; }

namespace {
// A command's own answer: when it is not the expected one, whether any came.
bool Noted(bool Ok) {
    tLastRefusal = {};
    tLastRefusal.NoAnswer = !Ok && BOSS_LastNoAnswer();
    return Ok;
}
} // namespace

bool TRadioBOSSControl::StopOverlays(TTarget ATarget) { return Noted(BOSS_StopOL(IsLocal(ATarget))); }

bool TRadioBOSSControl::SendCommand(const QString &ACommandLine, TTarget ATarget) {
    return Noted(BOSS_SendCommand(ACommandLine, IsLocal(ATarget)));
}

void TRadioBOSSControl::ClearPlaylist(TTarget ATarget) { BOSS_ClearPlaylist(IsLocal(ATarget)); }

bool TRadioBOSSControl::SetCastTitle(const QString &AEncodedTitle, TTarget ATarget) {
    return Noted(BOSS_SetCastTitle(AEncodedTitle, IsLocal(ATarget)));
}

bool TRadioBOSSControl::GeneralInfo(TGeneralInfoKind AKind, QStringList *Names, TTarget ATarget) {
    return BOSS_GeneralInfo(AKind, Names, IsLocal(ATarget));
}
