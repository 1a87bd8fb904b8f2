/*
 * Forwards general-information reads to its own control, answering false when there is none.
 */
#include "playoutreader.h"

#include "radiobossbackend.h"

TPlayoutReader::TPlayoutReader(TBackendKind Kind) : FCtl(CreatePlayout(Kind)) {}

bool TPlayoutReader::GeneralInfo(TGeneralInfoKind Kind, QStringList &Names, TTarget Target) {
    return FCtl && FCtl->GeneralInfo(Kind, &Names, Target);
}
