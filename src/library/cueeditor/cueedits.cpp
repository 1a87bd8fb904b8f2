#include "cueedits.h"

TCueEdits::TSave TCueEdits::BeginSave() {
    TSave s;
    s.CuesSent = FCues.Changed();
    s.TagsSent = FTags.Changed();
    s.Cues = FCues.BeginSave();
    s.Tags = FTags.BeginSave();
    return s;
}

void TCueEdits::Answered(const TSave &Save, bool CuesWritten, bool TagsWritten) {
    // A part that was not sent is confirmed only where nothing of it changed
    // since: TDocEdits takes a snapshot older than its last edit as no answer.
    if (CuesWritten)
        FCues.Saved(Save.Cues);
    else
        FCues.NotSaved(Save.Cues);
    if (TagsWritten)
        FTags.Saved(Save.Tags);
    else
        FTags.NotSaved(Save.Tags);
}

void TCueEdits::NotSaved(const TSave &Save) {
    FCues.NotSaved(Save.Cues);
    FTags.NotSaved(Save.Tags);
}
