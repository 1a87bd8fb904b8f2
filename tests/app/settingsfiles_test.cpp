/*
 * Checks what a start and close of the main window does to the INI files on disk. Each run places
 * raw bytes in a program folder, builds a TMainForm over them, closes it and compares what is
 * left. The byte helpers go around TIniFile, so that byte order marks and line ends are seen as
 * stored. The files must be in place before the form is built, and the main state is reset before
 * each run.
 */
#include "mainwindow/shell/rules/inisavereport.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "core/texts/status.h"
#include "platform/inifile.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <sys/stat.h>

namespace {
// A missing or unreadable file gives the same empty array as an empty one.
QByteArray ReadBytes(const QString &Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void WriteBytes(const QString &Path, const QByteArray &Data) {
    QFile f(Path);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Data);
}
// Puts the byte order mark first, then two bytes per UTF-16 unit: "ü" (U+00FC) becomes FC 00 in
// little endian and 00 FC in big endian.
QByteArray Utf16(const QString &Text, bool LittleEndian) {
    QByteArray out = LittleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : Text) {
        const char16_t u = c.unicode();
        const char lo = char(u & 0xFF), hi = char(u >> 8);
        out.append(LittleEndian ? lo : hi).append(LittleEndian ? hi : lo);
    }
    return out;
}
// Several rounds, because handling one event can post further ones.
void Settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override { ResetMainState(); }
    void TearDown() override { ResetMainState(); }
    TProgramDir pd;
    TScriptedDialogs dialogs;
};
} // namespace

// "Servers.ini" and "Kalvora.ini" saved as UTF-16 are read at start; the
// profile file, which nothing changes, is left byte for byte; the main file
// is written back as UTF-16 with its lines kept.
TEST_F(SettingsFiles, Utf16FilesAreReadAndKeepTheirEncoding) {
    const QString servers = QString::fromUtf8("[Server:Standard]\r\nStationID=Studio Süd\r\nFTP-Host=ftp.example\r\n"
                                              "Usr-Upload-Dir=/up/\r\nRoot-Count=1\r\nRoot1-Ftp=/\r\n"
                                              "Root1-Drive=E:\\\r\nRoot1-Local=\r\n");
    // With both Moved keys at 1 no old folders are left to copy into the profile, which would
    // change Servers.ini.
    const QString main = QString::fromUtf8("; Einstellungen\r\n[Init]\r\nActiveServer=Standard\r\nUpdateFolderMoved=1\r\n"
                                           "UsrUploadDirMoved=1\r\nSpell-Level=1\r\n");
    // One file in each byte order, so a single run covers both.
    WriteBytes(pd.File("Servers.ini"), Utf16(servers, true));
    WriteBytes(pd.File("Kalvora.ini"), Utf16(main, false));
    {
        TMainForm form;
        form.show();
        Settle();
        EXPECT_EQ(StationID, QString::fromUtf8("Studio Süd"));
        EXPECT_EQ(FTPHost, "ftp.example");
        form.close();
    }
    EXPECT_EQ(ReadBytes(pd.File("Servers.ini")), Utf16(servers, true));
    const QByteArray after = ReadBytes(pd.File("Kalvora.ini"));
    // Must hold before going on: the decoding below skips exactly these two bytes.
    ASSERT_TRUE(after.startsWith("\xFE\xFF"));
    QStringDecoder dec(QStringDecoder::Utf16BE);
    const QString text = dec.decode(after.mid(2));
    EXPECT_FALSE(dec.hasError());
    // A prefix, not the whole text: the close adds its [Start] section behind the old lines.
    EXPECT_TRUE(text.startsWith(main)) << text.toStdString();
    EXPECT_TRUE(text.contains("[Start]\r\n"));
    EXPECT_EQ(TIniFile(pd.File("Kalvora.ini")).ReadInteger("Init", "Spell-Level", 0), 1);
}

// A main INI file that cannot be written stays as it was, and the user is
// told once (status bar and log), however many settings the close writes.
TEST_F(SettingsFiles, UnwritableMainFileIsKeptAndReportedOnce) {
    QByteArray random(65 * 1024, Qt::Uninitialized);
    // The fixed seed gives the same bytes in every run.
    QRandomGenerator gen(1027);
    for (char &b : random)
        b = char(gen.bounded(256));
    // Start writes nothing of this file; the close does.
    const QByteArray plain =
        "[Init]\r\nActiveServer=Standard\r\nUpdateFolderMoved=1\r\nUsrUploadDirMoved=1\r\n[Start]\r\nLeft=10\r\n";
    struct Case {
        const char *What;
        QByteArray Bytes;
        bool ReadOnly, Folder;
        TIniSaveError Error;
    } cases[] = {
        {"read-only", plain, true, false, TIniSaveError::ReadOnly},
        {"a folder in its place", {}, false, true, TIniSaveError::Folder},
        {"random bytes", random, false, false, TIniSaveError::NotIni},
    };
    for (const auto &c : cases) {
        // The fixture resets only around the whole test, so each case resets again and takes its
        // own folder; the log counted below then holds this case alone.
        ResetMainState();
        TProgramDir dir;
        const QString path = dir.File("Kalvora.ini");
        if (c.Folder) {
            ASSERT_TRUE(QDir().mkpath(path));
        } else {
            WriteBytes(path, c.Bytes);
        }
        if (c.ReadOnly) {
            // Only after the write, which needs the file still writable.
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        }
        dir.InstallLanguageFiles();
        QString told;
        {
            TMainForm form;
            told = IniSaveErrorText(path, c.Error); // in the window's language
            EXPECT_TRUE(told.contains("Kalvora.ini")) << told.toStdString();
            form.show();
            Settle();
            form.move(form.pos() + QPoint(7, 9)); // so the close has a place to store
            form.resize(form.size() - QSize(11, 13));
            Settle();
            // Calling the close steps directly keeps the form alive, so the status panel can still
            // be read afterwards.
            EXPECT_TRUE(form.FormCloseQuery()) << c.What;
            form.FormDestroy();
            if (c.ReadOnly) {
                EXPECT_EQ(StatusPanelText(), told) << c.What;
            }
        }
        const QString log = dir.ReadText("Kalvora.log");
        // None would mean a silent failure, two a repeated report.
        EXPECT_EQ(log.count(told), 1) << c.What << "\n" << log.toStdString();
        // ReadBytes is empty for a folder and for a missing path alike, so comparing bytes would
        // not show that the folder is still there.
        if (c.Folder) {
            EXPECT_TRUE(QFileInfo(path).isDir()) << c.What;
        } else {
            EXPECT_EQ(ReadBytes(path), c.Bytes) << c.What;
        }
    }
}
