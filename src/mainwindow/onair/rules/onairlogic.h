#pragma once
// Rules of the on-air list, the playback header and the main timer that need
// no widget: the window calls them, tests call them directly.

#include "onair/onairkey.h"

#include <QColor>
#include <QList>
#include <QMultiHash>
#include <QString>
#include <QStringMatcher>

// Folder part of a playout path (up to and including the last "\" or ":")
// and the name part after it.
QString OnAirFolderPart(const QString &FileName);
QString OnAirFilePart(const QString &FileName);

// Caption of one header title: the trimmed cast title; "BEFEHLSLISTEN -"
// (any case) becomes artist " - " title; an empty caption the file name.
QString HeaderCaption(const QString &CastTitle, const QString &Artist, const QString &Title,
                      const QString &FileName);

// Duration text "m:s" or "h:m:s" in seconds; 0 for anything else or an
// impossible time of day.
int DurationSeconds(const QString &Text);

// Seconds with decimals ("." separator) to whole milliseconds; 0 when not a number.
qint64 SecondsTextToMs(const QString &Text);
// Whole number text; 0 when not a number.
qint64 IntOrZero(const QString &Text);
// Strict integer: false for anything but an optional sign and digits.
bool StrictInt(const QString &Text, qint64 &Value);

// The countdown to the next playback refresh after an answer. Keeps Current
// when the position is not more than 900 ms before the outro point.
int NextRefreshTicks(qint64 Max, qint64 Pos, qint64 OutroMs, int Current);

// Whether the on-air list must be read again after a playback answer.
// RowCaption is the caption of row NewPos (1-based) when that row exists.
bool NeedListReRead(int NewPos, int OldPos, int RowCount, const QString &RowCaption, const QString &CurFilePart);

// Played marking of one row: the new image for a row with Image and the
// position text IndexText. Rows of other images, rows with a non-numeric
// index and rows after the playing one keep their image.
int PlayedRowImage(int Image, const QString &IndexText, int OnAirPos);

// The station ID as a matcher for HasStationId, made once per list (any
// letter case).
QStringMatcher StationIdMatcher(const QString &StationId);
// Whether a cast title holds the station ID; an empty ID never matches.
bool HasStationId(const QString &CastTitle, const QStringMatcher &StationId);

// Image of a file-like on-air row after the station-ID, playing, played
// and scheduler rules (CategoryImage: what the category rule made of it;
// StationTitle: its cast title holds the station ID).
int OnAirRowImage(bool StationTitle, int CategoryImage, int OnAirPos, const QString &IndexText,
                  const QString &ItemType);

// Whether the alarm setting asks for an alarm on this file.
bool AlarmMatches(const QString &BossAlarm, const QString &CurFileName);

// The alarm sounds once per title, on the first tick at or after its point
// (3 s before the end reference): a position that jumps over the point
// neither skips nor repeats it.
struct TAlarmState {
    QString Title;      // identity of the title whose alarm is armed or done
    bool Fired = false;
};
bool AlarmDue(TAlarmState &State, const QString &TitleKey, qint64 Pos, qint64 EndRef);

// Status panel 1: file-server tag, preset, playlist, relay, database, countdown.
QString StatusPanel1Text(const QString &FtpTag, bool PresetModified, bool PLModified, bool PLIsNew, bool RelayOn,
                         bool RelayActive, bool DbConnected, int RefreshTicks);

// One tick of the header's remaining-time display.
struct THeaderTickIn {
    qint64 Max = 0, Pos = 0, IntroMs = 0, OutroMs = 0;
    int OnAirPos = -1;
    int RefreshTicks = 0;
    bool RelayOn = false, RelayActive = false, Dark = false;
    bool Playing = false, ListHasEntries = false;
};
struct THeaderTickOut {
    qint64 Pos = 0;           // new progress position
    int RefreshTicks = 0;     // possibly shortened countdown
    qint64 SelStart = 0, SelEnd = 0;
    bool ShowSel = false;
    bool RedZone = false;
    QColor LblColor, DurColor;
    QString Caption;          // remaining time, signed seconds, or a text key's text
    bool CaptionIsKey = false; // Caption holds a text key ("Relay-Active", "Relay-On")
};
// Called after RefreshTicks was counted down for this tick.
THeaderTickOut HeaderTick(const THeaderTickIn &In);

QString FormatSignedSeconds(qint64 Ms); // "+#0.0;-#0.0"
QString FormatHMS(qint64 Ms);           // "h:nn:ss" of the absolute value
