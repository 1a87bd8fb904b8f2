/*
 * Hold hands out a handle that keeps an edit registered while it lives; Keep writes one at once,
 * returning empty text when no path results.
 */
#include "schedendcopies.h"

#include "widgets/programend.h"

namespace {
const QString CopyName = QStringLiteral("SchedEvent.xml");
} // namespace

std::shared_ptr<void> TSchedEndCopies::Hold(std::function<QByteArray()> Content, std::function<void()> Kept) {
    auto work = std::make_shared<TUnsavedWork>(CopyName, std::move(Content));
    work->OnKept(std::move(Kept));
    // Even as void, the pointer destroys the TUnsavedWork once its last owner lets go.
    return work;
}

QString TSchedEndCopies::Keep(const QByteArray &Content) {
    // An end with nobody to ask took every held edit before anything else.
    if (ProgramEndUnattended() || Content.isEmpty())
        return {};
    const QString path = KeepCopyAtEnd(CopyName, Content);
    return path.isEmpty() ? QString() : KeptCopySaid(path);
}

ISchedCopies &TSchedEndCopies::Program() {
    // Built on first call; contexts may store its address.
    static TSchedEndCopies copies;
    return copies;
}
