/*
 * Ties a document's edit state to server saves that are answered later. BeginSave pairs an edit
 * snapshot with a write, and Answered adopts the new name and origin only while that snapshot
 * belongs to the document held. Pending targets outlive Open, New and Close.
 */
#include "serverdocument.h"

void TServerDocument::Open(const QString &Path, const TServerOrigin &Origin) {
    FEdits = TDocEdits();
    FPath = Path;
    FOrigin = Origin;
    FNew = false;
    if (FOnItsWay.contains(Path))
        FEdits.Edit();
}

void TServerDocument::New(const QString &Path) {
    FEdits = TDocEdits();
    FPath = Path;
    FOrigin = TServerOrigin();
    FNew = true;
}

void TServerDocument::Close() {
    FEdits = TDocEdits();
    FPath.clear();
    FOrigin = TServerOrigin();
    FNew = false;
}

TServerDocument::TSave TServerDocument::BeginSave(const QString &Target, const QString &LocalFile,
                                                  std::optional<TReplaceConsent> Consent) {
    TSave s;
    s.Snap = FEdits.BeginSave();
    // Only the document's own file is replaced without a question.
    if (!FOrigin.Path().isEmpty() && FOrigin.Path() == Target)
        s.Write = TServerWrite::UploadOver(LocalFile, FOrigin);
    // Filled in after UploadOver, which replaces the whole write; under another name the origin
    // stays unknown, so only consent lets a file be replaced.
    s.Write.Kind = TWriteKind::Upload;
    s.Write.From = LocalFile;
    s.Write.To = Target;
    if (Consent)
        s.Write.TakeConsent(std::move(*Consent));
    FOnItsWay.append(Target);
    return s;
}

TServerDocument::TSave TServerDocument::WithConsent(const TSave &Save, TReplaceConsent Consent) {
    TSave s = Save;
    s.Write.TakeConsent(std::move(Consent));
    return s;
}

void TServerDocument::Answered(const TSave &Save, const TServerWriteResult &Result) {
    // Precedes the Current check because a save of a document since put aside has ended too; one
    // entry goes per answer, so a second save to the same target stays pending.
    FOnItsWay.removeOne(Save.Write.To);
    if (!Current(Save))
        return;
    if (!Result.Ok()) {
        FEdits.NotSaved(Save.Snap);
        return;
    }
    FPath = Save.Write.To;
    FOrigin = Result.Written;
    FNew = false;
    FEdits.Saved(Save.Snap);
}
