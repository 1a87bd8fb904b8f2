/*
 * Test code gets control of the program's process-wide settings and services here, together with
 * waits for results that arrive through the event loop. TProgramDir points paths, key file and log
 * name into its folder and sets them to empty when it ends, so only one should live at a time. The
 * scripted dialogs record each request before they take the next queued answer. Reported builds on
 * WaitUntil, which runs the event loop in the calling thread.
 */
#include "testsupport.h"
#include <QCoreApplication>
#include <QDeadlineTimer>

#include "core/log.h"
#include "core/threadwatch.h"
#include "platform/appdirs.h"
#include "platform/protect.h"

#include <QDir>
#include <QFile>
#include <memory>

// Only the tmp folder is created here; the key file's folder is just named.
TProgramDir::TProgramDir() {
    AppDirs::SetExePathForTests(ExePath());
    AppDirs::SetTempRootForTests(Dir() + QStringLiteral("/tmp"));
    QDir().mkpath(Dir() + QStringLiteral("/tmp"));
    Protect::SetKeyFilePathForTests(Dir() + QStringLiteral("/key/protect.key"));
    SetLogFileName(ExePath() + QStringLiteral(".log"));
    LogVerbose = false;
}

// Sets empty values, not the ones found at construction. FDir is a member, so its folder goes
// after this body has run, when these settings no longer name it.
TProgramDir::~TProgramDir() {
    AppDirs::SetExePathForTests(QString());
    AppDirs::SetTempRootForTests(QString());
    Protect::SetKeyFilePathForTests(QString());
    SetLogFileName(QString());
    LogVerbose = false;
}

QString TProgramDir::ReadText(const QString &Name) const {
    QFile f(File(Name));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// A file that can't be opened is skipped silently, for example when Name lies in a subfolder that
// doesn't exist yet.
void TProgramDir::WriteText(const QString &Name, const QString &Text) const {
    QFile f(File(Name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(Text.toUtf8());
}

TModalResult TScriptedDialogs::MessageDlg(const QString &Caption, const QString &Text, TMsgDlgType Type,
                                          TMsgDlgButtons Buttons, TMsgDlgBtn Default) {
    Questions.append({Caption, Text, Type, Buttons, Default});
    // Runs before Answers is looked at, so the callback can still append the answer to this very
    // question.
    if (WhileAsked)
        WhileAsked(Text);
    if (!Answers.isEmpty())
        return Answers.takeFirst();
    // With no scripted answer the default button decides; a default other than Yes, No or OK
    // counts as Cancel.
    switch (Default) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    default: return mrCancel;
    }
}

bool TScriptedDialogs::InputQuery(const QString &Caption, const QString &Prompt, QString &Value) {
    Inputs.append({Caption, Prompt});
    if (InputAnswers.isEmpty())
        return false;
    Value = InputAnswers.takeFirst();
    return true;
}

bool TScriptedDialogs::SaveFileDlg(const QString &Title, QString &FileName) {
    FileDialogs.append({Title, FileName});
    // An empty entry is used up as well: with "" and "/a" queued, the first chooser is cancelled
    // and the second returns "/a".
    const QString a = FileAnswers.isEmpty() ? QString() : FileAnswers.takeFirst();
    if (a.isEmpty())
        return false;
    FileName = a;
    return true;
}

// Both choosers share FileAnswers and FileDialogs, so answers must be queued in the order of the
// calls, whichever kind they are.
bool TScriptedDialogs::OpenFileDlg(const QString &Title, QString &FileName) { return SaveFileDlg(Title, FileName); }

void TProgramDir::InstallLanguageFiles() const {
    const QString from = QStringLiteral(KV_TEST_SOURCE_DIR) + QStringLiteral("/data/Language");
    QDir().mkpath(File(QStringLiteral("Language")));
    // QFile::copy doesn't overwrite: a language file already in the folder stays as it is.
    for (const QString &f : QDir(from).entryList({QStringLiteral("*.txt")}, QDir::Files))
        QFile::copy(from + QLatin1Char('/') + f, File(QStringLiteral("Language/") + f));
}

QString RigEnv(const char *Name) { return qEnvironmentVariable(Name); }

void OpenToRigServers(const QString &Dir) {
    QFile::setPermissions(Dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                   QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                   QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

bool WaitUntil(const std::function<bool()> &Done, int Ms) {
    QDeadlineTimer dl(Ms);
    while (!Done()) {
        // Done is asked once more at the deadline, so a result that came in since the loop's check
        // still counts.
        if (dl.hasExpired())
            return Done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

bool Reported(const std::function<void(std::function<void(bool)>)> &Start, int Ms) {
    // Shared with the callback, because a report may come after the wait has timed out and this
    // function has returned.
    auto state = std::make_shared<int>(-1); // -1: no report yet
    Start([state](bool Ok) { *state = Ok ? 1 : 0; });
    WaitUntil([&] { return *state >= 0; }, Ms);
    return *state == 1;
}

bool RigRequired() { return qEnvironmentVariable("KV_RIG") == QLatin1String("1"); }

long PeakRssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

TGuardProbe::TGuardProbe() {
    // The handler is in place before the guard goes on, so the first finding is already recorded.
    // It holds this object's address, which is why the destructor switches the guard off and then
    // removes it.
    SetThreadGuardHandler([this](const QString &Message) { Tripped << Message; });
    SetThreadGuard(true);
}

TGuardProbe::~TGuardProbe() {
    SetThreadGuard(false);
    SetThreadGuardHandler({});
}
