#pragma once
// Loading and saving a TCueEdit: the track database (tracks2 and taginfo,
// every value bound) or the playout system's tag interface. What is to be
// said comes back as status lines; log lines go under "CueEditor".

#include "cueedit.h"

#include "backend/backendintf.h"

#include <QDateTime>
#include <functional>

class TDBConnection;

// One status line: New replaces the status text, else it is added.
struct TCueSay {
    QString Text;
    bool New = false;
};
using TCueSays = QList<TCueSay>;

// The file and where its values live.
struct TCueFile {
    QString ServerPath;       // in the player
    QString DrivePath;        // its key in the database and the tag interface (empty: outside every root)
    bool MessageFile = false; // lies directly in the listener-message folder
    bool TakeNotUploaded = false; // a recorded take with no server file yet: nothing is read or written
    qint64 Length = -1;       // frames; -1: no player stream
    int Rate = 0;             // the file's frames per second
};

struct TCueBackends {
    TDBConnection *Db = nullptr;   // the main connection (none: the tag interface)
    ITagControlPtr Tags;           // the playout system's tag interface
    TTarget Target = tgMain;
    // The file's modification time on the file server (a new row's stamp).
    std::function<bool(QDateTime &)> FileTime;
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
};

// Days since 30 December 1899, the fraction the time of day.
double DateTimeSerial(const QDateTime &T);

// A voice track ("VT - ..." any case) or a listener message.
bool CueFileIsVTOrMessage(const TCueFile &File);

// Loads into E (cleared first). A query that fails is reported and leaves
// what was loaded so far.
TCueSays CueLoad(TCueEdit &E, const TCueFile &File, TCueBackends &B);
// Saves what changed; the flags and Old values follow what was written.
TCueSays CueSave(TCueEdit &E, const TCueFile &File, TCueBackends &B);
