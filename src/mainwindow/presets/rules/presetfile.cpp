/*
 * Keeps each preset in two places of an INI file: a key in [Presets] that lists its name, and a
 * section of its own that holds the playlist and seven folders. Writing and deleting touch both
 * places, while reading and the existence check look only at the section. Apart from the fixed key
 * list nothing is remembered between calls, and changes stay in the TIniFile passed in until the
 * caller flushes it.
 */
#include "presetfile.h"

#include "platform/inifile.h"

// Index 0 belongs to Playlist and index i + 1 to Dirs[i], so this order is tied to the array in
// TPresetValues: VTDir is key 2 and Dirs[1].
const QStringList &PresetKeys() {
    static const QStringList k = {QStringLiteral("Playlist"),  QStringLiteral("SongDir"),   QStringLiteral("VTDir"),
                                  QStringLiteral("JingleDir"), QStringLiteral("DropDir"),   QStringLiteral("OpenerDir"),
                                  QStringLiteral("PromoDir"),  QStringLiteral("ContribDir")};
    return k;
}

QString PresetSection(const QString &Name) { return QStringLiteral("Preset_") + Name; }

// FileName is cleared first, so a refused profile leaves it empty. Outer blanks are dropped: "
// Main " gives Presets_Main.ini.
bool PresetFileNameFor(const QString &ProfileName, QString &FileName) {
    FileName.clear();
    const QString p = ProfileName.trimmed();
    if (p.isEmpty() || p.contains(QLatin1String("..")))
        return false;
    for (const QChar c : p) {
        // Both separators: the file may travel to a Windows workstation too.
        if (c.category() == QChar::Other_Control || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
            c == QLatin1Char(':') || c == QChar(0))
            return false;
    }
    FileName = QStringLiteral("Presets_") + p + QStringLiteral(".ini");
    return true;
}

bool PresetNameValid(const QString &Name) {
    if (Name.isEmpty() || Name.startsWith(QLatin1Char(';')) || Name.startsWith(QLatin1Char('#')))
        return false;
    for (const QChar c : Name) {
        const QChar::Category k = c.category();
        // A "|" would cut the name short in the tree: preset "A|B" under caption C is stored as
        // "C|A|B" and read back as A.
        if (c == QLatin1Char('|') || c == QLatin1Char('=') || k == QChar::Other_Control ||
            k == QChar::Separator_Line || k == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

// Numbers start at 1, so the second part of the third day gets key 3-2. Each day is written before
// its parts, because loading looks for a parent among the lines already read.
void PreFileInit(TIniFile &Ini, const QStringList &Days, const QStringList &Parts) {
    for (int d = 0; d < 7 && d < Days.size(); ++d) {
        const QString day = Days.at(d);
        const QString key = QString::number(d + 1);
        Ini.WriteString(QStringLiteral("Tree"), key, day);
        for (int p = 0; p < 3 && p < Parts.size(); ++p)
            Ini.WriteString(QStringLiteral("Tree"), key + QLatin1Char('-') + QString::number(p + 1),
                            day + QLatin1Char(' ') + Parts.at(p));
    }
}

QStringList PresetNames(const TIniFile &Ini) { return Ini.ReadSection(QStringLiteral("Presets")); }

bool PresetExists(const TIniFile &Ini, const QString &Name) {
    return !Name.isEmpty() && Ini.SectionExists(PresetSection(Name));
}

bool ReadPreset(const TIniFile &Ini, const QString &Name, TPresetValues &Values) {
    Values = TPresetValues();
    if (!PresetExists(Ini, Name))
        return false;
    const QString s = PresetSection(Name);
    Values.Playlist = Ini.ReadString(s, PresetKeys().at(0), QString());
    for (int i = 0; i < 7; ++i)
        Values.Dirs[size_t(i)] = Ini.ReadString(s, PresetKeys().at(i + 1), QString());
    return true;
}

void WritePreset(TIniFile &Ini, const QString &Name, const TPresetValues &Values) {
    if (Name.isEmpty())
        return;
    // An existing key keeps its place in the list. The value stays empty because the key alone
    // names the preset.
    if (!Ini.ValueExists(QStringLiteral("Presets"), Name))
        Ini.WriteString(QStringLiteral("Presets"), Name, QString());
    const QString s = PresetSection(Name);
    Ini.WriteString(s, PresetKeys().at(0), Values.Playlist);
    for (int i = 0; i < 7; ++i)
        Ini.WriteString(s, PresetKeys().at(i + 1), Values.Dirs[size_t(i)]);
}

bool DeletePreset(TIniFile &Ini, const QString &Name) {
    if (Name.isEmpty())
        return false;
    // Looked up before the deletes, as neither would be found afterwards.
    const bool had = Ini.ValueExists(QStringLiteral("Presets"), Name) || Ini.SectionExists(PresetSection(Name));
    Ini.DeleteKey(QStringLiteral("Presets"), Name);
    Ini.EraseSection(PresetSection(Name));
    return had;
}
