/*
 * Recognises a kept copy by letting ReadCueCopy parse its bytes, titles it with the track's bare
 * file name, and leaves opening to the handler the caller passes in.
 */
#include "cuecopykind.h"

#include "core/texts/texts.h"
#include "cuecopy.h"

TKeptCopyKind CueCopyKind(TKeptCopyOpen Open) {
    TKeptCopyKind k;
    k.Id = QStringLiteral("cue");
    k.Recognise = [](const TKeptCopyFile &File) -> std::optional<TKeptCopySaid> {
        const std::optional<TCueCopy> c = ReadCueCopy(File.Data);
        if (!c)
            return std::nullopt;
        // Cutting at both separators turns "a/b\c.mp3" into "c.mp3".
        const QString track = c->File.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
        // A copy that names no track has nothing to open into.
        return TKeptCopySaid{TransLang(QStringLiteral("Copy-Kind-Cue"), {track}), !track.isEmpty()};
    };
    k.Open = std::move(Open);
    return k;
}
