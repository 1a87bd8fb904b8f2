/*
 * Builds the "#EXTINF" line of a playlist entry from the best source that answers. Read tries the
 * track database, then a partial copy holding only some of the file's bytes, then a whole local
 * copy, and ends with a zero-length line made of the file name. MakeExtInfSetup gathers the
 * settings beforehand, so that the reader itself touches neither the main window nor its
 * connection. One reader can serve many files and keeps its database connection between them.
 */
#include "extinfjob.h"

#include "core/db/dbconnection.h"
#include "core/db/trackdblink.h"
#include "core/db/trackdb.h"
#include "core/log.h"
#include "mainwindow/audio/rules/audiopart.h"
#include "mainwindow/audio/rules/trackinfo.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"

#include <QDate>
#include <QDir>
#include <QTemporaryFile>

namespace {
const QString Module = QStringLiteral("PlaylistFiles");

// Days since 30 December 1899 with the time of day as the fraction: 1 January 1900 at 12:00 gives
// 2.5.
double DayNumberOf(const QDateTime &T) {
    return double(QDate(1899, 12, 30).daysTo(T.date())) + T.time().msecsSinceStartOfDay() / 86400000.0;
}

QString FileNameOf(const QString &ServerPath, const QString &DrivePath) {
    if (!DrivePath.isEmpty())
        return DrivePath.mid(DrivePath.lastIndexOf(QLatin1Char('\\')) + 1);
    return ServerPath.mid(ServerPath.lastIndexOf(QLatin1Char('/')) + 1);
}
} // namespace

TExtInfReader::TExtInfReader(TExtInfSetup Setup) : FSetup(std::move(Setup)) {}

TExtInfReader::~TExtInfReader() {
    if (FDB)
        FDB->Close();
}

bool TExtInfReader::FromDatabase(const QString &ServerPath, const QString &DrivePath, QString &ExtInf,
                                 int &ImgIdx) {
    if (DrivePath.isEmpty() || FSetup.DBParams.value(QStringLiteral("Server")).isEmpty())
        return false;
    // The flag is set before the attempt, so a failed open is logged once and later files go
    // straight to their own tags instead of trying again.
    if (!FDBTried) {
        // The job's own connection: a connection belongs to its thread.
        FDBTried = true;
        FDB = std::make_unique<TDBConnection>();
        for (auto it = FSetup.DBParams.cbegin(); it != FSetup.DBParams.cend(); ++it)
            FDB->SetParam(it.key(), it.value());
        FDB->SessionStatements = FSetup.DBSessionStatements;
        QString error;
        if (!FDB->Open(&error)) {
            WriteLog(false, Module, QStringLiteral("ExtInfJob"), error, QStringLiteral("track database"));
            FDB.reset();
        }
    }
    if (!FDB)
        return false;
    TDBTrack t;
    if (!DBTrackLookup(FDB.get(), DrivePath, t) || !t.Found || t.ModLen <= 0 || t.LengthMs <= 0)
        return false;
    const int net = NetLength(t.LengthMs, t.CueIn, t.CueOut, t.MixPoint);
    QDateTime ft;
    // Without a valid time from the file server the stored entry can't be compared with the file,
    // so it isn't used.
    if (net < 0 || !FSetup.Files.FileTime || !FSetup.Files.FileTime(ServerPath, ft) || !ft.isValid())
        return false;
    int shift = 0;
    if (!FileTimeMatches(DayNumberOf(ft), t.ModLen, shift))
        return false; // changed since its analysis: its own tags say more
    MakeExtInf(t, net, DrivePath, FSetup.StationID, ExtInf, ImgIdx);
    return true;
}

bool TExtInfReader::FromPart(const QString &ServerPath, const QString &DrivePath, const QString &Ext,
                             QString &ExtInf, int &ImgIdx) {
    qint64 size = -1;
    if (!FSetup.Files.ReadPart || !FSetup.Files.FileSize || !FSetup.Files.FileSize(ServerPath, size))
        return false;
    QTemporaryFile part(QDir::tempPath() + QStringLiteral("/kv-extinf-XXXXXX") + Ext);
    if (!part.open())
        return false;
    // Closed but not deleted: the part is filled and read by name below, and the file goes when
    // this object leaves scope.
    part.close();
    const auto read = [&](qint64 Offset, qint64 Bytes, QByteArray &Data) {
        return FSetup.Files.ReadPart(ServerPath, Offset, Bytes, Data);
    };
    // Results gather in locals, so a failure halfway leaves the caller's line and image untouched
    // for the next source.
    int img = ImgIdx;
    QString line;
    if (!WriteAudioPart(read, size, part.fileName()) ||
        !TrackInfoFromPart(part.fileName(), line, img, DrivePath, FSetup.StationID))
        return false;
    ExtInf = line;
    ImgIdx = img;
    return true;
}

bool TExtInfReader::Read(const QString &ServerPath, const QString &DrivePath, QString &ExtInf, int &ImgIdx) {
    if (FromDatabase(ServerPath, DrivePath, ExtInf, ImgIdx))
        return true;
    const QString name = FileNameOf(ServerPath, DrivePath);
    // The extension keeps its dot and is carried over to the temporary names: "a.b.mp3" gives
    // ".mp3", a name without a dot gives nothing.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot >= 0 ? name.mid(dot) : QString();
    if (FromPart(ServerPath, DrivePath, ext, ExtInf, ImgIdx))
        return true;
    if (FSetup.Files.LocalCopy) {
        // A name of its own: several jobs may run at once.
        QTemporaryFile temp(QDir::tempPath() + QStringLiteral("/kv-extinf-XXXXXX") + ext);
        if (temp.open()) {
            temp.close();
            const QString local = FSetup.Files.LocalCopy(ServerPath, temp.fileName());
            // LocalCopy may answer with a path other than the temporary one; only a copy under the
            // random temporary name needs DrivePath passed along.
            if (!local.isEmpty() &&
                TrackInfoFromFile(local, ExtInf, ImgIdx, local == temp.fileName() ? DrivePath : QString(),
                                  FSetup.StationID))
                return true;
        }
    }
    ExtInf = QStringLiteral("#EXTINF:0,") + FileNameOf(ServerPath, DrivePath);
    return false;
}

TExtInfSetup MakeExtInfSetup() {
    TExtInfSetup s;
    // Without a connected database DBParams stays empty, and FromDatabase then gives up at its
    // check for "Server" without trying to connect.
    if (TTrackDbLink *db = MainForm ? MainForm->TrackDb() : nullptr; db && db->Connected()) {
        const TDBSettings c = db->Settings();
        for (const char *k : {"CharacterSet", "Server", "Port", "Database", "User_Name", "Password"})
            if (!c.Params.value(QLatin1String(k)).isEmpty())
                s.DBParams.insert(QLatin1String(k), c.Params.value(QLatin1String(k)));
        s.DBSessionStatements = c.SessionStatements;
    }
    s.StationID = StationID;
    s.Files = PlaylistFiles().MakeInfoReader();
    return s;
}
