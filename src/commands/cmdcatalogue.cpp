/*
 * Holds two constant tables, one of playlist line kinds and one of their parameters, and answers
 * lookups on them. A parameter row belongs to the line row whose Key equals its Owner, compared
 * ignoring case; there is no other link between the tables. The functions taking an Index count
 * rows of the first table, and N counts the parameter rows of that one owner in table order. That
 * same N is the number of the placeholder in Template, so the order of rows is part of the data.
 */
#include "cmdcatalogue.h"

#include "core/entrykinds.h"

#include <QList>

namespace {
// Built on the first call and kept until the program ends, so references into it stay valid. The
// position of a row is its public Index, and inserting a row shifts the ones after it; code that
// needs a fixed row should look it up with CmdIndexOf.
const QList<TCmdDef> &Defs() {
    // Entry rows have an empty Verb and are recognised by Marker; Track, PlayList and Folder have
    // no marker and must be told by the look of the path. Where a template ends with its own
    // marker, as "%0.comment" does, the parameter holds the text without that suffix. Folder's
    // "%0%1" has no blank, so its flag "/" lands directly behind the directory.
    static const QList<TCmdDef> t = {
        {"Track", "", true, 1, "", "%0"},
        {"PlayList", "", true, 1, "", "%0"},
        {"Stream", "", true, 1, "://", "%0 %1 %2"},
        {"LineIn", "", true, 1, ".in", "%0 %1"},
        {"Folder", "", true, 1, "", "%0%1"},
        {"SayTime", "", true, 1, "saytime", "%0"},
        {"Comment", "", true, 1, ".comment", "%0.comment"},
        {"TTS", "", true, 1, "tts=", "%0"},
        {"HourMark", "", true, 1, ".hourmarker", "%0.hourmarker"},
        {"Teaser", "", true, 1, "teaser=", "%0"},
        {"Container", "", true, 1, "container=", "%0"},
        {"Play", "play", false, 0, "", "play %0"},
        {"Stop", "stop", false, 0, "", "stop"},
        {"Pause", "pause", false, 0, "", "pause"},
        {"Next", "next", false, 0, "", "next %0 %1"},
        {"Prev", "prev", false, 0, "", "prev"},
        {"SetVol", "setvol", false, 0, "", "setvol %0 %1"},
        {"FadeOut", "fadeout", false, 0, "", "fadeout %0"},
        {"StopOL", "stopoverlays", false, 0, "", "stopoverlays"},
        {"EqPreset", "eqpreset", false, 0, "", "eqpreset %0"},
        {"GetFile", "getfile", false, 1, "", "getfile %0 %1 %2 %3"},
        {"GetRndPL", "getrandomplaylist", false, 1, "", "getrandomplaylist %0"},
        {"Generate", "generate", false, 1, "", "generate %0"},
        {"ClearPL", "clearplaylist", false, 1, "", "clearplaylist %0"},
        {"PLTab", "playlist", false, 1, "", "playlist %0"},
        {"ResetPL", "resetplayedstate", false, 1, "", "resetplayedstate"},
        {"ReqSong", "playrequestedsong", false, 1, "", "playrequestedsong %0"},
        {"ReqClear", "songrequestclear", false, 1, "", "songrequestclear %0"},
        {"LoadFile", "load", false, 1, "", "load %0"},
        {"Connect", "connect", false, 2, "", "connect %0"},
        {"Disconn", "disconnect", false, 2, "", "disconnect %0"},
        {"EncSrc", "setencodersource", false, 2, "", "setencodersource %0"},
        {"CastTitle", "setcasttitle", false, 2, "", "setcasttitle %0"},
        {"SchedOn", "scheduler", false, 3, "", "scheduler %0 %1"},
        {"EnGroup", "enablegroup", false, 3, "", "enablegroup %0"},
        {"DisGroup", "disablegroup", false, 3, "", "disablegroup %0"},
        {"EnEvent", "enableevent", false, 3, "", "enableevent %0"},
        {"DisEvent", "disableevent", false, 3, "", "disableevent %0"},
        {"RunEvent", "runevent", false, 3, "", "runevent %0"},
        {"RelayOn", "relaystart", false, 4, "", "relaystart %0"},
        {"RelayOff", "relaystop", false, 4, "", "relaystop"},
        {"Run", "run", false, 5, "", "run %0 %1"},
        {"Download", "download", false, 6, "", "download %0 %1 %2"},
    };
    return t;
}

const QList<TCmdPar> &Pars() {
    // Both lists are copied into the static table on the first call; later calls do not read them
    // again.
    const QString &audio = AudioExts;
    const QString &lists = PlaylistExts;
    // The order within one owner gives the placeholder number: for GetFile, Dir is %0, Pick %1,
    // Del %2 and MoveTo %3. Swapping two rows without changing the template would write their
    // values in each other's place. Pre becomes part of the written value, so a Dur of 180 appears
    // as "#180", and a flag writes the word in its Choices column, such as "podcast". A row with
    // Opt false must find a value or the line does not match.
    static const QList<TCmdPar> t = {
        {"Track", "File", pkFile, "", "", false, false, audio},
        {"PlayList", "File", pkFile, "", "", false, false, lists},
        {"Stream", "Url", pkText, "", "", false, false, ""},
        {"Stream", "Podcast", pkFlag, "", "podcast", true, false, ""},
        {"Stream", "Dur", pkInt, "#", "", true, false, ""},
        {"LineIn", "Input", pkText, "", "", false, false, ""},
        {"LineIn", "Dur", pkInt, "#", "", true, false, ""},
        {"Folder", "Dir", pkDir, "", "", false, false, ""},
        {"Folder", "Random", pkFlag, "", "/", true, false, ""},
        {"SayTime", "Dir", pkDir, "", "", false, false, ""},
        {"Comment", "Text", pkText, "", "", false, false, ""},
        {"TTS", "Text", pkText, "tts=", "", false, false, ""},
        {"HourMark", "Text", pkText, "", "", false, false, ""},
        {"Teaser", "File", pkFile, "teaser=", "", false, false, audio},
        {"Container", "File", pkFile, "container=", "", false, false, ".txt"},
        {"Play", "TrkNo", pkInt, "", "", false, false, ""},
        {"Next", "FadeMs", pkInt, "", "", true, false, ""},
        {"Next", "CueEnd", pkFlag, "", "CueNextOnEnd", true, false, ""},
        {"SetVol", "Level", pkInt, "", "", false, false, ""},
        {"SetVol", "Ms", pkInt, "", "", true, false, ""},
        {"FadeOut", "Ms", pkInt, "", "", false, false, ""},
        {"EqPreset", "Name", pkText, "", "", false, false, ""},
        {"GetFile", "Dir", pkDir, "", "", false, true, ""},
        {"GetFile", "Pick", pkChoice, "", "/random|/newest|/oldest|/first", true, false, ""},
        {"GetFile", "Del", pkFlag, "", "/delete", true, false, ""},
        {"GetFile", "MoveTo", pkDir, "/move=", "", true, true, ""},
        {"GetRndPL", "Dir", pkDir, "", "", false, false, ""},
        {"Generate", "Preset", pkText, "", "", false, false, ""},
        {"ClearPL", "Part", pkChoice, "", "up|down", true, false, ""},
        {"PLTab", "Tab", pkText, "", "", false, false, ""},
        {"ReqSong", "DelayMin", pkInt, "", "", true, false, ""},
        {"ReqClear", "MaxAge", pkInt, "", "", true, false, ""},
        {"LoadFile", "File", pkFile, "", "", false, false, lists + QStringLiteral(",.prf,.sdl")},
        {"Connect", "Srv", pkText, "", "", true, false, ""},
        {"Disconn", "Srv", pkText, "", "", true, false, ""},
        {"EncSrc", "Src", pkChoice, "", "0|1|2|3", false, false, ""},
        {"CastTitle", "Title", pkText, "", "", false, false, ""},
        {"SchedOn", "State", pkChoice, "", "on|off", false, false, ""},
        {"SchedOn", "Timeout", pkInt, "", "", true, false, ""},
        {"EnGroup", "Group", pkText, "", "", false, false, ""},
        {"DisGroup", "Group", pkText, "", "", false, false, ""},
        {"EnEvent", "Event", pkText, "", "", false, false, ""},
        {"DisEvent", "Event", pkText, "", "", false, false, ""},
        {"RunEvent", "Event", pkText, "", "", false, false, ""},
        {"RelayOn", "Src", pkText, "", "", false, false, ""},
        {"Run", "File", pkFile, "", "", false, true, ".exe,.bat,.cmd"},
        {"Run", "Args", pkText, "", "", true, false, ""},
        {"Download", "Kind", pkChoice, "", "podcast|podcast_today", true, false, ""},
        {"Download", "Url", pkText, "", "", false, false, ""},
        {"Download", "File", pkFile, "", "", true, true, ""},
    };
    return t;
}
} // namespace

int CommandCount() { return int(Defs().size()); }

// Returns a reference in both cases; for a bad index it is to one shared empty row, so callers
// need no null check but can tell it by the empty Key.
const TCmdDef &CmdDefAt(int Index) {
    static const TCmdDef none;
    return Index >= 0 && Index < CommandCount() ? Defs().at(Index) : none;
}

// The first row wins, so a Key must be unique even when case is ignored. An unknown key gives -1,
// which the functions taking an Index accept as "no row".
int CmdIndexOf(const QString &Key) {
    for (int i = 0; i < CommandCount(); ++i)
        if (Defs().at(i).Key.compare(Key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Walks the whole parameter table on each call. An Owner that matches no Key is simply not
// counted, and a row without parameters, such as Stop, gives 0.
int CmdParCount(int Index) {
    if (Index < 0 || Index >= CommandCount())
        return 0;
    int n = 0;
    for (const TCmdPar &p : Pars())
        if (p.Owner.compare(Defs().at(Index).Key, Qt::CaseInsensitive) == 0)
            ++n;
    return n;
}

// Returns a copy, and an empty pkText parameter when Index or N is out of range.
TCmdPar CmdParAt(int Index, int N) {
    if (Index < 0 || Index >= CommandCount() || N < 0)
        return {};
    int n = 0;
    for (const TCmdPar &p : Pars()) {
        if (p.Owner.compare(Defs().at(Index).Key, Qt::CaseInsensitive) != 0)
            continue;
        // n counts only the rows of this owner. For Stream and N = 1, the Track and PlayList rows
        // are skipped, Url is passed over as 0, and Podcast is returned.
        if (n == N)
            return p;
        ++n;
    }
    return {};
}

int CmdParTableSize() { return int(Pars().size()); }

// Row runs over the parameters of all owners together, unlike the N of CmdParAt.
const TCmdPar &CmdParTableAt(int Row) {
    static const TCmdPar none;
    return Row >= 0 && Row < CmdParTableSize() ? Pars().at(Row) : none;
}
