/*
 * Makes a cue, level or tag edit in the tags panel before the program ends and judges afterwards
 * where that edit went. Begin lays out the song, its database row and the relay; Edit then works
 * the panel by keys, and Hold takes a snapshot into FHeld. BeforeEnd can silence the relay as a
 * last step. Check compares the snapshot with the kept copy, or with the database when there is no
 * copy; CheckStayed serves a program that did not end. The station reaches the database through
 * FRelay, while the checks query FDb directly.
 */
#include "endwork_cue.h"

#include "library/cueeditor/cueedit.h"
#include "library/previewplayer.h"
#include "mainwindow/player/mainplayer.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/tags/cueeditor.h"
#include "mainwindow/tags/tagspanel.h"
#include "mainwindow/tags/wavefullform.h"
#include "mainwindow/tags/wavetools.h"
#include "support/keptcuecopy.h"
#include "widgets/programend.h"

#include <QDir>
#include <QFile>
#include <QSlider>
#include <QTreeWidget>
#include <sstream>

namespace {
// One id ties together the tracks2 row, the taginfo row and the TrackId expected of the editor.
constexpr int kTrackId = 21;

// Text for failure messages. A cue with a negative Ms is left out, while one at 0 is printed.
std::string Said(const TCueCopy &C) {
    std::ostringstream s;
    s << C.File.toStdString() << ", level " << C.Level;
    for (const TCueCopyCue &c : C.Cues)
        if (c.Ms >= 0)
            s << ", " << c.Field.toStdString() << " " << c.Ms;
    for (const TTagRow &r : C.Rows)
        s << ", " << r.Name.toStdString() << "=" << r.Value.toStdString();
    return s.str();
}
} // namespace

// Takes four numbers from Rng whatever their values, so draws that follow from the same generator
// keep their place. Tag stays at its default here. Level may be true with Kind None; Edit then
// ignores it.
TEndCueWork::TDraw TEndCueWork::TDraw::Draw(std::mt19937 &Rng) {
    TDraw w;
    // Half the rounds edit; a quarter has the waveform full screen.
    const unsigned kind = Rng() % 4;
    // Of the four values 0 and 1 give None, 2 gives Unsaved and 3 gives Saving.
    w.Kind = kind < 2 ? TKind::None : kind == 2 ? TKind::Unsaved : TKind::Saving;
    w.Level = Rng() % 2 == 0;
    w.Stall = Rng() % 2 == 0;
    w.Full = Rng() % 4 == 0;
    return w;
}

std::string TEndCueWork::TDraw::Describe() const {
    // Indexed by the value of Kind, so the order has to follow TKind.
    static const char *kinds[] = {"none", "unsaved", "saving"};
    std::ostringstream s;
    s << "cue " << kinds[int(Kind)] << ", level " << Level << ", database stall " << Stall << ", full screen "
      << Full << ", " << Tag.Describe();
    return s.str();
}

void TEndCueWork::Begin(TDemoStation &Demo, const QString &Root) {
    if (!FDraw.Panel())
        return;
    TMainForm &f = Demo.Form();
    // The song on the round's server, its row in the database.
    const QString music = Root + QStringLiteral("/Music");
    ASSERT_TRUE(QDir().mkpath(music));
    OpenToRigServers(music);
    const QString song = music + QStringLiteral("/Evening.mp3");
    ASSERT_TRUE(QFile::copy(Demo.File(QStringLiteral("Music/Evening.mp3")), song));
    QFile(song).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    ASSERT_TRUE(FDb.Create());
    // Four backslashes here are two in the SQL text, which MariaDB stores as one:
    // E:\Music\Evening.mp3. The intro starts as NULL and the level as 0, so a save that never
    // arrived shows in Check.
    ASSERT_TRUE(FDb.Exec(QStringLiteral("INSERT INTO tracks2 (track_id, fn, intro, outro, level) VALUES "
                                        "(%1, 'E:\\\\Music\\\\Evening.mp3', NULL, -1, 0)")
                             .arg(kTrackId)));
    ASSERT_TRUE(FDb.Exec(QStringLiteral("INSERT INTO taginfo (track_id, artist, title) VALUES (%1, 'Demo', 'Evening')")
                             .arg(kTrackId)));
    const TAdminDbParams p = FDb.Params();
    // The relay stands in front of the database's port and the station is given the relay's port.
    // Holding it silences the database for the program, but not for FDb.
    FRelay = std::make_unique<TStallProxy>(p.Port.toInt());
    ASSERT_TRUE(Demo.ConnectTrackDb(QStringLiteral("127.0.0.1"), QString::number(FRelay->Port), p.Database, p.User,
                                    p.Password));
    TPreviewPlayer &player = f.MainPlayer().Player();
    ASSERT_TRUE(f.PlayTrk(song, false));
    // Hold needs the length to turn cue positions into milliseconds.
    ASSERT_TRUE(Demo.WaitFor([&] { return player.LengthFrames() > 0; })) << "the song did not load";

    // Ctrl+T from the on-air list: the panel, its values read.
    f.OnAirList->setFocus();
    Demo.Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(f.TagsPanel().Shown());
    TCueEditor &editor = f.TagsPanel().Editor();
    // The track id is compared only once the editor has finished reading.
    ASSERT_TRUE(Demo.WaitFor([&] { return !editor.Busy(); }));
    ASSERT_EQ(editor.TrackId(), kTrackId) << "the song's row was not found";
    if (FDraw.Any()) {
        // A failed ASSERT leaves only the function it stands in. The wrapper makes Begin stop too,
        // instead of going on with half an edit.
        ASSERT_NO_FATAL_FAILURE(Edit(Demo));
    }
    if (FDraw.Full) {
        // Alt+Enter: the waveform full screen.
        Demo.Key(f.findChild<QWidget *>(QStringLiteral("ScrBoxTagsCues")), Qt::Key_Return, Qt::AltModifier);
        ASSERT_TRUE(Demo.Spoken(QStringLiteral("Vollbild an")));
        auto *tools = f.findChild<TWaveTools *>();
        ASSERT_NE(tools, nullptr);
        ASSERT_TRUE(tools->FullForm() && tools->FullForm()->Active());
        ASSERT_TRUE(tools->FullForm()->Host() && tools->FullForm()->Host()->isVisible());
    }
}

void TEndCueWork::Edit(TDemoStation &Demo) {
    TMainForm &f = Demo.Form();
    TCueEditor &editor = f.TagsPanel().Editor();

    if (!FDraw.Cue()) {
        // With no cue drawn, the level is left alone as well. Type gets the relay's Hold as a
        // callback, so that a tag's save can meet a silent database.
        ASSERT_NO_FATAL_FAILURE(TEndTagWork::Type(Demo, FDraw.Tag, [this] { FRelay->Hold(); }));
        Hold(Demo);
        return;
    }
    // The intro: chosen, a step on, set there.
    Demo.Key(Qt::Key_F3);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Intro:")));
    Demo.Key(Qt::Key_K, Qt::ShiftModifier);
    // The step starts an audition; the intro is set only after it has ended.
    ASSERT_TRUE(Demo.WaitFor([&] { return !editor.Auditioning(); }));
    Demo.Key(Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Intro gesetzt")));
    ASSERT_TRUE(editor.CuesChanged());
    if (FDraw.Kind == TKind::Saving) {
        // The relay is held before Ctrl+S, so the save cannot finish and Saving is still true when
        // it is checked below. The level and the tag are then changed while that save waits.
        FRelay->Hold();
        Demo.Key(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(Demo.Spoken(QStringLiteral("Cue-Punkte und Tags werden gespeichert")));
        ASSERT_TRUE(editor.Saving());
    }
    if (FDraw.Level) {
        QSlider *level = f.TagsPanel().Controls().TrackGain;
        ASSERT_NE(level, nullptr);
        ASSERT_TRUE(level->isEnabled());
        const int before = level->value();
        level->setFocus();
        Demo.Key(level, Qt::Key_Right);
        // Proves that the key moved the slider; otherwise the round would claim a level edit that
        // never happened.
        ASSERT_NE(level->value(), before);
    }
    ASSERT_NO_FATAL_FAILURE(TEndTagWork::Type(Demo, FDraw.Tag, [this] { FRelay->Hold(); }));
    Hold(Demo);
}

// Runs as the last step of Edit, because Check takes FHeld as the full truth. An edit made after
// it would look like a loss.
void TEndCueWork::Hold(TDemoStation &Demo) {
    TMainForm &f = Demo.Form();
    TCueEditor &editor = f.TagsPanel().Editor();
    TPreviewPlayer &player = f.MainPlayer().Player();
    // What the editor holds from now on; a tag still in the grid's editor
    // as typed.
    FHeld = TCueCopy{};
    FHeld.File = editor.LoadedFile();
    FHeld.Level = TagsGain;
    // Cue positions become milliseconds with the player's length and file rate, so the song must
    // still be loaded here.
    for (const TpCuePoint &c : f.CuePoints)
        FHeld.Cues.append({c.Field, CueMsFromPos(c.Pos, c.ToEnd, player.LengthFrames(), player.FileRate())});
    TTagsPanel &panel = f.TagsPanel();
    // Grid rows count from 1 up to and including RowCount. Read-only rows are skipped. The row of
    // the drawn tag takes the drawn value, since RowValue may not have the text that is still
    // being typed.
    for (int r = 1; r <= panel.RowCount(); ++r)
        if (!panel.RowReadOnly(r))
            FHeld.Rows.append({panel.RowName(r),
                               FDraw.Tag.Any() && panel.RowName(r) == FDraw.Tag.Row() ? FDraw.Tag.Value()
                                                                                       : panel.RowValue(r),
                               panel.RowTable(r), false});
    EXPECT_FALSE(FHeld.File.isEmpty());
}

// Without an edit there is nothing to lose, so the relay keeps answering. FRelay is null if Begin
// returned before creating it.
void TEndCueWork::BeforeEnd() {
    if (Any() && FDraw.Stall && FRelay)
        FRelay->Hold();
}

void TEndCueWork::Check(bool Kept) {
    if (!FDraw.Panel())
        return;
    SCOPED_TRACE("the editor held " + Said(FHeld));
    const std::optional<TCueCopy> copy = KeptCueCopy(QStringLiteral("Evening.mp3"));
    // After a No, or when just the full screen was drawn, no copy may exist. The message reads
    // *copy only on failure, which is when there is one.
    if (!Kept || !Any()) {
        EXPECT_FALSE(copy) << "a No kept the edit: " << Said(*copy);
        return;
    }
    if (copy) {
        // The copy must match as a whole: file, level, cues and rows. One that matches is enough,
        // and the database is not asked.
        EXPECT_EQ(*copy, FHeld) << "the copy holds " << Said(*copy);
        return;
    }
    // No copy: the database holds the edit (read past the relay).
    qint64 intro = -1;
    for (const TCueCopyCue &c : FHeld.Cues)
        if (c.Field == QLatin1String("intro"))
            intro = c.Ms;
    const QString row = QStringLiteral(" FROM tracks2 WHERE track_id = %1").arg(kTrackId);
    const QVariantList stored = FDb.Column(QStringLiteral("SELECT intro") + row);
    const QVariantList level = FDb.Column(QStringLiteral("SELECT level") + row);
    // Exactly one row must come back; first() below may not be called on an empty list.
    ASSERT_EQ(stored.size(), 1);
    ASSERT_EQ(level.size(), 1);
    EXPECT_EQ(stored.first().isNull() ? -1 : stored.first().toLongLong(), intro)
        << "neither a copy nor the database holds the intro; copies: "
        << QDir(KeptCopiesDir()).entryList(QDir::Files).join('|').toStdString();
    EXPECT_DOUBLE_EQ(level.first().toDouble(), FHeld.Level) << "the database holds another level";
    if (FDraw.Tag.Any()) {
        // Tag.Row() is the grid's row name in Hold and a column name of taginfo here, so a drawn
        // tag needs the same name in both.
        const QVariantList tag = FDb.Column(QStringLiteral("SELECT ") + FDraw.Tag.Row() +
                                            QStringLiteral(" FROM taginfo WHERE track_id = %1").arg(kTrackId));
        ASSERT_EQ(tag.size(), 1);
        EXPECT_EQ(tag.first().toString(), FDraw.Tag.Value()) << "neither a copy nor the database holds the tag";
    }
}

// For a program that is still running: the panel must be open and its edit still count as a
// change. Rounds without an edit have nothing to check.
void TEndCueWork::CheckStayed(TDemoStation &Demo) const {
    if (!Any())
        return;
    TTagsPanel &panel = Demo.Form().TagsPanel();
    EXPECT_TRUE(panel.Shown());
    EXPECT_TRUE(panel.Changed()) << "the edit is no longer a change";
    if (FDraw.Tag.Any()) {
        EXPECT_EQ(TEndTagWork::Shown(Demo, FDraw.Tag), FDraw.Tag.Value()) << "the panel lost the typed tag";
    }
}
