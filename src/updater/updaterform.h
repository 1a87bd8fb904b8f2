#pragma once
// The updater's one window: a caption line showing the state, driven by one
// timer. Checks the new executable against the signed manifest, waits for
// the old process, copies it while hashing the copied bytes, puts it in
// place (the old file kept until the rename succeeded), restarts it with
// "UPDATED", deletes the ".neu" file and ends. The program that handed over
// hears that Update took over (on the pipe it gave) only once the checks
// have passed and the install is next; a check that fails before is said
// on the pipe, and the program, still running, keeps its release. Whenever
// it does not install after it took over, it puts back the old files the
// mirror kept (and removes the release's), starts the old program again
// (unless an instance still runs) and logs why.

#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class TUpdaterForm : public QWidget {
    Q_OBJECT
public:
    // Args: the command line without the program name; Dir: the updater's own folder.
    TUpdaterForm(const QStringList &Args, const QString &Dir, QWidget *Parent = nullptr);
    // -1 while running (or closed by the user); 0 after "Update OK"; > 0 a refusal.
    int ExitCode() const { return FExitCode; }

    // How many times the install is tried before giving up.
    static constexpr int MaxTries = 60;
    // After giving up, how many more ticks the old process is waited for
    // before the old program is started again.
    static constexpr int MaxEndWaits = 300;

protected:
    void closeEvent(QCloseEvent *Event) override;

private:
    enum class TInstall { Done, Retry, Refused };
    void Timer1Timer();
    void Show(const QString &Text);
    void Log(const QString &Message);
    void Finish(int Code, int DelayMs);
    void GiveUp(int Code, int DelayMs, const QString &Why);
    void RestartOld(const QString &Why);
    bool OldProcessRuns() const;
    bool ExeIsTarget(const QString &Proc) const;
    bool InstanceRuns() const;
    // The program that handed over still runs and waits for the word that
    // Update takes over: nothing is installed, put back or started yet.
    bool AwaitingConfirm() const { return FConfirmFd >= 0; }
    // Refuses the hand-over on the pipe (the program keeps its release) and ends.
    void Refuse(int Code, int DelayMs, const QString &Why);
    bool Verify(QString &Error);
    TInstall Install(QString &Error);
    int Interval(int Ms) const;

    QLabel *Label1 = nullptr;
    QTimer Timer1;
    bool FClosing = false;
    bool FDone = false;   // installed, or the old program's fate settled
    int FExitCode = -1;
    int FTries = 0;
    bool FVerified = false;
    bool FFast = false;
    qint64 FWaitPid = 0;
    int FEndWaits = 0;
    QString FDir, FTarget;
    QStringList FRest;
    bool FArgsOk = true;
    quint64 FInstalledArg = 0;  // "--installed": for a target without its release line
    int FConfirmFd = -1;        // the pipe of the program that handed over, until it had its word
    quint64 FHandedOver = 0;    // the release it handed over
    QByteArray FSha256;   // the verified entry of the target
    qint64 FSize = 0;
    // A give-up waiting for the old process to end before the restart.
    QString FGiveUpWhy;
    int FGiveUpCode = 0, FGiveUpDelay = 0;
};
