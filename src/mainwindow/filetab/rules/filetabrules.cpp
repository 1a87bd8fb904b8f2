/*
 * Works out paths, names and menu hints from plain values, with no widget and no state kept
 * between calls. The name functions are string work, and the rename rule builds on the extension
 * rule. The hints come from a constant table: one loop walks it, asks the caller whether each
 * action is on, and picks the arguments that the row's text needs.
 */
#include "filetabrules.h"

#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/pathnames.h"

// An empty folder gives a path from the root: "" and "a.mp3" become "/a.mp3", just as "/" and
// "a.mp3" do.
QString JoinServerPath(const QString &Folder, const QString &Name) {
    if (Folder.endsWith(QLatin1Char('/')))
        return Folder + Name;
    return Folder + QLatin1Char('/') + Name;
}

QString ServerFileExt(const QString &Name) {
    // The dot stays in the result: "a.tar.gz" gives ".gz", and ".cfg" gives the whole name.
    const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : Name.mid(dot);
}

QString FtpRenameTarget(const QString &OldName, const QString &Answer, bool IsFile) {
    if (!IsFile)
        return Answer;
    const QString ext = ServerFileExt(OldName);
    // A rename cannot change the type of a file: "a.mp3" answered with "b.wav" becomes
    // "b.wav.mp3". An old name without an extension puts no demand on the answer.
    if (ext.isEmpty() || Answer.endsWith(ext, Qt::CaseInsensitive))
        return Answer;
    return Answer + ext;
}

bool IsAcceptableNewName(const QString &Name) { return IsSafeEntryName(Name); }

QString ShownName(const QString &Name) {
    QString s = Name;
    // Each control character is replaced one for one. The result is for display only, since a path
    // built from it would no longer match the entry.
    for (QChar &c : s)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    return s;
}

namespace {
// Each value stands for one argument list in FtpMenuHints. A new value needs its own case there,
// or the text gets no arguments.
enum TArgs { aN, aNPl, aNPlRow, aF, aNCount };
struct THintRow {
    const char *Action, *Key;
    TArgs Args;
    bool OnAirKey; // the key depends on the on-air list's instance
    bool Count;    // the key's form follows the number selected
};
const THintRow kHints[] = {
    {"PLOpen1", "Menu-File-OpnPL-Hint", aN, false, false},
    {"PLIns1", "Menu-File-InsPL-Hint", aNPlRow, false, false},
    {"PLApd1", "Menu-File-ApdPL-Hint", aNPl, false, false},
    {"PLRepl1", "Menu-File-ReplPL-Hint", aNPl, false, false},
    {"PLSendRepl1", "OAL-Send-Repl-Hint", aN, true, false},
    {"PLSendNext1", "OAL-Send-Next-Hint", aN, true, false},
    {"PLSendApd1", "OAL-Send-Apd-Hint", aN, true, false},
    {"FTPOpnFldr1", "Menu-FTP-OFld-Hint", aN, false, false},
    {"PLNeu1", "Menu-File-NewPL-Hint", aN, false, false},
    {"FTPzuSong1", "Menu-FTP-ToSong-Hint", aF, false, false},
    {"FTPzuVT1", "Menu-FTP-ToVT-Hint", aF, false, false},
    {"FTPzuJingle1", "Menu-FTP-ToJing-Hint", aF, false, false},
    {"FTPzuDrop1", "Menu-FTP-ToDrop-Hint", aF, false, false},
    {"FTPzuOpnr1", "Menu-FTP-ToOpnr-Hint", aF, false, false},
    {"FTPzuPromo1", "Menu-FTP-ToProm-Hint", aF, false, false},
    {"FTPzuCont1", "Menu-FTP-ToCont-Hint", aF, false, false},
    {"FTPzuUserUL1", "Menu-FTP-ToUsUL-Hint", aF, false, false},
    {"FTPMkDir1", "Menu-FTP-MkDir-Hint", aN, false, false},
    {"FTPRenDir1", "Menu-FTP-RnDir-Hint", aN, false, false},
    {"FTPDel1", "Menu-FTP-Del-Hint", aNCount, false, true},
    {"FTPUpload1", "Menu-FTP-UpLd-Hint", aN, false, false},
    {"FTPDnLoad1", "Menu-FTP-DnLd-Hint", aN, false, false},
    {"FTPEdit1", "Menu-FTP-Edit-Hint", aN, false, false},
};
} // namespace

QList<QPair<QString, QString>> FtpMenuHints(const TFtpHintTerms &T,
                                            const std::function<bool(const QString &Action)> &Enabled) {
    QList<QPair<QString, QString>> out;
    for (const THintRow &r : kHints) {
        const QString action = QLatin1String(r.Action);
        // An empty Enabled function counts every action as on.
        const bool on = Enabled ? Enabled(action) : true;
        TFmtArgs args;
        switch (r.Args) {
        case aN: args = {T.N}; break;
        case aNPl: args = {T.N, T.PlaylistName}; break;
        case aNPlRow: args = {T.N, T.PlaylistName, T.PlayListRow}; break;
        case aF: args = {T.F}; break;
        case aNCount: args = {T.N, T.Selected}; break;
        }
        const QString key = r.OnAirKey ? OALKey(QLatin1String(r.Key)) : QLatin1String(r.Key);
        // The number selected is both an argument and the choice of the text's form: with three
        // rows selected, FTPDel1 gets an empty name and the number 3.
        out.append({action, r.Count ? TrBoolCount(on, T.Selected, key, args) : TrBool(on, key, args)});
    }
    return out;
}
