/*
 * Sends a batch of requests to the playout's live list one after another and turns the answers
 * into texts for the presenter. RunLiveRequests takes one snapshot of the list when some request
 * has anchors, has LiveAnchorPosition look every anchor up in it, and appends one result and one
 * refusal text per request it reaches. LiveInsertOutcome pairs these with the captions by index,
 * so the captions must stand in the order of the requests.
 */
#include "liverequests.h"

#include "core/texts/texts.h"

#include <exception>

int LiveAnchorPosition(const QList<TOnAirKey> &Keys, const TLiveAnchor &Anchor) {
    const int row = TOnAirRowMap(Keys).Find(Anchor.Key, Anchor.Row);
    qint64 v = 0;
    // The row found is only an index into Keys; the position is the number text the playout gave
    // for it. Text that StrictInt turns down, a negative number or one too large for int counts as
    // gone.
    if (row < 0 || !StrictInt(Keys[row].Index.trimmed(), v) || v < 0 || v > 0x7fffffff)
        return -1;
    return int(v);
}

TLiveAnswer RunLiveRequests(const QList<TLiveRequest> &Requests, IPlayoutControl *Ctl, TTarget Target,
                            const TLiveTitleOf &TitleOf,
                            const std::function<void(const QString &, const QString &)> &Log) {
    TLiveAnswer answer;
    // Log may be left empty by the caller, and calling an empty std::function throws.
    auto log = [&Log](const QString &Message, const QString &Detail) {
        if (Log)
            Log(Message, Detail);
    };
    // The playout's list as it is now, read once for every anchor of the batch.
    bool anchored = false;
    for (const TLiveRequest &r : Requests)
        anchored = anchored || !r.Anchors.isEmpty();
    QList<TOnAirKey> keys;
    bool listRead = false;
    if (anchored && Ctl) {
        try {
            TPlaylistData data;
            QString error;
            if (Ctl->GetPlaylist(Target, data, error) == crOk) {
                listRead = true;
                keys.reserve(data.Entries.size());
                for (const TPlayEntry &e : data.Entries)
                    keys.append({e.Index, e.FileName});
            } else {
                log(QStringLiteral("list not read, nothing changed"), error);
            }
        } catch (const std::exception &E) {
            log(QString::fromUtf8(E.what()), QStringLiteral("GetPlaylist"));
        }
    }
    // A copy, because File, Pos and Title are filled in below while the caller's batch stays as it
    // was.
    for (TLiveRequest r : Requests) {
        bool ok = false;
        bool send = Ctl != nullptr;
        if (!r.Anchors.isEmpty() && !listRead) {
            send = false; // where the entries stand is not known: nothing is touched
        } else if (!r.Anchors.isEmpty()) {
            QStringList found;
            for (const TLiveAnchor &a : r.Anchors) {
                const int p = LiveAnchorPosition(keys, a);
                if (p < 0) {
                    // Several requests may name the same entry; its caption is reported once.
                    if (!answer.Gone.contains(a.Caption))
                        answer.Gone << a.Caption;
                } else {
                    found << QString::number(p);
                }
            }
            if (found.isEmpty()) {
                send = false;
            } else if (r.Kind == TLiveRequest::Delete) {
                // Anchors found at 3 and 5 give "3,5"; one that is gone is left out and the others
                // are still deleted.
                r.File = found.join(QLatin1Char(','));
            } else {
                // With the first entry found at 4 and an AnchorOffset of 1, Pos becomes 5. If the
                // first anchor is gone, the next one found takes its place.
                r.Pos = found.first().toInt() + r.AnchorOffset;
            }
        }
        if (send) {
            try {
                // Read inside the try, so an exception from TitleOf is logged and refuses this
                // request alone.
                if (r.Kind == TLiveRequest::Insert && r.Title.isEmpty() && !r.ServerPath.isEmpty() && TitleOf)
                    r.Title = TitleOf(r.ServerPath, r.File);
                switch (r.Kind) {
                case TLiveRequest::Insert: ok = Ctl->AddEntry(r.Pos, r.File, r.Title, Target); break;
                case TLiveRequest::Delete: ok = Ctl->DeleteEntry(r.File, Target); break;
                case TLiveRequest::Move: ok = Ctl->MoveEntry(r.Pos, r.Pos2, Target); break;
                case TLiveRequest::Start: ok = Ctl->StartEntry(r.Pos, Target); break;
                }
            } catch (const std::exception &E) {
                log(QString::fromUtf8(E.what()), QStringLiteral("File: ") + r.File);
            }
        }
        answer.Results.append(ok);
        // Asked before the next request goes out. A request held back for its anchors has no words
        // of the playout and gets an empty text.
        answer.Refusals.append(!ok && send && r.Kind == TLiveRequest::Insert && Ctl ? Ctl->LastRefusal() : QString());
        // A request that was held back counts as refused here too.
        if (!ok && r.StopWhenRefused)
            break;
    }
    return answer;
}

QStringList LiveInsertOutcome(TLivePlace Place, const QString &Anchor, const QStringList &Captions,
                              const TLiveAnswer &Answer) {
    QStringList done;
    int refused = -1;
    for (int i = 0; i < Captions.size(); ++i) {
        // value(i) is false past the end, so captions behind a stopped batch count as not done.
        if (Answer.Results.value(i))
            done << Captions[i];
        else if (refused < 0 && Answer.Gone.isEmpty())
            refused = i;
    }
    QStringList out;
    if (!done.isEmpty()) {
        // Indexed by TLivePlace: the order must match its enumerators.
        static const char *const keys[] = {"OAL-Ins-Apnd-Msg", "OAL-Ins-Next-Msg", "OAL-Ins-Bef-Msg", "OAL-Ins-Aft-Msg",
                                           "OAL-Ins-At-Msg"};
        const QString key = QLatin1String(keys[int(Place)]);
        if (done.size() == 1)
            out << TransLang(key + QStringLiteral("-1"), {done.first(), Anchor});
        else
            out << TransLang(key + QStringLiteral("-2"), {int(done.size()), Anchor});
    }
    if (refused >= 0)
        out << LiveRefusalText(Captions[refused], Answer.Refusals.value(refused));
    return out;
}

QString LiveRefusalText(const QString &Caption, const QString &Words) {
    const QString words = Words.trimmed();
    return TransLang(QStringLiteral("OAL-Ins-Refused-Msg"),
                     {Caption, words.isEmpty() ? Tr(QStringLiteral("OAL-Ins-NoAnswer")) : words});
}
