#pragma once
// The presets file without widgets: presets ([Presets] and [Preset_<name>]),
// the default week of a new file and the name of a profile's presets file.

#include <QString>
#include <QStringList>
#include <array>

class TIniFile;

// One preset: the editor's playlist and the seven category folders.
struct TPresetValues {
    QString Playlist;
    // SongDir, VTDir, JingleDir, DropDir, OpenerDir, PromoDir, ContribDir.
    std::array<QString, 7> Dirs;
    bool operator==(const TPresetValues &) const = default;
};

// The INI keys of a preset section in their order ("Playlist" first).
const QStringList &PresetKeys();
QString PresetSection(const QString &Name);

// The name of a profile's presets file, "Presets_" + profile + ".ini". False
// when the profile name would leave the program folder or is no plain file
// name (separators, control characters, "..", empty).
bool PresetFileNameFor(const QString &ProfileName, QString &FileName);

// A name the presets file can hold: its [Presets] key and the tree's
// "caption|preset" value read back the same. Refused: empty, "|", "=",
// control characters and line breaks, a leading ";" or "#" (a comment line).
bool PresetNameValid(const QString &Name);

// Fills a fresh presets file: [Tree] with the seven days and their three
// parts. Days: the seven day texts Mon..Sun; Parts: morning, afternoon, evening.
void PreFileInit(TIniFile &Ini, const QStringList &Days, const QStringList &Parts);

// The presets named in [Presets], in file order.
QStringList PresetNames(const TIniFile &Ini);
bool PresetExists(const TIniFile &Ini, const QString &Name);
// Reads a preset; false when its section is missing (Values then empty).
bool ReadPreset(const TIniFile &Ini, const QString &Name, TPresetValues &Values);
// Writes a preset and lists it in [Presets]. No flush.
void WritePreset(TIniFile &Ini, const QString &Name, const TPresetValues &Values);
// Removes a preset's [Presets] key and section; true when either existed. No flush.
bool DeletePreset(TIniFile &Ini, const QString &Name);
