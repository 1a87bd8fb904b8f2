/*
 * Keeps handler names as one macro list that is expanded twice, once into enumerators here and
 * once into texts in the source file. Code refers to a handler by its enumerator, so a misspelt
 * name stops the build instead of failing at a key press. KeyHandlerName() turns the enumerator
 * back into the text by using its value as an index. That works only because both expansions
 * follow the same list in the same order, so a name is added or removed in the list and nowhere
 * else.
 */
#pragma once
// The handler names the key control runs or asks by text. The key control
// takes its names only from here, so this one table is every name a key can
// reach; the wiring test checks each against the registered handlers.

#include <QString>
#include <QStringList>

// Runs (key actions): X(Name). Asks (state queries through a handler, silent
// when nothing is registered): in the same list, each name once.
#define KV_KEY_HANDLERS(X)                                                                                             \
    X(bRecordClick)                                                                                                    \
    X(bPauseClick)                                                                                                     \
    X(bPlayClick)                                                                                                      \
    X(BitBtnLiveClick)                                                                                                 \
    X(bStopClick)                                                                                                      \
    X(PnlTopSpeakClick)                                                                                                \
    X(ShowSongReqForm)                                                                                                 \
    X(ShowMsgForm)                                                                                                     \
    X(TrkEdit1Execute)                                                                                                 \
    X(FTPEdit1Execute)                                                                                                 \
    X(BitBtnTagsClick)                                                                                                 \
    X(TagsNav)                                                                                                         \
    X(PLDel1Execute)                                                                                                   \
    X(FTPDel1Execute)                                                                                                  \
    X(TrkDel1Execute)                                                                                                  \
    X(PreDel1Execute)                                                                                                  \
    X(WaveFullToggle)                                                                                                  \
    X(TagsStep)                                                                                                        \
    X(Settings1Execute)                                                                                                \
    X(ProfileMgr1Execute)                                                                                              \
    X(ShowSchedForm)                                                                                                   \
    X(PlayListDblClick)                                                                                                \
    X(OnAirListDblClick)                                                                                               \
    X(ListFTPDblClick)                                                                                                 \
    X(TrackDblClick)                                                                                                   \
    X(BtnSongSearchClick)                                                                                              \
    X(PlayURLThread)                                                                                                   \
    X(CueLockedSpeak)

// Values count up from 0 in list order: bRecordClick is 0, bPauseClick 1, PnlTopSpeakClick 5.
// Giving an enumerator a value of its own would break the match with the array of texts. Each
// entry has to be a valid C++ identifier, and one listed twice does not compile.
enum class TKeyHandler {
#define KV_KEY_HANDLER_ENUM(Name) Name,
    KV_KEY_HANDLERS(KV_KEY_HANDLER_ENUM)
#undef KV_KEY_HANDLER_ENUM
};

// H is used as an array index without a range check, so pass only enumerators, never a number cast
// to the type. The text is the enumerator's spelling, letter case included.
QString KeyHandlerName(TKeyHandler H);
// Every name of the table, in its order.
QStringList KeyHandlerNames();
