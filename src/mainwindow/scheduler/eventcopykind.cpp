/*
 * Builds the kept-copy kind for scheduler events: Recognise filters by file name, then parses the
 * content and picks a name to say, while Open is the caller's callback.
 */
#include "eventcopykind.h"

#include "backend/scheduler/schedevent.h"
#include "core/texts/texts.h"
#include "scheduler/schededitdoc.h"

TKeptCopyKind EventCopyKind(TKeptCopyOpen Open) {
    TKeptCopyKind k;
    k.Id = QStringLiteral("event");
    k.Recognise = [](const TKeptCopyFile &File) -> std::optional<TKeptCopySaid> {
        // Other suffixes are turned away before any parsing; ".XML" passes too.
        if (!File.Name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
            return std::nullopt;
        const std::optional<TSchedKeptEdit> kept = ReadSchedKeptCopy(File.Data);
        if (!kept)
            return std::nullopt;
        // The name the edit gave it, else the event's own.
        QString name = kept->Form.Name.trimmed();
        if (name.isEmpty())
            name = kept->Event.TaskName().trimmed();
        // When both names are blank, the event's Id fills the text.
        return TKeptCopySaid{TransLang(QStringLiteral("Copy-Kind-Event"), {name.isEmpty() ? kept->Event.Id() : name}), true};
    };
    k.Open = std::move(Open);
    return k;
}
