/*
 * Turns the cue positions, the file's kind and its server path into a complete plan for a trim, or
 * into the reason for refusing it, and supplies the texts that go with each outcome. PlanTrim only
 * computes: it takes all it needs from its input and touches no file. The format follows from the
 * target's extension, and the encoder follows from the format. The text functions look up a key by
 * outcome; those for messages go through MsgText, which has an English text to fall back on.
 */
#include "trimplan.h"

#include "core/texts/delphiformat.h"
#include "core/texts/texts.h"
#include "platform/appdirs.h"

namespace {
QString FileNameOf(const QString &ServerPath)
{
    // Without a slash the whole path is the name; a path that ends in a slash gives an empty name.
    const int Slash = ServerPath.lastIndexOf(QLatin1Char('/'));
    return Slash < 0 ? ServerPath : ServerPath.mid(Slash + 1);
}

// The extension of a file name with its dot ("" without one; a leading dot
// alone is a name, not an extension).
QString ExtOf(const QString &Name)
{
    // "take.old.MP3" gives ".MP3", while ".mp3" gives nothing because its only dot is at position
    // 0. The case is kept, so callers that compare must lower it first.
    const int Dot = Name.lastIndexOf(QLatin1Char('.'));
    return Dot <= 0 ? QString() : Name.mid(Dot);
}

// A message text: the language file's, else the English one.
QString MsgText(const QString &Key, const QString &English, const QVariantList &Args)
{
    if (HasText(Key))
        return TransLang(Key, Args);
    const TFormatResult R = DelphiFormat(English, Args);
    // Should the arguments not fit the placeholders, the English text is returned unformatted
    // rather than an empty one.
    return R.Ok ? R.Text : English;
}
} // namespace

QString TrimOutputExt(const QString &ServerPath)
{
    const QString Ext = ExtOf(FileNameOf(ServerPath)).toLower();
    if (Ext.isEmpty())
        return QStringLiteral(".mp3");
    if (Ext == QLatin1String(".mp3") || Ext == QLatin1String(".ogg") || Ext == QLatin1String(".wav"))
        return Ext;
    // Empty stands for a format without an encoder, which PlanTrim turns into UnknownFormat.
    return {};
}

// The checks run in order and the first that fails decides the refusal. A refused plan may already
// hold Start and End, so Ok() must be asked before any other field is used.
TTrimPlan PlanTrim(const TTrimInput &In)
{
    TTrimPlan P;
    if (In.ServerPath.isEmpty()) {
        P.Refusal = TTrimRefusal::NoServerFile;
        return P;
    }
    if (!In.IsVoiceTrack && !In.IsMessage) {
        P.Refusal = TTrimRefusal::NotVTOrMessage;
        return P;
    }
    // Covers both the unset value -1 and frame 0, where no start would be cut away.
    if (In.Cue1 <= 0) {
        P.Refusal = TTrimRefusal::NoCue1;
        return P;
    }
    P.Start = In.Cue1;
    if (In.Cue10 >= 1) {
        if (In.Cue10 <= In.Cue1) {
            P.Refusal = TTrimRefusal::EndNotAfterStart;
            return P;
        }
        // An end cue past the end of the file is pulled back: Cue1 44100, Cue10 441000 and Length
        // 400000 give the part [44100, 400000).
        P.End = std::min(In.Cue10, In.Length);
    } else {
        P.End = In.Length;
    }
    // Also catches a Length of 0, since Start is at least 1 by now.
    if (P.Start >= In.Length || P.End <= P.Start) {
        P.Refusal = TTrimRefusal::NothingLeft;
        return P;
    }
    const QString Name = FileNameOf(In.ServerPath);
    // Tested before the voice track, so an input with both flags set is planned as a message.
    if (In.IsMessage) {
        // A message always becomes MP3 under its own base name.
        const QString Ext = ExtOf(Name);
        const QString Base = Ext.isEmpty() ? Name : Name.left(Name.size() - Ext.size());
        P.OutExt = QStringLiteral(".mp3");
        QString Folder = In.MsgFolder;
        // The slashes at the end are dropped because one is added below: folder "/msg/" and file
        // "Greeting.WAV" give "/msg/Greeting.mp3".
        while (Folder.endsWith(QLatin1Char('/')))
            Folder.chop(1);
        P.TargetPath = Folder + QLatin1Char('/') + Base + P.OutExt;
        P.ReplaceTarget = false;
    } else {
        // Only the format is derived here; the target keeps the server path unchanged. A voice
        // track without an extension is therefore written as MP3 under its name without one.
        P.OutExt = TrimOutputExt(In.ServerPath);
        if (P.OutExt.isEmpty()) {
            P.Refusal = TTrimRefusal::UnknownFormat;
            return P;
        }
        P.TargetPath = In.ServerPath;
        P.ReplaceTarget = true;
    }
    // Lame can be the last case because OutExt is one of three extensions at this point.
    P.Encoder = P.OutExt == QLatin1String(".wav")   ? TTrimEncoder::Wav
                : P.OutExt == QLatin1String(".ogg") ? TTrimEncoder::OggEnc
                                                    : TTrimEncoder::Lame;
    return P;
}

QString TrimRefusalText(TTrimRefusal Refusal)
{
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // out a new refusal without a text.
    switch (Refusal) {
    case TTrimRefusal::None: return {};
    case TTrimRefusal::NoServerFile: return Tr(QStringLiteral("Cue-Trim-NoServer-Spk"));
    case TTrimRefusal::NotVTOrMessage: return Tr(QStringLiteral("Cue-Trim-NoVT-Spk"));
    case TTrimRefusal::NoCue1: return Tr(QStringLiteral("Cue-Trim-NoCue1-Spk"));
    case TTrimRefusal::EndNotAfterStart: return Tr(QStringLiteral("Cue-Trim-EndCue-Spk"));
    case TTrimRefusal::NothingLeft: return Tr(QStringLiteral("Cue-Trim-Empty-Spk"));
    case TTrimRefusal::UnknownFormat: return Tr(QStringLiteral("Cue-Trim-Format-Spk"));
    }
    return {};
}

QString TrimWorkFile(const QString &OutExt)
{
    // The name is fixed per extension, so two trims to the same format share one work file and
    // must not overlap. OutExt brings its own dot.
    const QString Dir = AppDirs::KalvoraTempDir();
    return Dir.isEmpty() ? QString() : Dir + QStringLiteral("/kvx_vttrim") + OutExt;
}

QString TrimQuestionSpoken(bool IsMessage, const QString &MsgDirOriginal)
{
    if (!IsMessage)
        return Tr(QStringLiteral("Cue-Trim-Qry-Spk"));
    return MsgText(QStringLiteral("Cue-Trim-Msg-Qry-Spk"),
                   QStringLiteral("Trim the message, save it as MP3 and move the original into the folder %s?"),
                   {MsgDirOriginal});
}

QString TrimQuestionText(bool IsMessage, const QString &MsgDirOriginal)
{
    if (!IsMessage)
        return Tr(QStringLiteral("Cue-Trim-Qry-Msg"));
    return MsgText(
        QStringLiteral("Cue-Trim-Msg-Qry-Msg"),
        QStringLiteral("Trim the message from Cue 1, save it as MP3 and move the original into the folder %s?"),
        {MsgDirOriginal});
}

QString TrimStartText() { return Tr(QStringLiteral("Cue-Trim-Start-Spk")); }

QString TrimFailedText() { return Tr(QStringLiteral("Cue-Trim-Err-Spk")); }

QString TrimUploadFailedText(bool IsMessage)
{
    if (!IsMessage)
        return Tr(QStringLiteral("Cue-Trim-UpErr-Spk"));
    return MsgText(QStringLiteral("Cue-Trim-Msg-UpErr-Spk"),
                   QStringLiteral("The trimmed message could not be put on the server. The original message is where it was."), {});
}

QString TrimUploadReasonText(const QString &Reason)
{
    return TransLang(QStringLiteral("Cue-Trim-UpErr-Why-Spk"), {Reason});
}

QString TrimExistsText() { return Tr(QStringLiteral("Cue-Trim-Exists-Spk")); }

QString TrimTakeNewNameText(const QString &Name) { return TransLang(QStringLiteral("Cue-Trim-Take-NewName-Spk"), {Name}); }

QString TrimMoveFailedText(const QString &MsgDirOriginal)
{
    return MsgText(QStringLiteral("Cue-Trim-Msg-MoveErr-Spk"),
                   QStringLiteral("The original could not be moved into the folder %s. Nothing was changed."),
                   {MsgDirOriginal});
}

QString TrimAsideText(const QString &MsgDirOriginal, const QString &Name)
{
    // The arguments fill the placeholders in order, the folder first and then the name; a
    // translated text has to keep to that.
    return MsgText(QStringLiteral("Cue-Trim-Msg-Aside-Spk"),
                   QStringLiteral("The trimmed message could not take the original's place, and the original could "
                                  "not be put back: it is in the folder %s as %s."),
                   {MsgDirOriginal, Name});
}

QString TrimDoneText(bool IsMessage, const QString &MsgDirOriginal)
{
    if (!IsMessage)
        return Tr(QStringLiteral("Cue-Trim-OK-Spk"));
    return MsgText(QStringLiteral("Cue-Trim-Msg-OK-Spk"),
                   QStringLiteral("Message trimmed and saved as MP3. The original is in the folder %s."),
                   {MsgDirOriginal});
}
