#pragma once
// The event editor's kind of kept copy: one scheduler event in the backup's
// XML form ("SchedEvent.xml"), said with the event's name. Its opener is the
// event editor's; until the scheduler's concern hands one in, the copy is
// said and not offered.

#include "core/copies/keptcopykind.h"

TKeptCopyKind EventCopyKind(TKeptCopyOpen Open = {});
