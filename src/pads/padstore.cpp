/*
 * Keeps launchpad pages, sets and groups in memory and in INI files below one root folder, next to
 * a folder with the files that pads play. Load first finishes an interrupted change to several
 * pages, then reads the pages and after them the sets, whose entries are checked against the
 * loaded pages. The set and group methods write the sets file at once; pages go out singly through
 * SavePage or together through SavePages, which a journal guards. Sets refer to pages and pads
 * refer to groups by text compared without case, so deleting a page or renaming a group is carried
 * into what refers to it.
 */
#include "pads/padstore.h"

#include "core/log.h"
#include "core/texts/delphiformat.h"
#include "core/texts/texts.h"
#include "platform/inifile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <functional>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cmath>

namespace {

// The section of a page file with its name and grid size; each pad has a section of its own, such
// as "Pad_2_3" for row 2, column 3.
const QString SecPage = QStringLiteral("Seite");
const QByteArray Bom("\xEF\xBB\xBF");

// Ids, group names and raw keys count as equal whatever their case, in line with the INI class,
// which joins section names the same way.
bool SameText(const QString &A, const QString &B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

bool StartsText(const QString &S, const QString &Prefix)
{
    return S.startsWith(Prefix, Qt::CaseInsensitive);
}

// The store's messages: a language file may give them as "Lp-" + key; the
// built-in German text counts otherwise, so the store reads the same before
// any text table is loaded.
QString StoreText(const QString &Key, const QString &Fallback, const QVariantList &Args)
{
    QString Fmt = Fallback;
    if (HasText(QStringLiteral("Lp-") + Key))
        Fmt = TextOrEmpty(QStringLiteral("Lp-") + Key);
    // A language text whose placeholders do not fit the arguments must not cost the message: the
    // built-in text is formatted instead, and if that fails too it is returned with its
    // placeholders.
    TFormatResult R = DelphiFormat(Fmt, Args);
    if (!R.Ok && Fmt != Fallback)
        R = DelphiFormat(Fallback, Args);
    return R.Ok ? R.Text : Fallback;
}

// The argument order is fixed, so a text must take page name, row, column and pad name in that
// order: "%s, Pad %d/%d (%s)" gives "Intro, Pad 2/3 (Gong)".
QString PadPlace(const TPadPage *P, const TPadDef &D, const QString &Key, const QString &Fallback)
{
    return StoreText(Key, Fallback, {P->Name, D.Row, D.Col, D.Name});
}

// Writes the image and makes sure the file starts with a byte-order mark.
void SaveImage(TMemIniFile &Ini)
{
    if (!Ini.UpdateFile())
        throw EPadStoreError(QStringLiteral("cannot write ") + Ini.FileName());
    // The bytes on disk decide, not what the INI class is expected to write, so the file is read
    // back after the update.
    QFile F(Ini.FileName());
    if (!F.open(QIODevice::ReadOnly))
        throw EPadStoreError(QStringLiteral("cannot read back ") + Ini.FileName());
    const QByteArray Data = F.readAll();
    F.close();
    // The UTF-16 marks count as well; a UTF-8 mark in front of such a file would make it
    // unreadable.
    if (Data.startsWith(Bom) || Data.startsWith("\xFF\xFE") || Data.startsWith("\xFE\xFF"))
        return;
    if (!WriteFileAtomic(Ini.FileName(), Bom + Data))
        throw EPadStoreError(QStringLiteral("cannot write ") + Ini.FileName());
}

void EnsureDir(const QString &Dir)
{
    // mkpath also creates missing parent folders and succeeds when the folder exists, so callers
    // need no check of their own.
    if (!QDir().mkpath(Dir))
        throw EPadStoreError(QStringLiteral("cannot create folder ") + Dir);
}

// The sections of a file in file order, each as often as it occurs. The INI
// class joins sections whose names differ only in case; the sets file must
// not (two sets are two sets, however they are spelled).
struct TRawSection {
    QString Name;
    // In file order, each key once, because ReadRawSections drops later entries of the same name.
    QList<QPair<QString, QString>> Keys;
    QString Value(const QString &Key, const QString &Default) const
    {
        for (const auto &K : Keys)
            if (SameText(K.first, Key))
                return K.second;
        return Default;
    }
};

// A file that is missing or cannot be opened gives an empty list, not an error.
QList<TRawSection> ReadRawSections(const QString &File)
{
    QList<TRawSection> Out;
    QFile F(File);
    if (!F.open(QIODevice::ReadOnly))
        return Out;
    const QByteArray Data = F.readAll();
    // The encoding comes from the byte-order mark; a file without one is read as UTF-8.
    QStringDecoder Dec(QStringDecoder::encodingForData(Data).value_or(QStringConverter::Utf8),
                       QStringConverter::Flag::ConvertInitialBom);
    QString Text = Dec.decode(Data);
    // The decoder was told to keep the mark as a character. Left in place, it would stand before
    // the first "[" and that section would not be recognised.
    if (Text.startsWith(QChar(0xFEFF)))
        Text.remove(0, 1);
    TRawSection *Cur = nullptr;
    for (QString Line : Text.split(QLatin1Char('\n'))) {
        // Splitting at the line feed leaves the carriage return of a Windows line ending behind.
        if (Line.endsWith(QLatin1Char('\r')))
            Line.chop(1);
        const QString T = Line.trimmed();
        if (T.startsWith(QLatin1Char('[')) && T.endsWith(QLatin1Char(']'))) {
            Out.append(TRawSection{T.mid(1, T.size() - 2).trimmed(), {}});
            // Points into Out, and the next append may move the elements; it is set anew right
            // after each append and so does not go stale.
            Cur = &Out.last();
            continue;
        }
        const int Eq = Line.indexOf(QLatin1Char('='));
        // Entries before the first section, blank lines, comments and lines without "=" are passed
        // over without a message.
        if (!Cur || T.isEmpty() || T.startsWith(QLatin1Char(';')) || Eq < 0)
            continue;
        const QString Key = Line.left(Eq).trimmed();
        // The control character as default tells a missing key from one with an empty value, so an
        // empty first entry wins over later ones too.
        if (Cur->Value(Key, QStringLiteral("\x01")) == QStringLiteral("\x01")) // the first one wins
            Cur->Keys.append({Key, Line.mid(Eq + 1).trimmed()});
    }
    return Out;
}

// Removes empty entries at the end only. Gaps further up stay, because the position in PageIds
// carries meaning: "a", "", "b", "" becomes "a", "", "b".
void TrimTrailingEmpty(QStringList &L)
{
    while (!L.isEmpty() && L.last().isEmpty())
        L.removeLast();
}

int ReadInt(const QString &Text, int Default)
{
    bool Ok = false;
    const int V = Text.trimmed().toInt(&Ok);
    // Text that is not a whole number, or one that does not fit an int, gives the default.
    return Ok ? V : Default;
}

// Gives the first 16 hex digits of the SHA-1 digest in lower case, the same form CopyIntoFolder
// uses for file names; the two must stay alike or CheckConsistency reports every copy as changed.
// A failed open or read gives an empty array.
QByteArray HashFile(const QString &Path, QString *Error)
{
    QFile F(Path);
    if (!F.open(QIODevice::ReadOnly)) {
        if (Error)
            *Error = F.errorString();
        return {};
    }
    QCryptographicHash H(QCryptographicHash::Sha1);
    QByteArray Block(4096, Qt::Uninitialized);
    // Reading in blocks keeps memory use the same for files of any length.
    for (;;) {
        const qint64 N = F.read(Block.data(), Block.size());
        if (N < 0) {
            if (Error)
                *Error = F.errorString();
            return {};
        }
        if (N == 0)
            break;
        H.addData(QByteArrayView(Block.constData(), N));
    }
    return H.result().toHex().left(16).toLower();
}

} // namespace

// Accepts exactly "#RRGGBB" and scales each channel from 0..255 to 0..127. "#FF8000" gives 127,
// 64, 0: for 128 the sum is 2 * 128 * 127 + 255 = 32767, and divided by 510 that is 64.
std::optional<TLpColor> ParseHexColor(const QString &AText)
{
    if (AText.size() != 7 || AText[0] != QLatin1Char('#'))
        return std::nullopt;
    int C[3];
    for (int I = 0; I < 3; ++I) {
        bool Ok = false;
        const QString Part = AText.mid(1 + 2 * I, 2);
        // toInt would also take a sign, so that "+F" passed as a number; each character is
        // therefore checked to be a hex digit first.
        for (QChar Ch : Part) {
            const char16_t U = Ch.unicode();
            if (!((U >= u'0' && U <= u'9') || (U >= u'a' && U <= u'f') || (U >= u'A' && U <= u'F')))
                return std::nullopt;
        }
        C[I] = Part.toInt(&Ok, 16);
        if (!Ok)
            return std::nullopt;
    }
    // round(c * 127 / 255) in integers (never a tie).
    auto Scale = [](int V) { return uint8_t((2 * V * 127 + 255) / 510); };
    return TLpColor{Scale(C[0]), Scale(C[1]), Scale(C[2])};
}

// Makes an id of a-z, 0-9 and single hyphens that can serve as a file name. "Größe 1!" becomes
// "groesse-1": the umlaut and the sharp s are spelled out, the space turns into a hyphen, and the
// one from the exclamation mark is cut off at the end.
QString MakeSlug(const QString &AName, const QString &AEmpty)
{
    const QString Lower = QLocale().toLower(AName);
    QString Out;
    for (QChar Ch : Lower) {
        const char16_t U = Ch.unicode();
        if ((U >= u'0' && U <= u'9') || (U >= u'a' && U <= u'z'))
            Out += Ch;
        else if (U == u'ä' || U == u'Ä')
            Out += QLatin1String("ae");
        else if (U == u'ö' || U == u'Ö')
            Out += QLatin1String("oe");
        else if (U == u'ü' || U == u'Ü')
            Out += QLatin1String("ue");
        else if (U == u'ß')
            Out += QLatin1String("ss");
        else if (!Out.isEmpty() && !Out.endsWith(QLatin1Char('-')))
            Out += QLatin1Char('-');
    }
    // The loop above lets no hyphen start the text or follow another, so only the end is left to
    // tidy.
    while (Out.endsWith(QLatin1Char('-')))
        Out.chop(1);
    // A name with no usable character, such as "!!!", leaves nothing, and the caller's word takes
    // its place.
    return Out.isEmpty() ? AEmpty : Out;
}

// Tells whether a name can be joined to a folder and still mean an entry directly in it.
// Separators, a drive colon, "." and ".." would lead elsewhere, and control characters are refused
// too. Page files and pad files both pass through this test.
bool IsBareFileName(const QString &AName)
{
    if (AName.isEmpty() || AName == QLatin1String(".") || AName == QLatin1String(".."))
        return false;
    for (QChar Ch : AName)
        if (Ch == QLatin1Char('/') || Ch == QLatin1Char('\\') || Ch == QLatin1Char(':') || Ch.unicode() < 32)
            return false;
    return true;
}

// ---- TPadPage ----

TPadPage::TPadPage(const QString &AId, const QString &AName) : Id(AId), Name(AName) {}

// Rows and columns count from 1, the grid from 0. ADef is overwritten in each case, with a default
// definition for a place outside the grid, so a caller can reuse one variable in a loop.
bool TPadPage::Find(int ARow, int ACol, TPadDef &ADef) const
{
    if (ARow < 1 || ARow > 8 || ACol < 1 || ACol > 8) {
        ADef = TPadDef();
        return false;
    }
    ADef = FGrid[ARow - 1][ACol - 1];
    return ADef.Used;
}

void TPadPage::SetPad(const TPadDef &ADef)
{
    // A place outside 1..8 is ignored without an error, so callers that must report it check
    // first, as LoadPage does.
    if (ADef.Row < 1 || ADef.Row > 8 || ADef.Col < 1 || ADef.Col > 8)
        return;
    TPadDef &Cell = FGrid[ADef.Row - 1][ADef.Col - 1];
    Cell = ADef;
    // Whatever is put here occupies its cell, even if the caller left Used unset.
    Cell.Used = true;
}

void TPadPage::DeletePad(int ARow, int ACol)
{
    if (ARow < 1 || ARow > 8 || ACol < 1 || ACol > 8)
        return;
    FGrid[ARow - 1][ACol - 1] = TPadDef();
}

// Walks the whole grid, so pads outside the page's own Rows and Cols are counted too.
int TPadPage::Count() const
{
    int N = 0;
    for (const auto &Row : FGrid)
        for (const TPadDef &D : Row)
            N += D.Used ? 1 : 0;
    return N;
}

// ---- TLaunchpadStore ----

TLaunchpadStore::TLaunchpadStore(const QString &ARoot) : FRoot(ARoot) {}

// The store owns its pages; pointers it handed out end with it.
TLaunchpadStore::~TLaunchpadStore()
{
    ClearPages();
}

QString TLaunchpadStore::PagesDir() const
{
    return FRoot + QStringLiteral("/Seiten");
}

QString TLaunchpadStore::FilesDir() const
{
    return FRoot + QStringLiteral("/Dateien");
}

QString TLaunchpadStore::PageFile(const QString &AId) const
{
    // A page loaded from "Name.INI" is saved back into that file, not beside it.
    const QString Want = AId + QStringLiteral(".ini");
    // On a case-sensitive file system the file can only be found by listing the folder. If nothing
    // matches, the returned path is where a new file would go and need not exist.
    const QDir Pages(PagesDir());
    if (Pages.exists())
        for (const QString &F : Pages.entryList(QDir::Files | QDir::Hidden))
            if (SameText(F, Want))
                return Pages.filePath(F);
    return PagesDir() + QLatin1Char('/') + Want;
}

QString TLaunchpadStore::SetsFile() const
{
    return FRoot + QStringLiteral("/Saetze.ini");
}

// Deletes the pages themselves, so each page pointer obtained earlier is invalid afterwards, and
// thus after Load as well.
void TLaunchpadStore::ClearPages()
{
    qDeleteAll(FPages);
    FPages.clear();
}

void TLaunchpadStore::Load()
{
    ClearPages();
    FLoadIssues.clear();
    // Must run before the folder is listed: until the journal is worked off, some page files may
    // hold the new state and others the old one.
    CompleteJournal();
    QDir Pages(PagesDir());
    if (Pages.exists()) {
        // By name, so that the pages come in the same order on every machine.
        const QStringList Files = Pages.entryList(QDir::Files | QDir::Hidden, QDir::Name);
        // The length test leaves out a file called just ".ini", which would give a page with an
        // empty id.
        for (const QString &F : Files)
            if (F.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive) && F.size() > 4)
                LoadPage(Pages.filePath(F));
    }
    // Cleared even if there is no sets file, so nothing from an earlier Load remains. LoadSets
    // comes after the pages because it looks up each page id.
    FSets.clear();
    FGroups.clear();
    if (QFileInfo::exists(SetsFile()))
        LoadSets();
}

void TLaunchpadStore::LoadPage(const QString &AFile)
{
    const QString Base = QFileInfo(AFile).fileName();
    // Cuts off the four characters of ".ini" in whatever case; the spelling of the rest is kept as
    // the id.
    const QString Id = Base.left(Base.size() - 4);
    TMemIniFile Ini(AFile);
    auto *Page = new TPadPage(Id, Ini.ReadString(SecPage, QStringLiteral("Name"), Id));
    // From here on the store owns the page, before its pads are read.
    FPages.append(Page);
    Page->Rows = Ini.ReadInteger(SecPage, QStringLiteral("Zeilen"), 8);
    Page->Cols = Ini.ReadInteger(SecPage, QStringLiteral("Spalten"), 8);
    for (const QString &Sec : Ini.ReadSections()) {
        if (!StartsText(Sec, QStringLiteral("Pad_")))
            continue;
        // "Pad_3_5" splits into three parts and gives row 3, column 5. "Pad_3" has too few parts
        // and "Pad_9_1" leaves the grid, so both are reported and skipped. "Pad_03_5" is accepted
        // and comes out as "Pad_3_5" when saved.
        const QStringList Parts = Sec.split(QLatin1Char('_'));
        bool OkR = false, OkC = false;
        const int R = Parts.size() == 3 ? Parts[1].toInt(&OkR) : 0;
        const int C = Parts.size() == 3 ? Parts[2].toInt(&OkC) : 0;
        if (!OkR || !OkC || R < 1 || R > 8 || C < 1 || C > 8) {
            FLoadIssues << StoreText(QStringLiteral("load.badpad"), QStringLiteral("%s: Abschnitt %s ist keine gueltige Padstelle"),
                                     {Id, Sec});
            // A skipped section is not part of the page, so WritePage removes it from the file at
            // the next save.
            continue;
        }
        TPadDef D;
        D.Row = R;
        D.Col = C;
        D.FileName = Ini.ReadString(Sec, QStringLiteral("Datei"), QString());
        D.Origin = Ini.ReadString(Sec, QStringLiteral("Herkunft"), QString());
        D.Name = Ini.ReadString(Sec, QStringLiteral("Name"), QString());
        D.Source = Ini.ReadString(Sec, QStringLiteral("Quelle"), QString());
        D.Color = Ini.ReadString(Sec, QStringLiteral("Farbe"), QString());
        // A missing entry gets the default silently, while an unknown word gets the same default
        // with an entry in the issue list.
        const QString Word = Ini.ReadString(Sec, QStringLiteral("Spielart"), PadModeWord(pmOnceFromStart));
        if (!PadModeFromWord(Word, D.Mode)) {
            D.Mode = pmOnceFromStart;
            FLoadIssues << StoreText(QStringLiteral("load.badmode"),
                                     QStringLiteral("%s: %s hat eine unbekannte Spielart, es gilt einmal-vonvorn"),
                                     {Id, Sec});
        }
        D.Volume = Ini.ReadInteger(Sec, QStringLiteral("Lautstaerke"), 100);
        D.Group = Ini.ReadString(Sec, QStringLiteral("Gruppe"), QString());
        // The name is kept as written (a save gives it back), but only a plain
        // name inside "Dateien" is ever played or checked.
        if (!D.FileName.isEmpty() && !IsBareFileName(D.FileName))
            FLoadIssues << StoreText(QStringLiteral("load.badfile"),
                                     QStringLiteral("%s: %s nennt keine Datei im Ordner Dateien, das Pad spielt nicht"),
                                     {Id, Sec});
        // If two sections name the same place, the later one replaces the earlier.
        Page->SetPad(D);
    }
}

void TLaunchpadStore::LoadSets()
{
    // The raw reader keeps "Satz_a" and "Satz_A" apart here; SaveSets then gives the second an id
    // of its own.
    for (const TRawSection &S : ReadRawSections(SetsFile())) {
        if (StartsText(S.Name, QStringLiteral("Satz_"))) {
            TLevelSet Set;
            // Five characters for "Satz_"; the group branch below cuts seven for "Gruppe_".
            Set.Id = S.Name.mid(5);
            Set.Name = S.Value(QStringLiteral("Name"), Set.Id);
            Set.Show = S.Value(QStringLiteral("Sendung"), QString());
            const QString Value = S.Value(QStringLiteral("Seiten"), QString());
            if (!Value.isEmpty()) {
                const QStringList Entries = Value.split(QLatin1Char(','));
                for (int I = 0; I < Entries.size(); ++I) {
                    const QString E = Entries[I].trimmed();
                    // A trailing comma does not open another slot: "a,b," gives two entries. An
                    // empty entry in the middle, as in "a,,b", is kept as a gap.
                    if (E.isEmpty() && I == Entries.size() - 1)
                        continue;
                    // With six entries the sixth ends the loop, so there is one message however
                    // many follow. Gaps count towards the five.
                    if (Set.PageIds.size() >= 5) {
                        FLoadIssues << StoreText(QStringLiteral("load.toomany"),
                                                 QStringLiteral("Satz %s: mehr als fuenf Seiten, der Rest wird ignoriert"),
                                                 {Set.Id});
                        break;
                    }
                    if (!E.isEmpty() && !FindPage(E))
                        FLoadIssues << StoreText(QStringLiteral("load.nopage"),
                                                 QStringLiteral("Satz %s: Seite \"%s\" gibt es nicht"), {Set.Id, E});
                    // An id without a page is reported but kept, so a save writes it back and the
                    // set is whole again once the page exists.
                    Set.PageIds << E;
                }
            }
            TrimTrailingEmpty(Set.PageIds);
            FSets.append(Set);
        } else if (StartsText(S.Name, QStringLiteral("Gruppe_"))) {
            TGroupDef G;
            // The Name entry decides; the section name only stands in when there is none.
            G.Name = S.Value(QStringLiteral("Name"), S.Name.mid(7));
            G.FadeMs = ReadInt(S.Value(QStringLiteral("Blende_ms"), QString()), 0);
            // Anything but "sperren", a missing entry included, means grStop.
            G.Rule = SameText(S.Value(QStringLiteral("Regel"), QString()), QStringLiteral("sperren")) ? grLock : grStop;
            G.Color = S.Value(QStringLiteral("Farbe"), QString());
            // A second group of the same name is added as well, but GroupIndex finds the first and
            // SaveSets writes only that one.
            FGroups.append(G);
        }
    }
}

void TLaunchpadStore::LoadSourceColors(const QString &AIniPath)
{
    FSourceColors.clear();
    const std::pair<const char *, const char *> Defaults[] = {
        {"song", "#30E040"},   {"vt", "#00D0C8"},    {"jingle", "#C040FF"},  {"drop", "#FF8000"},
        {"opener", "#00A060"}, {"promo", "#40A0FF"}, {"contrib", "#FF50A0"}, {"ftp", "#A0A0A0"}};
    // The built-in colours go in first, so the file needs to name only those it changes; without a
    // file they stand alone.
    for (const auto &[K, V] : Defaults)
        FSourceColors.insert(QLatin1String(K), QLatin1String(V));
    if (!QFileInfo::exists(AIniPath))
        return;
    TMemIniFile Ini(AIniPath);
    const QString Sec = QStringLiteral("Launchpad-Farben");
    // Keys are stored in lower case because PadColor looks them up that way. Values are not
    // checked here: PadColor passes over text that is no colour.
    for (const QString &Key : Ini.ReadSection(Sec))
        FSourceColors.insert(Key.toLower(), Ini.ReadString(Sec, Key, QString()).trimmed());
    // This one key serves as the colour for pads whose source has none. Without it FDefaultColor
    // keeps the value it had.
    const auto Other = FSourceColors.constFind(QStringLiteral("sonstige"));
    if (Other != FSourceColors.cend())
        FDefaultColor = *Other;
}

void TLaunchpadStore::SavePage(TPadPage *APage)
{
    if (!APage)
        return;
    // Raised before anything is written, so a save that fails has moved the revision too.
    ++FRevision;
    // The id becomes part of a path; one with a separator in it would land outside the pages
    // folder.
    if (!IsBareFileName(APage->Id + QStringLiteral(".ini")))
        throw EPadStoreError(QStringLiteral("not a page id: ") + APage->Id);
    EnsureDir(PagesDir());
    WritePage(APage, PageFile(APage->Id));
}

namespace {
// One hook for the whole process, shared by all stores. As a local static it exists from the first
// use on.
std::function<bool(int, bool)> &RenameHook()
{
    static std::function<bool(int, bool)> H;
    return H;
}

// The journal of a change to several pages: each line one step, "rename"
// with the file that takes the place of another, or "remove" with a file
// that goes. Written whole before the first step; a start that finds it
// completes the steps whose files are still there.
QByteArray JournalLine(const QString &Kind, const QString &A, const QString &B = QString())
{
    // The fields are split by tabs, giving three for "rename" and two for "remove";
    // CompleteJournal tells the steps apart by word and field count, so both must change together.
    return (Kind + QLatin1Char('\t') + A + (B.isEmpty() ? QString() : QLatin1Char('\t') + B)).toUtf8() + '\n';
}

bool RenameOver(const QString &From, const QString &To)
{
    // On POSIX systems this call replaces an existing target in one step, while QFile::rename
    // refuses when the target exists.
    return ::rename(QFile::encodeName(From).constData(), QFile::encodeName(To).constData()) == 0;
}

// Where a page file is really written: the file a link leads to, so the link stays.
QString WriteTarget(const QString &File)
{
    const QFileInfo Fi(File);
    return Fi.isSymLink() ? Fi.symLinkTarget() : File;
}

// Staying in the target's folder keeps the later rename within one file system. "intro.ini" with
// ".new" becomes ".intro.ini.new", which does not end in ".ini", so Load never takes it for a
// page.
QString BesideTarget(const QString &Target, const QString &Ext)
{
    const QFileInfo Fi(Target);
    return Fi.absolutePath() + QStringLiteral("/.") + Fi.fileName() + Ext;
}
} // namespace

// The hook gets the position of the page in the running save and whether the step is an undo;
// returning false makes that step count as failed. An empty function removes the hook.
void TLaunchpadStore::SetRenameHookForTests(std::function<bool(int Index, bool Undo)> Hook)
{
    RenameHook() = std::move(Hook);
}

QString TLaunchpadStore::JournalFile() const
{
    // The name does not end in ".ini", so Load does not read it as a page.
    return PagesDir() + QStringLiteral("/.swap.journal");
}

// Can be run again at any point: a step whose source file is gone has been done and is passed
// over. It throws nothing itself and leaves the outcome in the log.
void TLaunchpadStore::CompleteJournal()
{
    QFile J(JournalFile());
    if (!J.exists())
        return;
    if (!J.open(QIODevice::ReadOnly)) {
        WriteLog(false, QStringLiteral("PadStore"), QStringLiteral("CompleteJournal"), QStringLiteral("cannot read ") + J.fileName());
        // The journal stays where it is, so the next Load tries again.
        return;
    }
    const QList<QByteArray> Lines = J.readAll().split('\n');
    J.close();
    bool Ok = true;
    for (const QByteArray &L : Lines) {
        const QStringList F = QString::fromUtf8(L).split(QLatin1Char('\t'));
        // The step runs before Ok is consulted, so one failure does not keep the later steps from
        // being tried.
        if (F.size() == 3 && F[0] == QLatin1String("rename") && QFileInfo::exists(F[1]))
            Ok = RenameOver(F[1], F[2]) && Ok;
        else if (F.size() == 2 && F[0] == QLatin1String("remove") && QFileInfo::exists(F[1]))
            Ok = QFile::remove(F[1]) && Ok;
    }
    // After a failure the journal is kept, and the next Load repeats what is left.
    if (Ok)
        QFile::remove(J.fileName());
    WriteLog(Ok, QStringLiteral("PadStore"), QStringLiteral("CompleteJournal"),
             Ok ? QStringLiteral("a change to several pages was completed")
                : QStringLiteral("a change to several pages could not be completed"));
}

// Saves several pages as one change in three stages: each page is written whole beside its file,
// the journal is written, then the files take their places. A failure in the first two stages
// touches no page file. One in the third puts back the pages already replaced. AFailed gets the
// page that stopped the save, APartial one that could not be put back.
void TLaunchpadStore::SavePages(const QList<TPadPage *> &APages, TPadPage **AFailed, TPadPage **APartial)
{
    ++FRevision;
    EnsureDir(PagesDir());
    // What is needed to finish or undo one page. Old holds the former bytes; HadOld tells a page
    // with an empty file from one that had none, whose undo is to remove the new file.
    struct TWritten {
        TPadPage *Page;
        QString Target, Temp;
        QByteArray Old;
        bool HadOld;
    };
    QList<TWritten> Done;
    // Takes a start index because, once the renaming has begun, the temporary files before it have
    // already become page files.
    auto DropTemps = [&Done](int AFrom) {
        for (int I = AFrom; I < Done.size(); ++I)
            QFile::remove(Done[I].Temp);
    };
    for (TPadPage *Page : APages) {
        if (!Page)
            continue;
        TWritten W{Page, QString(), QString(), QByteArray(), false};
        try {
            if (!IsBareFileName(Page->Id + QStringLiteral(".ini")))
                throw EPadStoreError(QStringLiteral("not a page id: ") + Page->Id);
            W.Target = WriteTarget(PageFile(Page->Id));
            W.Temp = BesideTarget(W.Target, QStringLiteral(".new"));
            // Replacing a file by rename needs rights on the folder only, so a write-protected
            // page would be overwritten without this test. The permission bits are looked at as
            // well because a superuser may write regardless of them.
            const QFileInfo Fi(W.Target);
            // Write-protected is write-protected, as for a single page.
            if (Fi.exists() && (!Fi.isFile() || !Fi.isWritable() ||
                                !(Fi.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther))))
                throw EPadStoreError(QStringLiteral("cannot write ") + W.Target);
            // A leftover from an interrupted run would otherwise be loaded by WritePage as the
            // base of this page.
            QFile::remove(W.Temp);
            if (Fi.exists()) {
                QFile F(W.Target);
                if (!F.open(QIODevice::ReadOnly))
                    throw EPadStoreError(QStringLiteral("cannot read ") + W.Target);
                // The old bytes serve twice: as the base of the temporary file, so that sections
                // WritePage does not manage survive, and as the content to go back to.
                W.Old = F.readAll();
                W.HadOld = true;
                if (!WriteFileAtomic(W.Temp, W.Old))
                    throw EPadStoreError(QStringLiteral("cannot write ") + W.Temp);
                // The temporary file becomes the page file, so it must carry the page file's
                // permissions.
                QFile::setPermissions(W.Temp, Fi.permissions());
            }
            WritePage(Page, W.Temp);
        } catch (...) {
            if (AFailed)
                *AFailed = Page;
            // This page is not in Done yet, so DropTemps would miss its file.
            if (!W.Temp.isEmpty())
                QFile::remove(W.Temp);
            DropTemps(0);
            throw;
        }
        Done << W;
    }
    // Every page is whole under its temporary name. The journal names them
    // all before the first takes its place: a program that ends between two
    // renames has the next start complete them, so no pad is doubled or lost.
    QByteArray Forward;
    for (const TWritten &W : Done)
        Forward += JournalLine(QStringLiteral("rename"), W.Temp, W.Target);
    // From this write on the change counts as decided: if the program ends now, the next Load
    // carries it through.
    if (!WriteFileAtomic(JournalFile(), Forward)) {
        if (AFailed && !Done.isEmpty())
            *AFailed = Done.first().Page;
        DropTemps(0);
        throw EPadStoreError(QStringLiteral("cannot write ") + JournalFile());
    }
    for (int I = 0; I < Done.size(); ++I) {
        const std::function<bool(int, bool)> Hook = RenameHook();
        // Cleared so that an old error is not blamed on this rename. If the hook refuses the step,
        // errno stays 0 and EIO stands in.
        errno = 0;
        if ((!Hook || Hook(I, false)) && RenameOver(Done[I].Temp, Done[I].Target))
            continue;
        const QString Why = QString::fromLocal8Bit(strerror(errno ? errno : EIO));
        // Back to the old contents: each comes in under a name of its own,
        // and the journal turns to those before the new ones go, so that an
        // end in the middle of this puts the old pages back as well.
        QByteArray Back;
        // The pages whose old state can be brought back. A page whose backup could not be written
        // is missing here and later counts as not undone.
        QList<int> Backed;
        for (int J = 0; J < I; ++J) {
            const QString Bak = BesideTarget(Done[J].Target, QStringLiteral(".bak"));
            if (!Done[J].HadOld) {
                Back += JournalLine(QStringLiteral("remove"), Done[J].Target);
                Backed << J;
            } else if (WriteFileAtomic(Bak, Done[J].Old)) {
                QFile::setPermissions(Bak, QFileInfo(Done[J].Target).permissions());
                Back += JournalLine(QStringLiteral("rename"), Bak, Done[J].Target);
                Backed << J;
            }
        }
        // Replaces the forward journal by the way back. If this write fails nothing is undone,
        // since a restart would then follow the forward journal against the restored files.
        const bool Turned = WriteFileAtomic(JournalFile(), Back);
        // Starts at I: the failed page and those after it still have their temporary files.
        DropTemps(I);
        for (int J = 0; J < I; ++J) {
            bool Undone = false;
            if (Turned && Backed.contains(J) && (!Hook || Hook(J, true)))
                Undone = Done[J].HadOld ? RenameOver(BesideTarget(Done[J].Target, QStringLiteral(".bak")), Done[J].Target)
                                        : QFile::remove(Done[J].Target);
            // Each such page overwrites the one before, so the caller learns the last page left
            // with its new content.
            if (!Undone && APartial)
                *APartial = Done[J].Page;
            // The undo would have used up this backup; without it the file would be left lying in
            // the folder.
            if (!Undone)
                QFile::remove(BesideTarget(Done[J].Target, QStringLiteral(".bak")));
        }
        // Removed before the throw, so the next Load does not repeat a change the caller was told
        // had failed.
        QFile::remove(JournalFile());
        if (AFailed)
            *AFailed = Done[I].Page;
        throw EPadStoreError(QStringLiteral("cannot write ") + Done[I].Target + QStringLiteral(": ") + Why);
    }
    QFile::remove(JournalFile());
}

// Loads what AFile holds and changes only the page's own entries, so other sections stay.
// SavePages passes a temporary file here, prepared with the old content.
void TLaunchpadStore::WritePage(TPadPage *APage, const QString &AFile)
{
    TMemIniFile Ini(AFile);
    Ini.WriteString(SecPage, QStringLiteral("Name"), APage->Name);
    Ini.WriteInteger(SecPage, QStringLiteral("Zeilen"), APage->Rows);
    Ini.WriteInteger(SecPage, QStringLiteral("Spalten"), APage->Cols);
    QStringList Written;
    // Covers the whole grid and not just Rows by Cols, so pads outside the shown part are not lost
    // when a page is made smaller.
    for (int R = 1; R <= 8; ++R)
        for (int C = 1; C <= 8; ++C) {
            TPadDef D;
            if (!APage->Find(R, C, D))
                continue;
            const QString Sec = QStringLiteral("Pad_%1_%2").arg(R).arg(C);
            // Kept in lower case because a hand-written file may spell the section differently.
            Written << Sec.toLower();
            Ini.WriteString(Sec, QStringLiteral("Datei"), D.FileName);
            Ini.WriteString(Sec, QStringLiteral("Herkunft"), D.Origin);
            Ini.WriteString(Sec, QStringLiteral("Name"), D.Name);
            Ini.WriteString(Sec, QStringLiteral("Quelle"), D.Source);
            Ini.WriteString(Sec, QStringLiteral("Farbe"), D.Color);
            Ini.WriteString(Sec, QStringLiteral("Spielart"), PadModeWord(D.Mode));
            Ini.WriteInteger(Sec, QStringLiteral("Lautstaerke"), D.Volume);
            Ini.WriteString(Sec, QStringLiteral("Gruppe"), D.Group);
        }
    // A pad that was deleted or moved still has its old section in the loaded image; left there,
    // it would be back at the next Load.
    for (const QString &Sec : Ini.ReadSections())
        if (StartsText(Sec, QStringLiteral("Pad_")) && !Written.contains(Sec.toLower()))
            Ini.EraseSection(Sec);
    SaveImage(Ini);
}

void TLaunchpadStore::SaveSets()
{
    ++FRevision;
    EnsureDir(FRoot);
    // Two sets whose ids differ only in case would land in one section (the
    // file compares section names ignoring case): the later one gets an id of
    // its own, so that neither set's data is lost.
    for (int I = 1; I < FSets.size(); ++I) {
        bool Clash = false;
        for (int J = 0; J < I && !Clash; ++J)
            Clash = SameText(FSets[J].Id, FSets[I].Id);
        if (!Clash)
            continue;
        const QString Old = FSets[I].Id;
        QString NewId;
        // FindSet looks at all sets, later ones included, so the new id is free everywhere. With
        // "Abend" and "abend" the second becomes "abend-2".
        for (int N = 2;; ++N) {
            NewId = Old + QStringLiteral("-%1").arg(N);
            if (!FindSet(NewId))
                break;
        }
        // Changed in memory too, so that the list and the file agree and the next save finds no
        // clash.
        FSets[I].Id = NewId;
        WriteLog(false, QStringLiteral("PadStore"), QStringLiteral("SaveSets"),
                 QStringLiteral("set id taken by another set, saved as ") + NewId, Old);
    }
    TMemIniFile Ini(SetsFile());
    QStringList Written;
    for (const TLevelSet &S : FSets) {
        const QString Sec = QStringLiteral("Satz_") + S.Id;
        Written << Sec.toLower();
        Ini.WriteString(Sec, QStringLiteral("Name"), S.Name);
        // Gaps survive the join: "a", "", "b" is written as "a,,b" and read back with the same
        // positions.
        Ini.WriteString(Sec, QStringLiteral("Seiten"), S.PageIds.join(QLatin1Char(',')));
        Ini.WriteString(Sec, QStringLiteral("Sendung"), S.Show);
    }
    for (const TGroupDef &G : FGroups) {
        const QString Sec = QStringLiteral("Gruppe_") + G.Name;
        // Group names are one name whatever their case: a second spelling
        // (only a hand-edited file has one) would overwrite the first.
        if (Written.contains(Sec.toLower())) {
            WriteLog(false, QStringLiteral("PadStore"), QStringLiteral("SaveSets"),
                     QStringLiteral("group listed twice, the first one is kept"), G.Name);
            continue;
        }
        Written << Sec.toLower();
        Ini.WriteString(Sec, QStringLiteral("Name"), G.Name);
        Ini.WriteInteger(Sec, QStringLiteral("Blende_ms"), G.FadeMs);
        Ini.WriteString(Sec, QStringLiteral("Regel"), G.Rule == grLock ? QStringLiteral("sperren") : QStringLiteral("stoppen"));
        Ini.WriteString(Sec, QStringLiteral("Farbe"), G.Color);
    }
    // Removes what was deleted or renamed since the last save; sections with other prefixes are
    // left alone.
    for (const QString &Sec : Ini.ReadSections())
        if ((StartsText(Sec, QStringLiteral("Satz_")) || StartsText(Sec, QStringLiteral("Gruppe_"))) &&
            !Written.contains(Sec.toLower()))
            Ini.EraseSection(Sec);
    SaveImage(Ini);
}

// The page still belongs to the store; the pointer holds until the page is deleted or Load runs.
// No match gives nullptr.
TPadPage *TLaunchpadStore::FindPage(const QString &AId) const
{
    for (TPadPage *P : FPages)
        if (SameText(P->Id, AId))
            return P;
    return nullptr;
}

bool TLaunchpadStore::FindSet(const QString &AId) const
{
    return std::any_of(FSets.cbegin(), FSets.cend(), [&](const TLevelSet &S) { return SameText(S.Id, AId); });
}

// Each show once, in the order of the sets and in the spelling of its first set.
QStringList TLaunchpadStore::ShowNames() const
{
    QStringList Out;
    for (const TLevelSet &S : FSets) {
        const QString Show = S.Show.trimmed();
        if (!Show.isEmpty() && !Out.contains(Show, Qt::CaseInsensitive))
            Out << Show;
    }
    return Out;
}

// Trims and compares like ShowNames, so a name from there is found here. The result is an index
// into FSets; -1 stands for a blank or unknown show.
int TLaunchpadStore::FirstSetOfShow(const QString &AShow) const
{
    const QString Show = AShow.trimmed();
    if (Show.isEmpty())
        return -1;
    for (int I = 0; I < FSets.size(); ++I)
        if (SameText(FSets[I].Show.trimmed(), Show))
            return I;
    return -1;
}

// Changes memory only. A known id gives back the existing page under its old name, and AName is
// not used.
TPadPage *TLaunchpadStore::AddPage(const QString &AId, const QString &AName)
{
    if (TPadPage *P = FindPage(AId))
        return P;
    auto *P = new TPadPage(AId, AName);
    FPages.append(P);
    return P;
}

QString TLaunchpadStore::UniquePageId(const QString &AName) const
{
    const QString Slug = MakeSlug(AName, QStringLiteral("seite"));
    QString Id = Slug;
    // With "intro" and "intro-2" taken, the name "Intro" gives "intro-3". Numbering starts at 2
    // because the bare id counts as the first.
    for (int N = 2; FindPage(Id); ++N)
        Id = Slug + QStringLiteral("-%1").arg(N);
    return Id;
}

QString TLaunchpadStore::UniqueSetId(const QString &AName) const
{
    const QString Slug = MakeSlug(AName, QStringLiteral("satz"));
    QString Id = Slug;
    for (int N = 2; FindSet(Id); ++N)
        Id = Slug + QStringLiteral("-%1").arg(N);
    return Id;
}

TPadPage *TLaunchpadStore::CreatePage(const QString &AName)
{
    TPadPage *P = AddPage(UniquePageId(AName), AName);
    SavePage(P);
    return P;
}

// The new page gets its own id and file, while its pads name the same copied files as the source.
// Without a source it is a new page with no pads.
TPadPage *TLaunchpadStore::DuplicatePage(const TPadPage *ASource, const QString &AName)
{
    auto *P = new TPadPage(UniquePageId(AName), AName);
    FPages.append(P);
    if (ASource) {
        P->Rows = ASource->Rows;
        P->Cols = ASource->Cols;
        for (int R = 1; R <= 8; ++R)
            for (int C = 1; C <= 8; ++C) {
                TPadDef D;
                if (ASource->Find(R, C, D))
                    P->SetPad(D);
            }
    }
    SavePage(P);
    return P;
}

// Gives the names of the sets for display, not their ids.
QStringList TLaunchpadStore::SetsUsingPage(const QString &APageId) const
{
    QStringList Out;
    for (const TLevelSet &S : FSets)
        if (S.PageIds.contains(APageId, Qt::CaseInsensitive))
            Out << S.Name;
    return Out;
}

// The sets are written first, then the file goes and last the page object, so no saved set names a
// page whose file is gone. If a step throws, the page is still in the list and APage still valid.
void TLaunchpadStore::DeletePage(TPadPage *APage)
{
    if (!APage)
        return;
    bool Changed = false;
    for (TLevelSet &S : FSets) {
        for (QString &E : S.PageIds)
            if (SameText(E, APage->Id)) {
                // Emptied rather than removed so that the other pages keep their positions:
                // deleting "b" from "a,b,c" leaves "a,,c", while deleting "c" leaves "a,b".
                E.clear();
                Changed = true;
            }
        TrimTrailingEmpty(S.PageIds);
    }
    if (Changed)
        SaveSets();
    ++FRevision;
    // SavePage refuses an id that is no plain name, so such a page has no file to delete.
    if (IsBareFileName(APage->Id + QStringLiteral(".ini"))) {
        const QString File = PageFile(APage->Id);
        if (QFileInfo::exists(File) && !QFile::remove(File))
            throw EPadStoreError(QStringLiteral("cannot delete ") + File);
    }
    FPages.removeOne(APage);
    delete APage;
}

int TLaunchpadStore::AddSet(const QString &AName)
{
    TLevelSet S;
    S.Id = UniqueSetId(AName);
    S.Name = AName;
    FSets.append(S);
    SaveSets();
    // The new set was appended, so its index is the last one.
    return int(FSets.size()) - 1;
}

int TLaunchpadStore::DuplicateSet(int AIndex, const QString &AName)
{
    if (AIndex < 0 || AIndex >= FSets.size())
        throw std::out_of_range("set index out of range");
    // Takes over the pages and the show; only id and name are new.
    TLevelSet S = FSets[AIndex];
    S.Id = UniqueSetId(AName);
    S.Name = AName;
    FSets.append(S);
    SaveSets();
    return int(FSets.size()) - 1;
}

// The id is taken from ASet as it stands; if it matches another set's, SaveSets settles that by
// renaming the later one.
void TLaunchpadStore::UpdateSet(int AIndex, const TLevelSet &ASet)
{
    if (AIndex < 0 || AIndex >= FSets.size())
        throw std::out_of_range("set index out of range");
    TLevelSet S = ASet;
    TrimTrailingEmpty(S.PageIds);
    FSets[AIndex] = S;
    SaveSets();
}

void TLaunchpadStore::DeleteSet(int AIndex)
{
    if (AIndex < 0 || AIndex >= FSets.size())
        throw std::out_of_range("set index out of range");
    FSets.removeAt(AIndex);
    SaveSets();
}

int TLaunchpadStore::GroupIndex(const QString &AName) const
{
    for (int I = 0; I < FGroups.size(); ++I)
        if (SameText(FGroups[I].Name, AName))
            return I;
    return -1;
}

// Counts pads, not pages: a page with three pads in the group adds three.
int TLaunchpadStore::GroupUseCount(const QString &AName) const
{
    int N = 0;
    for (const TPadPage *P : FPages)
        for (int R = 1; R <= 8; ++R)
            for (int C = 1; C <= 8; ++C) {
                TPadDef D;
                if (P->Find(R, C, D) && SameText(D.Group, AName))
                    ++N;
            }
    return N;
}

bool TLaunchpadStore::AddGroup(const TGroupDef &AGroup)
{
    // A blank name could not be told from "no group" on a pad, and a second spelling of a known
    // name would share its section. Nothing is changed or saved in either case.
    if (AGroup.Name.trimmed().isEmpty() || GroupIndex(AGroup.Name) >= 0)
        return false;
    FGroups.append(AGroup);
    SaveSets();
    return true;
}

// Saves each affected page by itself, through SavePage; untouched pages are not written. An empty
// ANew takes the pads out of the group.
void TLaunchpadStore::RenameGroupOnPages(const QString &AOld, const QString &ANew)
{
    for (TPadPage *P : FPages) {
        bool Changed = false;
        for (int R = 1; R <= 8; ++R)
            for (int C = 1; C <= 8; ++C) {
                TPadDef D;
                if (P->Find(R, C, D) && SameText(D.Group, AOld)) {
                    D.Group = ANew;
                    P->SetPad(D);
                    Changed = true;
                }
            }
        if (Changed)
            SavePage(P);
    }
}

bool TLaunchpadStore::UpdateGroup(const QString &AOldName, const TGroupDef &AGroup)
{
    const int I = GroupIndex(AOldName);
    if (I < 0 || AGroup.Name.trimmed().isEmpty())
        return false;
    // A change of case alone is no renaming: the pads keep their old spelling and still find the
    // group, so no page has to be written.
    const bool Renamed = !SameText(AOldName, AGroup.Name);
    if (Renamed && GroupIndex(AGroup.Name) >= 0)
        return false;
    // The group is stored under its new name before the pages follow, so pads saved with that name
    // refer to a group already in the file.
    FGroups[I] = AGroup;
    SaveSets();
    if (Renamed)
        RenameGroupOnPages(AOldName, AGroup.Name);
    return true;
}

void TLaunchpadStore::DeleteGroup(const QString &AName)
{
    const int I = GroupIndex(AName);
    if (I < 0)
        return;
    FGroups.removeAt(I);
    SaveSets();
    // Empties the group entry of the pads, so that a later group of the same name does not pick
    // them up again.
    RenameGroupOnPages(AName, QString());
}

bool TLaunchpadStore::FindGroup(const QString &AName, TGroupDef &AGroup) const
{
    const int I = GroupIndex(AName);
    // AGroup is left as it was when there is no such group.
    if (I < 0)
        return false;
    AGroup = FGroups[I];
    return true;
}

TPadSpec TLaunchpadStore::PadSpec(const TPadPage *APage, const TPadDef &ADef) const
{
    TPadSpec S;
    // Names the place and not the content: row 2, column 3 of page "intro" gives "intro:2:3",
    // which stays the same when the pad gets another file.
    S.Key = QStringLiteral("%1:%2:%3").arg(APage ? APage->Id : QString()).arg(ADef.Row).arg(ADef.Col);
    // Empty if the pad's entry is no plain file name.
    S.FileName = FilePath(ADef.FileName);
    S.Mode = ADef.Mode;
    S.Volume = ADef.Volume;
    S.Group = ADef.Group;
    return S;
}

// Tries the pad's own colour, then its group's, its source's and the default colour. Text that
// ParseHexColor does not accept counts as no colour, so a mistyped entry falls through to the
// next.
TLpColor TLaunchpadStore::PadColor(const TPadDef &ADef) const
{
    if (auto C = ParseHexColor(ADef.Color))
        return *C;
    if (!ADef.Group.isEmpty()) {
        TGroupDef G;
        if (FindGroup(ADef.Group, G))
            if (auto C = ParseHexColor(G.Color))
                return *C;
    }
    if (!ADef.Source.isEmpty())
        if (auto C = ParseHexColor(FSourceColors.value(ADef.Source.toLower())))
            return *C;
    if (auto C = ParseHexColor(FDefaultColor))
        return *C;
    // The last resort has each channel at the top of the 0..127 range.
    return TLpColor{127, 127, 127};
}

QString TLaunchpadStore::FilePath(const QString &AFileName) const
{
    // Empty stands for a name that does not belong in the folder. Whether a file of that name
    // exists is for the caller to check.
    if (!IsBareFileName(AFileName))
        return QString();
    return FilesDir() + QLatin1Char('/') + AFileName;
}

QString TLaunchpadStore::CopyIntoStore(const QString &ASourcePath)
{
    return CopyIntoFolder(FilesDir(), ASourcePath);
}

QString TLaunchpadStore::CopyIntoFolder(const QString &AFilesDir, const QString &ASourcePath)
{
    // One pass over the source: the copy is written under a temporary name
    // while its digest is taken from the very bytes written, and only then
    // given the name made from that digest. A copy cut short never gets a
    // name, and a source that changes meanwhile cannot give a name that
    // does not match the content.
    QFile Src(ASourcePath);
    // Opened before the folder is made, so a wrong source path leaves no empty folder behind.
    if (!Src.open(QIODevice::ReadOnly))
        throw EPadStoreError(QStringLiteral("cannot read ") + ASourcePath + QStringLiteral(": ") + Src.errorString());
    EnsureDir(AFilesDir);
    // Created in the destination folder so that the rename stays within one file system. Until the
    // end it removes itself, also when one of the steps below throws.
    QTemporaryFile Tmp(AFilesDir + QStringLiteral("/.copy-XXXXXX.tmp"));
    if (!Tmp.open())
        throw EPadStoreError(QStringLiteral("cannot create a file in ") + AFilesDir);
    QCryptographicHash Hash(QCryptographicHash::Sha1);
    QByteArray Block(65536, Qt::Uninitialized);
    for (;;) {
        const qint64 N = Src.read(Block.data(), Block.size());
        if (N < 0)
            throw EPadStoreError(QStringLiteral("cannot read ") + ASourcePath + QStringLiteral(": ") + Src.errorString());
        if (N == 0)
            break;
        Hash.addData(QByteArrayView(Block.constData(), N));
        if (Tmp.write(Block.constData(), N) != N)
            throw EPadStoreError(QStringLiteral("cannot write ") + Tmp.fileName() + QStringLiteral(": ") +
                                 Tmp.errorString());
    }
    // Data still in the buffer would not yet be in the file that gets its name below.
    if (!Tmp.flush())
        throw EPadStoreError(QStringLiteral("cannot write ") + Tmp.fileName() + QStringLiteral(": ") + Tmp.errorString());
    // Only the last suffix counts: "Song.Final.WAV" gives "wav". The same content with another
    // extension is stored as a second file.
    const QString Ext = QFileInfo(ASourcePath).suffix().toLower();
    const QString Name = QString::fromLatin1(Hash.result().toHex().left(16).toLower()) +
                         (Ext.isEmpty() ? QString() : QLatin1Char('.') + Ext);
    const QString Target = AFilesDir + QLatin1Char('/') + Name;
    // The same content is there already: same content, same name.
    if (QFileInfo::exists(Target))
        return Name;
    if (!Tmp.rename(Target)) {
        // The name may have been taken since the check above; as it comes from the content, the
        // file there serves just as well.
        if (QFileInfo::exists(Target))
            return Name;
        throw EPadStoreError(QStringLiteral("cannot write ") + Target + QStringLiteral(": ") + Tmp.errorString());
    }
    // The object now stands for the renamed file and would delete it on leaving this function.
    Tmp.setAutoRemove(false);
    return Name;
}

// Compares the pages and sets in memory with the files on disk and changes nothing. Each pad gives
// at most one issue, since the checks go from missing over unreadable to changed and stop at the
// first hit.
QList<TCheckIssue> TLaunchpadStore::CheckConsistency() const
{
    QList<TCheckIssue> Out;
    QStringList Used;
    for (const TPadPage *P : FPages)
        for (int R = 1; R <= 8; ++R)
            for (int C = 1; C <= 8; ++C) {
                TPadDef D;
                if (!P->Find(R, C, D))
                    continue;
                // Noted before the checks, so a file with changed content is not listed as unused
                // as well. Lower case, because the orphan search below ignores case.
                Used << D.FileName.toLower();
                const QString Path = FilePath(D.FileName);
                // A pad without a file name, or with one that is no plain name, has an empty path
                // and is reported as missing.
                if (Path.isEmpty() || !QFileInfo::exists(Path)) {
                    Out.append({ckMissing, PadPlace(P, D, QStringLiteral("chk.missing"),
                                                    QStringLiteral("%s, Pad %d/%d (%s): Datei fehlt"))});
                    continue;
                }
                QFile F(Path);
                // A folder of that name exists too, so existence alone is not enough.
                if (!QFileInfo(Path).isFile() || !F.open(QIODevice::ReadOnly)) {
                    Out.append({ckUnreadable, PadPlace(P, D, QStringLiteral("chk.unreadable"),
                                                       QStringLiteral("%s, Pad %d/%d (%s): Datei nicht lesbar"))});
                    continue;
                }
                F.close();
                const QString Base = QFileInfo(D.FileName).completeBaseName();
                // Copies made by CopyIntoFolder have a base name of 16 digits. A file put there by
                // hand, such as "jingle.mp3", has no digest in its name to compare with.
                if (Base.size() != 16)
                    continue;
                // A read that breaks off gives an empty digest, which is reported as a mismatch
                // too.
                if (HashFile(Path, nullptr) != Base.toLower().toLatin1())
                    Out.append({ckChecksum,
                                PadPlace(P, D, QStringLiteral("chk.checksum"),
                                         QStringLiteral("%s, Pad %d/%d (%s): Inhalt der Kopie hat sich geaendert"))});
            }
    // Hidden files are listed too, so a leftover ".copy-" file shows up as unused. Without the
    // folder this part is skipped.
    QDir Files(FilesDir());
    if (Files.exists())
        for (const QString &F : Files.entryList(QDir::Files | QDir::Hidden, QDir::Name))
            if (!Used.contains(F.toLower()))
                Out.append({ckOrphan, StoreText(QStringLiteral("chk.orphan"),
                                                QStringLiteral("Keine Seite verwendet die Datei %s"), {F})});
    // Empty entries are gaps in a set and no reference to a page.
    for (const TLevelSet &S : FSets)
        for (const QString &E : S.PageIds)
            if (!E.isEmpty() && !FindPage(E))
                Out.append({ckMissingPage, StoreText(QStringLiteral("chk.nopage"),
                                                     QStringLiteral("Satz %s: Seite \"%s\" gibt es nicht"), {S.Name, E})});
    return Out;
}
