#pragma once
// The constant table of the special playlist lines the playout system knows:
// 11 entry kinds and 32 commands, with their parameters.

#include <QString>

enum TCmdParKind { pkText, pkFile, pkDir, pkInt, pkChoice, pkFlag };

struct TCmdDef {
    QString Key;      // identifier, part of the text keys "Wiz-Cmd-<Key>-Cap/-Hnt"
    QString Verb;     // command word; empty for entry rows
    bool IsEntry = false;
    int Category = 0; // 0..6, text key "Wiz-Cat-<n>"
    QString Marker;   // how an entry line is recognised
    QString Template; // "%0".."%3" stand for the parameters
};

struct TCmdPar {
    QString Owner;   // Key of its row
    QString Key;     // text keys "Wiz-Par-<Key>-Cap/-Hnt"
    TCmdParKind Kind = pkText;
    QString Pre;     // written directly before the value
    QString Choices; // pkChoice: values joined by "|"; pkFlag: the flag word
    bool Opt = false;
    bool Quote = false;
    QString Exts;    // pkFile: extensions offered by the picker; empty = all
};

int CommandCount();
// The row at Index (an empty row outside 0..42).
const TCmdDef &CmdDefAt(int Index);
int CmdIndexOf(const QString &Key);
int CmdParCount(int Index);
TCmdPar CmdParAt(int Index, int N);
// All 50 parameter rows in table order.
int CmdParTableSize();
const TCmdPar &CmdParTableAt(int Row);
