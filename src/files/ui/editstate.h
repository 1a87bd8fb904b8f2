#pragma once
// What the remote text editor knows without its window: which files it
// edits, how their bytes become text and back (ANSI = Windows-1252, UTF-8
// with or without mark, UTF-16 with mark), and the editor's own state.

#include "core/docedits.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The encoding choice, in the order of the editor's drop-down list.
enum TEditEncoding : int { eeNone = -1, eeAnsi = 0, eeUtf8 = 1, eeUtf8Bom = 2, eeUtf16 = 3 };

// ".txt", ".csv", ".cue" or ".tag", in any letter case.
bool IsEditableFile(const QString &FileName);
// Well-formed UTF-8 in the strict sense: no overlong forms, no surrogates,
// nothing above U+10FFFF. An empty buffer is valid.
bool IsValidUtf8(const QByteArray &Bytes);

// Windows-1252 both ways. The five bytes Windows leaves undefined map to the
// control characters of the same code, so every byte comes back unchanged.
QString FromAnsi(const QByteArray &Data);
// False when a character has no Windows-1252 byte.
bool ToAnsi(const QString &Text, QByteArray &Out);

// Decodes a file: a byte-order mark decides first (UTF-8: eeUtf8Bom; UTF-16
// in either byte order: eeUtf16), then valid UTF-8 (eeUtf8), else ANSI.
// Line ends become "\n". False when the bytes do not decode without loss
// (a broken UTF-16 text, or bytes after a UTF-8 mark that are not UTF-8):
// saving such a text would damage the file.
bool DecodeEditBytes(const QByteArray &Data, QString &Text, TEditEncoding &Encoding);
// Encodes the text with CR LF line ends and the encoding's mark (eeNone:
// UTF-8 without mark). False when ANSI cannot hold a character of the text.
bool EncodeEditText(const QString &Text, TEditEncoding Encoding, QByteArray &Out);

// The copy an end keeps of the editor's text (in the program's folder, not
// the file on the server): UTF-8 with its mark and CR LF line ends, which
// every text editor opens as it was; ReadEditCopy gives the text back.
QByteArray WriteEditCopy(const QString &Text);
std::optional<QString> ReadEditCopy(const QByteArray &Data);

// The text key of an encoding's caption ("" for eeNone).
QString EncodingKey(TEditEncoding Encoding);

// The editor's state apart from its widgets.
struct TEditState {
    QString TempPath;
    TEditEncoding Encoding = eeUtf8;
    // The text against what the server confirmed: each change is an edit. A
    // save (Ctrl+S, the yes on closing) writes TempPath and takes its number
    // (Upload); that copy goes up once the editor has closed.
    TDocEdits Edits;
    std::optional<TDocEdits::TSnapshot> Upload;
    int LastLine = -1;

    // Why the last load or save failed (for the log), empty after success.
    QString LastError;
    // The last save failed because ANSI cannot hold the text.
    bool AnsiRefused = false;

    // Reads TempPath; Text and Encoding are set on success.
    bool Load(QString &Text);
    // Writes Text over TempPath in the chosen encoding.
    bool Save(const QString &Text);

    // Changes no save took: closing asks about them.
    bool Modified() const {
        return Edits.Changed() && !(Upload && Edits.Current(*Upload) && Upload->Edit == Edits.Edits());
    }
    // TempPath holds the text now: that copy is the one to go up.
    void TakeCopy();
    // The copy goes nowhere (the presenter's No, a refused upload): the
    // text stays changed.
    void DropCopy();
    // The server's answer to the copy's upload.
    void UploadAnswered(bool Ok);

    // The caret is on Line: true when that is another line than the one
    // announced last, which it then becomes.
    bool CaretLineChanged(int Line);
};
