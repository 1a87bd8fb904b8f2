#include "liverequests.h"

#include "core/entrykinds.h"
#include "core/strictdecimal.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <exception>

namespace {
// The playout's list as read just before a request: each row's file and
// playout position.
struct TNowList {
    bool Read = false;
    bool NoAnswer = false; // not read for RadioBOSS did not answer
    QStringList Files;
    QList<int> Positions;
    int PlayingRow = -1; // the row that plays, read right after the list (-1: not read or none)
    bool PlayingRead = false; // the playing position was read right after the list
};

int PositionOf(const TPlayEntry &E, int Row) {
    qint64 v = 0;
    if (ParseDecimal(E.Index, v) != dpNumber || v < 1 || v > 0x7fffffff)
        return Row + 1;
    return int(v);
}
} // namespace

TLiveAnswer RunLiveRequests(const QList<TLiveRequest> &Requests, IPlayoutControl *Ctl, TTarget Target,
                            const TLiveTitleOf &TitleOf,
                            const std::function<void(const QString &, const QString &)> &Log,
                            const QStringList &Shown) {
    TLiveAnswer answer;
    // The list as last known while the batch runs: as shown when it went,
    // each read of it, and what the batch itself changed since. An insert
    // that gets no answer is judged against it.
    QStringList known = Shown;
    auto log = [&Log](const QString &Message, const QString &Detail) {
        if (Log)
            Log(Message, Detail);
    };
    // The list as it is now: read again before every request that names an
    // entry, for an earlier request or another hand may have changed it.
    // WithPlaying: the playing position is read right after the list, for
    // an insert beside an entry that may have been played meanwhile.
    auto readList = [&](bool WithPlaying) {
        TNowList now;
        if (!Ctl)
            return now;
        try {
            TPlaylistData data;
            QString error;
            const TCtlResult got = Ctl->GetPlaylist(Target, data, error);
            if (got == crOk) {
                now.Read = true;
                for (int i = 0; i < data.Entries.size(); ++i) {
                    now.Files << data.Entries[i].FileName;
                    now.Positions << PositionOf(data.Entries[i], i);
                }
            } else {
                now.NoAnswer = Ctl->LastNoAnswer(); // an error status is an answer
                log(QStringLiteral("list not read, nothing changed"), error);
            }
        } catch (const std::exception &E) {
            log(QString::fromUtf8(E.what()), QStringLiteral("GetPlaylist"));
        }
        if (!now.Read || !WithPlaying)
            return now;
        try {
            TPlaybackData playing;
            QString error;
            qint64 pos = 0;
            if (Ctl->GetPlaybackInfo(Target, playing, error) == crOk &&
                ParseDecimal(playing.PlaylistPos.trimmed(), pos) == dpNumber && pos >= 0) {
                now.PlayingRead = true;
                if (pos > 0)
                    now.PlayingRow = int(now.Positions.indexOf(int(std::min<qint64>(pos, 0x7fffffff))));
            }
        } catch (const std::exception &E) {
            log(QString::fromUtf8(E.what()), QStringLiteral("GetPlaybackInfo"));
        }
        return now;
    };
    // The playout position of a chosen entry now; -1 (and said) when it is
    // gone or cannot be told from a namesake.
    int foundRow = -1; // the row the last entry was found on
    auto find = [&answer, &foundRow](const TNowList &Now, const TLiveEntry &E) {
        int row = -1;
        foundRow = -1;
        switch (E.FindIn(Now.Files, row)) {
        case TLiveEntry::Found: foundRow = row; return Now.Positions.value(row, -1);
        case TLiveEntry::Gone:
            if (!answer.Gone.contains(E.Caption()))
                answer.Gone << E.Caption();
            break;
        case TLiveEntry::Ambiguous: {
            QStringList &said = E.Unique() && Now.Files.count(E.File()) == 1 ? answer.Moved : answer.Doubt;
            if (!said.contains(E.Caption()))
                said << E.Caption();
            break;
        }
        }
        return -1;
    };
    auto note = [&answer](TLiveOutcome Outcome, const QString &Words, int Pos, int Dest = -1) {
        answer.Results.append(Outcome == TLiveOutcome::Applied);
        answer.Outcomes.append(Outcome);
        answer.Refusals.append(Words);
        answer.Positions.append(Pos);
        answer.Destinations.append(Dest);
    };
    for (int i = 0; i < Requests.size(); ++i) {
        TLiveRequest r = Requests[i];
        if (r.OnlyWhenRefused && (answer.Outcomes.isEmpty() || answer.Outcomes.last() != TLiveOutcome::Refused)) {
            note(TLiveOutcome::NotSent, {}, -1);
            continue;
        }
        if (r.OnlyWhenApplied && (answer.Outcomes.isEmpty() || answer.Outcomes.last() != TLiveOutcome::Applied)) {
            note(TLiveOutcome::NotSent, {}, -1);
            continue;
        }
        bool send = Ctl != nullptr;
        int pos = -1, dest = -1;
        const TLiveTarget &t = r.Target();
        TLiveSilent silent; // what the list held, kept should no answer come
        if (t.NeedsList() || r.To().NeedsList()) {
            const bool beside = r.Kind() == TLiveRequest::Insert &&
                                (t.Kind() == TLiveTarget::Before || t.Kind() == TLiveTarget::After);
            // A move beside another entry may take its entry past the
            // playing title, where it would never air.
            const bool moveBeside = r.Kind() == TLiveRequest::Move && r.To().NeedsList();
            const TNowList now = readList(beside || moveBeside);
            silent.Before = now.Files;
            if (now.Read)
                known = now.Files;
            if (!now.Read) {
                send = false; // where the entries stand is not known: nothing is touched
                answer.ListUnread = answer.ListUnread || Ctl != nullptr;
                answer.ListNoAnswer = answer.ListNoAnswer || (answer.ListUnread && now.NoAnswer);
            } else if (t.Kind() == TLiveTarget::Entries) {
                QStringList found;
                for (const TLiveEntry &e : t.Named())
                    if (const int p = find(now, e); p >= 0 && !found.contains(QString::number(p))) {
                        found << QString::number(p);
                        silent.Rows << foundRow;
                        silent.Captions << e.Caption();
                    }
                send = send && !found.isEmpty();
                r.FFile = found.join(QLatin1Char(','));
                pos = found.isEmpty() ? -1 : found.first().toInt();
            } else {
                const int p = find(now, t.Named().first());
                const int row = foundRow;
                send = send && p >= 0;
                if (p >= 0) {
                    pos = t.Kind() == TLiveTarget::After ? p + 1 : p;
                    silent.Rows << row;
                    silent.Captions << (r.Caption.isEmpty() ? t.Named().first().Caption() : r.Caption);
                    silent.MadeRow = r.Kind() == TLiveRequest::Delete ? -1 : row;
                }
                // Beside an entry that was played by the time the request
                // goes (after a played one, before the playing one): what
                // went there would never air. Nothing is sent, and the rows
                // the batch puts after this one have no place either.
                if (p >= 0 && beside && now.PlayingRow >= 0 &&
                    (t.Kind() == TLiveTarget::After ? row < now.PlayingRow : row <= now.PlayingRow)) {
                    send = false;
                    pos = -1;
                    if (!answer.Played.contains(t.Caption()))
                        answer.Played << t.Caption();
                }
                // Where RadioBOSS plays is not known: that check cannot be
                // made, and nothing is put beside an entry blindly.
                if (p >= 0 && beside && !now.PlayingRead && send) {
                    send = false;
                    pos = -1;
                    answer.PlayingUnread = true;
                }
                if (r.Kind() == TLiveRequest::Delete)
                    r.FFile = QString::number(p);
                if (r.Kind() == TLiveRequest::Move && p >= 0) {
                    // The final position of the moved entry.
                    if (r.To().Kind() == TLiveTarget::AtEnd) {
                        dest = int(now.Files.size());
                        silent.MadeRow = dest - 1;
                    } else if (r.To().NeedsList()) {
                        const int q = find(now, r.To().Named().first());
                        if (q < 0) {
                            send = false;
                        } else {
                            if (r.To().Kind() == TLiveTarget::Before)
                                dest = p < q ? q - 1 : q;
                            else
                                dest = p < q ? q : q + 1;
                            // The same on rows, whatever the "#" column says.
                            const int to = foundRow;
                            silent.Beside = to;
                            silent.MadeRow = r.To().Kind() == TLiveTarget::Before ? (row < to ? to - 1 : to)
                                                                                 : (row < to ? to : to + 1);
                            // An entry still to come taken before the title
                            // that plays would never air there: not sent.
                            const int playing = now.PlayingRow;
                            if (playing >= 0 && row > playing &&
                                (r.To().Kind() == TLiveTarget::Before ? to <= playing : to < playing)) {
                                send = false;
                                const QString c = r.Caption.isEmpty() ? t.Named().first().Caption() : r.Caption;
                                if (!answer.NeverAirs.contains(c))
                                    answer.NeverAirs << c;
                            }
                        }
                    }
                    if (dest < 1)
                        send = false;
                }
            }
            if (pos < 0)
                send = false;
        } else {
            switch (t.Kind()) {
            case TLiveTarget::AfterPlaying: pos = -2; break;
            case TLiveTarget::AtEnd: pos = -1; break;
            case TLiveTarget::WholeList: pos = 0; break;
            case TLiveTarget::AfterPrevious:
            case TLiveTarget::AtPrevious: {
                // Right after the one before (one further when it went in), or
                // where it acted; the one before had no place: nor has this one.
                const int before = answer.Positions.isEmpty() ? -1 : answer.Positions.last();
                if (before < 1) {
                    send = false;
                } else {
                    pos = before;
                    if (t.Kind() == TLiveTarget::AfterPrevious && answer.Outcomes.last() == TLiveOutcome::Applied)
                        ++pos;
                }
                break;
            }
            default: send = false; break;
            }
        }
        if (!send) {
            note(TLiveOutcome::NotSent, {}, pos);
            if (r.StopWhenRefused)
                break;
            continue;
        }
        // The first insert beside an entry that goes: the list it was placed
        // by, and its anchor's row (the rows after it follow it, made or not).
        if (r.Kind() == TLiveRequest::Insert && t.NeedsList() && answer.Placed.Before.isEmpty() &&
            !silent.Rows.isEmpty()) {
            answer.Placed = silent;
            answer.Placed.Beside = silent.Rows.first();
        }
        bool ok = false;
        bool thrown = false;
        try {
            if (r.Kind() == TLiveRequest::Insert && r.Title().isEmpty() && !r.ServerPath.isEmpty() && TitleOf)
                r.FTitle = TitleOf(r.ServerPath, r.FFile);
            switch (r.Kind()) {
            case TLiveRequest::Insert: ok = Ctl->AddEntry(pos, r.File(), r.Title(), Target); break;
            case TLiveRequest::Delete: ok = Ctl->DeleteEntry(r.File(), Target); break;
            case TLiveRequest::Move: ok = Ctl->MoveEntry(pos, dest, Target); break;
            case TLiveRequest::Start: ok = Ctl->StartEntry(pos, Target); break;
            case TLiveRequest::Command: ok = Ctl->SendCommand(r.File(), Target); break;
            }
        } catch (const std::exception &E) {
            thrown = true;
            log(QString::fromUtf8(E.what()), QStringLiteral("File: ") + r.File());
        }
        TLiveOutcome outcome = TLiveOutcome::Applied;
        QString words;
        if (!ok) {
            outcome = !thrown && Ctl->LastNoAnswer() ? TLiveOutcome::NoAnswer : TLiveOutcome::Refused;
            words = outcome == TLiveOutcome::Refused && !thrown ? Ctl->LastRefusal() : QString();
        }
        note(outcome, words, pos, dest);
        if (outcome == TLiveOutcome::Applied) {
            if (r.Kind() == TLiveRequest::Move)
                answer.MoveMade = silent;
            if ((r.Kind() == TLiveRequest::Delete || r.Kind() == TLiveRequest::Start) && answer.Made.Rows.isEmpty())
                answer.Made = silent;

            // What the batch changed, as far as the files in the list go.
            if (r.Kind() == TLiveRequest::Insert)
                known.insert(pos > 0 ? std::min(pos - 1, int(known.size())) : int(known.size()), r.File());
            else if (r.Kind() == TLiveRequest::Delete && known == silent.Before) {
                QList<int> rows = silent.Rows;
                std::sort(rows.begin(), rows.end(), std::greater<int>());
                for (const int row : rows)
                    if (row >= 0 && row < known.size())
                        known.removeAt(row);
            } else if (r.Kind() == TLiveRequest::Command && t.Kind() == TLiveTarget::WholeList)
                known.clear();
        }
        if (outcome == TLiveOutcome::NoAnswer) {
            if (r.Kind() == TLiveRequest::Move || r.Kind() == TLiveRequest::Delete || r.Kind() == TLiveRequest::Start)
                answer.Silent = silent;
            if (r.Kind() == TLiveRequest::Insert)
                answer.Silent.Before = known; // as it was when the insert went
            // The peer is silent: what it did is not known, and every further
            // request would wait as long. The rest is not sent.
            for (int j = i + 1; j < Requests.size(); ++j)
                note(TLiveOutcome::NotSent, {}, -1);
            break;
        }
        if (!ok && r.StopWhenRefused)
            break;
    }
    return answer;
}

// --- What is said

TLiveChange LiveInsertChange(QList<TLiveRequest> Rows, const TLiveTarget &Target, bool Local) {
    TLiveChange c;
    c.Kind = TLiveChange::Insert;
    c.Local = Local;
    c.Anchor = Target.Caption();
    switch (Target.Kind()) {
    case TLiveTarget::Before: c.Place = TLivePlace::Before; break;
    case TLiveTarget::After: c.Place = TLivePlace::After; break;
    case TLiveTarget::AfterPlaying: c.Place = TLivePlace::Next; break;
    default: c.Place = TLivePlace::Append; break;
    }
    for (int i = 0; i < Rows.size(); ++i)
        Rows[i].FTarget = c.Place == TLivePlace::Before || c.Place == TLivePlace::After
                             ? (i == 0 ? Target : TLiveTarget::FollowingPrevious())
                         : c.Place == TLivePlace::Next ? TLiveTarget::NextToPlay()
                                                       : TLiveTarget::End();
    if (c.Place == TLivePlace::Next)
        std::reverse(Rows.begin(), Rows.end()); // each lands right after the playing title
    c.Requests = Rows;
    return c;
}

int LiveInsertStands(const QStringList &Before, const QStringList &Now, const QString &File, int SentPos,
                     int PlayingPos) {
    const int now = int(Now.count(File));
    if (now <= Before.count(File))
        return -1;
    // Where it was sent to, when an entry of its file stands there now.
    int row = SentPos > 0 ? SentPos - 1 : SentPos == -1 ? int(Now.size()) - 1 : PlayingPos > 0 ? PlayingPos : -1;
    if (row >= 0 && row < Now.size() && Now.at(row) == File)
        return row;
    return now == 1 ? int(Now.indexOf(File)) : -2;
}

int LiveEntryStands(const QStringList &Before, int Row, int MadeRow, const QStringList &Now) {
    if (Row < 0 || Row >= Before.size())
        return -2;
    QStringList made = Before;
    if (MadeRow < 0)
        made.removeAt(Row);
    else
        made.move(Row, std::clamp(MadeRow, 0, int(made.size()) - 1));
    // No other hand changed the list: it is as it was, or as the change left it.
    if (Now == Before && Now == made)
        return MadeRow == Row ? Row : -2;
    if (Now == Before)
        return Row;
    if (Now == made)
        return MadeRow;
    // Else it is looked for in the list as it was and as the change would
    // have left it: found in one, or on one row in both; its file gone: not
    // there; else the lists cannot tell.
    int was = -1, is = -1;
    const TLiveEntry::TFound inBefore = TLiveEntry::Find(Before, Row, Now, was);
    if (inBefore == TLiveEntry::Gone)
        return -1;
    const TLiveEntry::TFound inMade =
        MadeRow < 0 ? TLiveEntry::Ambiguous : TLiveEntry::Find(made, MadeRow, Now, is);
    if (inBefore == TLiveEntry::Found && inMade == TLiveEntry::Found)
        return was == is ? was : -2;
    if (inBefore == TLiveEntry::Found)
        return was;
    if (inMade == TLiveEntry::Found)
        return is;
    return -2;
}

QString LiveStandsText(TLiveRequest::TKind Kind, const QString &Caption, int Row, const QStringList &Index,
                       int Playing) {
    if (Row == -1)
        return TransLang(QStringLiteral("OAL-Chg-NotThere-Msg"), {Caption});
    if (Row < 0 || Row >= Index.size())
        return TransLang(QStringLiteral("OAL-Chg-Unclear-Msg"), {Caption});
    if (Kind == TLiveRequest::Start)
        return TransLang(QLatin1String(Row == Playing ? "OAL-Chg-Playing-Msg" : "OAL-Chg-NotPlaying-Msg"), {Caption});
    return TransLang(QLatin1String(Kind == TLiveRequest::Delete ? "OAL-Chg-StillAt-Msg" : "OAL-Chg-NowAt-Msg"),
                     {Caption, Index.at(Row)});
}

bool LiveChangeNeverAirs(const TLiveChange &Change) {
    if (Change.Kind != TLiveChange::Insert)
        return false;
    for (const TLiveRequest &r : Change.Requests)
        if (r.Target().NeedsList())
            return r.Target().NeverAirs();
    return false;
}

TLiveChange LiveEditChange(const TLiveEntry &Entry, const QString &NewLine, const QString &NewTitle,
                           const QString &NewCaption, const QString &OldLine, const QString &OldTitle, bool Local) {
    TLiveChange c;
    c.Kind = TLiveChange::Edit;
    c.Local = Local;
    c.Anchor = Entry.Caption();
    TLiveRequest del = TLiveRequest::DeleteOf(Entry);
    del.StopWhenRefused = true;
    del.Caption = Entry.Caption();
    TLiveRequest ins = TLiveRequest::InsertAt(TLiveTarget::WherePreviousActed(), NewLine, NewTitle);
    ins.Caption = NewCaption;
    TLiveRequest back = TLiveRequest::InsertAt(TLiveTarget::WherePreviousActed(), OldLine, OldTitle);
    back.Caption = Entry.Caption();
    back.OnlyWhenRefused = true;
    c.Requests = {del, ins, back};
    return c;
}

QString LiveRefusalWords(const QString &Raw) {
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString w = Raw.left(65536);
    w.remove(tags);
    w.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
        .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
        .replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    w.replace(blanks, QStringLiteral(" "));
    w = w.trimmed();
    constexpr int Max = 200;
    if (w.size() > Max) {
        int cut = Max - 1;
        if (w.at(cut - 1).isHighSurrogate())
            --cut;
        w = w.left(cut).trimmed() + QChar(0x2026);
    }
    return w;
}

namespace {
// The refusal's words, or what stands for none.
QString WordsOrNone(const QString &Words) {
    const QString w = LiveRefusalWords(Words);
    return w.isEmpty() ? Tr(QStringLiteral("OAL-Chg-NoWords")) : w;
}

QString NoAnswerText(const QString &Caption) { return TransLang(QStringLiteral("OAL-Chg-NoAnswer-Msg"), {Caption}); }

// What went wrong with one request: refused (with words) or no answer; empty
// when it went in or was never sent.
QString FailureText(const QString &RefusedKey, const QString &Caption, TLiveOutcome Outcome, const QString &Words) {
    if (Outcome == TLiveOutcome::Refused)
        return TransLang(RefusedKey, {Caption, WordsOrNone(Words)});
    if (Outcome == TLiveOutcome::NoAnswer)
        return NoAnswerText(Caption);
    return {};
}
} // namespace

QStringList LiveInsertOutcome(TLivePlace Place, const QString &Anchor, const QStringList &Captions,
                              const TLiveAnswer &Answer) {
    QStringList done;
    int refused = -1, unanswered = -1;
    for (int i = 0; i < Captions.size(); ++i) {
        const TLiveOutcome o = Answer.Outcomes.value(i, Answer.Results.value(i) ? TLiveOutcome::Applied : TLiveOutcome::Refused);
        if (o == TLiveOutcome::Applied)
            done << Captions[i];
        else if (o == TLiveOutcome::Refused && refused < 0)
            refused = i;
        else if (o == TLiveOutcome::NoAnswer && unanswered < 0)
            unanswered = i;
    }
    QStringList out;
    if (!done.isEmpty()) {
        static const char *const keys[] = {"OAL-Ins-Apnd-Msg", "OAL-Ins-Next-Msg", "OAL-Ins-Bef-Msg", "OAL-Ins-Aft-Msg"};
        const QString key = QLatin1String(keys[int(Place)]);
        if (done.size() == 1)
            out << TransLang(key + QStringLiteral("-1"), {done.first(), Anchor});
        else
            out << TransLang(key + QStringLiteral("-2"), {int(done.size()), Anchor});
    }
    if (refused >= 0)
        out << LiveRefusalText(Captions[refused], Answer.Refusals.value(refused));
    if (unanswered >= 0) {
        int rest = 0;
        for (int i = unanswered + 1; i < Captions.size(); ++i)
            rest += Answer.Outcomes.value(i) == TLiveOutcome::NotSent ? 1 : 0;
        out << LiveNoAnswerText(Captions[unanswered], rest);
    }
    for (const QString &anchor : Answer.Played)
        out << TransLang(QStringLiteral("OAL-Ins-Played-Msg"), {anchor});
    if (Answer.PlayingUnread)
        out << Tr(QStringLiteral("OAL-Chg-NoPlaying-Msg"));
    if (Answer.ListUnread)
        out << LiveListUnreadText(Answer);
    return out;
}

QString LiveListUnreadText(const TLiveAnswer &Answer) {
    if (!Answer.ListUnread)
        return {};
    return Tr(Answer.ListNoAnswer ? QStringLiteral("OAL-Chg-ListNoAnswer-Msg") : QStringLiteral("OAL-Chg-ListUnread-Msg"));
}

QStringList LiveNoAnswerText(const QString &Caption, int NotSent) {
    QStringList out{NoAnswerText(Caption)};
    if (NotSent > 0)
        out << TrCount(NotSent, QStringLiteral("OAL-Chg-NotSent-Msg"), {NotSent});
    return out;
}

QString LiveRefusalText(const QString &Caption, const QString &Words) {
    return TransLang(QStringLiteral("OAL-Ins-Refused-Msg"), {Caption, WordsOrNone(Words)});
}

QStringList LiveSendOutcome(const TLiveChange &Change, const TLiveAnswer &Answer) {
    const QList<TLiveRequest> &reqs = Change.Requests;
    const bool clears = !reqs.isEmpty() && reqs.first().Kind() == TLiveRequest::Command;
    if (clears) {
        const TLiveOutcome o = Answer.Outcomes.value(0, TLiveOutcome::NotSent);
        if (o == TLiveOutcome::NoAnswer)
            return LiveNoAnswerText(Change.Anchor, int(reqs.size()) - 1);
        if (o != TLiveOutcome::Applied)
            return {Tr(OALKey(QStringLiteral("OAL-Send-Clear-Err-Msg")))};
    }
    int ok = 0, refused = 0, unanswered = -1, rest = 0, firstRefused = -1;
    for (int i = clears ? 1 : 0; i < reqs.size(); ++i) {
        const TLiveOutcome o = Answer.Outcomes.value(i, TLiveOutcome::NotSent);
        if (o == TLiveOutcome::Applied)
            ++ok;
        else if (o == TLiveOutcome::Refused)
            firstRefused = refused++ == 0 ? i : firstRefused;
        else if (o == TLiveOutcome::NoAnswer && unanswered < 0)
            unanswered = i;
        else if (unanswered >= 0)
            ++rest;
    }
    QStringList out;
    if (refused > 0)
        out << TransLang(OALKey(QStringLiteral("OAL-Send-Part-Msg")), {ok, refused})
            << LiveRefusalText(reqs.at(firstRefused).Caption, Answer.Refusals.value(firstRefused));
    else if (ok > 0 || unanswered < 0)
        out << TrCount(ok, OALKey(QStringLiteral("OAL-Send-OK") + QStringLiteral("-Msg")), {ok});
    if (unanswered >= 0)
        out << LiveNoAnswerText(reqs.at(unanswered).Caption, rest);
    return out;
}

QStringList LiveChangeOutcome(const TLiveChange &Change, const TLiveAnswer &Answer) {
    const QList<TLiveRequest> &reqs = Change.Requests;
    if (Change.Kind == TLiveChange::Insert) {
        QStringList captions;
        for (const TLiveRequest &r : reqs)
            captions << r.Caption;
        return LiveInsertOutcome(Change.Place, Change.Anchor, captions, Answer);
    }
    QStringList out;
    const TLiveOutcome first = Answer.Outcomes.value(0, TLiveOutcome::NotSent);
    const QString caption = reqs.isEmpty() ? QString() : reqs.first().Caption;
    const QString words = Answer.Refusals.value(0);
    switch (Change.Kind) {
    case TLiveChange::Move:
        if (first == TLiveOutcome::Applied)
            out << TransLang(QStringLiteral("OAL-Mov-Done-Msg"),
                             {caption, Answer.Positions.value(0), Answer.Destinations.value(0)});
        else
            out << FailureText(QStringLiteral("OAL-Mov-Refused-Msg"), caption, first, words);
        break;
    case TLiveChange::Delete:
        if (first == TLiveOutcome::Applied && !reqs.isEmpty() && reqs.first().Target().Named().size() == 1)
            // One entry: said with the place it stood when it went.
            out << TransLang(OALKey(QStringLiteral("OAL-Del-One-Msg")), {caption, Answer.Positions.value(0)});
        else if (first == TLiveOutcome::Applied)
            out << TransLang(OALKey(QStringLiteral("OAL-Del-Conf-Msg")), {caption});
        else
            out << FailureText(QStringLiteral("OAL-Del-Refused-Msg"), caption, first, words);
        break;
    case TLiveChange::Start:
        if (first == TLiveOutcome::Applied)
            out << TransLang(QStringLiteral("OAL-Start-Done-Msg"), {caption, Answer.Positions.value(0)});
        else
            out << FailureText(QStringLiteral("OAL-Start-Refused-Msg"), caption, first, words);
        break;
    case TLiveChange::Edit: {
        // The old entry out, the new line in; when the new one was refused,
        // the old one back.
        const QString newCaption = reqs.size() > 1 ? reqs.at(1).Caption : QString();
        if (first != TLiveOutcome::Applied) {
            out << FailureText(QStringLiteral("OAL-Edit-Refused-Msg"), caption, first, words);
            break;
        }
        const TLiveOutcome ins = Answer.Outcomes.value(1, TLiveOutcome::NotSent);
        if (ins == TLiveOutcome::Applied) {
            out << TransLang(QStringLiteral("OAL-Edit-Done-Msg"), {caption, newCaption});
            break;
        }
        if (ins == TLiveOutcome::NoAnswer) {
            out << NoAnswerText(newCaption);
            break;
        }
        out << LiveRefusalText(newCaption, Answer.Refusals.value(1));
        const TLiveOutcome back = Answer.Outcomes.value(2, TLiveOutcome::NotSent);
        if (back == TLiveOutcome::Applied)
            out << TransLang(QStringLiteral("OAL-Edit-Back-Msg"), {caption});
        else if (back == TLiveOutcome::NoAnswer)
            out << NoAnswerText(caption);
        else
            out << TransLang(QStringLiteral("OAL-Edit-Lost-Msg"), {caption, WordsOrNone(Answer.Refusals.value(2))});
        break;
    }
    case TLiveChange::Send: return LiveSendOutcome(Change, Answer);
    case TLiveChange::Insert: break;
    }
    for (const QString &moved : Answer.NeverAirs)
        out << TransLang(QStringLiteral("OAL-Mov-Played-Msg"), {moved});
    if (Answer.ListUnread)
        out << LiveListUnreadText(Answer);
    out.removeAll(QString());
    return out;
}

namespace {
// Whether Files stand in Now as one run starting at row At.
bool StandsAt(const QStringList &Now, int At, const QStringList &Files) {
    if (At < 0 || At + Files.size() > Now.size())
        return false;
    for (int i = 0; i < Files.size(); ++i)
        if (Now.at(At + i) != Files.at(i))
            return false;
    return true;
}

// The row of the entry that stood on row Row of Before, found in Now; -1
// when it cannot be found there.
int FoundRow(const QStringList &Before, int Row, const QStringList &Now) {
    int at = -1;
    return TLiveEntry::Find(Before, Row, Now, at) == TLiveEntry::Found ? at : -1;
}

// Where an entry a move took stands in Now (LiveEntryStands); a file that
// stood once and stands once is that entry, wherever it went.
int StandsNow(const QStringList &Before, int Row, int MadeRow, const QStringList &Now) {
    const int row = LiveEntryStands(Before, Row, MadeRow, Now);
    if (row != -2 || Row < 0 || Row >= Before.size())
        return row;
    const QString &file = Before.at(Row);
    return Before.count(file) == 1 && Now.count(file) == 1 ? int(Now.indexOf(file)) : row;
}

// A move the playout confirmed, laid beside the list read after it: the
// row its entry stands on now when that is where the presenter chose (next
// to the entry it was to go beside, or at the end); else -1, with Stands
// where it stands (LiveEntryStands).
int MovedAsChosen(const TLiveRequest &R, const TLiveSilent &Made, const QStringList &Now, int &Stands) {
    Stands = -2;
    const int from = Made.Rows.value(0, -1);
    if (from < 0 || from >= Made.Before.size())
        return -1;
    QStringList made = Made.Before;
    const int to = std::clamp(Made.MadeRow, 0, int(made.size()) - 1);
    made.move(from, to);
    Stands = StandsNow(Made.Before, from, to, Now);
    if (Now == made)
        return to;
    if (Stands < 0)
        return -1;
    if (R.To().Kind() == TLiveTarget::AtEnd)
        return Stands == Now.size() - 1 ? Stands : -1;
    // The entry it went beside: where it stood, and where the move left it.
    const int beside = Made.Beside;
    if (beside < 0 || beside >= Made.Before.size())
        return -1;
    int besideMade = beside > from ? beside - 1 : beside;
    if (besideMade >= to)
        ++besideMade;
    const int b = StandsNow(Made.Before, beside, besideMade, Now);
    if (b < 0)
        return -1;
    const bool after = R.To().Kind() == TLiveTarget::After;
    return Stands == (after ? b + 1 : b - 1) ? Stands : -1;
}

// An entry of the chosen one's file found on Row after a change RadioBOSS
// confirmed, where another hand put a namesake in meanwhile or had the
// request take an entry of its own instead: the list has no entry ids, so
// whether it is the chosen one cannot be told.
QString NamesakeText(const QString &Caption, int Row, const QStringList &Index) {
    return TransLang(QStringLiteral("OAL-Chg-Namesake-Msg"), {Caption, Index.value(Row)});
}

// An entry that plays nothing itself (a command, a comment, an hour marker)
// started on Row: the playout goes on with the next entry that plays
// (from the top after the last). True when Now shows that, or cannot tell
// (no playing position, its row unknown).
bool PlaysItself(TEntryKind What) { return What != ekCommand && What != ekComment && What != ekHourMarker; }

bool PlayedOnPast(int Row, const TLiveReadBack &Now) {
    if (Now.Playing < 0 || Row < 0 || Row >= Now.Files.size() || Now.Playing == Row)
        return true;
    const int n = int(Now.Files.size());
    for (int k = 1; k < n; ++k) {
        const int at = (Row + k) % n;
        if (PlaysItself(EntryKind(Now.Files.at(at))))
            return at == Now.Playing;
    }
    return true;
}

// Every entry of Before has an entry of its file in Now (as many or more):
// after a confirmed delete, what it took out came back.
bool NothingGone(const QStringList &Before, const QStringList &Now) {
    QHash<QString, int> left;
    for (const QString &f : Now)
        ++left[f];
    for (const QString &f : Before)
        if (--left[f] < 0)
            return false;
    return true;
}
} // namespace

QStringList LiveInsertShown(const TLiveChange &Change, const TLiveAnswer &Answer, const TLiveReadBack &Now) {
    if (Change.Kind != TLiveChange::Insert)
        return {};
    const QList<TLiveRequest> &reqs = Change.Requests;
    // The inserts that went in, in the order the presenter put them.
    QStringList files, captions;
    for (int i = 0; i < reqs.size(); ++i)
        if (Answer.Outcomes.value(i, TLiveOutcome::NotSent) == TLiveOutcome::Applied) {
            files << reqs.at(i).File();
            captions << (reqs.at(i).Caption.isEmpty() ? reqs.at(i).File() : reqs.at(i).Caption);
        }
    if (files.isEmpty())
        return {};
    if (Change.Place == TLivePlace::Next) {
        std::reverse(files.begin(), files.end()); // sent backwards, each after the playing title
        std::reverse(captions.begin(), captions.end());
    }
    bool asChosen = false;
    switch (Change.Place) {
    case TLivePlace::Append: asChosen = StandsAt(Now.Files, int(Now.Files.size() - files.size()), files); break;
    case TLivePlace::Next: asChosen = Now.Playing >= 0 && StandsAt(Now.Files, Now.Playing + 1, files); break;
    case TLivePlace::Before:
    case TLivePlace::After: {
        const bool after = Change.Place == TLivePlace::After;
        const int anchor = FoundRow(Answer.Placed.Before, Answer.Placed.Beside, Now.Files);
        asChosen = anchor >= 0 && StandsAt(Now.Files, after ? anchor + 1 : anchor - int(files.size()), files);
        // The list read after is the list they were placed by with them in
        // beside the anchor: that is where they went, even when a namesake
        // of the anchor among them leaves the anchor's own row open.
        const int beside = Answer.Placed.Beside;
        if (!asChosen && beside >= 0 && beside < Answer.Placed.Before.size()) {
            QStringList made = Answer.Placed.Before;
            for (int i = 0; i < files.size(); ++i)
                made.insert(beside + (after ? 1 : 0) + i, files.at(i));
            asChosen = Now.Files == made;
        }
        break;
    }
    }
    if (asChosen)
        return {};
    // Elsewhere, or not at all: where each stands now, from the list. A
    // request's greeting goes right before its title under the title's
    // caption: said once, where the title stands.
    QStringList where;
    for (int i = 0; i < files.size(); ++i) {
        if (i + 1 < files.size() && captions.at(i + 1) == captions.at(i))
            continue;
        const int n = int(Now.Files.count(files.at(i)));
        const int row = n == 0 ? -1 : n == 1 ? int(Now.Files.indexOf(files.at(i))) : -2;
        where << LiveStandsText(TLiveRequest::Insert, captions.at(i), row, Now.Index, Now.Playing);
    }
    return {Tr(QStringLiteral("OAL-Chg-Meanwhile-Msg")) + QStringLiteral(": ") + where.join(QStringLiteral(", "))};
}

QStringList LiveChangeOutcomeRead(const TLiveChange &Change, const TLiveAnswer &Answer, const TLiveReadBack &Now) {
    const QList<TLiveRequest> &reqs = Change.Requests;
    const QString meanwhile = Tr(QStringLiteral("OAL-Chg-Meanwhile-Msg"));
    if (Change.Kind == TLiveChange::Move && !reqs.isEmpty() &&
        Answer.Outcomes.value(0, TLiveOutcome::NotSent) == TLiveOutcome::Applied && !Answer.MoveMade.Rows.isEmpty()) {
        int stands = -2;
        const int row = MovedAsChosen(reqs.first(), Answer.MoveMade, Now.Files, stands);
        const QString caption = reqs.first().Caption;
        if (row >= 0 && row < Now.Index.size()) {
            bool ok = false;
            const int at = Now.Index.at(row).trimmed().toInt(&ok);
            return {TransLang(QStringLiteral("OAL-Mov-Done-Msg"),
                              {caption, Answer.Positions.value(0), ok ? at : Answer.Destinations.value(0)})};
        }
        // The list as before the move: another hand moved it back, or put a
        // namesake where it stood.
        const bool asBefore = Now.Files == Answer.MoveMade.Before && stands >= 0 && stands < Now.Index.size();
        QStringList out{meanwhile + QStringLiteral(": ") +
                        (asBefore ? NamesakeText(caption, stands, Now.Index)
                                  : LiveStandsText(TLiveRequest::Move, caption, stands, Now.Index, Now.Playing))};
        if (Answer.ListUnread)
            out << LiveListUnreadText(Answer);
        return out;
    }
    if ((Change.Kind == TLiveChange::Delete || Change.Kind == TLiveChange::Start) && !reqs.isEmpty() &&
        Answer.Outcomes.value(0, TLiveOutcome::NotSent) == TLiveOutcome::Applied && !Answer.Made.Rows.isEmpty()) {
        // Deleted: none of its entries is in the list now; started: its entry plays.
        const bool start = Change.Kind == TLiveChange::Start;
        const TLiveSilent &made = Answer.Made;
        QStringList where;
        bool asChosen = true;
        // Nothing gone from the list after a confirmed delete: an entry of
        // the file it took came back, or the chosen one stands and another
        // hand's namesake went.
        const bool cameBack = !start && NothingGone(made.Before, Now.Files);
        for (int k = 0; k < made.Rows.size(); ++k) {
            const int row = StandsNow(made.Before, made.Rows[k], start ? made.Rows[k] : -1, Now.Files);
            // A command runs and is passed over, a comment only stands there:
            // neither plays afterwards; the entry after it does.
            const bool plays = PlaysItself(EntryKind(made.Before.value(made.Rows[k])));
            const bool done = start ? (plays ? Now.Playing < 0 || row == Now.Playing : PlayedOnPast(row, Now))
                                    : row == -1;
            asChosen = asChosen && done;
            if (!done || made.Rows.size() > 1)
                where << (cameBack && row >= 0 && row < Now.Index.size()
                              ? NamesakeText(made.Captions.value(k), row, Now.Index)
                              : LiveStandsText(start ? TLiveRequest::Start : TLiveRequest::Delete,
                                               made.Captions.value(k), row, Now.Index, Now.Playing));
        }
        if (asChosen)
            return LiveChangeOutcome(Change, Answer);
        QStringList out{meanwhile + QStringLiteral(": ") + where.join(QStringLiteral(", "))};
        if (Answer.ListUnread)
            out << LiveListUnreadText(Answer);
        return out;
    }
    if (Change.Kind != TLiveChange::Insert)
        return LiveChangeOutcome(Change, Answer);
    const QStringList shown = LiveInsertShown(Change, Answer, Now);
    if (shown.isEmpty())
        return LiveChangeOutcome(Change, Answer);
    QStringList out = shown;
    // What else the answers say (a refusal, no answer, a played anchor).
    TLiveAnswer rest = Answer;
    for (int i = 0; i < rest.Outcomes.size(); ++i)
        if (rest.Outcomes[i] == TLiveOutcome::Applied) {
            rest.Outcomes[i] = TLiveOutcome::NotSent;
            rest.Results[i] = false;
        }
    out << LiveChangeOutcome(Change, rest);
    out.removeAll(QString());
    return out;
}
