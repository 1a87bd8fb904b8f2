#pragma once
// One command for the speech thread.

#include <QString>

enum TSpeakCmdType { sctSpeak, sctSetOutput, sctSetVoice, sctSetRate, sctSetVolume };

struct TSpeakCmd {
    TSpeakCmdType CmdType = sctSpeak;
    QString Text;      // the text to speak, or the name of the output or voice
    qint32 IntParam = 0; // rate or volume
    bool Purge = false;  // cut off what is being spoken and what waits
};
