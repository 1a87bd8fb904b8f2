// What an end with nobody to ask keeps of each kind of editor: its whole
// document, written by the kind's one writer, lies in the program's folder
// and loads back with the kind's one reader equal to what the editor held
// (the cue editor's track file, every cue, the level and the tags; the
// playlist's rows; the text; the event), also with values that a line-based
// form would break (line ends, "=", backslashes, umlauts).
#include "widgets/programend.h"

#include "backend/scheduler/schedevent.h"
#include "files/playlist/playlistformat.h"
#include "files/ui/editstate.h"
#include "library/cueeditor/cuecopy.h"
#include "platform/appdirs.h"
#include "scheduler/schededitdoc.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

namespace {
// The main window as the program's, asking nothing when nobody is there.
class TMainWin : public QWidget {
protected:
    void closeEvent(QCloseEvent *E) override {
        if (!ProgramEndOnMainClose()) {
            E->ignore();
            return;
        }
        ProgramEndMainAnswered(true);
        E->accept();
    }
};

// One kind of editor: the name its copy gets, the copy as its writer makes
// it of the document the editor holds, and whether a copy loads back equal
// to that document with the kind's reader.
struct TKind {
    const char *Name;
    QString FileName;
    std::function<QByteArray()> Write;
    std::function<bool(const QByteArray &)> LoadsBackEqual;
};

TCueCopy CueDocument() {
    TCueEdit e;
    e.Gain = -3.25;
    e.Cues[2].Pos = 3620 * 44100 / 1000; // intro at 3.62 s
    e.Cues[6].Pos = 44100 * 170;         // mix point, counted from the end
    e.Rows = {{QStringLiteral("title"), QStringLiteral("Abend = Ende\\n"), 1, false},
              {QStringLiteral("comment"), QStringLiteral("zwei\nZeilen\r\nund Ümlaute"), 1, false},
              {QStringLiteral("a=b"), QString(), 1, false},
              {QStringLiteral("genre"), QStringLiteral("Pop"), 0, false},
              {QStringLiteral("bpm"), QStringLiteral("120"), 0, true}};
    TCueFile f;
    f.ServerPath = QStringLiteral("/Music/Abend Lied=1.mp3");
    f.Length = 44100 * 180;
    f.Rate = 44100;
    return CueCopyOf(e, f);
}

QList<TPlaylistRow> PlaylistDocument() {
    return {{QStringLiteral("Morning.mp3"), QStringLiteral("E:\\Music\\"), QStringLiteral("#EXTINF:181,Früh - Morgen"), 0},
            {QStringLiteral("#Kommentar.mp3"), QStringLiteral("E:\\Music\\"), QString(), 0}};
}

const QString TextDocument = QStringLiteral("Erste Zeile\nzweite = mit Ä\\n\n\nletzte");

TSchedEvent EventDocument() {
    TSchedEvent ev;
    ev.Put(QStringLiteral("Id"), QStringLiteral("7"));
    ev.Put(QStringLiteral("TaskName"), QStringLiteral("News \"am\" Abend & <mehr>"));
    ev.Put(QStringLiteral("FileName"), QStringLiteral("play E:\\News.mp3\nstop"));
    return ev;
}

// The editor's form on it, with a value no check would pass (an hour grid
// without an hour) and text that a line-based form would break.
TSchedEditState EventForm() {
    TSchedEditState st;
    st.Load(EventDocument());
    st.Name = QStringLiteral("News \"am\" Abend = neu\\n");
    st.Actions = {QStringLiteral("play E:\\News.mp3"), QString(), QStringLiteral("stop & <mehr>"), QString()};
    st.Grid = true;
    st.Hour.fill(false);
    st.ExpTime = QStringLiteral("7:3");
    return st;
}

std::vector<TKind> Kinds() {
    return {
        {"cue edit", CueCopyName(QStringLiteral("/Music/Abend Lied=1.mp3")), [] { return WriteCueCopy(CueDocument()); },
         [](const QByteArray &Data) {
             const std::optional<TCueCopy> c = ReadCueCopy(Data);
             // The copy names the track and holds every cue and the editable rows.
             return c && *c == CueDocument() && c->File == QStringLiteral("/Music/Abend Lied=1.mp3") &&
                    c->Cues.size() == 10 && c->Cues.at(2).Ms == 3620 && c->Cues.at(6).Ms == 10000 && c->Level == -3.25 &&
                    c->Rows.size() == 4;
         }},
        {"playlist", QStringLiteral("Demo.m3u8"), [] { return BuildPlaylistFile(PlaylistDocument()); },
         [](const QByteArray &Data) {
             const QList<TPlaylistEntry> e = ParsePlaylistFile(Data);
             const QList<TPlaylistRow> rows = PlaylistDocument();
             if (e.size() != rows.size())
                 return false;
             for (int i = 0; i < rows.size(); ++i)
                 if (e.at(i).Line.trimmed() != rows.at(i).SavedPath() || e.at(i).ExtInf != rows.at(i).ExtInf)
                     return false;
             return true;
         }},
        {"text", QStringLiteral("Notes.txt"), [] { return WriteEditCopy(TextDocument); },
         [](const QByteArray &Data) { return ReadEditCopy(Data) == std::optional<QString>(TextDocument); }},
        {"event", QStringLiteral("SchedEvent.xml"), [] { return SchedKeptCopy(EventDocument(), EventForm()); },
         [](const QByteArray &Data) {
             // The form as the editor held it, every value, and the event it edits.
             const std::optional<TSchedKeptEdit> kept = ReadSchedKeptCopy(Data);
             return kept && kept->Form == EventForm() && kept->Event.Id() == QLatin1String("7");
         }},
    };
}

QByteArray KeptCopy(const QString &FileName) {
    for (const QString &path : ProgramEndKeptCopies())
        if (path.endsWith(QLatin1Char('-') + FileName)) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                return f.readAll();
        }
    return {};
}
} // namespace

TEST(EndCopies, EveryKindOfEditorsCopyLoadsBackEqualToWhatTheEditorHeld) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AppDirs::SetExePathForTests(dir.filePath(QStringLiteral("Kalvora")));
    TMainWin main;
    InstallProgramEnd(&main, {});
    main.show();
    std::vector<TUnsavedWork> works;
    const std::vector<TKind> kinds = Kinds();
    for (const TKind &k : kinds)
        works.emplace_back(k.FileName, k.Write);
    RequestProgramEnd(TEndKind::Unattended);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main.isVisible(); }, ProgramEndJobWaitMs + 3000));
    for (const TKind &k : kinds) {
        SCOPED_TRACE(k.Name);
        const QByteArray copy = KeptCopy(k.FileName);
        ASSERT_FALSE(copy.isEmpty()) << "no copy kept: " << ProgramEndKeptCopies().join('|').toStdString();
        EXPECT_TRUE(QFileInfo(KeptCopiesDir()).absoluteFilePath().startsWith(QFileInfo(dir.path()).absoluteFilePath()));
        EXPECT_TRUE(k.LoadsBackEqual(copy)) << copy.toStdString();
    }
    UninstallProgramEnd(&main);
}

// A copy that was cut short or is not one of the kind is no copy: the
// reader says so rather than giving back part of an edit.
TEST(EndCopies, ACueCopyCutShortOrOfAnotherKindIsNotRead) {
    const QByteArray whole = WriteCueCopy(CueDocument());
    EXPECT_TRUE(ReadCueCopy(whole));
    for (const QByteArray &bad : {QByteArray(), QByteArray("title=Abend\n"), whole.left(whole.indexOf("\nlevel=")),
                                  whole + "cue.intro=drei\n", whole + "tag.x=a\\\n"})
        EXPECT_FALSE(ReadCueCopy(bad)) << bad.toStdString();
    EXPECT_FALSE(ReadEditCopy(QByteArray("ohne Marke")));
}
