/*
 * Reads a playlist's text into parallel lists of entries and titles, then turns a send job into a
 * single change of the on-air list. The title at an index belongs to the entry at that index, so
 * both lists have to grow together.
 */
#include "sendplan.h"

#include "core/entrykinds.h"


void ReadSendEntries(const QString &Text, QStringList &Entries, QStringList &Titles) {
    Entries.clear();
    Titles.clear();
    QString pending;
    QStringList lines = Text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1String("#EXTINF:"), Qt::CaseInsensitive)) {
            const qsizetype comma = line.indexOf(QLatin1Char(','));
            // "#EXTINF:180,Some title" gives "Some title"; later commas stay in the title.
            pending = comma < 0 ? line : line.mid(comma + 1);
        } else if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        } else {
            Entries.append(line);
            Titles.append(pending);
            // A title serves only the next entry; one without its own "#EXTINF" line gets an empty
            // title, which keeps the lists equally long.
            pending.clear();
        }
    }
}

TLiveChange LiveSendChange(const TSendJob &Job, const QString &Caption) {
    QList<TLiveRequest> rows;
    for (int i = 0; i < Job.Entries.size(); ++i) {
        const QString &entry = Job.Entries.at(i);
        const bool file = IsFileEntry(EntryKind(entry));
        TLiveRequest r = TLiveRequest::InsertAt(Job.AsNext ? TLiveTarget::NextToPlay() : TLiveTarget::End(), entry,
                                                file ? QString() : Job.Titles.value(i));
        // Named as the presenter knows it: the file's name, else its title.
        const QString name = entry.mid(entry.lastIndexOf(QLatin1Char('\\')) + 1).trimmed();
        // "C:\Music\a.mp3" becomes "a.mp3"; without a backslash lastIndexOf gives -1, so the whole
        // entry is the name.
        r.Caption = file || Job.Titles.value(i).isEmpty() ? name : Job.Titles.value(i);
        rows << r;
    }
    TLiveChange c = LiveInsertChange(rows, Job.AsNext ? TLiveTarget::NextToPlay() : TLiveTarget::End(), Job.Local);
    c.Kind = TLiveChange::Send;
    c.Anchor = Caption;
    if (Job.Replace) {
        // Appending onto the old list would play both: the clear's own answer decides.
        TLiveRequest clear = TLiveRequest::ClearList(TLiveRequest::ClearAll);
        clear.StopWhenRefused = true;
        clear.Caption = Caption;
        // Goes in front of the inserts, since a later clear would remove what they added.
        c.Requests.prepend(clear);
    }
    return c;
}
