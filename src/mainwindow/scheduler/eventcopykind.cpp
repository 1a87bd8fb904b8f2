#include "eventcopykind.h"

#include "backend/scheduler/schedevent.h"
#include "core/texts/texts.h"
#include "scheduler/schededitdoc.h"

TKeptCopyKind EventCopyKind(TKeptCopyOpen Open) {
    TKeptCopyKind k;
    k.Id = QStringLiteral("event");
    k.Recognise = [](const TKeptCopyFile &File) -> std::optional<TKeptCopySaid> {
        if (!File.Name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
            return std::nullopt;
        TSchedEvent ev;
        if (!ReadSchedKeptCopy(File.Data, ev))
            return std::nullopt;
        const QString name = ev.TaskName().trimmed();
        return TKeptCopySaid{TransLang(QStringLiteral("Copy-Kind-Event"), {name.isEmpty() ? ev.Id() : name}), true};
    };
    k.Open = std::move(Open);
    return k;
}
