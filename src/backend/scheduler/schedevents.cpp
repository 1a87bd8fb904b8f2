/*
 * Keeps a list of events it owns and fills it from the playout system's answer. The parser builds
 * one event at a time through the scanner's callbacks; the answer check runs the same parser on a
 * throwaway list when no list element is found.
 */
#include "schedevents.h"

#include "attrscanner.h"

TSchedEvent *TSchedEvents::Add(TSchedEvent *Ev) {
    FItems.emplace_back(Ev);
    return Ev;
}

void TSchedEvents::Delete(int Index) {
    // An index out of range is ignored; a valid one destroys the event, so pointers to it end
    // here.
    if (Index >= 0 && Index < Count())
        FItems.erase(FItems.begin() + Index);
}

TSchedEvent *TSchedEvents::FindById(const QString &AId) const {
    if (AId.isEmpty())
        return nullptr;
    for (const auto &ev : FItems)
        if (ev->Id().compare(AId, Qt::CaseInsensitive) == 0)
            return ev.get();
    return nullptr;
}

int ParseSchedList(const QString &Text, TSchedEvents *Events) {
    if (!Events)
        return 0;
    Events->Clear();
    int added = 0;
    std::unique_ptr<TSchedEvent> cur;
    TAttrScanOptions opt;
    opt.Opening = QStringLiteral("<item");
    ScanAttrElements(
        Text, opt, [&] { cur = std::make_unique<TSchedEvent>(); },
        [&](const QString &Name, const QString &Value) { cur->Put(Name, Value); },
        [&] {
            // An element without attributes is neither added nor counted; the reset below frees
            // it.
            if (cur && cur->Count() > 0) {
                Events->Add(cur.release());
                ++added;
            }
            cur.reset();
        });
    return added;
}

bool IsSchedListAnswer(const QString &Text) {
    // "<items" must be the element itself, not the start of another name.
    static const QLatin1String list("<items");
    for (qsizetype at = Text.indexOf(list, 0, Qt::CaseInsensitive); at >= 0;
         at = Text.indexOf(list, at + 1, Qt::CaseInsensitive)) {
        const qsizetype next = at + list.size();
        // A text that ends right after "<items" is cut off and does not count as the element.
        if (next >= Text.size())
            break;
        const QChar c = Text.at(next);
        if (c == u'>' || c == u'/' || c.isSpace())
            return true;
    }
    TSchedEvents probe;
    return ParseSchedList(Text, &probe) > 0;
}
