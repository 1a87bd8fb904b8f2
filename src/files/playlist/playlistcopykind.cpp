/*
 * Builds the kept-copy kind for playlists: the recogniser goes by the file name's ending in any
 * case, and the caller's opener, which may be empty, is moved in unchanged.
 */
#include "playlistcopykind.h"

#include "core/texts/texts.h"

TKeptCopyKind PlaylistCopyKind(TKeptCopyOpen Open) {
    TKeptCopyKind k;
    k.Id = QStringLiteral("playlist");
    k.Recognise = [](const TKeptCopyFile &File) -> std::optional<TKeptCopySaid> {
        if (!File.Name.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive) &&
            !File.Name.endsWith(QLatin1String(".m3u"), Qt::CaseInsensitive))
            return std::nullopt;
        return TKeptCopySaid{TransLang(QStringLiteral("Copy-Kind-Playlist"), {File.Name}), true};
    };
    k.Open = std::move(Open);
    return k;
}
