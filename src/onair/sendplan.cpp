#include "sendplan.h"

#include "core/entrykinds.h"
#include "core/log.h"

#include <exception>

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
            pending = comma < 0 ? line : line.mid(comma + 1);
        } else if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        } else {
            Entries.append(line);
            Titles.append(pending);
            pending.clear();
        }
    }
}

TSendReport RunSendJob(const TSendJob &Job, IPlayoutControl &Ctl) {
    TSendReport r;
    const TTarget target = TargetOf(Job.Local);
    try {
        if (Job.Replace) {
            // The command's own answer tells whether the list was cleared;
            // appending onto the old list would play both.
            if (!Ctl.SendCommand(QStringLiteral("clearplaylist"), target)) {
                r.ClearFailed = true;
                return r;
            }
        }
        const int n = int(Job.Entries.size());
        for (int k = 0; k < n; ++k) {
            const int i = Job.AsNext ? n - 1 - k : k;
            const QString &entry = Job.Entries[i];
            const QString cast = IsFileEntry(EntryKind(entry)) ? QString() : Job.Titles.value(i);
            if (Ctl.AddEntry(Job.AsNext ? -2 : -1, entry, cast, target))
                ++r.OK;
            else
                ++r.Fail;
        }
    } catch (const std::exception &E) {
        WriteLog(false, QStringLiteral("PlaylistOps"), QStringLiteral("PLSendExecute"), QString::fromUtf8(E.what()));
    } catch (...) {
        WriteLog(false, QStringLiteral("PlaylistOps"), QStringLiteral("PLSendExecute"), QStringLiteral("unknown error"));
    }
    return r;
}
