/*
 * Keeps a text file of "name=value" lines in the program directory and builds new scheduler events
 * from it. TemplateLoad reads it into two parallel lists, where the same index in both belongs to
 * one attribute, and WriteTemplate writes both back as a whole new file. SchedLearnTemplate adds
 * names not met before, SchedSaveTemplate also overwrites known values, and EventFromTemplate
 * copies the lists into an event. These three take gTemplateLock themselves; TemplateLoad does
 * not, so a direct caller reads without it.
 */
#include "schedtemplate.h"
#include "core/lineescape.h"

#include "attrpairs.h"
#include "schedevent.h"
#include "schedevents.h"

#include "core/log.h"
#include "platform/appdirs.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSaveFile>

namespace {
const QString Unit = QStringLiteral("BOSSSched");
// Held while the template is read, changed and written back.
QMutex gTemplateLock;

int IndexOfName(const QStringList &Names, const QString &Name) {
    for (int i = 0; i < Names.size(); ++i)
        if (Names.at(i).compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Each line starts with "#", which TemplateLoad skips, so the header is written afresh each time
// and does not pile up in the file.
QStringList HeaderLines(bool FromEditor) {
    QStringList h{QStringLiteral("# Kalvora - attribute template of the RadioBOSS scheduler."),
                  QStringLiteral("# Written automatically: every attribute seen in an answer of"),
                  QStringLiteral("# type=list is added here once, with the value it was seen with."),
                  QStringLiteral("# Deleting this file is harmless - it is rebuilt on the next read.")};
    // Index 3 puts this line before the last one, so the note about deleting stays at the end.
    if (FromEditor)
        h.insert(3, QStringLiteral("# The event editor can overwrite it with the settings on screen."));
    return h;
}

// Names and Values must have the same length. The file is replaced as a whole, so whatever
// TemplateLoad skipped, such as a hand-written "#" line, is gone after the next write. On failure
// Error holds the reason.
bool WriteTemplate(const QStringList &Names, const QStringList &Values, bool FromEditor, QString &Error) {
    QString text = QString(QChar(0xFEFF));
    for (const QString &line : HeaderLines(FromEditor))
        text += line + QLatin1String("\r\n");
    for (int i = 0; i < Names.size(); ++i)
        text += Names.at(i) + u'=' + TemplateEscape(Values.at(i)) + QLatin1String("\r\n");
    // QSaveFile writes to a temporary file that takes the real name in commit(), so a failed write
    // leaves the previous template in place.
    QSaveFile f(SchedTemplateFile());
    if (!f.open(QIODevice::WriteOnly)) {
        Error = f.errorString();
        return false;
    }
    // The result needs no check here: QSaveFile remembers a write error, and commit() then returns
    // false.
    f.write(text.toUtf8());
    if (!f.commit()) {
        Error = f.errorString();
        return false;
    }
    return true;
}
} // namespace

bool IsVolatileAttr(const QString &Name) {
    static const QStringList names{QStringLiteral("Id"),          QStringLiteral("TaskName"),
                                   QStringLiteral("GroupName"),   QStringLiteral("FileName"),
                                   QStringLiteral("Time"),        QStringLiteral("TimeToStart"),
                                   QStringLiteral("IntTimeToStart"), QStringLiteral("NextRunStr"),
                                   QStringLiteral("LastRun"),     QStringLiteral("LastRunStr")};
    return IndexOfName(names, Name) >= 0;
}

// A subset of the volatile names: TaskName, GroupName, FileName and Time belong to one event too,
// but are not filled in by the playout system.
bool IsPeerComputedAttr(const QString &Name) {
    static const QStringList names{QStringLiteral("Id"),         QStringLiteral("TimeToStart"),
                                   QStringLiteral("IntTimeToStart"), QStringLiteral("NextRunStr"),
                                   QStringLiteral("LastRun"),    QStringLiteral("LastRunStr")};
    return IndexOfName(names, Name) >= 0;
}

QString TemplateEscape(const QString &S) { return LineEscape(S); }

QString TemplateUnescape(const QString &S) { return LineUnescape(S); }

QString SchedTemplateFile() { return AppDirs::ProgramDirSlash() + QStringLiteral("SchedTemplate.txt"); }

// Both lists are emptied first, so a missing or unreadable file gives empty lists; only the
// unreadable one is logged. Do not take gTemplateLock in here: QMutex is not recursive, and the
// callers below already hold it.
void TemplateLoad(QStringList &Names, QStringList &Values) {
    Names.clear();
    Values.clear();
    QFile f(SchedTemplateFile());
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly)) {
        WriteLog(false, Unit, QStringLiteral("TemplateLoad"), f.errorString(), SchedTemplateFile());
        return;
    }
    QString text = QString::fromUtf8(f.readAll());
    // A byte order mark left in front would become part of the first line, hiding its "#" or
    // spoiling its name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString &line : text.split(lineBreak)) {
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Only the first "=" separates: "A=b=c" gives the name "A" and the value "b=c". A line
        // without "=" yields -1 and one with an empty name 0; both are skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 1)
            continue;
        const QString name = line.left(eq);
        if (!IsAttrName(name)) {
            // Every new event would carry it, and the playout system would refuse each.
            WriteLog(false, Unit, QStringLiteral("TemplateLoad"), QStringLiteral("Attribute name dropped"), name);
            continue;
        }
        const QString value = TemplateUnescape(line.mid(eq + 1));
        // A name written twice keeps its first place; the later value wins, as
        // a name list compared ignoring case would give it.
        const int i = IndexOfName(Names, name);
        if (i >= 0) {
            Values[i] = value;
        } else {
            Names.append(name);
            Values.append(value);
        }
    }
}

void SchedLearnTemplate(const TSchedEvents *Events) {
    if (!Events || Events->Count() == 0)
        return;
    QMutexLocker lock(&gTemplateLock);
    QStringList names, values;
    TemplateLoad(names, values);
    int appended = 0;
    for (int e = 0; e < Events->Count(); ++e) {
        const TSchedEvent *ev = Events->Items(e);
        for (int i = 0; i < ev->Count(); ++i) {
            const QString name = ev->NameAt(i);
            // The list grows while the events are walked, so this also catches names added a
            // moment ago: when several events carry a new attribute, the first one supplies its
            // value. Known names keep the value they have in the file.
            if (!IsAttrName(name) || IndexOfName(names, name) >= 0)
                continue;
            names.append(name);
            values.append(IsVolatileAttr(name) ? QString() : ev->ValueAt(i));
            ++appended;
        }
    }
    // With nothing new the file is left untouched, so repeated reads of the same list cost no
    // write.
    if (appended == 0)
        return;
    QString error;
    if (WriteTemplate(names, values, false, error))
        WriteLog(true, Unit, QStringLiteral("SchedLearnTemplate"),
                 QStringLiteral("Template updated, %1 attributes").arg(names.size()));
    else
        WriteLog(false, Unit, QStringLiteral("SchedLearnTemplate"), error, SchedTemplateFile());
}

bool EventFromTemplate(TSchedEvent *Ev) {
    if (!Ev)
        return false;
    QStringList names, values;
    {
        // The lock covers the reading only; names and values are local copies, so the event can be
        // filled without it.
        QMutexLocker lock(&gTemplateLock);
        TemplateLoad(names, values);
    }
    // Checked before Clear(), so that on false the caller's event still has its attributes and can
    // be given defaults instead.
    if (names.isEmpty())
        return false;
    Ev->Clear();
    for (int i = 0; i < names.size(); ++i)
        Ev->Put(names.at(i), values.at(i));
    return true;
}

// Unlike EventFromTemplate this does not clear the event first. The table holds none of the names
// in IsPeerComputedAttr, while TaskName, GroupName, FileName and Time are put in empty.
void SetDefaultEventAttrs(TSchedEvent *Ev) {
    if (!Ev)
        return;
    static const char *const defaults[][2] = {
        {"EnabledEvent", "True"}, {"TimeType", "0"}, {"UseDate", "False"}, {"EveryYear", "False"},
        {"Minutes", "0"}, {"Seconds", ""}, {"UseDaysOfWeek", "False"}, {"Days", "1111111"},
        {"UseWeeks", "False"}, {"Weeks", "11111"}, {"Hours", "111111111111111111111111"},
        {"DelTaskAction", "0"}, {"DelTaskTime", ""}, {"DelTaskUseDate", "False"},
        {"DelTaskEveryYear", "False"}, {"IsDurationLimit", "False"}, {"DurationLimit", "0"},
        {"DTMFOn", "False"}, {"DTMFString", ""}, {"DTMFOnly", "False"}, {"DTMFExitOn", "False"},
        {"DTMFExitString", ""}, {"bRepeat", "False"}, {"nRepeatPer", "0"}, {"RepeatLimit", "False"},
        {"nRepeat", "0"}, {"MaxTimeWaitOn", "False"}, {"MaxTimeWaitSec", "0"}, {"MaxTimeWaitAction", "0"},
        {"TaskNameAsTitle", "False"}, {"SetArtwork", "False"}, {"SetArtworkFN", ""},
        {"DoNotRunIfHasScheduled", "False"}, {"DoNotRunIfStopped", "False"}, {"ClearMainPlaylist", "False"},
        {"DelPrev", "False"}, {"Enqueue", "False"}, {"AddToPlaylistEnd", "False"},
        {"DoNotMarkAsScheduled", "False"}, {"Imm", "False"}, {"StartEarlier", "False"}, {"Shuffle", "False"},
        {"Above", "False"}, {"MuteLev", "50"}, {"PausePlaylist", "False"}, {"OverrideRelay", "False"},
        {"UseFillers", "False"}, {"FillersSource", ""}, {"FillersRecurse", "False"},
        {"FillerMaxAmount", "0"}, {"FillerMinAmount", "0"}, {"FillerAllowMax", "False"},
        {"FillerMultiple", "False"}, {"TaskName", ""}, {"GroupName", ""}, {"FileName", ""}, {"Time", ""}};
    for (const auto &d : defaults)
        Ev->Put(QLatin1String(d[0]), QLatin1String(d[1]));
}

bool SchedSaveTemplate(const TSchedEvent *Ev) {
    if (!Ev || Ev->Count() == 0)
        return false;
    // Held from the load to the write; otherwise a SchedLearnTemplate running in between could
    // have its new names overwritten by the older list.
    QMutexLocker lock(&gTemplateLock);
    QStringList names, values;
    TemplateLoad(names, values);
    for (int i = 0; i < Ev->Count(); ++i) {
        const QString name = Ev->NameAt(i);
        const QString value = IsVolatileAttr(name) ? QString() : Ev->ValueAt(i);
        const int at = IndexOfName(names, name);
        // A known name keeps its place and spelling and gets the new value; names the event lacks
        // stay in the template unchanged.
        if (at >= 0) {
            values[at] = value;
        } else {
            names.append(name);
            values.append(value);
        }
    }
    QString error;
    if (!WriteTemplate(names, values, true, error)) {
        WriteLog(false, Unit, QStringLiteral("SchedSaveTemplate"), error, SchedTemplateFile());
        return false;
    }
    WriteLog(true, Unit, QStringLiteral("SchedSaveTemplate"),
             QStringLiteral("Template written from editor, %1 attributes").arg(names.size()));
    return true;
}
