/*
 * Checks the INI classes by what they leave on disk. A test puts down a file with WriteAll or lets
 * the class create one, edits it through TIniFile or TMemIniFile, and compares the bytes, the
 * inode or the mode afterwards. TIniFile tries to save at each changing write, so its file can be
 * examined while the object lives, whereas TMemIniFile waits for UpdateFile. Failed saves are
 * provoked by odd content, by permissions or by something other than a file at the path, and
 * TSaveReports collects what the failure handler is told.
 */
#include "platform/inifile.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <sys/stat.h>

namespace {
// A missing file and an empty one both give an empty array, so a test expecting real content fails
// in either case.
QByteArray ReadAll(const QString &Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// ASSERT_TRUE returns from this helper only, which is why it is void; the calling test goes on.
// The QFile closes at the end of the function, so the data is on disk before an ini object reads
// it.
void WriteAll(const QString &Path, const QByteArray &Data) {
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Data);
}
} // namespace

TEST(IniFile, LookupIgnoresCaseOfSectionsAndKeys) {
    TProgramDir pd;
    WriteAll(pd.File("a.ini"), "[Init]\r\nLanguage=de\r\n[Server:Standard]\r\nBoss-Site=http://x\r\n");
    TIniFile ini(pd.File("a.ini"));
    EXPECT_EQ(ini.ReadString("init", "LANGUAGE", "?"), "de");
    EXPECT_EQ(ini.ReadString("SERVER:standard", "boss-site", "?"), "http://x");
    EXPECT_TRUE(ini.ValueExists("INIT", "language"));
    EXPECT_TRUE(ini.SectionExists("server:STANDARD"));
    // Each default differs from the stored value, so a failed lookup cannot pass for a found one.
    EXPECT_EQ(ini.ReadString("Init", "Missing", "dflt"), "dflt");
}

TEST(IniFile, SaveKeepsOrderCommentsAndUnknownKeys) {
    TProgramDir pd;
    const QByteArray original =
        "; written by hand\r\n[Start]\r\nLeft=10\r\nUnknown=keep me\r\n\r\n[Init]\r\nB=2\r\nA=1\r\n";
    WriteAll(pd.File("b.ini"), original);
    {
        // The block ends the object before the bytes are compared, so nothing is left to be saved
        // later.
        TIniFile ini(pd.File("b.ini"));
        ini.WriteString("start", "left", "20");     // existing key, other case
        ini.WriteString("Init", "C", "3");          // new key at the end of its section
        ini.WriteString("New", "X", "y");           // new section at the end
    }
    // Left keeps the spelling of the file although the write said "left". C follows A because keys
    // are not sorted, and the new section gets no blank line in front of it.
    EXPECT_EQ(ReadAll(pd.File("b.ini")),
              QByteArray("; written by hand\r\n[Start]\r\nLeft=20\r\nUnknown=keep me\r\n\r\n[Init]\r\nB=2\r\nA=1\r\nC=3\r\n"
                         "[New]\r\nX=y\r\n"));
}

TEST(IniFile, ReadsUtf8WithAndWithoutBom) {
    TProgramDir pd;
    // The literal is split before "e" because a hex escape swallows every hex digit that follows:
    // \x9Fe would be read as one number too large for a char.
    WriteAll(pd.File("bom.ini"), "\xEF\xBB\xBF[Init]\r\nName=Gr\xC3\xBC\xC3\x9F" "e\r\n");
    WriteAll(pd.File("nobom.ini"), "[Init]\nName=Gr\xC3\xBC\xC3\x9F" "e\n");
    EXPECT_EQ(TIniFile(pd.File("bom.ini")).ReadString("Init", "Name", ""), QString::fromUtf8("Grüße"));
    EXPECT_EQ(TIniFile(pd.File("nobom.ini")).ReadString("Init", "Name", ""), QString::fromUtf8("Grüße"));
}

TEST(IniFile, ValuesAreStoredAsWrittenIncludingPercentAndColonSections) {
    TProgramDir pd;
    {
        TIniFile ini(pd.File("c.ini"));
        // Key and value hold printf-like signs, and the section name a colon and a space; all of
        // them must come back literally.
        ini.WriteString("Server:Studio 2", "Root%d-Ftp", "/music/%d/%s");
        ini.WriteString("Server:Studio 2", "Quoted", "\"a=b\"");
        // CR and LF become one space each, hence the two spaces between line1 and line2 when it is
        // read back.
        ini.WriteString("Server:Studio 2", "Broken", "line1\r\nline2");
    }
    TIniFile ini(pd.File("c.ini"));
    EXPECT_EQ(ini.ReadSections(), QStringList{"Server:Studio 2"});
    EXPECT_EQ(ini.ReadString("Server:Studio 2", "Root%d-Ftp", ""), "/music/%d/%s");
    EXPECT_EQ(ini.ReadString("Server:Studio 2", "Quoted", ""), "\"a=b\"");
    // A line break would start a new key in the file; it never splits the value.
    EXPECT_EQ(ini.ReadString("Server:Studio 2", "Broken", ""), "line1  line2");
    // Three writes make three keys; a value split at its line break could show up here as a
    // fourth.
    EXPECT_EQ(ini.ReadSection("Server:Studio 2").size(), 3);
}

TEST(IniFile, TypedValues) {
    TProgramDir pd;
    TIniFile ini(pd.File("d.ini"));
    ini.WriteBool("Init", "VoiceGuide", true);
    ini.WriteInteger("Start", "Left", -12);
    // A leading $ marks hexadecimal in the Pascal manner: $1F is 1 * 16 + 15 = 31.
    ini.WriteString("Start", "Hex", "$1F");
    ini.WriteString("Start", "Junk", "12abc");
    EXPECT_TRUE(ini.ReadBool("Init", "VoiceGuide", false));
    EXPECT_EQ(ini.ReadString("Init", "VoiceGuide", ""), "1");
    EXPECT_EQ(ini.ReadInteger("Start", "Left", 0), -12);
    EXPECT_EQ(ini.ReadInteger("Start", "Hex", 0), 31);
    // A number followed by letters is not cut down to 12; the whole value counts as no number and
    // the default 7 is returned.
    EXPECT_EQ(ini.ReadInteger("Start", "Junk", 7), 7);
    EXPECT_FALSE(ini.ReadBool("Start", "Missing", false));
}

TEST(IniFile, FirstOfDuplicateKeysWinsAndDeleteAndErase) {
    TProgramDir pd;
    WriteAll(pd.File("e.ini"), "[S]\nK=first\nK=second\nL=1\n[T]\nM=2\n");
    TIniFile ini(pd.File("e.ini"));
    EXPECT_EQ(ini.ReadString("S", "k", ""), "first");
    // L and [T] are removed without a call of UpdateFile; the second object, which reads from
    // disk, shows that both removals were saved at once.
    ini.DeleteKey("S", "L");
    ini.EraseSection("t");
    TIniFile again(pd.File("e.ini"));
    EXPECT_FALSE(again.ValueExists("S", "L"));
    EXPECT_FALSE(again.SectionExists("T"));
    EXPECT_EQ(again.ReadString("S", "K", ""), "first");
}

TEST(IniFile, MemoryFlavourWritesOnlyOnUpdateAndCreateModeApplies) {
    TProgramDir pd;
    TMemIniFile ini(pd.File("f.ini"));
    // The mode is set before UpdateFile, since it is applied when the file is created.
    ini.SetCreateMode(0600);
    ini.WriteString("A", "B", "C");
    EXPECT_FALSE(QFileInfo::exists(pd.File("f.ini")));
    ASSERT_TRUE(ini.UpdateFile());
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(pd.File("f.ini")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(IniFile, UnwritableFolderReportsFailureAndKeepsValuesInMemory) {
    // Not even root can create a folder under /proc, so this save fails whoever runs the test.
    TIniFile ini("/proc/kalvora-no-such-dir/x.ini");
    EXPECT_FALSE(ini.WriteString("A", "B", "C"));
    EXPECT_TRUE(ini.LastSaveFailed());
    EXPECT_EQ(ini.ReadString("A", "B", ""), "C");
}

namespace {
// Gives 0 when the path cannot be examined. A save that puts a new file in the old one's place
// normally changes the number, so an equal inode together with equal bytes shows that nothing was
// rewritten.
ino_t Inode(const QString &Path) {
    struct stat st{};
    return ::stat(QFile::encodeName(Path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Encodes by hand, byte order mark first, so the expected bytes do not depend on the code under
// test. "ü" (U+00FC) becomes FC 00 in little endian and 00 FC in big endian. The explicit length 1
// keeps the zero bytes, which a plain C string would take as its end.
QByteArray Utf16(const QString &Text, bool LittleEndian) {
    QByteArray out = LittleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : Text) {
        const char16_t u = c.unicode();
        const char lo = char(u & 0xFF), hi = char(u >> 8);
        out += LittleEndian ? QByteArray{&lo, 1} + QByteArray{&hi, 1} : QByteArray{&hi, 1} + QByteArray{&lo, 1};
    }
    return out;
}

// The handler keeps a pointer to this object, so declare it before the ini object: it is then
// destroyed later and a late report still finds its list.
struct TSaveReports {
    QList<TIniSaveError> Errors;
    TIniFile::TSaveFailedHandler Handler() {
        return [this](const QString &, TIniSaveError E, const QString &) { Errors << E; };
    }
};
} // namespace

// Each encoding is read, left alone while nothing changes, and written back in
// its own encoding and line ends with only the changed line different.
TEST(IniFile, EncodingsAreReadAndWrittenBackAsTheyWere) {
    // The comment, the blank line and the spaces around "Other = x" are there to be preserved. The
    // umlauts and ß have the same single byte in Latin-1 and Windows-1252, so toLatin1 can build
    // the ANSI case.
    const QString crlf = QString::fromUtf8("; Kalvora\r\n[Init]\r\nName=Grüße\r\nOther = x \r\n\r\n[Start]\r\nLeft=3\r\n");
    const QString lf = QString(crlf).replace("\r\n", "\n");
    const QString noFinal = QString::fromUtf8("[Init]\nName=Grüße\nOther=x");
    // Takes its text by value because QString::replace changes the string in place; the original
    // is still needed for the Before bytes.
    auto changed = [](QString T) { return T.replace(QString::fromUtf8("Name=Grüße"), QString::fromUtf8("Name=Größe 2")); };
    struct Case {
        const char *What;
        QByteArray Before, After;
        TIniEncoding Enc;
    };
    const Case cases[] = {
        {"UTF-8 without BOM, CR LF", crlf.toUtf8(), changed(crlf).toUtf8(), TIniEncoding::Utf8},
        {"UTF-8 with BOM, LF", "\xEF\xBB\xBF" + lf.toUtf8(), "\xEF\xBB\xBF" + changed(lf).toUtf8(), TIniEncoding::Utf8Bom},
        {"UTF-8 without final line end", noFinal.toUtf8(), changed(noFinal).toUtf8(), TIniEncoding::Utf8},
        {"UTF-16 LE with BOM", Utf16(crlf, true), Utf16(changed(crlf), true), TIniEncoding::Utf16LE},
        {"UTF-16 BE with BOM", Utf16(lf, false), Utf16(changed(lf), false), TIniEncoding::Utf16BE},
        {"Windows-1252 of older setups", crlf.toLatin1(), changed(crlf).toLatin1(), TIniEncoding::Ansi},
    };
    for (const auto &c : cases) {
        TProgramDir pd;
        const QString path = pd.File("Kalvora.ini");
        WriteAll(path, c.Before);
        // Taken before the ini object exists, so a rewrite during loading would be noticed too.
        const ino_t before = Inode(path);
        TSaveReports reports;
        TIniFile ini(path);
        ini.SetSaveFailedHandler(reports.Handler());
        EXPECT_EQ(ini.Encoding(), c.Enc) << c.What;
        EXPECT_EQ(ini.ReadBlocker(), TIniSaveError::None) << c.What;
        EXPECT_EQ(ini.ReadString("init", "name", "?"), QString::fromUtf8("Grüße")) << c.What;
        EXPECT_EQ(ini.ReadString("Init", "Other", "?"), "x") << c.What;
        // Writing what is there already and saving without a change touch nothing.
        EXPECT_TRUE(ini.WriteString("Init", "Name", QString::fromUtf8("Grüße"))) << c.What;
        // With nothing to save, UpdateFile still counts as a success.
        EXPECT_TRUE(ini.UpdateFile()) << c.What;
        EXPECT_EQ(Inode(path), before) << c.What;
        EXPECT_EQ(ReadAll(path), c.Before) << c.What;
        // A change rewrites the one line, in the file's own encoding.
        EXPECT_TRUE(ini.WriteString("Init", "Name", QString::fromUtf8("Größe 2"))) << c.What;
        EXPECT_EQ(ReadAll(path), c.After) << c.What;
        EXPECT_TRUE(reports.Errors.isEmpty()) << c.What;
        // A fresh object reads from disk, which shows that the changed file is recognised again in
        // its encoding.
        EXPECT_EQ(TIniFile(path).ReadString("Init", "Name", ""), QString::fromUtf8("Größe 2")) << c.What;
    }
}

// Files that cannot be written back are read as well as possible, never
// changed on disk, and the failure is reported once.
TEST(IniFile, FilesThatCannotBeWrittenAreKeptAndReportedOnce) {
    // The fixed seed gives the same 66560 bytes in every run, so a failure can be repeated.
    QByteArray random(65 * 1024, Qt::Uninitialized);
    QRandomGenerator gen(27);
    for (char &b : random)
        b = char(gen.bounded(256));
    struct Case {
        const char *What;
        QByteArray Bytes;
        // Plain and ReadOnly are regular files holding Bytes; Folder and Pipe put something else
        // at the path and leave Bytes unused.
        enum { Plain, ReadOnly, Folder, Pipe } Kind;
        TIniSaveError Error;
        const char *Name; // what [Init] "Name" reads as (nullptr: the default)
    };
    const Case cases[] = {
        {"random bytes", random, Case::Plain, TIniSaveError::NotIni, nullptr},
        {"lines that are not INI lines", "This is no settings file.\r\n[Init]\r\nName=kept\r\n", Case::Plain,
         TIniSaveError::NotIni, "kept"},
        {"control characters", "[Init]\r\nName=kept\x01\r\n", Case::Plain, TIniSaveError::NotIni, "kept\x01"},
        {"UTF-8 BOM with invalid bytes", "\xEF\xBB\xBF[Init]\r\nName=kept\xFF\xFE\r\n", Case::Plain,
         TIniSaveError::NotText, nullptr},
        {"UTF-16 with an odd length", Utf16("[Init]\r\nName=kept\r\n", true) + "x", Case::Plain,
         TIniSaveError::NotText, nullptr},
        {"read-only file", "[Init]\r\nName=kept\r\n", Case::ReadOnly, TIniSaveError::ReadOnly, "kept"},
        {"a folder in its place", {}, Case::Folder, TIniSaveError::Folder, nullptr},
        {"a pipe in its place (never read, never blocks)", {}, Case::Pipe, TIniSaveError::Unreadable, nullptr},
    };
    for (const auto &c : cases) {
        TProgramDir pd;
        const QString path = pd.File("Kalvora.ini");
        if (c.Kind == Case::Folder) {
            // The inner folder makes it non-empty, and the check at the end shows that its content
            // survived.
            ASSERT_TRUE(QDir().mkpath(path + "/inner"));
        } else if (c.Kind == Case::Pipe) {
            // Opening a pipe for reading normally blocks until a writer comes, and here none does:
            // code that simply opened the path would hang the test.
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        } else {
            WriteAll(path, c.Bytes);
        }
        if (c.Kind == Case::ReadOnly) {
            // Done after WriteAll, which needs the file writable.
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        }
        // Hidden entries are listed as well, so a leftover temporary file with a leading dot would
        // show.
        const auto entries = [&] {
            return QDir(pd.Dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        const QStringList before = entries();
        TSaveReports reports;
        TIniFile ini(path);
        ini.SetSaveFailedHandler(reports.Handler());
        // Bytes that do not decode as text, and the random ones, have no expected reading, so
        // those cases check only saving. A folder or pipe must yield the default.
        if (c.Name) {
            EXPECT_EQ(ini.ReadString("Init", "Name", "?"), QString::fromUtf8(c.Name)) << c.What;
        } else if (c.Kind == Case::Folder || c.Kind == Case::Pipe) {
            EXPECT_EQ(ini.ReadString("Init", "Name", "?"), "?") << c.What;
        }
        // Each of these three calls fails, yet the handler is told once: the list below holds a
        // single error.
        EXPECT_FALSE(ini.WriteString("Start", "Left", "10")) << c.What;
        EXPECT_FALSE(ini.WriteString("Start", "Top", "20")) << c.What;
        EXPECT_FALSE(ini.UpdateFile()) << c.What;
        EXPECT_EQ(ini.LastSaveError(), c.Error) << c.What;
        EXPECT_EQ(reports.Errors, QList<TIniSaveError>{c.Error}) << c.What;
        // The changes stay in memory for the rest of the run.
        EXPECT_EQ(ini.ReadInteger("Start", "Top", 0), 20) << c.What;
        // Nothing reached the disk, so the object still counts its changes as unsaved.
        EXPECT_TRUE(ini.Modified()) << c.What;
        if (c.Kind == Case::Folder) {
            EXPECT_TRUE(QFileInfo(path).isDir()) << c.What;
            EXPECT_TRUE(QFileInfo::exists(path + "/inner")) << c.What;
        } else if (c.Kind == Case::Pipe) {
            // stat tells the type without opening the pipe, which could block.
            struct stat st{};
            EXPECT_TRUE(::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode)) << c.What;
        } else {
            EXPECT_EQ(ReadAll(path), c.Bytes) << c.What;
        }
        // No temporary file is left behind.
        EXPECT_EQ(entries(), before) << c.What;
    }
}

// The sequence is fail, fail, succeed, fail. The second failure is silent, the success arms the
// report again, and the last failure gives the second entry.
TEST(IniFile, ReportsAgainOnlyAfterASaveSucceeded) {
    TProgramDir pd;
    const QString path = pd.File("a.ini");
    WriteAll(path, "[A]\nB=1\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    TSaveReports reports;
    TIniFile ini(path);
    ini.SetSaveFailedHandler(reports.Handler());
    EXPECT_FALSE(ini.WriteString("A", "B", "2"));
    EXPECT_FALSE(ini.WriteString("A", "B", "3"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    // The same object saves as soon as the mode allows it, so an earlier ReadOnly result does not
    // stick.
    EXPECT_TRUE(ini.WriteString("A", "B", "4"));
    EXPECT_EQ(ReadAll(path), QByteArray("[A]\nB=4\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    EXPECT_FALSE(ini.WriteString("A", "B", "5"));
    EXPECT_EQ(reports.Errors, (QList<TIniSaveError>{TIniSaveError::ReadOnly, TIniSaveError::ReadOnly}));
}

TEST(IniFile, UntouchedLinesAndLaterCopiesOfAKeyAreWrittenBackAsRead) {
    TProgramDir pd;
    const QString path = pd.File("a.ini");
    WriteAll(path, "[S]\r\n  Spaced Key =  v  \r\nK=first\r\nk=second\r\n[s]\r\nMore=1\r\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "Spaced Key", ""), "v");
    EXPECT_EQ(ini.ReadString("S", "K", ""), "first");
    EXPECT_EQ(ini.ReadString("S", "More", ""), "1"); // a section listed twice is one section
    // The later copy "k" is not listed, and a key appears in the spelling of its first line.
    EXPECT_EQ(ini.ReadSection("S"), (QStringList{"Spaced Key", "K", "More"}));
    ini.WriteString("S", "More", "2");
    // The rewrite merges the repeated section: the [s] header is gone and More stands under [S].
    // The spaced line and the second copy of K are untouched.
    EXPECT_EQ(ReadAll(path), QByteArray("[S]\r\n  Spaced Key =  v  \r\nK=first\r\nk=second\r\nMore=2\r\n"));
    // Deleting a key deletes its later copies too: they would be read next time.
    ini.DeleteKey("s", "k");
    EXPECT_EQ(ReadAll(path), QByteArray("[S]\r\n  Spaced Key =  v  \r\nMore=2\r\n"));
    EXPECT_FALSE(TIniFile(path).ValueExists("S", "K"));
}

TEST(IniFile, IndexFollowsInsertsDeletesAndErasedSections) {
    TProgramDir pd;
    TMemIniFile ini(pd.File("big.ini"));
    // Values encode their place as s * 100 + k, so Sec49/Key49 holds 4949 and a lookup that lands
    // on a wrong entry shows up. TMemIniFile keeps all 2500 writes in memory.
    for (int s = 0; s < 50; ++s)
        for (int k = 0; k < 50; ++k)
            ini.WriteInteger(QString("Sec%1").arg(s), QString("Key%1").arg(k), s * 100 + k);
    ini.EraseSection("SEC10");
    ini.DeleteKey("sec20", "KEY5");
    ini.WriteInteger("Sec10", "Key1", -1); // a fresh section at the end
    // 50 sections, less the erased one, plus the one created anew.
    EXPECT_EQ(ini.ReadSections().size(), 50);
    EXPECT_EQ(ini.ReadSections().last(), "Sec10");
    // Erasing Sec10 moved the later sections up by one, so position 10 now holds Sec11; an index
    // with stale positions would fail here.
    EXPECT_EQ(ini.ReadSections()[10], "Sec11");
    EXPECT_EQ(ini.ReadInteger("sec49", "key49", 0), 4949);
    EXPECT_EQ(ini.ReadInteger("Sec11", "Key0", 0), 1100);
    EXPECT_EQ(ini.ReadInteger("Sec10", "Key1", 0), -1);
    // The new Sec10 must not bring back keys of the erased one.
    EXPECT_FALSE(ini.ValueExists("Sec10", "Key2"));
    EXPECT_FALSE(ini.ValueExists("Sec20", "Key5"));
    EXPECT_EQ(ini.ReadInteger("Sec20", "Key6", 0), 2006);
    EXPECT_EQ(ini.ReadSection("Sec20").size(), 49);
    ASSERT_TRUE(ini.UpdateFile());
    TIniFile again(pd.File("big.ini"));
    // Compares names and order after a round trip through the file.
    EXPECT_EQ(again.ReadSections(), ini.ReadSections());
    EXPECT_EQ(again.ReadSectionValues("Sec20"), ini.ReadSectionValues("Sec20"));
}

TEST(IniFile, NewFilesArePrivateAndExistingFilesKeepModeAndLinks) {
    TProgramDir pd;
    // With the mask cleared, the 0600 checked below can come only from SetCreateMode, not from a
    // strict mask of the environment. The mask belongs to the whole process, so it is put back
    // before the test goes on.
    const mode_t old = ::umask(0);
    {
        TIniFile ini(pd.File("secret.ini"));
        ini.SetCreateMode(0600);
        EXPECT_TRUE(ini.WriteString("Server:Standard", "Boss-Pass", "sealed"));
    }
    ::umask(old);
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(pd.File("secret.ini")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    WriteAll(pd.File("shared.ini"), "[A]\nB=1\n");
    // The existing file gets a mode of its own, so one replaced with default permissions would be
    // noticed.
    ASSERT_EQ(::chmod(QFile::encodeName(pd.File("shared.ini")).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(pd.File("shared.ini"), pd.File("link.ini")));
    EXPECT_TRUE(TIniFile(pd.File("link.ini")).WriteString("A", "B", "2"));
    // Renaming a new file over the link would have turned it into a regular file and left
    // shared.ini with B=1.
    EXPECT_TRUE(QFileInfo(pd.File("link.ini")).isSymLink());
    EXPECT_EQ(ReadAll(pd.File("shared.ini")), QByteArray("[A]\nB=2\n"));
    ASSERT_EQ(::stat(QFile::encodeName(pd.File("shared.ini")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Big sections are looked up through an index; it must agree with the plain
// case-insensitive comparison, also for names beyond ASCII, and lines that
// are not written as the class would write them must come back as read.
TEST(IniFile, IndexedNamesFoldBeyondAsciiAndLinesKeepTheirForm) {
    TProgramDir pd;
    const QString path = pd.File("a.ini");
    // The spaces around the header are not part of the section name, but they must be written
    // back.
    QByteArray text = "  [Änderungen]  \r\n";
    for (int i = 0; i < 40; ++i)
        text += "Key" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    // Split before "elvin" because "e" is a hex digit and would be drawn into the escape.
    text += "\xE2\x84\xAA" "elvin=273\r\n"; // the Kelvin sign folds to "k"
    text += "Größe = 5 \r\n[Plain]\r\nA=1";
    WriteAll(path, text);
    TIniFile ini(path);
    // "GRÖSSE" expects nothing: folding works letter by letter, so ß does not equal SS, while
    // "GRÖße" finds the key. The default is empty, so a key not found reads as "".
    const struct {
        const char *Section, *Key, *Value;
    } cases[] = {
        {"änderungen", "KEY39", "39"}, {"ÄNDERUNGEN", "kelvin", "273"}, {"Änderungen", "GRÖSSE", ""},
        {"Änderungen", "GRÖße", "5"}, {"plain", "a", "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Section) + "/" + c.Key);
        EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.Section), QString::fromUtf8(c.Key), QString()),
                  QString::fromUtf8(c.Value));
    }
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("ÄnDerungen")));
    // A change elsewhere writes the untouched lines back exactly, final line without its end included.
    ini.WriteString("Plain", "B", "2");
    // The last line, A=1, had no line end: one is added before B=2, and the new last line stays
    // without one.
    EXPECT_EQ(ReadAll(path), text + "\r\nB=2");
}
