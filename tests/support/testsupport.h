#pragma once
// Shared test helpers: a private program folder, a fake clock, scripted
// dialogs, and the addresses of the real test servers that tools/test starts.

#include "core/clock.h"
#include "core/dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// A fresh program folder per test: the executable path, log, temp root and
// protection key all point into it, and are restored afterwards.
class TProgramDir {
public:
    TProgramDir();
    ~TProgramDir();
    QString Dir() const { return FDir.path(); }
    QString ExePath() const { return Dir() + QStringLiteral("/Kalvora"); }
    QString File(const QString &Name) const { return Dir() + QLatin1Char('/') + Name; }
    QString ReadText(const QString &Name) const;
    void WriteText(const QString &Name, const QString &Text) const;
    // Copies the program's language files ("Language/*.txt") into this folder.
    void InstallLanguageFiles() const;

private:
    QTemporaryDir FDir;
};

// The thread guard (core/threadwatch.h) on for the probe's lifetime: what it
// found on the window's thread is recorded instead of ending the program.
class TGuardProbe {
public:
    TGuardProbe();
    ~TGuardProbe();
    TGuardProbe(const TGuardProbe &) = delete;
    TGuardProbe &operator=(const TGuardProbe &) = delete;
    QStringList Tripped;
    std::string Found() const { return Tripped.join(QStringLiteral("; ")).toStdString(); }
};

class TFakeClock : public IClock {
public:
    TFakeClock() { SetClockForTests(this); }
    ~TFakeClock() override { SetClockForTests(nullptr); }
    qint64 MonotonicMs() const override { return FMs; }
    QDateTime Now() const override { return FNow.addMSecs(FMs); }
    void Advance(qint64 Ms) { FMs += Ms; }
    void SetNow(const QDateTime &T) { FNow = T; }

private:
    qint64 FMs = 1000000;
    QDateTime FNow = QDateTime(QDate(2026, 12, 14), QTime(12, 0, 0));
};

// Answers message boxes from a script and records what was asked.
class TScriptedDialogs : public IDialogService {
public:
    struct Asked {
        QString Caption, Text;
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
        TMsgDlgBtn Default;
    };
    TScriptedDialogs() { SetDialogService(this); }
    ~TScriptedDialogs() override { SetDialogService(nullptr); }
    TModalResult MessageDlg(const QString &Caption, const QString &Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                            TMsgDlgBtn Default) override;
    bool InputQuery(const QString &Caption, const QString &Prompt, QString &Value) override;
    bool SaveFileDlg(const QString &Title, QString &FileName) override;
    bool OpenFileDlg(const QString &Title, QString &FileName) override;

    QList<TModalResult> Answers;   // taken from the front; empty: the default button
    QList<QString> InputAnswers;   // taken from the front; empty: Cancel
    QList<QString> FileAnswers;    // file choosers, from the front; empty or "": Cancel
    QList<Asked> Questions;
    // Runs while a question is open, before it is answered (Text: its
    // words): a presenter who takes a while lets answers, reads and other
    // hands land meanwhile.
    std::function<void(const QString &Text)> WhileAsked;
    // Modal windows asked for by name; only those in RunModals are shown
    // (the others answer "not OK" at once, so no test waits on a window).
    bool ShowModal(const QString &Name, const std::function<bool()> &Exec) override {
        Modals << Name;
        return RunModals.contains(Name) ? Exec() : false;
    }
    QStringList Modals, RunModals;
    // Input boxes and file choosers as asked: title, prompt or proposed name.
    QList<QPair<QString, QString>> Inputs, FileDialogs;
};

// The test rig: tools/test exports these. Rig() returns an empty value when a
// server is not running; RequireRig() skips the test then, unless KV_RIG=1
// says the rig should be complete, in which case the test fails.
QString RigEnv(const char *Name);
// The rig's file servers run as a user of their own: a folder made for them
// is theirs to write (read, write and enter for everyone).
void OpenToRigServers(const QString &Dir);
bool RigRequired();

// Runs the event loop until Done holds, at most Ms; Done's last answer.
bool WaitUntil(const std::function<bool()> &Done, int Ms = 20000);
// Starts a step that reports later with Done(bool) and waits (as WaitUntil)
// for the report: its value, false when none came within Ms.
bool Reported(const std::function<void(std::function<void(bool)> Done)> &Start, int Ms = 20000);
#define KV_REQUIRE_RIG(var)                                                                   \
    do {                                                                                      \
        if (RigEnv(var).isEmpty()) {                                                          \
            if (RigRequired())                                                                \
                FAIL() << "test server missing: " << var << " is not set";                    \
            GTEST_SKIP() << "test server not running (" << var << " unset); run tools/test"; \
        }                                                                                     \
    } while (0)

// Peak resident memory of this process in KiB (-1 when unknown).
long PeakRssKb();
