#pragma once
// A document an editor holds and saves to the file server: its name (empty:
// unnamed, a save asks for one), its origin (the file as the server held it
// when opened or last saved) and its edit state. A save writes through the
// one write routine with the origin, so it replaces only the document's own
// file while no one else changed it, or a file the presenter said yes to.
// The document takes a new name only when the server confirmed the save
// under it.

#include "core/docedits.h"
#include "serverwrite.h"

#include <QStringList>

class TServerDocument {
public:
    // One save: what its copy holds and the write that puts it up.
    struct TSave {
        TDocEdits::TSnapshot Snap;
        TServerWrite Write;
    };

    // A document opened from Path, as the server held it (Origin). Where a
    // save of another document to Path is still on its way, the server may
    // soon hold that one: the opened document counts as changed.
    void Open(const QString &Path, const TServerOrigin &Origin);
    // A new document, named Path or unnamed (empty), not on the server yet.
    void New(const QString &Path = QString());
    // The editor no longer holds a document: nothing of it is new or changed,
    // and a save still on its way no longer answers for what it holds.
    void Close();
    void Edit() { FEdits.Edit(); }

    const QString &Path() const { return FPath; }
    bool Named() const { return !FPath.isEmpty(); }
    // Made new (New) and never confirmed on the server under a name since.
    bool IsNew() const { return FNew; }
    // Holds edits the server has not confirmed.
    bool Changed() const { return FEdits.Changed(); }
    // Changed or new: a close asks.
    bool Unsaved() const { return Changed() || IsNew(); }
    // Whether putting it aside loses anything: an edit the server has not
    // confirmed, or a new document's name not on the server yet. A new,
    // unnamed document without an edit holds nothing.
    bool HoldsWork() const { return Changed() || (IsNew() && Named()); }
    const TServerOrigin &Origin() const { return FOrigin; }
    const TDocEdits &Edits() const { return FEdits; }

    // A save of the copy LocalFile (the content now) to Target: the
    // document's own name or another one ("save as", a name just given).
    // Consent: the presenter's yes to replacing Target.
    TSave BeginSave(const QString &Target, const QString &LocalFile,
                    std::optional<TReplaceConsent> Consent = std::nullopt);
    // The same save once more, with the presenter's yes to replacing its target.
    static TSave WithConsent(const TSave &Save, TReplaceConsent Consent);
    // The write's outcome. Done for this document: its name becomes the
    // target and its origin what the server holds now; saved when nothing
    // changed since the copy. Any other outcome, or a save given up, leaves
    // it changed under the name it had.
    void Answered(const TSave &Save, const TServerWriteResult &Result);
    // A save given up: the document stays changed (its write may still land).
    void GivenUp(const TSave &Save) { FEdits.NotSaved(Save.Snap); }
    // Whether Save was taken of the document held now.
    bool Current(const TSave &Save) const { return FEdits.Current(Save.Snap); }

private:
    QString FPath;
    TServerOrigin FOrigin;
    TDocEdits FEdits;
    bool FNew = false;
    // Targets of saves not answered yet, of any document held here.
    QStringList FOnItsWay;
};
