#pragma once
// The simulated playout system: an on-air list that plays in real time, the
// scheduler's events, listeners' song requests and the tags of the files.

#include "simxml.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

struct TSimReply {
    int Status = 200;
    QByteArray Body;
    bool IsXml = false;
};

class TPlayoutModel {
public:
    TPlayoutModel();
    void Reset();
    // One API request; Params holds the decoded query values by lower-case key.
    TSimReply Handle(const QMap<QString, QString> &Params);
    // Moves the playback clock forward (tests use this instead of waiting).
    void Advance(qint64 Ms);
    // Holds the playback clock where it stands (titles end only by Advance),
    // or lets it run on from there. A reset lets it run.
    void Hold(bool On);
    void SetRelay(bool On, bool Active) { FRelayOn = On; FRelayActive = Active; }
    QString LastCommand() const { return FLastCommand; }
    QString CastTitle() const { return FCastTitle; }
    // Every cast title set since the start, the last reset or ClearCastTitles.
    QStringList CastTitles() const { return FCastTitles; }
    void ClearCastTitles() { FCastTitles.clear(); }

private:
    struct TEntry {
        QString FileName, Artist, Title, CastTitle, ItemType;
        qint64 DurationMs = 180000;
        QString Intro, Outro;
    };
    struct TRequest {
        QString Id, FileName, Message;
        bool Played = false;
        qint64 CreatedMs = 0;
    };

    qint64 NowMs() const { return (FHeldAt >= 0 ? FHeldAt : FClock.elapsed()) + FOffsetMs; }
    void UpdatePlayback();
    TEntry MakeSong(const QString &FileName, const QString &Artist, const QString &Title, qint64 DurationMs,
                    const QString &Intro = QString(), const QString &Outro = QString()) const;
    TEntry EntryForFile(const QString &FileName, const QString &CastTitle) const;
    void AddTagsFor(const TEntry &E);

    TSimReply PlaylistXml();
    TSimReply PlaybackXml();
    TSimReply Move(const QMap<QString, QString> &P);
    TSimReply Delete(const QMap<QString, QString> &P);
    TSimReply Insert(const QMap<QString, QString> &P);
    TSimReply Command(const QString &Line);
    TSimReply GeneralInfo();
    TSimReply Schedule(const QMap<QString, QString> &P);
    TSimReply SongRequestList();
    TSimReply ReadTag(const QMap<QString, QString> &P);
    TSimReply WriteTag(const QMap<QString, QString> &P);
    static TSimReply Text(const QString &S, int Status = 200);
    static TSimReply Xml(const QString &S);

    QElapsedTimer FClock;
    qint64 FOffsetMs = 0;
    qint64 FHeldAt = -1; // the clock's reading when held; -1: it runs
    QString FPlaylistName;
    QList<TEntry> FList;
    int FCurrent = -1; // 0-based, -1: nothing
    int FPrevious = -1;
    qint64 FTrackStartMs = 0;
    bool FPlaying = false;
    bool FRelayOn = false, FRelayActive = false;
    QString FCastTitle;
    QStringList FCastTitles;
    QString FLastCommand;
    QList<TAttrList> FEvents;
    int FNextEventId = 1;
    QHash<QString, QDateTime> FLastRuns; // by event Id: when it was last run

    bool FSchedulerOn = true;
    QList<TRequest> FRequests;
    int FNextRequestId = 1;
    QHash<QString, TAttrList> FTags; // by lower-case file name
};
