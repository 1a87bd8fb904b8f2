// The attribute scanner behind the scheduler list, the song requests and the
// tag answers. What is read and written back reads again as the same
// attributes (a NUL cannot travel in XML and is dropped on the way out).
#include "backend/requests/songrequest.h"
#include "backend/requests/tagblob.h"
#include "backend/scheduler/attrscanner.h"
#include "backend/scheduler/schedevents.h"
#include "fuzzcommon.h"

namespace {
QString NoNul(QString S) { return S.remove(QChar(0)); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    const QString text = FuzzText(Data, Size);

    TSchedEvents events;
    const int n = ParseSchedList(text, &events);
    FUZZ_CHECK(n == events.Count());
    for (int i = 0; i < events.Count(); ++i) {
        const TSchedEvent *ev = events.Items(i);
        TSchedEvents again;
        FUZZ_CHECK(ParseSchedList(ev->ToXML(), &again) == 1);
        const TSchedEvent *back = again.Items(0);
        FUZZ_CHECK(back->Count() == ev->Count());
        for (int a = 0; a < ev->Count(); ++a) {
            FUZZ_CHECK(back->NameAt(a) == ev->NameAt(a));
            FUZZ_CHECK(back->ValueAt(a) == NoNul(ev->ValueAt(a)));
            FUZZ_CHECK(back->Get(ev->NameAt(a)) == NoNul(ev->ValueAt(a)));
        }
    }

    TSongRequests requests;
    FUZZ_CHECK(ParseRequests(text, requests) == requests.size());

    TTagBlob blob;
    if (ParseFileElement(text, &blob)) {
        TTagBlob back;
        FUZZ_CHECK(ParseFileElement(blob.ToXML(), &back));
        FUZZ_CHECK(back.Count() == blob.Count());
        for (int a = 0; a < blob.Count(); ++a)
            FUZZ_CHECK(back.GetValue(a) == NoNul(blob.GetValue(a)));
    }

    TAttrScanOptions opt;
    opt.Opening = QStringLiteral("<File");
    opt.SlashFollows = true;
    int starts = 0, ends = 0;
    const int found = ScanAttrElements(
        text, opt, [&] { ++starts; }, [](const QString &, const QString &) {}, [&] { ++ends; });
    FUZZ_CHECK(found == starts && starts == ends);
    return 0;
}
