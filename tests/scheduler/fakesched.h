#pragma once
// A scheduler control in memory for the scheduler windows' tests: it keeps
// its own events, fails on order, and notes every call with its instance.

#include "backend/backendintf.h"
#include "backend/bossadapter.h"
#include "backend/scheduler/schedevent.h"
#include "backend/scheduler/schedevents.h"
#include "backend/scheduler/schedstation.h"
#include "scheduler/schedcontext.h"

#include <QStringList>
#include <functional>
#include <list>
#include <memory>

class TFakeSched : public ISchedulerControl {
public:
    TSchedEvents Events;
    bool ListOk = true, StateOk = true, WriteOk = true;
    bool On = true;
    QStringList Calls; // "List main", "Update local 7", ...

    TSchedEvent *Add(const QString &Id, const QString &Task, const QString &Time = QStringLiteral("2025-01-01 10:00:00"),
                     const QString &Action = QStringLiteral("D:\\Jingles\\a.mp3")) {
        auto *ev = Events.Add(new TSchedEvent);
        ev->Put(QStringLiteral("Id"), Id);
        ev->Put(QStringLiteral("TaskName"), Task);
        ev->Put(QStringLiteral("EnabledEvent"), QStringLiteral("True"));
        ev->Put(QStringLiteral("TimeType"), QStringLiteral("0"));
        ev->Put(QStringLiteral("Time"), Time);
        ev->Put(QStringLiteral("Days"), QStringLiteral("1111111"));
        ev->Put(QStringLiteral("FileName"), Action);
        return ev;
    }

    bool List(TSchedEvents *Out, const TSchedStation &T) override {
        Note(QStringLiteral("List"), T);
        if (!ListOk)
            return false;
        Out->Clear();
        for (int i = 0; i < Events.Count(); ++i) {
            auto *c = new TSchedEvent;
            c->Assign(Events[i]);
            Out->Add(c);
        }
        return true;
    }
    bool State(bool &IsOn, const TSchedStation &T) override {
        Note(QStringLiteral("State"), T);
        IsOn = StateOk && On;
        return StateOk;
    }
    bool SetState(bool TurnOn, const TSchedStation &T) override {
        Note(QStringLiteral("SetState"), T, TurnOn ? QStringLiteral("on") : QStringLiteral("off"));
        if (WriteOk)
            On = TurnOn;
        return WriteOk;
    }
    bool Run(const QString &Id, bool SkipNext, const TSchedStation &T) override {
        Note(QStringLiteral("Run"), T, Id + (SkipNext ? QStringLiteral(" skip") : QString()));
        return WriteOk;
    }
    bool Delete(const QString &Id, const TSchedStation &T) override {
        Note(QStringLiteral("Delete"), T, Id);
        if (!WriteOk)
            return false;
        for (int i = 0; i < Events.Count(); ++i)
            if (Events[i]->Id() == Id) {
                Events.Delete(i);
                return true;
            }
        return false;
    }
    bool Update(const TSchedEvent *Ev, const TSchedStation &T) override {
        Note(QStringLiteral("Update"), T, Ev->Id());
        if (!WriteOk)
            return false;
        for (int i = 0; i < Events.Count(); ++i)
            if (Events[i]->Id() == Ev->Id()) {
                Events[i]->Assign(Ev);
                return true;
            }
        return false;
    }
    bool Add(const TSchedEvent *Ev, const TSchedStation &T) override {
        Note(QStringLiteral("Add"), T, Ev->TaskName());
        if (!WriteOk)
            return false;
        auto *c = new TSchedEvent;
        c->Assign(Ev);
        c->Put(QStringLiteral("Id"), QString::number(100 + Events.Count()));
        Events.Add(c);
        return true;
    }

private:
    void Note(const QString &What, const TSchedStation &T, const QString &Detail = QString()) {
        // Answered, as RadioBOSS answers a call: what a request of a test
        // before left on this worker's thread (a silence) is over, as a real
        // call's own request ends it.
        BOSS_GetEncEx(QString(), TBossInstance{}, T.Local());
        QString s = What + (T.Local() ? QStringLiteral(" local") : QStringLiteral(" main"));
        if (!Detail.isEmpty())
            s += u' ' + Detail;
        Calls << s;
    }
};

// What the windows said: "A: " announced, "R: " reported, "N: " said anew.
class TRecVoice : public ISchedVoice {
public:
    void Announce(const QString &Text) override { Said << QStringLiteral("A: ") + Text; }
    void Report(const QString &Text) override { Said << QStringLiteral("R: ") + Text; }
    void SayNew(const QString &Text) override { Said << QStringLiteral("N: ") + Text; }
    bool Has(const QString &Line) const { return Said.contains(Line); }
    QStringList Said;
};

// As TRecVoice, and each line is handed to Heard as it is said, so that a
// test checks what it claims at that very moment.
class THeardVoice : public TRecVoice {
public:
    void Announce(const QString &Text) override {
        TRecVoice::Announce(Text);
        Tell(Text);
    }
    void Report(const QString &Text) override {
        TRecVoice::Report(Text);
        Tell(Text);
    }
    void SayNew(const QString &Text) override {
        TRecVoice::SayNew(Text);
        Tell(Text);
    }
    std::function<void(const QString &)> Heard;

private:
    void Tell(const QString &Text) {
        if (Heard)
            Heard(Text);
    }
};

// [Init] keys in memory; every write noted.
class TMemSettings : public ISchedSettings {
public:
    bool ReadBool(const QString &Key, bool Default) override { return Values.value(Key, Default); }
    void WriteBool(const QString &Key, bool Value) override {
        Values[Key] = Value;
        Writes << Key;
    }
    QMap<QString, bool> Values;
    QStringList Writes;
};

// The program's end and its copies' folder in memory: the edits held for an
// end with nobody to ask, and the copies written.
class TMemCopies : public ISchedCopies {
public:
    std::shared_ptr<void> Hold(std::function<QByteArray()> Content, std::function<void()>) override {
        auto held = std::make_shared<std::function<QByteArray()>>(std::move(Content));
        FHeld.push_back(held);
        return held;
    }
    QString Keep(const QByteArray &Content) override {
        Kept << Content;
        return QStringLiteral("Kopien/%1-SchedEvent.xml").arg(Kept.size());
    }
    // An end with nobody to ask: every held edit's content, as it would keep it.
    QList<QByteArray> End() {
        QList<QByteArray> out;
        for (const std::weak_ptr<std::function<QByteArray()>> &w : FHeld)
            if (const auto h = w.lock())
                if (const QByteArray c = (*h)(); !c.isEmpty())
                    out << c;
        return out;
    }
    QList<QByteArray> Kept;

private:
    std::list<std::weak_ptr<std::function<QByteArray()>>> FHeld;
};
