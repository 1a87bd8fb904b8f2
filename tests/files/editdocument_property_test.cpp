// An editor's document saved through the one write routine against a file
// server in memory, in random runs: edits, saves under its name, "save as"
// to new and existing names, new documents with and without a name, files
// changed by another workstation, answers that come at once, refused, late
// (edits made meanwhile), or never (given up at the close). After every step:
// no file was replaced unless it was the document's own, unchanged since, or
// the presenter said yes to it for that write; the document is saved only
// while the server holds exactly its content; so a close never drops an
// edit without the question.
#include "files/serverwrite.h"
#include "files/fetchedorigin.h"
#include "files/serverdocument.h"
#include "support/memfileserver.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <rapidcheck/gtest.h>
#include <rapidcheck/state.h>

// The presenter's yes to replacing Path, asked as a write to Path asks it.
[[maybe_unused]] static std::optional<TReplaceConsent> ConsentFor(const QString &Path) {
    TServerWrite w;
    w.To = Path;
    return w.AskReplace();
}

namespace {
const QStringList Names = {QStringLiteral("/lists/a.m3u8"), QStringLiteral("/lists/b.m3u8"),
                           QStringLiteral("/lists/c.m3u8"), QStringLiteral("/lists/d.m3u8")};

struct TModel {}; // the steps look at the editor itself: each is a no-op where it does not apply

struct TEditor {
    TMemServer Server;
    TServerDocument Doc;
    QByteArray Content; // what the editor holds now
    int Serial = 0;
    QTemporaryDir Temp;
    TScriptedDialogs Dialogs;

    // The one save on its way (the editor runs one at a time).
    struct TPending {
        TServerDocument::TSave Save;
        bool Ran = false;
        TServerWriteResult Result;
        QByteArray Content;
        int ExtAtWrite = 0;
        QString Yes; // the path the presenter said yes to for this write
    };
    std::optional<TPending> Pending;
    std::optional<TPending> Late; // given up at the close, may still land
    bool Closed = false;

    // Writes by another workstation, per path; the count the document's
    // file had when the document last matched the server.
    QHash<QString, int> Ext;
    int ExtAtSync = 0;
    bool Synced = false;

    // The write running now, and what it may replace.
    const TPending *Writing = nullptr;
    QStringList Violations;

    TEditor() {
        Server.AnyFolder = true;
        Server.OnReplace = [this](const QString &Path, const TMemServer::TFile &Old) {
            if (!Writing)
                return; // another workstation
            const TServerWrite &w = Writing->Save.Write;
            const bool yes = !Writing->Yes.isEmpty() && Writing->Yes == Path && w.To == Path;
            const bool own = w.To == Path && w.Origin().Path() == Path && w.Origin().ModTimeUtc() == Old.Mod &&
                             w.Origin().Size() == Old.Data.size();
            if (!yes && !own)
                Violations << Path;
        };
        for (int i = 0; i < 2; ++i)
            Server.Put(Names.at(i), "#EXTM3U\r\nE:\\other" + QByteArray::number(i) + ".mp3\r\n");
    }

    QString LocalCopy() {
        const QString f = Temp.filePath(QStringLiteral("copy%1.m3u8").arg(++Serial));
        QFile out(f);
        if (out.open(QIODevice::WriteOnly))
            out.write(Content);
        return f;
    }

    // Runs P's write; where the name is another file's, the presenter is
    // asked and answers Yes.
    void Run(TPending &P, bool Yes, bool Refused) {
        TMemFileSession s(Server);
        P.ExtAtWrite = Ext.value(P.Save.Write.To);
        Server.FailUploads = Refused;
        Writing = &P;
        P.Result = ServerWrite(s, P.Save.Write);
        if (P.Result.Outcome == TWriteOutcome::Exists && !P.Result.Folder && !P.Save.Write.HasConsent()) {
            Dialogs.Answers = {Yes ? mrYes : mrNo};
            if (std::optional<TReplaceConsent> c = ConsentFor(P.Save.Write.To)) {
                P.Yes = P.Save.Write.To;
                P.Save = TServerDocument::WithConsent(P.Save, std::move(*c));
                P.Result = ServerWrite(s, P.Save.Write);
            }
        }
        Writing = nullptr;
        Server.FailUploads = false;
        P.Ran = true;
    }

    void Begin(const QString &Target, std::optional<TReplaceConsent> Consent = std::nullopt, const QString &Yes = {}) {
        TPending p;
        p.Content = Content;
        p.Save = Doc.BeginSave(Target, LocalCopy(), std::move(Consent));
        p.Yes = Yes;
        Pending = std::move(p);
    }

    void Deliver() {
        const TPending p = std::move(*Pending);
        Pending.reset();
        const bool current = Doc.Current(p.Save);
        Doc.Answered(p.Save, p.Result);
        if (p.Result.Ok() && current && p.Content == Content) {
            Synced = true;
            ExtAtSync = p.ExtAtWrite;
        }
    }

    void Check() const {
        RC_ASSERT(Violations.isEmpty());
        if (Closed)
            return;
        // Saved: the server holds exactly the editor's content under its
        // name (unless another workstation wrote that file since). So an
        // editor whose content the server lacks says it is unsaved, and its
        // close asks.
        if (!Doc.Unsaved()) {
            RC_ASSERT(Synced);
            if (Ext.value(Doc.Path()) == ExtAtSync) {
                RC_ASSERT(Server.Has(Doc.Path()));
                RC_ASSERT(Server.Get(Doc.Path()) == Content);
            }
        }
    }
};

using TCmd = rc::state::Command<TModel, TEditor>;

struct Edit : TCmd {
    void run(const TModel &, TEditor &E) const override {
        if (E.Closed)
            return;
        E.Content += "E:\\song" + QByteArray::number(++E.Serial) + ".mp3\r\n";
        E.Doc.Edit();
        E.Check();
    }
    void show(std::ostream &os) const override { os << "Edit"; }
};

// Ctrl+S: under its name; an unnamed one asks for a name in the picker
// (Escape, or a name; a name the server has is asked about there).
struct Save : TCmd {
    int Name = *rc::gen::inRange(0, 4);
    bool Escape = *rc::gen::arbitrary<bool>();
    bool PickerYes = *rc::gen::arbitrary<bool>();
    void run(const TModel &, TEditor &E) const override {
        if (E.Closed || E.Pending)
            return;
        if (E.Doc.Named()) {
            E.Begin(E.Doc.Path());
        } else if (!Escape) {
            const QString target = Names.at(Name);
            if (!E.Server.Has(target)) {
                E.Begin(target);
            } else {
                E.Dialogs.Answers = {PickerYes ? mrYes : mrNo};
                if (std::optional<TReplaceConsent> c = ConsentFor(target))
                    E.Begin(target, std::move(c), target);
            }
        }
        E.Check();
    }
    void show(std::ostream &os) const override { os << "Save(" << Name << (Escape ? ", escape" : "") << ")"; }
};

// "Save as" with a typed name: no consent before the write.
struct SaveAs : TCmd {
    int Name = *rc::gen::inRange(0, 4);
    void run(const TModel &, TEditor &E) const override {
        if (E.Closed || E.Pending || E.Doc.IsNew())
            return;
        E.Begin(Names.at(Name));
        E.Check();
    }
    void show(std::ostream &os) const override { os << "SaveAs(" << Name << ")"; }
};

// The save's write runs: done (asked where the name is another file's,
// answered Yes or No) or refused by the server.
struct Write : TCmd {
    bool Yes = *rc::gen::arbitrary<bool>();
    bool Refused = *rc::gen::weightedElement<bool>({{4, false}, {1, true}});
    void run(const TModel &, TEditor &E) const override {
        if (E.Closed || !E.Pending || E.Pending->Ran)
            return;
        E.Run(*E.Pending, Yes, Refused);
        E.Check();
    }
    void show(std::ostream &os) const override { os << "Write(" << (Yes ? "yes" : "no") << (Refused ? ", refused" : "") << ")"; }
};

// The write's answer reaches the editor (late: steps may come between).
struct Answer : TCmd {
    void run(const TModel &, TEditor &E) const override {
        if (E.Closed || !E.Pending || !E.Pending->Ran)
            return;
        E.Deliver();
        E.Check();
    }
    void show(std::ostream &os) const override { os << "Answer"; }
};

struct New : TCmd {
    int Name = *rc::gen::inRange(-1, 4);
    void run(const TModel &, TEditor &E) const override {
        if (E.Closed)
            return;
        E.Doc.New(Name < 0 ? QString() : Names.at(Name));
        E.Content.clear();
        E.Synced = false;
        E.Check();
    }
    void show(std::ostream &os) const override { os << "New(" << Name << ")"; }
};

struct Open : TCmd {
    int Name = *rc::gen::inRange(0, 4);
    void run(const TModel &, TEditor &E) const override {
        const QString path = Names.at(Name);
        if (E.Closed || !E.Server.Has(path))
            return;
        TMemFileSession s(E.Server);
        E.Doc.Open(path, Fetched(s, path));
        E.Content = E.Server.Get(path);
        E.Synced = true;
        E.ExtAtSync = E.Ext.value(path);
        E.Check();
    }
    void show(std::ostream &os) const override { os << "Open(" << Name << ")"; }
};

// Another workstation writes a file.
struct Elsewhere : TCmd {
    int Name = *rc::gen::inRange(0, 4);
    void run(const TModel &, TEditor &E) const override {
        const QString path = Names.at(Name);
        E.Server.Put(path, "#EXTM3U\r\nE:\\elsewhere" + QByteArray::number(++E.Serial) + ".mp3\r\n");
        ++E.Ext[path];
        E.Check();
    }
    void show(std::ostream &os) const override { os << "Elsewhere(" << Name << ")"; }
};

// The close: a save still waiting is given up (its write may land later);
// the document must then still say it is unsaved where the server lacks its
// content, so the close asks.
struct Close : TCmd {
    void run(const TModel &, TEditor &E) const override {
        if (E.Closed)
            return;
        if (E.Pending) {
            E.Doc.GivenUp(E.Pending->Save);
            if (!E.Pending->Ran)
                E.Late = std::move(E.Pending);
            E.Pending.reset();
        }
        E.Check();
        const bool held = E.Doc.Named() && E.Server.Has(E.Doc.Path()) && E.Server.Get(E.Doc.Path()) == E.Content;
        const bool elsewhere = E.Synced && E.Ext.value(E.Doc.Path()) != E.ExtAtSync; // not the editor's to know
        if (!held && !elsewhere)
            RC_ASSERT(E.Doc.Unsaved());
        E.Closed = true;
    }
    void show(std::ostream &os) const override { os << "Close"; }
};

// A given-up write lands after the close.
struct LandLate : TCmd {
    bool Yes = *rc::gen::arbitrary<bool>();
    void run(const TModel &, TEditor &E) const override {
        if (!E.Closed || !E.Late)
            return;
        E.Run(*E.Late, Yes, false);
        E.Late.reset();
        E.Check();
    }
    void show(std::ostream &os) const override { os << "LandLate"; }
};
} // namespace

RC_GTEST_PROP(EditDocument, NothingReplacedWithoutConsentAndSavedOnlyWhenTheServerHoldsIt, ()) {
    TEditor editor;
    editor.Doc.New();
    rc::state::check(TModel{}, editor,
                     rc::state::gen::execOneOfWithArgs<Edit, Save, SaveAs, Write, Answer, New, Open, Elsewhere, Close,
                                                       LandLate>());
}

// Runs the property found: a new document saved onto a file the presenter
// said yes to, that file opened while the save is on its way, then the
// write lands. The opened document must not say it is saved.
TEST(EditDocument, AFileOpenedWhileASaveToItIsOnItsWayIsNotSaved) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "done");
        TEditor e;
        e.Doc.New();
        e.Content = "mine\r\n";
        e.Dialogs.Answers = {mrYes};
        std::optional<TReplaceConsent> yes = ConsentFor(Names.at(1));
        ASSERT_TRUE(yes.has_value());
        e.Begin(Names.at(1), std::move(yes), Names.at(1));
        TMemFileSession s(e.Server);
        e.Doc.Open(Names.at(1), Fetched(s, Names.at(1)));
        e.Content = e.Server.Get(Names.at(1));
        e.Run(*e.Pending, true, refused);
        EXPECT_TRUE(e.Doc.Unsaved());
        e.Deliver();
        EXPECT_TRUE(e.Doc.Unsaved());
        EXPECT_TRUE(e.Violations.isEmpty());
    }
}
