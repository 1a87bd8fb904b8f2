/*
 * Turns a verb, the profile's links and the file tab's folder into the texts of a playlist entry,
 * asking the presenter for what is missing. BuildCommandEntry picks one branch by verb, fills file
 * name, raw parameter and title, and CommandEntryRow wraps that result as an editor row.
 * BuildDummyTrack shares the question and folder helpers but yields a file entry instead of a
 * command. Every early exit on a cancelled question or a refusal leaves OK false and the texts
 * empty, so a caller has to test OK first.
 */
#include "commandbuild.h"

#include "core/dialogs.h"
#include "core/entrykinds.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"

namespace {
// Asks for one line; false on Cancel or an empty (trimmed) answer. A
// cancelled box never goes on with its default text.
bool Ask(const QString &Prefix, const QString &Default, QString &Answer) {
    // One key prefix yields the texts of a question: "Trk-Cmd-Rel" becomes "Trk-Cmd-Rel-Msg" for
    // the status line, "-Tit" for the box title and "-Inp" for its prompt.
    StatusAdd(Tr(Prefix + QStringLiteral("-Msg")), true);
    QString v = Default;
    if (!Dialogs().InputQuery(Tr(Prefix + QStringLiteral("-Tit")), Tr(Prefix + QStringLiteral("-Inp")), v))
        return false;
    // Reached only after the box was confirmed, so a cancel leaves the caller's Answer as it was;
    // blanks alone trim to empty and count as no answer.
    Answer = v.trimmed();
    return !Answer.isEmpty();
}

// Said, written and shown in a box: the presenter must confirm it.
void Refuse(const QString &Key) { StatusMsg(Tr(Key), true, true); }

// An empty folder would come out as a lone "\", so the callers test for empty before they get
// here.
QString WithBackslash(const QString &Folder) {
    return Folder.endsWith(QLatin1Char('\\')) ? Folder : Folder + QLatin1Char('\\');
}

// The file tab's folder in drive form, or its one selected subfolder; "" when
// it lies outside the mapped roots.
QString DriveFolder(const TCommandEnv &Env) {
    // An unset std::function throws when called; the test makes it count as a folder outside the
    // mapped roots.
    QString folder = Env.FtpToDrive ? Env.FtpToDrive(Env.CurFTPDir) : QString();
    if (folder.isEmpty())
        return QString();
    // A folder "M:\Music" with the row "Rock" gives "M:\Music\Rock", without a closing backslash.
    if (!Env.FolderRow.isEmpty())
        folder = WithBackslash(folder) + Env.FolderRow;
    return folder;
}
} // namespace

TCommandBuild BuildCommandEntry(const QString &Verb, const QString &Default, const TCommandEnv &Env) {
    TCommandBuild r;
    // These verbs take no parameter, so nothing is asked: "stop" gives the line "stop.command" and
    // the title "stop -".
    static const QStringList plain = {QStringLiteral("stop"), QStringLiteral("relaystop"),
                                      QStringLiteral("clearplaylist up"), QStringLiteral("connect"),
                                      QStringLiteral("disconnect")};
    if (plain.contains(Verb)) {
        r.FileName = Verb + QStringLiteral(".command");
        r.ExtInf = Verb + QStringLiteral(" -");
        r.OK = true;
        return r;
    }
    QString answer;
    if (Verb == QLatin1String("relaystart")) {
        const QString root = Env.RelayRoot.trimmed();
        if (root.isEmpty()) {
            Refuse(QStringLiteral("Trk-Cmd-Rel-Err"));
            return r;
        }
        if (!Ask(QStringLiteral("Trk-Cmd-Rel"), QString(), answer))
            return r;
        // A full address is taken as typed, without encoding, and sets the flag that later selects
        // the relay image.
        if (answer.contains(QLatin1String("http://"), Qt::CaseInsensitive) ||
            answer.contains(QLatin1String("https://"), Qt::CaseInsensitive)) {
            r.RawParam = answer;
            r.IsExternalLink = true;
            r.ExtInf = ColonTail(answer);
        } else {
            // A name typed in becomes part of the relay link's address.
            r.RawParam = Env.RelayRoot + URLEncodeUTF8(answer);
            r.ExtInf = ColonTail(Env.RelayRoot) + answer;
        }
        r.FileName = QStringLiteral("relaystart ") + r.RawParam + QStringLiteral(".command");
    } else if (Verb == QLatin1String("getrandomplaylist")) {
        // No server folder at all ends quietly, while a folder that cannot be mapped is refused
        // with a message.
        if (Env.CurFTPDir.isEmpty())
            return r;
        const QString folder = DriveFolder(Env);
        if (folder.isEmpty()) {
            Refuse(QStringLiteral("Trk-Cmd-Outside-Err"));
            return r;
        }
        r.RawParam = folder;
        r.FileName = QStringLiteral("getrandomplaylist ") + folder + QStringLiteral(".command");
        r.ExtInf = WinExtractFileName(folder);
    } else if (Verb == QLatin1String("setsendung")) {
        if (Env.TriggerRoot.trimmed().isEmpty()) {
            Refuse(QStringLiteral("Trk-Cmd-STi-Err"));
            return r;
        }
        if (!Ask(QStringLiteral("Trk-Cmd-STi"), QString(), answer))
            return r;
        // The show's name goes into the trigger script's address.
        r.RawParam = Env.TriggerRoot + URLEncodeUTF8(answer);
        // The stored line begins with "download", not with the verb, because the entry works by
        // fetching the trigger address.
        r.FileName = QStringLiteral("download ") + r.RawParam + QStringLiteral(".command");
        r.ExtInf = ColonTail(Env.TriggerRoot) + answer;
    } else if (Verb == QLatin1String("setcasttitle")) {
        // The one question here that starts with the caller's Default; the relay and trigger
        // questions start empty.
        if (!Ask(QStringLiteral("Trk-Cmd-CTi"), Default, answer))
            return r;
        r.RawParam = answer;
        r.ExtInf = answer;
        r.FileName = QStringLiteral("setcasttitle ") + answer + QStringLiteral(".command");
    } else {
        // An unknown verb, or one in another letter case, ends here without a message.
        return r;
    }
    // A title without a hyphen gets an empty second part: "News" becomes "News -", while "Artist -
    // Song" stays.
    if (!r.ExtInf.contains(QLatin1Char('-')))
        r.ExtInf += QStringLiteral(" -");
    r.OK = true;
    return r;
}

TDummyTrack BuildDummyTrack(const TCommandEnv &Env) {
    TDummyTrack d;
    const QString teil = QStringLiteral("teil");
    QString answer;
    // Confirming the suggested text unchanged counts like a cancel. The comparison is exact, so
    // "Teil" would be accepted as a name.
    if (!Ask(QStringLiteral("Trk-Cmd-DuT"), teil, answer) || answer == teil)
        return d;
    if (!answer.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive))
        answer += QStringLiteral(".mp3");
    const QString folder = DriveFolder(Env);
    if (folder.isEmpty()) {
        Refuse(QStringLiteral("Trk-Cmd-Outside-Err"));
        return d;
    }
    // The title is the name without its extension: "Intro" typed in gives the caption "Intro.mp3"
    // and the line "#EXTINF:1200,Intro -".
    QString title = answer;
    title.remove(QStringLiteral(".mp3"), Qt::CaseInsensitive);
    if (!title.contains(QLatin1Char('-')))
        title += QStringLiteral(" -");
    d.Caption = answer;
    d.Folder = WithBackslash(folder);
    d.ExtInf = QStringLiteral("#EXTINF:1200,") + title;
    d.OK = true;
    return d;
}

// OK is not looked at here, and Folder stays empty because the whole command line sits in the
// caption.
TEntryRow CommandEntryRow(const TCommandBuild &Build) {
    TEntryRow r;
    r.Caption = Build.FileName;
    r.ImageIndex = Build.IsExternalLink ? ImgRelayCommand : ImgCommand;
    r.IsCommand = true;
    r.ExtInf = QStringLiteral("#EXTINF:0,") + Build.ExtInf;
    return r;
}
