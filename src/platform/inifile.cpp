#include "inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QSaveFile>
#include <QMutexLocker>
#include <sys/stat.h>

namespace {
bool SameText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
}

bool WriteFileAtomic(const QString &FileName, const QByteArray &Data, int CreateMode) {
    const bool existed = QFileInfo::exists(FileName);
    struct stat st{};
    const bool haveMode = existed && ::stat(QFile::encodeName(FileName).constData(), &st) == 0;
    QSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(Data) != Data.size()) {
        f.cancelWriting();
        return false;
    }
    // QSaveFile creates the temporary file with a default mode; set the final one
    // before the rename so that a secret is never readable by others.
    const mode_t mode = haveMode ? (st.st_mode & 07777) : mode_t(CreateMode);
    ::fchmod(f.handle(), mode);
    return f.commit();
}

TIniFile::TIniFile(const QString &FileName, bool AutoSave) : FFileName(FileName), FAutoSave(AutoSave) {
    Reload();
}

TIniFile::~TIniFile() = default;

void TIniFile::Reload() {
    QMutexLocker lock(&FLock);
    FHeader.clear();
    FSections.clear();
    QFile f(FFileName);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QByteArray data = f.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QString text = QString::fromUtf8(data);
    const QStringList lines = text.split(QLatin1Char('\n'));
    Section *cur = nullptr;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (i == lines.size() - 1 && line.isEmpty())
            break;
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            const QString name = t.mid(1, t.size() - 2).trimmed();
            int idx = FindSection(name);
            if (idx < 0) {
                FSections.append(Section{name, {}});
                idx = FSections.size() - 1;
            }
            cur = &FSections[idx];
            continue;
        }
        Entry e;
        const int eq = line.indexOf(QLatin1Char('='));
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || eq < 0) {
            e.IsComment = true;
            e.Value = line;
        } else {
            e.Key = line.left(eq).trimmed();
            e.Value = line.mid(eq + 1).trimmed();
            if (cur) {
                // A key listed twice: the first one wins, as with the profile API.
                if (FindKey(*cur, e.Key) >= 0)
                    continue;
            }
        }
        if (cur)
            cur->Entries.append(e);
        else
            FHeader.append(e);
    }
    // Blank lines at the end of a section belong to the layout between
    // sections; keep them, they are written back as read.
}

int TIniFile::FindSection(const QString &Name) const {
    for (int i = 0; i < FSections.size(); ++i)
        if (SameText(FSections[i].Name, Name))
            return i;
    return -1;
}

int TIniFile::FindKey(const Section &S, const QString &Key) {
    for (int i = 0; i < S.Entries.size(); ++i)
        if (!S.Entries[i].IsComment && SameText(S.Entries[i].Key, Key))
            return i;
    return -1;
}

QString TIniFile::ReadString(const QString &Section, const QString &Ident, const QString &Default) const {
    QMutexLocker lock(&FLock);
    const int s = FindSection(Section);
    if (s < 0)
        return Default;
    const int k = FindKey(FSections[s], Ident);
    if (k < 0)
        return Default;
    return FSections[s].Entries[k].Value;
}

bool TIniFile::Changed() {
    if (!FAutoSave)
        return true;
    return UpdateFile();
}

bool TIniFile::WriteString(const QString &Section, const QString &Ident, const QString &Value) {
    {
        QMutexLocker lock(&FLock);
        int s = FindSection(Section);
        if (s < 0) {
            FSections.append(TIniFile::Section{Section, {}});
            s = FSections.size() - 1;
        }
        auto &sec = FSections[s];
        // Line breaks cannot be stored in an INI value; they would start a new key.
        QString v = Value;
        v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const int k = FindKey(sec, Ident);
        if (k >= 0) {
            if (sec.Entries[k].Value == v)
                return true;
            sec.Entries[k].Value = v;
        } else {
            // New keys go after the last key, before trailing blank lines.
            int pos = sec.Entries.size();
            while (pos > 0 && sec.Entries[pos - 1].IsComment && sec.Entries[pos - 1].Value.trimmed().isEmpty())
                --pos;
            Entry e;
            e.Key = Ident;
            e.Value = v;
            sec.Entries.insert(pos, e);
        }
    }
    return Changed();
}

bool TIniFile::ValueExists(const QString &Section, const QString &Ident) const {
    QMutexLocker lock(&FLock);
    const int s = FindSection(Section);
    return s >= 0 && FindKey(FSections[s], Ident) >= 0;
}

int TIniFile::ReadInteger(const QString &Section, const QString &Ident, int Default) const {
    const QString v = ReadString(Section, Ident, QString()).trimmed();
    if (v.isEmpty())
        return Default;
    bool ok = false;
    int r;
    if (v.startsWith(QLatin1Char('$')))
        r = v.mid(1).toInt(&ok, 16);
    else if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        r = v.mid(2).toInt(&ok, 16);
    else
        r = v.toInt(&ok, 10);
    return ok ? r : Default;
}

bool TIniFile::WriteInteger(const QString &Section, const QString &Ident, int Value) {
    return WriteString(Section, Ident, QString::number(Value));
}

bool TIniFile::ReadBool(const QString &Section, const QString &Ident, bool Default) const {
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

bool TIniFile::WriteBool(const QString &Section, const QString &Ident, bool Value) {
    return WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TIniFile::ReadFloat(const QString &Section, const QString &Ident, double Default) const {
    QString v = ReadString(Section, Ident, QString()).trimmed();
    if (v.isEmpty())
        return Default;
    v.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : Default;
}

bool TIniFile::WriteFloat(const QString &Section, const QString &Ident, double Value) {
    return WriteString(Section, Ident, QString::number(Value, 'g', 15));
}

bool TIniFile::SectionExists(const QString &Section) const {
    QMutexLocker lock(&FLock);
    return FindSection(Section) >= 0;
}

QStringList TIniFile::ReadSections() const {
    QMutexLocker lock(&FLock);
    QStringList r;
    for (const auto &s : FSections)
        r << s.Name;
    return r;
}

QStringList TIniFile::ReadSection(const QString &Section) const {
    QMutexLocker lock(&FLock);
    QStringList r;
    const int s = FindSection(Section);
    if (s >= 0)
        for (const auto &e : FSections[s].Entries)
            if (!e.IsComment)
                r << e.Key;
    return r;
}

QStringList TIniFile::ReadSectionValues(const QString &Section) const {
    QMutexLocker lock(&FLock);
    QStringList r;
    const int s = FindSection(Section);
    if (s >= 0)
        for (const auto &e : FSections[s].Entries)
            if (!e.IsComment)
                r << e.Key + QLatin1Char('=') + e.Value;
    return r;
}

bool TIniFile::EraseSection(const QString &Section) {
    {
        QMutexLocker lock(&FLock);
        const int s = FindSection(Section);
        if (s < 0)
            return true;
        FSections.removeAt(s);
    }
    return Changed();
}

bool TIniFile::DeleteKey(const QString &Section, const QString &Ident) {
    {
        QMutexLocker lock(&FLock);
        const int s = FindSection(Section);
        if (s < 0)
            return true;
        const int k = FindKey(FSections[s], Ident);
        if (k < 0)
            return true;
        FSections[s].Entries.removeAt(k);
    }
    return Changed();
}

bool TIniFile::UpdateFile() {
    QByteArray out;
    {
        QMutexLocker lock(&FLock);
        QString text;
        auto put = [&text](const Entry &e) {
            if (e.IsComment)
                text += e.Value;
            else
                text += e.Key + QLatin1Char('=') + e.Value;
            text += QLatin1String("\r\n");
        };
        for (const auto &e : FHeader)
            put(e);
        for (const auto &s : FSections) {
            text += QLatin1Char('[') + s.Name + QLatin1String("]\r\n");
            for (const auto &e : s.Entries)
                put(e);
        }
        out = text.toUtf8();
    }
    const bool ok = WriteFileAtomic(FFileName, out, FCreateMode);
    FLastSaveFailed = !ok;
    return ok;
}
