// The pad store on a real folder: round trips that keep what we do not know,
// the forms a hand-edited file may take, ids, colours, copies and the check.

#include "core/texts/texts.h"
#include "pads/padstore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks the launchpad store against real files in a temporary folder. Tests write page, set or
// colour files by hand with WriteAll, load them into a TLaunchpadStore, change them through its
// calls and compare what Text or ReadAll finds on disk. A second store on the same folder shows
// what survives, since it knows nothing but the saved files. ReadAll gives empty data for a file
// it cannot open, so a missing file shows up as a failed comparison.
QByteArray ReadAll(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// Writes the bytes as given, without line-end conversion, so a test decides between CRLF and LF
// and whether there is a byte-order mark. The ASSERT needs a void function, and when it fails it
// leaves just this helper, not the test that called it.
void WriteAll(const QString &Path, const QByteArray &Data)
{
    // Opening a file for writing does not create its folders, and most tests write into a store
    // folder that does not exist yet.
    QDir().mkpath(QFileInfo(Path).path());
    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
    F.write(Data);
}

// Removes a leading byte-order mark and turns CRLF into LF, so expected texts can be written with
// plain line ends. A test that cares about the mark has to use ReadAll.
QString Text(const QString &Path)
{
    QByteArray D = ReadAll(Path);
    if (D.startsWith("\xEF\xBB\xBF"))
        D.remove(0, 3);
    return QString::fromUtf8(D).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The first 16 hex digits of the SHA-1, in lower case. This is the name the store gives to a
// copied file, worked out here independently of the store.
QString Sha16(const QByteArray &Data)
{
    return QString::fromLatin1(QCryptographicHash::hash(Data, QCryptographicHash::Sha1).toHex().left(16));
}

struct PadStoreTest : ::testing::Test {
    // A fresh folder for each test, removed with the fixture. Root lies one level below it, so
    // files outside the store can be placed beside it.
    QTemporaryDir Dir;
    QString Root() const { return Dir.filePath(QStringLiteral("Launchpad")); }
    QString PageFile(const QString &Id) const { return Root() + QStringLiteral("/Seiten/") + Id + QStringLiteral(".ini"); }
    QString SetsFile() const { return Root() + QStringLiteral("/Saetze.ini"); }
};

// Loads a page with keys and sections the store does not know, changes two pads and saves. What
// was added by hand has to come back, while a deleted pad has to lose its whole section.
TEST_F(PadStoreTest, PageRoundTripKeepsHandAddedKeysAndDropsClearedPads)
{
    WriteAll(PageFile(QStringLiteral("morgen")),
             "[Seite]\r\nName=Morgen\r\nNotiz=von Hand\r\n"
             "[Pad_1_1]\r\nDatei=0123456789abcdef.mp3\r\nName=Intro\r\nSpielart=Schleife-Fortsetzen\r\n"
             "Lautstaerke=130\r\nGruppe=Betten\r\nEigen=behalten\r\n"
             "[Andere]\r\nx=1\r\n"
             "[pad_2_3]\r\nDatei=b.mp3\r\n");
    TLaunchpadStore S(Root());
    S.Load();
    ASSERT_EQ(S.Pages().size(), 1);
    TPadPage *P = S.Pages()[0];
    EXPECT_EQ(P->Id, QStringLiteral("morgen"));
    EXPECT_EQ(P->Name, QStringLiteral("Morgen"));
    EXPECT_EQ(P->Count(), 2) << "[pad_2_3] in lower case is a pad";
    TPadDef D;
    ASSERT_TRUE(P->Find(1, 1, D));
    EXPECT_EQ(D.Mode, pmLoopResume);
    // A volume above 100 is neither cut nor reported as an issue.
    EXPECT_EQ(D.Volume, 130) << "taken as read";
    EXPECT_EQ(D.Group, QStringLiteral("Betten"));
    EXPECT_TRUE(S.LoadIssues().isEmpty()) << S.LoadIssues().join('\n').toStdString();

    P->DeletePad(2, 3);
    TPadDef N;
    N.Row = 8;
    N.Col = 8;
    N.FileName = QStringLiteral("c.wav");
    N.Name = QStringLiteral("Ätsch");
    N.Mode = pmHold;
    P->SetPad(N);
    // Read after the edits, so the step of one that follows belongs to SavePage alone.
    const int Rev = S.Revision();
    S.SavePage(P);
    EXPECT_EQ(S.Revision(), Rev + 1);

    const QByteArray Raw = ReadAll(PageFile(QStringLiteral("morgen")));
    // The file written above had no mark, so it is added by saving.
    EXPECT_TRUE(Raw.startsWith("\xEF\xBB\xBF")) << "written with a byte-order mark";
    const QString T = Text(PageFile(QStringLiteral("morgen")));
    EXPECT_TRUE(T.contains(QStringLiteral("Notiz=von Hand\n")));
    EXPECT_TRUE(T.contains(QStringLiteral("Eigen=behalten\n")));
    EXPECT_TRUE(T.contains(QStringLiteral("[Andere]\nx=1\n")));
    EXPECT_FALSE(T.contains(QStringLiteral("pad_2_3"), Qt::CaseInsensitive));
    // A new pad goes to the end of the file with its full set of keys, empty ones included. The
    // volume of 100 was not set here; it is the default of TPadDef.
    EXPECT_TRUE(T.endsWith(QStringLiteral("[Pad_8_8]\nDatei=c.wav\nHerkunft=\nName=Ätsch\nQuelle=\nFarbe=\n"
                                          "Spielart=halten-vonvorn\nLautstaerke=100\nGruppe=\n")))
        << T.toStdString();

    // A new store has to read the file, so this checks the disk and not what the first store still
    // holds. The lookup by id ignores case.
    TLaunchpadStore Again(Root());
    Again.Load();
    ASSERT_TRUE(Again.FindPage(QStringLiteral("MORGEN")));
    ASSERT_TRUE(Again.FindPage(QStringLiteral("morgen"))->Find(8, 8, D));
    EXPECT_EQ(D.Name, QStringLiteral("Ätsch"));
    EXPECT_EQ(D.Mode, pmHold);
}

// Damaged sections and values are reported in the order of the file, and loading goes on with the
// rest.
TEST_F(PadStoreTest, SectionVariantsModesAndFileNamesGiveLoadIssues)
{
    WriteAll(PageFile(QStringLiteral("p")),
             "[Pad_0_3]\nDatei=a.mp3\n[Pad_3]\nDatei=a.mp3\n[Pad_2_x]\nDatei=a.mp3\n[Pad_1_9]\n"
             "[Pad_4_4]\nDatei=d.mp3\nSpielart=rueckwaerts\n"
             "[Pad_5_5]\nDatei=../../Kalvora.ini\n[Pad_5_6]\nDatei=C:\\Jingles\\x.mp3\n");
    TLaunchpadStore S(Root());
    S.Load();
    // Four sections fail as positions: row 0, no column at all, a column that is not a number, and
    // column 9 on a grid that ends at 8. The other three are pads with a bad value.
    const QStringList Expected{
        QStringLiteral("p: Abschnitt Pad_0_3 ist keine gueltige Padstelle"),
        QStringLiteral("p: Abschnitt Pad_3 ist keine gueltige Padstelle"),
        QStringLiteral("p: Abschnitt Pad_2_x ist keine gueltige Padstelle"),
        QStringLiteral("p: Abschnitt Pad_1_9 ist keine gueltige Padstelle"),
        QStringLiteral("p: Pad_4_4 hat eine unbekannte Spielart, es gilt einmal-vonvorn"),
        QStringLiteral("p: Pad_5_5 nennt keine Datei im Ordner Dateien, das Pad spielt nicht"),
        QStringLiteral("p: Pad_5_6 nennt keine Datei im Ordner Dateien, das Pad spielt nicht"),
    };
    EXPECT_EQ(S.LoadIssues(), Expected);
    TPadPage *P = S.FindPage(QStringLiteral("p"));
    ASSERT_TRUE(P);
    // Pads 4/4, 5/5 and 5/6 are kept in spite of their issues; the four bad positions are not
    // pads.
    EXPECT_EQ(P->Count(), 3);
    TPadDef D;
    ASSERT_TRUE(P->Find(4, 4, D));
    EXPECT_EQ(D.Mode, pmOnceFromStart);
    // A name that is not a plain file name is never a path ...
    ASSERT_TRUE(P->Find(5, 5, D));
    // An empty file name makes the player answer prMissing, so a path written by hand cannot be
    // played from outside the store's folder.
    EXPECT_TRUE(S.PadSpec(P, D).FileName.isEmpty());
    // The key is page id, row and column joined by colons. The player tells pads apart by it.
    EXPECT_EQ(S.PadSpec(P, D).Key, QStringLiteral("p:5:5"));
    EXPECT_TRUE(S.FilePath(QStringLiteral("..")).isEmpty());
    EXPECT_EQ(S.FilePath(QStringLiteral("ab.mp3")), Root() + QStringLiteral("/Dateien/ab.mp3"));
    // ... but it is kept as written.
    S.SavePage(P);
    // The unusable name stays in the file, so saving a page does not destroy what somebody typed.
    EXPECT_TRUE(Text(PageFile(QStringLiteral("p"))).contains(QStringLiteral("Datei=../../Kalvora.ini\n")));
}

TEST_F(PadStoreTest, SetsAndGroupsFromAHandEditedFile)
{
    // Six pages exist, so that just "zz" is unknown and the set with six pages breaks nothing but
    // the limit of five.
    for (const char *Id : {"a", "b", "c", "d", "e", "f"})
        WriteAll(PageFile(QLatin1String(Id)), "[Seite]\n");
    WriteAll(SetsFile(), "\xEF\xBB\xBF; von Hand\n[Satz_Mitte]\nSeiten=a, ,b\nSendung=Morgen\nExtra=1\n"
                         "[Satz_Komma]\nSeiten=a,b,\n"
                         "[satz_Sechs]\nSeiten=a,b,c,d,e,f\n"
                         "[Satz_Fremd]\nName=Fremd\nSeiten=a,zz\n"
                         "[Satz_Abc]\nName=Erster\nSeiten=a\n[Satz_abc]\nName=Zweiter\nSeiten=b\n"
                         "[Gruppe_Intro]\nRegel=Sperren\nBlende_ms=250\nFarbe=#FF0000\n"
                         "[Gruppe_Betten]\nName=Betten\nRegel=lock\n"
                         "[Sonstiges]\nk=v\n");
    TLaunchpadStore S(Root());
    S.Load();
    ASSERT_EQ(S.Sets().size(), 6);
    // The place in the list is the level, so the blank in the middle is kept: "a, ,b" puts b on
    // level 3, not 2.
    EXPECT_EQ(S.Sets()[0].PageIds, (QStringList{"a", "", "b"}));
    // Without a Name key the part of the section name after the prefix is used.
    EXPECT_EQ(S.Sets()[0].Name, QStringLiteral("Mitte"));
    // A blank at the end holds no later level in place, so it is dropped.
    EXPECT_EQ(S.Sets()[1].PageIds, (QStringList{"a", "b"}));
    // The section prefix is matched without regard to case, but the id keeps its own spelling.
    EXPECT_EQ(S.Sets()[2].Id, QStringLiteral("Sechs"));
    EXPECT_EQ(S.Sets()[2].PageIds.size(), 5);
    // The unknown page is reported and kept, so the set still has it when saved.
    EXPECT_EQ(S.Sets()[3].PageIds, (QStringList{"a", "zz"}));
    EXPECT_EQ(S.LoadIssues(), (QStringList{QStringLiteral("Satz Sechs: mehr als fuenf Seiten, der Rest wird ignoriert"),
                                           QStringLiteral("Satz Fremd: Seite \"zz\" gibt es nicht")}));
    EXPECT_EQ(S.Sets()[4].Name, QStringLiteral("Erster"));
    EXPECT_EQ(S.Sets()[5].Name, QStringLiteral("Zweiter")) << "ids that differ in case are two sets";
    ASSERT_EQ(S.Groups().size(), 2);
    EXPECT_EQ(S.Groups()[0].Name, QStringLiteral("Intro"));
    // The rule word is read without regard to case: "Sperren" locks.
    EXPECT_EQ(S.Groups()[0].Rule, grLock);
    EXPECT_EQ(S.Groups()[0].FadeMs, 250);
    // "lock" is not a rule word of this file. It falls back to the stop rule, and no issue is
    // given for it.
    EXPECT_EQ(S.Groups()[1].Rule, grStop);

    // Saving keeps what the store does not know and loses neither set.
    S.SaveSets();
    const QString T = Text(SetsFile());
    EXPECT_TRUE(T.startsWith(QStringLiteral("; von Hand\n")));
    EXPECT_TRUE(T.contains(QStringLiteral("Extra=1\n")));
    EXPECT_TRUE(T.contains(QStringLiteral("[Sonstiges]\nk=v\n")));
    // The rule comes back as "sperren", the store's own spelling, in its old place. Name was
    // missing and is added at the end of the section.
    EXPECT_TRUE(T.contains(QStringLiteral("[Gruppe_Intro]\nRegel=sperren\nBlende_ms=250\nFarbe=#FF0000\nName=Intro\n")))
        << "known keys in place, new ones after them";
    TLaunchpadStore Again(Root());
    Again.Load();
    ASSERT_EQ(Again.Sets().size(), 6);
    EXPECT_EQ(Again.Sets()[4].Name, QStringLiteral("Erster"));
    EXPECT_EQ(Again.Sets()[4].PageIds, QStringList{"a"});
    EXPECT_EQ(Again.Sets()[5].Name, QStringLiteral("Zweiter"));
    EXPECT_EQ(Again.Sets()[5].PageIds, QStringList{"b"});
    // Sections that differ just in case would be one section for a lookup that ignores case.
    // Saving therefore gives the second set another id, and both keep their names and pages.
    EXPECT_NE(Again.Sets()[5].Id.toLower(), Again.Sets()[4].Id.toLower());
    EXPECT_EQ(Again.Sets()[0].PageIds, (QStringList{"a", "", "b"}));
}

// Lookups ignore case, but saving has to use the spelling found on disk. Otherwise a file system
// that respects case would end up with two files for one page.
TEST_F(PadStoreTest, HandEditedSpellingsAreSavedInPlace)
{
    WriteAll(Root() + QStringLiteral("/Seiten/Abend.INI"), "[Seite]\nName=Abend\n");
    WriteAll(SetsFile(), "[Gruppe_Intro]\nBlende_ms=100\n[Gruppe_INTRO]\nBlende_ms=900\n");
    TLaunchpadStore S(Root());
    S.Load();
    ASSERT_TRUE(S.FindPage(QStringLiteral("abend")));
    S.SavePage(S.FindPage(QStringLiteral("abend")));
    // The page was found as "abend" and is still written to Abend.INI, with no second file beside
    // it.
    EXPECT_EQ(QDir(Root() + QStringLiteral("/Seiten")).entryList(QDir::Files), QStringList{"Abend.INI"});
    // Both spellings are loaded as groups. Saving brings them together, so the store read
    // afterwards has one, with the fade of 100 from the first section and not 900.
    ASSERT_EQ(S.Groups().size(), 2);
    S.SaveSets();
    TLaunchpadStore Again(Root());
    Again.Load();
    ASSERT_EQ(Again.Groups().size(), 1);
    EXPECT_EQ(Again.Groups()[0].FadeMs, 100) << "the first spelling counts, as for every lookup";
    // Deleting has to go to the spelling on disk as well, or the file would stay behind.
    S.DeletePage(S.FindPage(QStringLiteral("abend")));
    EXPECT_TRUE(QDir(Root() + QStringLiteral("/Seiten")).entryList(QDir::Files).isEmpty());
}

// Slugs are lower case with umlauts written out: "Äußerst Übel" becomes "aeusserst-uebel". Other
// letters outside ASCII are dropped, runs of other signs become one hyphen, hyphens at the ends
// go, and a name with nothing left takes the fallback.
TEST(PadStoreIds, SlugsAndUniqueIds)
{
    const std::pair<const char *, const char *> Cases[] = {
        {"Morgen Show!", "morgen-show"}, {"Äußerst Übel", "aeusserst-uebel"}, {"!!!", "seite"},
        {"  --Größe 2--  ", "groesse-2"}, {"ÖL", "oel"},                     {"Café", "caf"},
        {"a__b", "a-b"},
    };
    for (const auto &[In, Out] : Cases)
        EXPECT_EQ(MakeSlug(QString::fromUtf8(In), QStringLiteral("seite")), QString::fromUtf8(Out)) << In;

    QTemporaryDir Dir;
    TLaunchpadStore S(Dir.path());
    EXPECT_EQ(S.CreatePage(QStringLiteral("Morgen Show!"))->Id, QStringLiteral("morgen-show"));
    // Without its exclamation mark the name gives the same slug as the page before, so a number is
    // added, starting at 2.
    EXPECT_EQ(S.CreatePage(QStringLiteral("Morgen Show"))->Id, QStringLiteral("morgen-show-2"));
    EXPECT_EQ(S.CreatePage(QStringLiteral("morgen show"))->Id, QStringLiteral("morgen-show-3"));
    // Asks for an id without adding a set, so it does not count towards the revision below.
    EXPECT_EQ(S.UniqueSetId(QStringLiteral("???")), QStringLiteral("satz"));
    S.AddSet(QStringLiteral("Nacht"));
    EXPECT_EQ(S.Sets()[S.AddSet(QStringLiteral("NACHT"))].Id, QStringLiteral("nacht-2"));
    EXPECT_TRUE(QFile::exists(Dir.filePath(QStringLiteral("Seiten/morgen-show-2.ini"))));
    // Three pages and two sets were created, and each creation counts one.
    EXPECT_EQ(S.Revision(), 5);
}

TEST(PadStoreColors, ParseAndChoose)
{
    // Colour parts go from 0..255 to 0..127 by halving and rounding down: FF is 255 and gives 127,
    // 80 is 128 and gives 64. The text needs the # and exactly six hex digits, with no blank in
    // front.
    const std::pair<const char *, std::optional<TLpColor>> Cases[] = {
        {"#FF8000", TLpColor{127, 64, 0}}, {"#30e040", TLpColor{24, 112, 32}}, {"#000000", TLpColor{0, 0, 0}},
        {"30E040", std::nullopt},          {"#FFF", std::nullopt},             {"#GG0000", std::nullopt},
        {" #FF8000", std::nullopt},        {"", std::nullopt},
    };
    for (const auto &[In, Out] : Cases)
        EXPECT_EQ(ParseHexColor(QLatin1String(In)), Out) << In;

    QTemporaryDir Dir;
    const QString Ini = Dir.filePath(QStringLiteral("Kalvora.ini"));
    WriteAll(Ini, "[Launchpad-Farben]\nSonstige = kaputt\nJingle=#102030\n");
    TLaunchpadStore S(Dir.filePath(QStringLiteral("Launchpad")));
    S.LoadSourceColors(Ini);
    // The default colour is kept as written even though it is no colour; that is found out when a
    // pad needs it.
    EXPECT_EQ(S.DefaultColor(), QStringLiteral("kaputt"));
    S.AddGroup({QStringLiteral("Farblos"), grStop, 0, QString()});
    S.AddGroup({QStringLiteral("Rot"), grStop, 0, QStringLiteral("#FF0000")});
    TPadDef D;
    D.Color = QStringLiteral("#12");
    D.Group = QStringLiteral("farblos");
    D.Source = QStringLiteral("Jingle");
    // The pad's "#12" is invalid and its group has no colour, so the source decides: #102030 is
    // 16, 32, 48 and halves to 8, 16, 24.
    EXPECT_EQ(S.PadColor(D), (TLpColor{8, 16, 24}));
    D.Source = QStringLiteral("DROP");
    EXPECT_EQ(S.PadColor(D), (TLpColor{127, 64, 0})) << "defaults stay for keys the file does not set";
    D.Source.clear();
    // With the source cleared nothing but the default is left, and "kaputt" cannot be read as a
    // colour.
    EXPECT_EQ(S.PadColor(D), (TLpColor{127, 127, 127})) << "an invalid default gives grey";
    S.SetDefaultColor(QStringLiteral("#FFFFFF"));
    // The same numbers as the grey before, now reached from the valid default: 255 halves to 127.
    EXPECT_EQ(S.PadColor(D), (TLpColor{127, 127, 127}));
    D.Group = QStringLiteral("ROT");
    // A group's colour goes before the default, and the group is found without regard to case.
    EXPECT_EQ(S.PadColor(D), (TLpColor{127, 0, 0}));
    D.Color = QStringLiteral("#0000ff");
    // The pad's own colour goes before that of its group.
    EXPECT_EQ(S.PadColor(D), (TLpColor{0, 0, 127}));
}

TEST_F(PadStoreTest, CopiesAreNamedByContentAndNeverHalfWritten)
{
    // The length is given, so exactly these 30 bytes are written and hashed.
    const QByteArray Content("ID3 not really audio but bytes", 30);
    WriteAll(Dir.filePath(QStringLiteral("a/Intro.MP3")), Content);
    WriteAll(Dir.filePath(QStringLiteral("b/other name.Mp3")), Content);
    TLaunchpadStore S(Root());
    const QString Name = S.CopyIntoStore(Dir.filePath(QStringLiteral("a/Intro.MP3")));
    // The ending is taken over in lower case; the rest of the original name does not matter.
    EXPECT_EQ(Name, Sha16(Content) + QStringLiteral(".mp3"));
    // Another name and folder but the same bytes, so the copy already there is used again.
    EXPECT_EQ(S.CopyIntoStore(Dir.filePath(QStringLiteral("b/other name.Mp3"))), Name);
    // Hidden files are listed too, so a temporary file with a leading dot would be seen as well.
    const QStringList Files = QDir(Root() + QStringLiteral("/Dateien")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(Files, QStringList{Name}) << "one copy, no temporary file left";
    EXPECT_EQ(ReadAll(S.FilePath(Name)), Content);
    // A source that cannot be read is reported by an exception, not by an empty name.
    EXPECT_THROW(S.CopyIntoStore(Dir.filePath(QStringLiteral("missing.mp3"))), EPadStoreError);
}

TEST_F(PadStoreTest, ConsistencyCheckReportsEachKindOfDamage)
{
    const QByteArray Good("good"), Bad("changed");
    const QString GoodName = Sha16(Good) + QStringLiteral(".mp3");
    // Swaps the first digit of the right checksum for another one. The name still looks like a
    // checksum, 16 hex digits long, but cannot match the content.
    const QString StaleName = Sha16(Bad).replace(0, 1, Sha16(Bad)[0] == '0' ? QChar('1') : QChar('0')) + ".wav";
    WriteAll(Root() + QStringLiteral("/Dateien/") + GoodName, Good);
    WriteAll(Root() + QStringLiteral("/Dateien/") + StaleName, Bad);
    WriteAll(Root() + QStringLiteral("/Dateien/eigener name.mp3"), Bad); // not 16 digits: not checked
    // No pad names this file, which makes it the one orphan.
    WriteAll(Root() + QStringLiteral("/Dateien/uebrig.mp3"), Bad);
    // A folder with the name of a sound file: it exists, so it is not missing, but it cannot be
    // read.
    QDir().mkpath(Root() + QStringLiteral("/Dateien/ordner.mp3"));
    WriteAll(PageFile(QStringLiteral("s")),
             ("[Seite]\nName=Start\n[Pad_1_1]\nName=Gut\nDatei=" + GoodName + "\n[Pad_1_2]\nName=Leer\n"
              "[Pad_2_1]\nName=Weg\nDatei=weg.mp3\n[Pad_2_2]\nName=Alt\nDatei=" + StaleName +
              "\n[Pad_3_1]\nName=Eigen\nDatei=eigener name.mp3\n[Pad_3_2]\nName=Ordner\nDatei=ordner.mp3\n"
              "[Pad_4_1]\nName=Pfad\nDatei=../s.ini\n")
                 .toUtf8());
    // The blank second level is allowed and gives no issue; just the page "fehlt" does.
    WriteAll(SetsFile(), "[Satz_x]\nName=Abend\nSeiten=s,,fehlt\n");
    TLaunchpadStore S(Root());
    S.Load();
    const QList<TCheckIssue> Issues = S.CheckConsistency();
    // Pads come first in page order, then unused files, then sets. Pad 1/1 matches its checksum
    // and pad 3/1 has a name that is no checksum, so neither is listed.
    const std::vector<std::pair<TCheckKind, QString>> Expected{
        {ckMissing, QStringLiteral("Start, Pad 1/2 (Leer): Datei fehlt")},
        {ckMissing, QStringLiteral("Start, Pad 2/1 (Weg): Datei fehlt")},
        {ckChecksum, QStringLiteral("Start, Pad 2/2 (Alt): Inhalt der Kopie hat sich geaendert")},
        {ckUnreadable, QStringLiteral("Start, Pad 3/2 (Ordner): Datei nicht lesbar")},
        {ckMissing, QStringLiteral("Start, Pad 4/1 (Pfad): Datei fehlt")},
        {ckOrphan, QStringLiteral("Keine Seite verwendet die Datei uebrig.mp3")},
        {ckMissingPage, QStringLiteral("Satz Abend: Seite \"fehlt\" gibt es nicht")},
    };
    // Fatal, because the loop below takes its indexes from the expected list.
    ASSERT_EQ(size_t(Issues.size()), Expected.size());
    for (size_t I = 0; I < Expected.size(); ++I) {
        EXPECT_EQ(Issues[int(I)].Kind, Expected[I].first) << I;
        EXPECT_EQ(Issues[int(I)].Text, Expected[I].second);
    }
}

TEST_F(PadStoreTest, LanguageFileTextsReplaceTheBuiltInOnes)
{
    WriteAll(Root() + QStringLiteral("/Dateien/rest.mp3"), "x");
    WriteAll(PageFile(QStringLiteral("s")), "[Seite]\nName=Start\n[Pad_1_2]\nName=Leer\n");
    // The first text takes the same kinds of arguments as the built-in one. The second has %d
    // where a file name is passed, so it must not be used.
    SetTextTable(std::make_shared<TTextTable>(TTextTable::FromMainText(
        QStringLiteral("0=?\nLp-chk.missing=%s, pad %d/%d (%s): file missing\nLp-chk.orphan=%d broken\n"))));
    TLaunchpadStore S(Root());
    S.Load();
    const QList<TCheckIssue> Issues = S.CheckConsistency();
    // The table is shared by the whole program. It is reset before the checks, since a failed
    // ASSERT would leave the test and let the texts leak into later ones.
    ResetTextsForTests();
    ASSERT_EQ(Issues.size(), 2);
    EXPECT_EQ(Issues[0].Text, QStringLiteral("Start, pad 1/2 (Leer): file missing"));
    EXPECT_EQ(Issues[1].Text, QStringLiteral("Keine Seite verwendet die Datei rest.mp3"))
        << "a text that does not fit its arguments falls back to the built-in one";
}

TEST_F(PadStoreTest, PagesSetsAndGroupsChangeTogether)
{
    TLaunchpadStore S(Root());
    TPadPage *A = S.CreatePage(QStringLiteral("A"));
    TPadPage *B = S.CreatePage(QStringLiteral("B"));
    TPadDef D;
    D.Row = 1;
    D.Col = 1;
    // Pads refer to a group by its name, and that works before the group itself exists.
    D.Group = QStringLiteral("Intro");
    A->SetPad(D);
    // The same definition is used again with another column, so page B gets pad 1/2 in the same
    // group.
    D.Col = 2;
    B->SetPad(D);
    S.SavePage(A);
    S.SavePage(B);
    ASSERT_TRUE(S.AddGroup({QStringLiteral("Intro"), grStop, 0, QString()}));
    ASSERT_TRUE(S.AddGroup({QStringLiteral("Betten"), grLock, 0, QString()}));
    // Group names have to be unique without regard to case, and a name of blanks is refused as
    // well.
    EXPECT_FALSE(S.AddGroup({QStringLiteral("INTRO"), grStop, 0, QString()}));
    EXPECT_FALSE(S.AddGroup({QStringLiteral("  "), grStop, 0, QString()}));
    // Counts the pads on both pages, whatever the case of the name asked for.
    EXPECT_EQ(S.GroupUseCount(QStringLiteral("intro")), 2);

    EXPECT_TRUE(S.UpdateGroup(QStringLiteral("Intro"), {QStringLiteral("intro"), grStop, 100, QString()}));
    A->Find(1, 1, D);
    EXPECT_EQ(D.Group, QStringLiteral("Intro")) << "a change of case renames only the group";
    // Refused because Betten is another group; joining two groups by renaming is not possible.
    EXPECT_FALSE(S.UpdateGroup(QStringLiteral("intro"), {QStringLiteral("betten"), grStop, 0, QString()}));
    // A real rename is carried into the pads that use the group, and the pages are saved with it,
    // as the file of page B shows.
    EXPECT_TRUE(S.UpdateGroup(QStringLiteral("intro"), {QStringLiteral("Opener"), grStop, 0, QString()}));
    A->Find(1, 1, D);
    EXPECT_EQ(D.Group, QStringLiteral("Opener"));
    EXPECT_TRUE(Text(PageFile(QStringLiteral("b"))).contains(QStringLiteral("Gruppe=Opener")));
    // Deleting a group clears its name from the pads; the pads themselves stay.
    S.DeleteGroup(QStringLiteral("OPENER"));
    B->Find(1, 2, D);
    EXPECT_TRUE(D.Group.isEmpty());
    EXPECT_EQ(S.GroupIndex(QStringLiteral("Opener")), -1);

    const int I = S.AddSet(QStringLiteral("Abend"));
    TLevelSet Set = S.Sets()[I];
    Set.PageIds = QStringList{"a", "b", "", ""};
    Set.Show = QStringLiteral("Morning");
    S.UpdateSet(I, Set);
    // Blank levels at the end are cut here too, as they are when a file is loaded.
    EXPECT_EQ(S.Sets()[I].PageIds, (QStringList{"a", "b"}));
    const int J = S.DuplicateSet(I, QStringLiteral("Abend"));
    // Two sets may share a name, so the id gets the number that keeps them apart.
    EXPECT_EQ(S.Sets()[J].Id, QStringLiteral("abend-2"));
    Set = S.Sets()[J];
    Set.PageIds = QStringList{"b", "a"};
    Set.Show = QStringLiteral("morning ");
    S.UpdateSet(J, Set);
    S.AddSet(QStringLiteral("Leer"));
    // Show names are compared without regard to case or blanks at the ends, and the first spelling
    // is listed. The set without a show adds nothing.
    EXPECT_EQ(S.ShowNames(), QStringList{QStringLiteral("Morning")});
    EXPECT_EQ(S.FirstSetOfShow(QStringLiteral(" MORNING")), I);
    // A blank show must not match the set that has no show.
    EXPECT_EQ(S.FirstSetOfShow(QStringLiteral("  ")), -1);
    EXPECT_EQ(S.SetsUsingPage(QStringLiteral("B")), (QStringList{"Abend", "Abend"}));
    EXPECT_THROW(S.DuplicateSet(9, QStringLiteral("x")), std::out_of_range);

    const int Rev = S.Revision();
    S.DeletePage(B);
    // Deleting the page first takes it out of the sets that use it, which counts one for the sets
    // and one for the page.
    EXPECT_EQ(S.Revision(), Rev + 2) << "the sets and the page";
    EXPECT_EQ(S.Sets()[I].PageIds, QStringList{"a"}) << "the last level goes";
    // This set was b, a. Removing the entry would move a down to level 1, so a blank takes the
    // place of b.
    EXPECT_EQ(S.Sets()[J].PageIds, (QStringList{"", "a"})) << "level 1 stays empty";
    EXPECT_FALSE(QFile::exists(PageFile(QStringLiteral("b"))));
    EXPECT_EQ(S.Pages().size(), 1);

    TPadPage *Copy = S.DuplicatePage(A, QStringLiteral("A"));
    // The copy has the same name as its original and so needs an id of its own.
    EXPECT_EQ(Copy->Id, QStringLiteral("a-2"));
    EXPECT_EQ(Copy->Count(), 1);
    TLaunchpadStore Again(Root());
    Again.Load();
    EXPECT_EQ(Again.Sets().size(), 3);
    // The blank first level also survives being written and read again.
    EXPECT_EQ(Again.Sets()[1].PageIds, (QStringList{"", "a"}));
}

} // namespace
