#include "platform/inifile.h"
#include "support/testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace {
QByteArray ReadAll(const QString &Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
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
    EXPECT_EQ(ini.ReadString("Init", "Missing", "dflt"), "dflt");
}

TEST(IniFile, SaveKeepsOrderCommentsAndUnknownKeys) {
    TProgramDir pd;
    const QByteArray original =
        "; written by hand\r\n[Start]\r\nLeft=10\r\nUnknown=keep me\r\n\r\n[Init]\r\nB=2\r\nA=1\r\n";
    WriteAll(pd.File("b.ini"), original);
    {
        TIniFile ini(pd.File("b.ini"));
        ini.WriteString("start", "left", "20");     // existing key, other case
        ini.WriteString("Init", "C", "3");          // new key at the end of its section
        ini.WriteString("New", "X", "y");           // new section at the end
    }
    EXPECT_EQ(ReadAll(pd.File("b.ini")),
              QByteArray("; written by hand\r\n[Start]\r\nLeft=20\r\nUnknown=keep me\r\n\r\n[Init]\r\nB=2\r\nA=1\r\nC=3\r\n"
                         "[New]\r\nX=y\r\n"));
}

TEST(IniFile, ReadsUtf8WithAndWithoutBom) {
    TProgramDir pd;
    WriteAll(pd.File("bom.ini"), "\xEF\xBB\xBF[Init]\r\nName=Gr\xC3\xBC\xC3\x9F" "e\r\n");
    WriteAll(pd.File("nobom.ini"), "[Init]\nName=Gr\xC3\xBC\xC3\x9F" "e\n");
    EXPECT_EQ(TIniFile(pd.File("bom.ini")).ReadString("Init", "Name", ""), QString::fromUtf8("Grüße"));
    EXPECT_EQ(TIniFile(pd.File("nobom.ini")).ReadString("Init", "Name", ""), QString::fromUtf8("Grüße"));
}

TEST(IniFile, ValuesAreStoredAsWrittenIncludingPercentAndColonSections) {
    TProgramDir pd;
    {
        TIniFile ini(pd.File("c.ini"));
        ini.WriteString("Server:Studio 2", "Root%d-Ftp", "/music/%d/%s");
        ini.WriteString("Server:Studio 2", "Quoted", "\"a=b\"");
        ini.WriteString("Server:Studio 2", "Broken", "line1\r\nline2");
    }
    TIniFile ini(pd.File("c.ini"));
    EXPECT_EQ(ini.ReadSections(), QStringList{"Server:Studio 2"});
    EXPECT_EQ(ini.ReadString("Server:Studio 2", "Root%d-Ftp", ""), "/music/%d/%s");
    EXPECT_EQ(ini.ReadString("Server:Studio 2", "Quoted", ""), "\"a=b\"");
    // A line break would start a new key in the file; it never splits the value.
    EXPECT_EQ(ini.ReadString("Server:Studio 2", "Broken", ""), "line1  line2");
    EXPECT_EQ(ini.ReadSection("Server:Studio 2").size(), 3);
}

TEST(IniFile, TypedValues) {
    TProgramDir pd;
    TIniFile ini(pd.File("d.ini"));
    ini.WriteBool("Init", "VoiceGuide", true);
    ini.WriteInteger("Start", "Left", -12);
    ini.WriteString("Start", "Hex", "$1F");
    ini.WriteString("Start", "Junk", "12abc");
    EXPECT_TRUE(ini.ReadBool("Init", "VoiceGuide", false));
    EXPECT_EQ(ini.ReadString("Init", "VoiceGuide", ""), "1");
    EXPECT_EQ(ini.ReadInteger("Start", "Left", 0), -12);
    EXPECT_EQ(ini.ReadInteger("Start", "Hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("Start", "Junk", 7), 7);
    EXPECT_FALSE(ini.ReadBool("Start", "Missing", false));
}

TEST(IniFile, FirstOfDuplicateKeysWinsAndDeleteAndErase) {
    TProgramDir pd;
    WriteAll(pd.File("e.ini"), "[S]\nK=first\nK=second\nL=1\n[T]\nM=2\n");
    TIniFile ini(pd.File("e.ini"));
    EXPECT_EQ(ini.ReadString("S", "k", ""), "first");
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
    ini.SetCreateMode(0600);
    ini.WriteString("A", "B", "C");
    EXPECT_FALSE(QFileInfo::exists(pd.File("f.ini")));
    ASSERT_TRUE(ini.UpdateFile());
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(pd.File("f.ini")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(IniFile, UnwritableFolderReportsFailureAndKeepsValuesInMemory) {
    TIniFile ini("/proc/kalvora-no-such-dir/x.ini");
    EXPECT_FALSE(ini.WriteString("A", "B", "C"));
    EXPECT_TRUE(ini.LastSaveFailed());
    EXPECT_EQ(ini.ReadString("A", "B", ""), "C");
}
