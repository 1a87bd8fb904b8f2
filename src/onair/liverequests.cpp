#include "liverequests.h"

#include "core/strictdecimal.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"

#include <QRegularExpression>
#include <algorithm>
#include <exception>

int LiveAnchorPosition(const QList<TOnAirKey> &Keys, const TLiveAnchor &Anchor) {
    const int row = TOnAirRowMap(Keys).Find(Anchor.Key, Anchor.Row);
    qint64 v = 0;
    if (row < 0 || ParseDecimal(Keys[row].Index, v) != dpNumber || v < 0 || v > 0x7fffffff)
        return -1;
    return int(v);
}

TLiveAnswer RunLiveRequests(const QList<TLiveRequest> &Requests, IPlayoutControl *Ctl, TTarget Target,
                            const TLiveTitleOf &TitleOf,
                            const std::function<void(const QString &, const QString &)> &Log,
                            const TLiveUpload &Upload) {
    TLiveAnswer answer;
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
    auto note = [&answer](TLiveOutcome Outcome, const QString &Words, int Pos, const QString &UploadError = {}) {
        answer.Results.append(Outcome == TLiveOutcome::Applied);
        answer.Outcomes.append(Outcome);
        answer.Refusals.append(Words);
        answer.Positions.append(Pos);
        answer.UploadErrors.append(UploadError);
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
        bool placed = true; // where it goes is known
        if (r.FollowsPrevious && !answer.Positions.isEmpty() && answer.Positions.last() >= 0) {
            // Right after the one before: one further when that one went in.
            r.Anchors.clear();
            r.Pos = answer.Positions.last() + (answer.Outcomes.last() == TLiveOutcome::Applied ? 1 : 0);
        } else if (r.FollowsPrevious && !answer.Positions.isEmpty()) {
            send = placed = false; // the one before had no place: nor has this one
        }
        if (!r.Anchors.isEmpty() && !listRead) {
            send = placed = false; // where the entries stand is not known: nothing is touched
            answer.ListUnread = answer.ListUnread || Ctl != nullptr;
        } else if (!r.Anchors.isEmpty()) {
            QStringList found;
            for (const TLiveAnchor &a : r.Anchors) {
                const int p = LiveAnchorPosition(keys, a);
                if (p < 0) {
                    if (!answer.Gone.contains(a.Caption))
                        answer.Gone << a.Caption;
                } else {
                    found << QString::number(p);
                }
            }
            if (found.isEmpty()) {
                send = placed = false;
            } else if (r.Kind == TLiveRequest::Delete) {
                r.File = found.join(QLatin1Char(','));
            } else {
                const int was = r.Pos;
                r.Pos = found.first().toInt() + r.AnchorOffset;
                // A move keeps its step: the target went where the entry went.
                if (r.Kind == TLiveRequest::Move)
                    r.Pos2 += r.Pos - was;
            }
        }
        QString uploadError;
        if (send && !r.LocalFile.isEmpty()) {
            QString reason;
            try {
                const QString asked = r.ServerPath;
                if (!Upload || !Upload(r.LocalFile, r.ServerPath, reason)) {
                    send = false;
                    uploadError = reason.isEmpty() ? Tr(QStringLiteral("OAL-Upl-Failed")) : reason;
                } else if (r.ServerPath != asked) {
                    // Stored under another name: the entry plays that file.
                    const QString stored = r.ServerPath.mid(r.ServerPath.lastIndexOf(QLatin1Char('/')) + 1);
                    r.File = r.File.left(r.File.lastIndexOf(QLatin1Char('\\')) + 1) + stored;
                    r.Caption = stored;
                }
            } catch (const std::exception &E) {
                log(QString::fromUtf8(E.what()), QStringLiteral("Upload: ") + r.LocalFile);
                send = false;
                uploadError = Tr(QStringLiteral("OAL-Upl-Failed"));
            }
        }
        if (!send) {
            note(TLiveOutcome::NotSent, {}, placed ? r.Pos : -1, uploadError);
            if (r.StopWhenRefused)
                break;
            continue;
        }
        bool ok = false;
        bool thrown = false;
        try {
            if (r.Kind == TLiveRequest::Insert && r.Title.isEmpty() && !r.ServerPath.isEmpty() && TitleOf)
                r.Title = TitleOf(r.ServerPath, r.File);
            switch (r.Kind) {
            case TLiveRequest::Insert: ok = Ctl->AddEntry(r.Pos, r.File, r.Title, Target); break;
            case TLiveRequest::Delete: ok = Ctl->DeleteEntry(r.File, Target); break;
            case TLiveRequest::Move: ok = Ctl->MoveEntry(r.Pos, r.Pos2, Target); break;
            case TLiveRequest::Start: ok = Ctl->StartEntry(r.Pos, Target); break;
            case TLiveRequest::Command: ok = Ctl->SendCommand(r.File, Target); break;
            }
        } catch (const std::exception &E) {
            thrown = true;
            log(QString::fromUtf8(E.what()), QStringLiteral("File: ") + r.File);
        }
        TLiveOutcome outcome = TLiveOutcome::Applied;
        QString words;
        if (!ok) {
            outcome = !thrown && Ctl->LastNoAnswer() ? TLiveOutcome::NoAnswer : TLiveOutcome::Refused;
            words = outcome == TLiveOutcome::Refused && !thrown ? Ctl->LastRefusal() : QString();
        }
        note(outcome, words, r.Pos);
        if (outcome == TLiveOutcome::NoAnswer) {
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

TLiveChange LiveInsertChange(QList<TLiveRequest> Rows, TLivePlace Place, const QString &Anchor, bool Local) {
    TLiveChange c;
    c.Kind = TLiveChange::Insert;
    c.Place = Place;
    c.Anchor = Anchor;
    c.Local = Local;
    if (Place == TLivePlace::Next)
        std::reverse(Rows.begin(), Rows.end()); // each lands right after the playing title
    else if (Place != TLivePlace::Append && !Rows.isEmpty() && (Rows.first().Pos >= 0 || !Rows.first().Anchors.isEmpty()))
        for (int i = 1; i < Rows.size(); ++i)
            Rows[i].FollowsPrevious = true;
    c.Requests = Rows;
    return c;
}

TLiveChange LiveEditChange(const TLiveAnchor &Anchor, int Pos, const QString &NewLine, const QString &NewTitle,
                           const QString &NewCaption, const QString &OldLine, const QString &OldTitle, bool Local) {
    TLiveChange c;
    c.Kind = TLiveChange::Edit;
    c.Local = Local;
    c.Anchor = Anchor.Caption;
    TLiveRequest del{TLiveRequest::Delete, 0, 0, QString::number(Pos), QString(), true};
    del.Anchors = {Anchor};
    del.Caption = Anchor.Caption;
    TLiveRequest ins{TLiveRequest::Insert, Pos, 0, NewLine, NewTitle};
    ins.Anchors = {Anchor};
    ins.Caption = NewCaption;
    TLiveRequest back{TLiveRequest::Insert, Pos, 0, OldLine, OldTitle};
    back.Anchors = {Anchor};
    back.Caption = Anchor.Caption;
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
    QStringList notUploaded;
    for (int i = 0; i < Captions.size(); ++i) {
        const TLiveOutcome o = Answer.Outcomes.value(i, Answer.Results.value(i) ? TLiveOutcome::Applied : TLiveOutcome::Refused);
        if (o == TLiveOutcome::Applied)
            done << Captions[i];
        else if (o == TLiveOutcome::Refused && refused < 0)
            refused = i;
        else if (o == TLiveOutcome::NoAnswer && unanswered < 0)
            unanswered = i;
        else if (o == TLiveOutcome::NotSent && !Answer.UploadErrors.value(i).isEmpty())
            notUploaded << TransLang(QStringLiteral("OAL-Upl-Err-Msg"), {Captions[i], Answer.UploadErrors.value(i)});
    }
    QStringList out;
    if (!done.isEmpty()) {
        static const char *const keys[] = {"OAL-Ins-Apnd-Msg", "OAL-Ins-Next-Msg", "OAL-Ins-Bef-Msg", "OAL-Ins-Aft-Msg",
                                           "OAL-Ins-At-Msg"};
        const QString key = QLatin1String(keys[int(Place)]);
        if (done.size() == 1)
            out << TransLang(key + QStringLiteral("-1"), {done.first(), Anchor});
        else
            out << TransLang(key + QStringLiteral("-2"), {int(done.size()), Anchor});
    }
    out << notUploaded;
    if (refused >= 0)
        out << LiveRefusalText(Captions[refused], Answer.Refusals.value(refused));
    if (unanswered >= 0) {
        int rest = 0;
        for (int i = unanswered + 1; i < Captions.size(); ++i)
            rest += Answer.Outcomes.value(i) == TLiveOutcome::NotSent && Answer.UploadErrors.value(i).isEmpty() ? 1 : 0;
        out << LiveNoAnswerText(Captions[unanswered], rest);
    }
    if (Answer.ListUnread)
        out << Tr(QStringLiteral("OAL-Chg-ListUnread-Msg"));
    return out;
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
    const bool clears = !reqs.isEmpty() && reqs.first().Kind == TLiveRequest::Command;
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
                             {caption, Answer.Positions.value(0),
                              reqs.first().Pos2 + Answer.Positions.value(0) - reqs.first().Pos});
        else
            out << FailureText(QStringLiteral("OAL-Mov-Refused-Msg"), caption, first, words);
        break;
    case TLiveChange::Delete:
        if (first == TLiveOutcome::Applied)
            out << TransLang(OALKey(QStringLiteral("OAL-Del-Conf-Msg")), {caption});
        else
            out << FailureText(QStringLiteral("OAL-Del-Refused-Msg"), caption, first, words);
        break;
    case TLiveChange::Start:
        if (first == TLiveOutcome::Applied)
            out << TransLang(QStringLiteral("OAL-Start-Done-Msg"), {caption});
        else
            out << FailureText(QStringLiteral("OAL-Start-Refused-Msg"), caption, first, words);
        break;
    case TLiveChange::Edit: {
        // The old entry out, the new line in; when the new one was refused,
        // the old one back.
        const QString newCaption = reqs.value(1).Caption;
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
    if (Answer.ListUnread)
        out << Tr(QStringLiteral("OAL-Chg-ListUnread-Msg"));
    out.removeAll(QString());
    return out;
}
