/*
 * Keeps an INI file in memory as ordered sections and entries, and writes it back with untouched
 * lines as they were read. Reload detects encoding and line ending, parses the lines and notes in
 * FReadBlocker why a file must not be overwritten. The read methods look up sections and keys
 * under FLock; the write methods change entries, then save through Changed and UpdateFile if
 * auto-save is on. UpdateFile renders the text under the lock but writes it outside, through
 * WriteFileAtomic, which replaces the file in one step.
 */
#include "inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Windows-1252 in 0x80..0x9F; the five unassigned bytes map to the C1
// controls, as Windows does (and they then mark the file as no INI file).
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Each byte gives exactly one character, so the result is sized once. Only 0x80 to 0x9F need the
// table: 0x80 becomes U+20AC, while 0xE9 stays U+00E9.
QString FromCp1252(const QByteArray &Data) {
    QString r(Data.size(), Qt::Uninitialized);
    QChar *out = r.data();
    for (const char ch : Data) {
        const uchar b = uchar(ch);
        *out++ = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return r;
}

// False when a character has no Windows-1252 byte.
bool ToCp1252(const QString &Text, QByteArray &Out) {
    // One byte per character is assumed here; when false is returned, Out holds a partly filled
    // buffer and must not be used.
    Out.resize(Text.size());
    char *p = Out.data();
    for (const QChar c : Text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            *p++ = char(u);
            continue;
        }
        int hit = -1;
        // The table position gives the byte: U+20AC is found at 0 and becomes 0x80. Requiring a
        // value above 0xFF keeps out the C1 controls that the table also lists, so text with such
        // a control is refused.
        for (int i = 0; i < 32; ++i)
            if (kCp1252High[i] == u && u > 0xFF) {
                hit = i;
                break;
            }
        if (hit < 0)
            return false;
        *p++ = char(0x80 + hit);
    }
    return true;
}

QString Decode(QStringDecoder::Encoding Enc, const QByteArray &Data, bool &Ok) {
    // Stateless makes a sequence cut off at the end of the data count as an error and not as
    // something to be continued by a next call.
    QStringDecoder dec(Enc, QStringDecoder::Flag::Stateless);
    QString r = dec.decode(Data);
    Ok = !dec.hasError();
    return r;
}

// Characters that never stand in a settings file: controls other than tab
// (a CR only before LF, which the line split removes).
bool IsForeignChar(char16_t U) { return (U < 0x20 && U != u'\t') || (U >= 0x7F && U < 0xA0); }

// Blank, a comment, a section header or a key with "=".
bool IsIniLine(QStringView Line, QStringView Trimmed) {
    if (Trimmed.isEmpty() || Trimmed.startsWith(QLatin1Char(';')) || Trimmed.startsWith(QLatin1Char('#')))
        return true;
    if (Trimmed.startsWith(QLatin1Char('[')) && Trimmed.endsWith(QLatin1Char(']')))
        return true;
    // Any other line needs a "=", or Reload takes the file for something other than an INI file
    // and blocks saving.
    return Line.contains(QLatin1Char('='));
}

// A value must stay on its line: line breaks and other controls become blanks.
QString OneLine(const QString &Value) {
    // Uses the same test as Reload, so a stored value cannot make the file look foreign when it is
    // read again. Tabs stay; "a", CR, LF, "b" becomes "a", two blanks, "b".
    QString v = Value;
    for (QChar &c : v)
        if (IsForeignChar(c.unicode()))
            c = QLatin1Char(' ');
    return v;
}

QString Errno(int E) { return QString::fromLocal8Bit(std::strerror(E)); }

// "[Name]" exactly as Render writes a section without its own line.
bool IsPlainSectionLine(QStringView Line, QStringView Name) {
    // The brackets need no test of their own, as the caller has already found them on the trimmed
    // line. "[Main]" is plain; "[ Main ]" is two characters longer and keeps its own text.
    return Line.size() == Name.size() + 2 && Line.mid(1, Name.size()) == Name;
}

} // namespace

// The hash of the case-folded text. Names are nearly always ASCII, folded
// here without a copy; any other name is folded as a whole, so that names
// equal without regard to case (the Kelvin sign and "k") hash alike.
size_t IniDetail::qHash(const TFoldKey &Key, size_t Seed) noexcept {
    const QString &s = Key.Text;
    constexpr qsizetype Chunk = 64;
    char16_t buf[Chunk];
    for (const QChar c : s)
        if (c.unicode() >= 0x80) {
            // Folding may turn a non-ASCII name into plain ASCII, so the bits hashed here must
            // match those of the ASCII branches below, which also hash lower-case UTF-16 text.
            const QString f = s.toCaseFolded();
            return qHashBits(f.constData(), size_t(f.size()) * sizeof(QChar), Seed);
        }
    if (s.size() <= Chunk) {
        const char16_t *p = reinterpret_cast<const char16_t *>(s.constData());
        for (qsizetype i = 0; i < s.size(); ++i)
            buf[i] = (p[i] >= u'A' && p[i] <= u'Z') ? char16_t(p[i] + 32) : p[i];
        return qHashBits(buf, size_t(s.size()) * sizeof(char16_t), Seed);
    }
    // ASCII names longer than the 64-character buffer take the copying way, with the same folded
    // text.
    const QString f = s.toLower();
    return qHashBits(f.constData(), size_t(f.size()) * sizeof(QChar), Seed);
}

// Writes Data to a temporary file beside the target, flushes it and then renames it over the
// target, so a reader finds either the old content or the complete new one. Each failure before
// the rename removes the temporary file and leaves the target as it was. Error and Detail may be
// null; they are reset at the start and set on failure.
bool WriteFileAtomic(const QString &FileName, const QByteArray &Data, int CreateMode, TIniSaveError *Error,
                     QString *Detail) {
    auto fail = [&](TIniSaveError E, const QString &D) {
        if (Error)
            *Error = E;
        if (Detail)
            *Detail = D;
        return false;
    };
    if (Error)
        *Error = TIniSaveError::None;
    if (Detail)
        Detail->clear();

    // A link is written through, so the link itself stays.
    QString target = FileName;
    const QFileInfo fi(FileName);
    if (fi.isSymLink())
        target = fi.symLinkTarget();
    const QByteArray path = QFile::encodeName(target);

    mode_t mode = mode_t(CreateMode) & 07777;
    struct stat st{};
    // An existing target passes on its own permission bits; CreateMode counts only for a file that
    // does not exist yet.
    if (::stat(path.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return fail(TIniSaveError::Folder, QString());
        if (!S_ISREG(st.st_mode))
            return fail(TIniSaveError::WriteFailed, QStringLiteral("not a regular file"));
        // Write-protected is write-protected, also for a user who could write anyway.
        if ((st.st_mode & 0222) == 0 || ::access(path.constData(), W_OK) != 0)
            return fail(TIniSaveError::ReadOnly, QString());
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        // Only a missing file may be created. Any other error means that the state of the target
        // is unknown, so nothing is written.
        return fail(TIniSaveError::WriteFailed, Errno(errno));
    }

    // The temporary file is private from the moment it exists.
    const QFileInfo ti(target);
    // The temporary file has to be in the target's own folder, because rename cannot move a file
    // to another file system.
    const QByteArray base = QFile::encodeName(ti.absolutePath()) + "/." + QFile::encodeName(ti.fileName()) + ".";
    QByteArray tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = base + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        // O_EXCL makes the call fail if the name is taken, even by a link, so nothing existing is
        // opened. Only that case (EEXIST) is tried again with a new random name; other errors end
        // the loop at once.
        fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return fail(TIniSaveError::WriteFailed, Errno(errno));
    auto abandon = [&](const QString &D) {
        ::close(fd);
        ::unlink(tmp.constData());
        return fail(TIniSaveError::WriteFailed, D);
    };
    struct stat tst{};
    // Some file systems do not honour the requested mode, so the result is checked before any data
    // goes in.
    if (::fstat(fd, &tst) != 0 || (tst.st_mode & 077) != 0)
        return abandon(QStringLiteral("temporary file is not private"));

    const char *p = Data.constData();
    qint64 left = Data.size();
    while (left > 0) {
        // A write may take only part of the data or be interrupted by a signal; the loop goes on
        // from the first byte not yet written.
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(Errno(errno));
        }
        p += n;
        left -= n;
    }
    // The content must be on disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (::fsync(fd) != 0)
        return abandon(Errno(errno));
    // The final mode is given only once the data is complete. Unlike the mode passed to open, it
    // is not reduced by the umask.
    if (::fchmod(fd, mode) != 0)
        return abandon(Errno(errno));
    if (::fstat(fd, &tst) != 0 || (tst.st_mode & 07777) != mode)
        return abandon(QStringLiteral("mode could not be set"));
    if (::close(fd) != 0) {
        // errno is saved because unlink may change it. The abandon helper is not used here, since
        // it would close the descriptor a second time.
        const int e = errno;
        ::unlink(tmp.constData());
        return fail(TIniSaveError::WriteFailed, Errno(e));
    }
    if (::rename(tmp.constData(), path.constData()) != 0) {
        const int e = errno;
        ::unlink(tmp.constData());
        return fail(TIniSaveError::WriteFailed, Errno(e));
    }
    // Make the rename itself durable; a failure here loses nothing.
    const int dfd = ::open(QFile::encodeName(ti.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

TIniFile::TIniFile(const QString &FileName, bool AutoSave) : FFileName(FileName), FAutoSave(AutoSave) {
    Reload();
}

TIniFile::~TIniFile() = default;

void TIniFile::SetSaveFailedHandler(TSaveFailedHandler Handler) {
    QMutexLocker lock(&FLock);
    FOnSaveFailed = std::move(Handler);
}

bool TIniFile::Modified() const {
    QMutexLocker lock(&FLock);
    // Changes are tracked by comparing two generation numbers: the current one and the one last
    // read or saved.
    return FGeneration != FSavedGeneration;
}

// Throws away everything in memory, unsaved changes included, and reads the file anew. A blocker
// set here does not stop values from being read or changed in memory; it makes UpdateFile refuse
// to save. The encoding and line ending set first are what a new file gets.
void TIniFile::Reload() {
    QMutexLocker lock(&FLock);
    FHeader.clear();
    FSections.clear();
    FSectionIndex.clear();
    FSavedGeneration = FGeneration;
    FReadBlocker = TIniSaveError::None;
    FEncoding = TIniEncoding::Utf8;
    FEol = QStringLiteral("\r\n");
    FFinalEol = true;

    const QFileInfo fi(FFileName);
    if (fi.isDir()) {
        FReadBlocker = TIniSaveError::Folder;
        return;
    }
    // A pipe or a device in the file's place would block or never end.
    struct stat st{};
    if (::stat(QFile::encodeName(FFileName).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        FReadBlocker = TIniSaveError::Unreadable;
        return;
    }
    QFile f(FFileName);
    if (!f.open(QIODevice::ReadOnly)) {
        // A file that is there but cannot be read must not be overwritten.
        if (fi.exists())
            FReadBlocker = TIniSaveError::Unreadable;
        // A file that does not exist leaves no blocker, so the first save can create it.
        return;
    }
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        FReadBlocker = TIniSaveError::Unreadable;
        return;
    }

    bool ok = true;
    QString text;
    if (data.startsWith("\xEF\xBB\xBF")) {
        FEncoding = TIniEncoding::Utf8Bom;
        text = Decode(QStringDecoder::Utf8, data.mid(3), ok);
    } else if (data.startsWith("\xFF\xFE")) {
        FEncoding = TIniEncoding::Utf16LE;
        text = Decode(QStringDecoder::Utf16LE, data.mid(2), ok);
        // UTF-16 takes two bytes per unit, so an odd size means that the file is cut off or no
        // text.
        ok = ok && data.size() % 2 == 0;
    } else if (data.startsWith("\xFE\xFF")) {
        FEncoding = TIniEncoding::Utf16BE;
        text = Decode(QStringDecoder::Utf16BE, data.mid(2), ok);
        ok = ok && data.size() % 2 == 0;
    } else {
        // Without a byte order mark UTF-8 is tried first, which covers plain ASCII too.
        // Windows-1252 comes second because it accepts any byte and would never show that the
        // guess was wrong.
        text = Decode(QStringDecoder::Utf8, data, ok);
        if (!ok) {
            FEncoding = TIniEncoding::Ansi;
            text = FromCp1252(data);
            ok = true;
        }
    }
    if (!ok)
        FReadBlocker = TIniSaveError::NotText;

    // The first line break decides for the whole file: on saving, lines with the other kind get
    // this one too. Text without a line break keeps the CR LF default.
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    if (lf > 0 && text.at(lf - 1) == QLatin1Char('\r'))
        FEol = QStringLiteral("\r\n");
    else if (lf >= 0)
        FEol = QStringLiteral("\n");
    FFinalEol = text.isEmpty() || text.endsWith(QLatin1Char('\n'));

    // Lines as views into the text; a section header is a line "[...]".
    const QStringView all(text);
    QList<QStringView> lines;
    lines.reserve(all.count(QLatin1Char('\n')) + 1);
    for (qsizetype from = 0; from < all.size();) {
        qsizetype to = all.indexOf(QLatin1Char('\n'), from);
        const bool last = to < 0;
        if (last)
            to = all.size();
        QStringView line = all.mid(from, to - from);
        from = to + 1;
        // Just one CR is removed, so a second one before the LF remains and marks the file as
        // foreign.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (last && line.isEmpty())
            break;
        lines.append(line);
    }
    auto isHeader = [](QStringView T) { return T.startsWith(QLatin1Char('[')) && T.endsWith(QLatin1Char(']')); };
    // Each section's lines are counted first, so that every list is allocated
    // once at its size: growing big lists step by step among the many small
    // strings of a load costs more than the parsing itself.
    QList<int> sectionLines;
    // Counts the lines before the first section header, which go to FHeader.
    int headerLines = 0;
    for (const QStringView line : std::as_const(lines)) {
        if (isHeader(line.trimmed()))
            sectionLines.append(0);
        else if (sectionLines.isEmpty())
            ++headerLines;
        else
            ++sectionLines.last();
    }
    FHeader.reserve(headerLines);

    bool foreign = false;
    Section *cur = nullptr;
    int header = -1;
    for (const QStringView line : std::as_const(lines)) {
        const QStringView t = line.trimmed();
        if (!foreign) {
            for (const QChar c : line)
                if (IsForeignChar(c.unicode())) {
                    foreign = true;
                    break;
                }
            foreign = foreign || !IsIniLine(line, t);
        }
        if (isHeader(t)) {
            const QStringView name = t.mid(1, t.size() - 2).trimmed();
            const QString n = name.toString();
            // Names are looked up folded, so "[Main]" and a later "[MAIN]" share one section, and
            // entries under the second are appended to the first.
            int idx = FSectionIndex.value(Fold(n), -1);
            // A section listed twice is one section, as with the profile API.
            if (idx < 0)
                idx = AddSection(n, IsPlainSectionLine(line, name) ? QString() : line.toString());
            // Adding a section can move the list's storage, so this pointer holds only until the
            // next header, where it is set again.
            cur = &FSections[idx];
            // The counter runs over headers, not over sections, so a repeated section reserves
            // room for each of its parts.
            cur->Entries.reserve(cur->Entries.size() + sectionLines[++header]);
            continue;
        }
        Entry e;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Only ";" starts a comment when the line has a "=". A line such as "#Width=5" is stored
        // as an entry with the key "#Width" and is written back unchanged.
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || eq < 0) {
            e.IsComment = true;
            e.Value = line.toString();
            e.Raw = e.Value;
        } else {
            const QStringView key = line.left(eq), value = line.mid(eq + 1);
            const QStringView k = key.trimmed(), v = value.trimmed();
            // "Width = 5" gives the key "Width", the value "5" and the whole line in Raw;
            // "Width=5" leaves Raw null, since Render produces the same text from key and value.
            e.Key = k.toString();
            e.Value = v.toString();
            // A line that reads as it would be written needs no copy of its own.
            if (k.size() != key.size() || v.size() != value.size())
                e.Raw = line.toString();
        }
        // Lines before the first section are kept for writing back, but lookups go through
        // sections and so do not find them.
        if (!cur) {
            FHeader.append(std::move(e));
            continue;
        }
        // A key listed twice: the first one wins, as with the profile API;
        // the later line stays in the file.
        if (!e.IsComment)
            e.Inert = FindKey(*cur, e.Key) >= 0;
        // Worked out before the entry is moved into the list, because e must not be relied on
        // afterwards.
        const bool key = !e.IsComment && !e.Inert;
        cur->Entries.append(std::move(e));
        if (key)
            KeyAdded(*cur, int(cur->Entries.size() - 1));
    }
    // An earlier blocker such as NotText stays, as it names the more basic cause.
    if (foreign && FReadBlocker == TIniSaveError::None)
        FReadBlocker = TIniSaveError::NotIni;
}

int TIniFile::FindSection(const QString &Name) const { return FSectionIndex.value(Fold(Name), -1); }

// Gives the position of the entry that counts for Key, or -1. Small sections are searched in
// order, skipping comments and inert copies; above LinearKeys the hash index answers, and it holds
// only the entries that count.
int TIniFile::FindKey(const Section &S, const QString &Key) {
    if (S.Keys > LinearKeys)
        return S.Index.value(Fold(Key), -1);
    for (int i = 0; i < S.Entries.size(); ++i) {
        const Entry &e = S.Entries[i];
        if (!e.IsComment && !e.Inert && e.Key.compare(Key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Pos holds a new key that is read (the caller checked it is not a copy).
void TIniFile::KeyAdded(Section &S, int Pos) {
    // The index stays empty up to LinearKeys keys. The key that passes this limit has the whole
    // section indexed at once; later ones are added singly, which is right only if no indexed
    // entry has moved.
    ++S.Keys;
    if (S.Keys == LinearKeys + 1)
        RebuildIndex(S);
    else if (S.Keys > LinearKeys)
        S.Index.insert(Fold(S.Entries[Pos].Key), Pos);
}

// Recomputes Inert, Keys and the index from the entries in file order, so the first of several
// equal keys is the one that counts. It is needed whenever entries have shifted, since the index
// stores positions.
void TIniFile::RebuildIndex(Section &S) {
    QHash<IniDetail::TFoldKey, int> index;
    S.Keys = 0;
    for (int i = 0; i < S.Entries.size(); ++i) {
        Entry &e = S.Entries[i];
        if (e.IsComment)
            continue;
        const IniDetail::TFoldKey folded = Fold(e.Key);
        e.Inert = index.contains(folded);
        if (!e.Inert) {
            index.insert(folded, i);
            ++S.Keys;
        }
    }
    // A section that has shrunk to LinearKeys keys or fewer gives up its index and is searched in
    // order again.
    S.Index = S.Keys > LinearKeys ? std::move(index) : QHash<IniDetail::TFoldKey, int>();
}

void TIniFile::RebuildSectionIndex() {
    FSectionIndex.clear();
    for (int i = 0; i < FSections.size(); ++i)
        FSectionIndex.insert(Fold(FSections[i].Name), i);
}

// The caller must have checked that the name is not there yet, or the index would point to the new
// section and hide the old one. A null Raw makes Render write "[Name]".
int TIniFile::AddSection(const QString &Name, const QString &Raw) {
    Section s;
    s.Name = Name;
    s.Raw = Raw;
    FSections.append(std::move(s));
    const int idx = int(FSections.size() - 1);
    FSectionIndex.insert(Fold(Name), idx);
    return idx;
}

QString TIniFile::ReadString(const QString &Section, const QString &Ident, const QString &Default) const {
    QMutexLocker lock(&FLock);
    const int s = FindSection(Section);
    // Default stands in for a missing section or key only; a key that is there with nothing after
    // its "=" returns the empty text.
    if (s < 0)
        return Default;
    const int k = FindKey(FSections[s], Ident);
    if (k < 0)
        return Default;
    return FSections[s].Entries[k].Value;
}

// Callers leave their locked block first, so that the disk write in UpdateFile does not hold up
// other threads. Without auto-save the change just stays in memory and counts as success.
bool TIniFile::Changed() {
    if (!FAutoSave)
        return true;
    return UpdateFile();
}

bool TIniFile::WriteString(const QString &Section, const QString &Ident, const QString &Value) {
    {
        QMutexLocker lock(&FLock);
        int s = FindSection(Section);
        if (s < 0)
            s = AddSection(Section, QString());
        auto &sec = FSections[s];
        // Line breaks cannot be stored in an INI value; they would start a new key.
        const QString v = OneLine(Value);
        const int k = FindKey(sec, Ident);
        if (k >= 0) {
            // Writing the value already stored is no change, so it causes no save.
            if (sec.Entries[k].Value == v)
                return true;
            sec.Entries[k].Value = v;
            // The old line no longer fits the value, so Render builds a new one: "Width = 5" set
            // to 6 is written as "Width=6".
            sec.Entries[k].Raw = QString();
        } else {
            // New keys go after the last key, before trailing blank lines
            // (which are not indexed, so no index moves).
            qsizetype pos = sec.Entries.size();
            // With the entries "a=1", "b=2" and a blank line, the new key goes to position 2 and
            // the blank line moves to 3. A comment with text stops the search, so the key lands
            // after it.
            while (pos > 0 && sec.Entries[pos - 1].IsComment && sec.Entries[pos - 1].Value.trimmed().isEmpty())
                --pos;
            Entry e;
            e.Key = Ident;
            e.Value = v;
            sec.Entries.insert(pos, e);
            KeyAdded(sec, int(pos));
        }
        MarkChanged();
    }
    return Changed();
}

bool TIniFile::ValueExists(const QString &Section, const QString &Ident) const {
    QMutexLocker lock(&FLock);
    const int s = FindSection(Section);
    return s >= 0 && FindKey(FSections[s], Ident) >= 0;
}

// Reads decimal, "$1F" and "0x1F" (both 31). Text that is not wholly a number, such as "12px", or
// that does not fit an int gives Default, as does an empty value.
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
    // Any number other than 0 is true. Words such as "yes" are no numbers and give Default.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

bool TIniFile::WriteBool(const QString &Section, const QString &Ident, bool Value) {
    return WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TIniFile::ReadFloat(const QString &Section, const QString &Ident, double Default) const {
    QString v = ReadString(Section, Ident, QString()).trimmed();
    if (v.isEmpty())
        return Default;
    // Takes a decimal comma as well: "1,5" reads as 1.5. A value with both signs, such as
    // "1,234.5", ends up with two points and gives Default.
    v.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : Default;
}

bool TIniFile::WriteFloat(const QString &Section, const QString &Ident, double Value) {
    // Fifteen significant digits keep 0.1 as "0.1", where more digits would show the binary
    // rounding. The decimal sign is a point whatever the locale.
    return WriteString(Section, Ident, QString::number(Value, 'g', 15));
}

bool TIniFile::SectionExists(const QString &Section) const {
    QMutexLocker lock(&FLock);
    return FindSection(Section) >= 0;
}

QStringList TIniFile::ReadSections() const {
    QMutexLocker lock(&FLock);
    QStringList r;
    r.reserve(FSections.size());
    for (const auto &s : FSections)
        r << s.Name;
    return r;
}

QStringList TIniFile::ReadSection(const QString &Section) const {
    QMutexLocker lock(&FLock);
    QStringList r;
    const int s = FindSection(Section);
    // A section that is not there gives an empty list. Keys come in file order, each once, because
    // later copies are inert.
    if (s >= 0)
        for (const auto &e : FSections[s].Entries)
            if (!e.IsComment && !e.Inert)
                r << e.Key;
    return r;
}

QStringList TIniFile::ReadSectionValues(const QString &Section) const {
    QMutexLocker lock(&FLock);
    QStringList r;
    const int s = FindSection(Section);
    if (s >= 0)
        for (const auto &e : FSections[s].Entries)
            if (!e.IsComment && !e.Inert)
                r << e.Key + QLatin1Char('=') + e.Value;
    return r;
}

bool TIniFile::EraseSection(const QString &Section) {
    {
        QMutexLocker lock(&FLock);
        const int s = FindSection(Section);
        // Erasing what is not there counts as success and does not touch the file.
        if (s < 0)
            return true;
        FSections.removeAt(s);
        // Every section after the removed one has moved down by one, so the stored positions must
        // be renewed.
        RebuildSectionIndex();
        MarkChanged();
    }
    return Changed();
}

bool TIniFile::DeleteKey(const QString &Section, const QString &Ident) {
    {
        QMutexLocker lock(&FLock);
        const int s = FindSection(Section);
        if (s < 0)
            return true;
        auto &sec = FSections[s];
        if (FindKey(sec, Ident) < 0)
            return true;
        // Later copies of the key go too, or they would be read next time.
        sec.Entries.removeIf([&](const Entry &e) { return !e.IsComment && Fold(e.Key) == Fold(Ident); });
        // The removal shifted the entries behind it, and the number of keys may have dropped to
        // where no index is kept.
        RebuildIndex(sec);
        MarkChanged();
    }
    return Changed();
}

// Builds the complete file. Entries and section headers with a Raw text go out as they were read;
// the others are composed from name, key and value. All lines get FEol, whatever they ended with
// before.
QByteArray TIniFile::Render() const {
    QString text;
    auto put = [&](const Entry &e) {
        if (!e.Raw.isNull())
            text += e.Raw;
        else if (e.IsComment)
            text += e.Value;
        else
            text += e.Key + QLatin1Char('=') + e.Value;
        text += FEol;
    };
    for (const auto &e : FHeader)
        put(e);
    for (const auto &s : FSections) {
        text += s.Raw.isNull() ? QLatin1Char('[') + s.Name + QLatin1Char(']') : s.Raw;
        text += FEol;
        for (const auto &e : s.Entries)
            put(e);
    }
    // A file that came without a line break at its end is written without one again.
    if (!FFinalEol && text.endsWith(FEol))
        text.chop(FEol.size());

    switch (FEncoding) {
    case TIniEncoding::Utf8:
        return text.toUtf8();
    case TIniEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TIniEncoding::Utf16LE:
    case TIniEncoding::Utf16BE: {
        const bool le = FEncoding == TIniEncoding::Utf16LE;
        // Two bytes for the byte order mark, then two per UTF-16 unit: U+20AC becomes AC 20 in
        // little-endian and 20 AC in big-endian order.
        QByteArray out(2 + text.size() * 2, Qt::Uninitialized);
        char *p = out.data();
        *p++ = le ? '\xFF' : '\xFE';
        *p++ = le ? '\xFE' : '\xFF';
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            *p++ = char(le ? (u & 0xFF) : (u >> 8));
            *p++ = char(le ? (u >> 8) : (u & 0xFF));
        }
        return out;
    }
    case TIniEncoding::Ansi: {
        QByteArray out;
        if (ToCp1252(text, out))
            return out;
        // A value Windows-1252 cannot hold: UTF-8 with BOM loses nothing
        // and every reader of these files takes it.
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    }
    }
    return text.toUtf8();
}

// Works in three stages: take a rendered copy under the lock, write it without the lock, then
// record the result under the lock. Readers and writers in other threads can thus go on during a
// slow disk write.
bool TIniFile::UpdateFile() {
    QByteArray out;
    quint64 gen = 0;
    TIniSaveError err = TIniSaveError::None;
    QString detail;
    {
        QMutexLocker lock(&FLock);
        // Nothing changed since the file was read or saved: leave it alone.
        if (FGeneration == FSavedGeneration)
            return true;
        // Remembers which state the rendered copy holds, so that only this one is recorded as
        // saved, even if FGeneration moves on during the write.
        gen = FGeneration;
        if (FReadBlocker != TIniSaveError::None)
            err = FReadBlocker;
        else {
            out = Render();
            // Render had to fall back to UTF-8 with a mark, so the object takes on that encoding
            // for later saves too.
            if (FEncoding == TIniEncoding::Ansi && out.startsWith("\xEF\xBB\xBF"))
                FEncoding = TIniEncoding::Utf8Bom;
        }
    }
    const bool ok = err == TIniSaveError::None && WriteFileAtomic(FFileName, out, FCreateMode, &err, &detail);
    TSaveFailedHandler report;
    {
        QMutexLocker lock(&FLock);
        if (ok) {
            // Two saves may finish in the opposite order; the maximum keeps the one with the older
            // state from setting the saved generation back.
            FSavedGeneration = qMax(FSavedGeneration, gen);
            FLastSaveError = TIniSaveError::None;
            FFailureReported = false;
        } else {
            FLastSaveError = err;
            // The handler hears of the first failure in a row only. A successful save clears the
            // flag, so the next failure is reported again.
            if (!FFailureReported && FOnSaveFailed) {
                FFailureReported = true;
                report = FOnSaveFailed;
            }
        }
    }
    // Called from a copy and after the lock is released, so the handler may use this object
    // without blocking on FLock.
    if (report)
        report(FFileName, err, detail);
    return ok;
}
