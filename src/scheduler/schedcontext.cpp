/*
 * Gives the scheduler windows their messages, a yes/no question and the folder a restore starts
 * in. Messages go to the context's Voice when one is set, otherwise to the status routines through
 * a TStatusVoice.
 */
#include "schedcontext.h"

#include "core/texts/status.h"

#include <QDir>
#include <QFileInfo>

void TStatusVoice::Announce(const QString &Text) { StatusAdd(Text, true); }

void TStatusVoice::Report(const QString &Text) {
    StatusMsg(Text, true, false);
    (FDialogs ? *FDialogs : Dialogs()).MessageDlg(QString(), Text, mtInformation, mbOK, mbOK);
}

void TStatusVoice::SayNew(const QString &Text) { StatusNew(Text); }

namespace {
ISchedVoice &VoiceOf(const TSchedContext &C) {
    if (C.Voice)
        return *C.Voice;
    // Shared by all contexts and without a dialog service, which Announce and SayNew do not need.
    static TStatusVoice program;
    return program;
}
} // namespace

void TSchedContext::Announce(const QString &Text) const { VoiceOf(*this).Announce(Text); }

void TSchedContext::Report(const QString &Text) const {
    if (Voice) {
        Voice->Report(Text);
        return;
    }
    // A report shows a box, so it needs a voice built with this context's Dialogs.
    TStatusVoice(Dialogs).Report(Text);
}

void TSchedContext::SayNew(const QString &Text) const { VoiceOf(*this).SayNew(Text); }

bool TSchedContext::Ask(const QString &Question, TMsgDlgBtn Default) const {
    Announce(Question);
    // Any result other than Yes counts as No.
    return Dlg().MessageDlg(QString(), Question, mtConfirmation, mbYes | mbNo, Default) == mrYes;
}

QString TSchedContext::RestoreFolder() const {
    const QString backups = QDir(ProgramDir).filePath(QStringLiteral("Backups"));
    return QFileInfo(backups).isDir() ? backups : ProgramDir;
}
