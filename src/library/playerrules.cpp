/*
 * Derives the button states and the title line from the passed values alone, keeping nothing
 * between calls.
 */
#include "library/playerrules.h"

TPlayerButtons PlayerButtonsFor(const TPlayerView &View, const TPlayerUi &Ui)
{
    TPlayerButtons B;
    const bool StreamActive = View.IsStream && View.State != TPlayerState::Empty;
    B.Live = Ui.StationLive && !Ui.TagsShown && !StreamActive;
    // Streams leave here, so the file rules below never give them Play, Pause or the bar.
    if (View.IsStream) {
        B.Stop = StreamActive;
        B.Tags = Ui.TagsShown;
        return B;
    }
    switch (View.State) {
    case TPlayerState::Playing:
        B.Pause = B.Stop = B.PositionBar = true;
        break;
    case TPlayerState::Paused:
        B.Play = B.Pause = B.Stop = B.PositionBar = true;
        B.Paused = true;
        break;
    case TPlayerState::Stopped:
        B.Play = true;
        break;
    default:
        break;
    }
    const bool Loaded = View.State == TPlayerState::Playing || View.State == TPlayerState::Paused ||
                        View.State == TPlayerState::Stopped;
    // An open panel keeps Tags usable even when nothing is loaded.
    B.Tags = Loaded || Ui.TagsShown;
    return B;
}

QString PlayerTitleLine(const QString &Artist, const QString &Title, const QString &ServerName)
{
    QString Line;
    if (!Artist.trimmed().isEmpty()) {
        QString A = Artist;
        A.remove(QChar(127));
        Line = A + QStringLiteral(" - ") + Title;
    } else {
        Line = Title;
    }
    // With an artist the line holds at least the dash, so the file name serves only when artist
    // and title are both blank.
    if (!Line.trimmed().isEmpty())
        return Line;
    // Without a separator Cut is -1 and the whole name is kept.
    const qsizetype Cut = std::max(ServerName.lastIndexOf(QLatin1Char('/')), ServerName.lastIndexOf(QLatin1Char('\\')));
    QString Name = ServerName.mid(Cut + 1);
    const qsizetype Dot = Name.lastIndexOf(QLatin1Char('.'));
    if (Dot >= 0) {
        const QString Ext = Name.mid(Dot);
        // "a.mp3.MP3" becomes "a", as both occurrences go.
        Name.remove(Ext, Qt::CaseInsensitive);
    }
    return Name;
}
