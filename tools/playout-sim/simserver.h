#pragma once
// The simulator's HTTP side: answers GET and POST requests on loopback,
// checks user and password, records every API request, and takes orders
// on /__control (fail, stall, stall after a number of answers, ignore one
// request of a kind, delay,
// malformed or fixed answers, a text in place of the scheduler list, the
// recorded requests, reset, advance of the playback clock, the clock held).

#include "playoutmodel.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

class TSimServer : public QObject {
    Q_OBJECT
public:
    TSimServer(const QString &User, const QString &Password, QObject *Parent = nullptr);
    // The port listened on, 0 on failure.
    quint16 Listen(quint16 Port);
    // Failure modes from the command line (the control path sets them too).
    void Configure(int Fail, int Stall, int DelayMs, int Malformed);

private:
    struct TConn {
        QByteArray Buffer;
    };
    void OnNewConnection();
    void OnReadyRead(QTcpSocket *S);
    void HandleRequest(QTcpSocket *S, const QByteArray &Method, const QByteArray &Target, const QByteArray &Body,
                       bool Record = true);
    QByteArray Control(const QMap<QString, QString> &P, const QList<QPair<QString, QString>> &Ordered);
    void Reply(QTcpSocket *S, int Status, const QByteArray &Body, bool IsXml);

    QTcpServer FServer;
    QString FUser, FPassword;
    TPlayoutModel FModel;
    QHash<QTcpSocket *, TConn> FConns;
    QStringList FRecorded;
    int FFailCount = 0, FFailStatus = 500;
    int FStallCount = 0;
    int FMalformedCount = 0;
    int FDelayMs = 0;
    // Requests still answered before every further one stalls; -1: off.
    int FStallAfter = -1;
    QString FApplySilent; // the type of the next request that takes effect but gets no answer
    QString FIgnore;      // the type of the next request that neither takes effect nor gets an answer
    QString FHeadOnly;    // the type of the next request whose answer stops after its head and half its body
    QList<QByteArray> FFixedAnswers;
    // "refuse=<action>&text=<words>": requests of that action are answered
    // (HTTP 200) with the words and change nothing, as a playout system
    // refuses them; the other requests go on as usual. Empty: off.
    QString FRefuseAction;
    int FRefuseLeft = -1; // refusals left (-1: every one)
    QByteArray FRefuseText;
    // Answers every scheduler list request (HTTP 200) while set.
    bool FSchedListSet = false;
    QByteArray FSchedListText;
    // Requests held by a stall; "unstall" answers them (late) and ends the stall.
    struct TStalled {
        QPointer<QTcpSocket> S;
        QByteArray Method, Target, Body;
    };
    QList<TStalled> FStalled;
    // "late=<kind>": the next request of that kind is held, neither made nor
    // answered, until "latego" makes it (and answers it if its client still
    // waits): a change made after the client gave up on it. The request log
    // shows it when it is made.
    QString FLate;
    QList<TStalled> FLateHeld;
};
