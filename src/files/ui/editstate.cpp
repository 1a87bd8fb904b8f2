/*
 * Turns a file's bytes into text with bare LF line ends and back into bytes with CRLF, and tracks
 * the saved copy that waits for the server's answer. Load picks the encoding from the bytes; Save
 * writes in the encoding the state holds at that moment, so a caller sets that first. After a
 * successful Save the caller takes a copy, which counts as pending until it is answered or
 * dropped. Texts kept outside the editor use the same conversion, fixed to UTF-8 with a byte order
 * mark.
 */
#include "editstate.h"

#include "core/entrykinds.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {
// 0x80..0x9F of Windows-1252; 0 marks the five bytes Windows leaves
// undefined, which stand for the control character of the same code.
const char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                            0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Pairs go first: the other way round each CRLF would become two line breaks. "a\r\nb\rc" gives
// "a\nb\nc".
QString ToLf(QString Text) {
    Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return Text;
}

// A surrogate without its partner cannot be written back as it was read.
bool PairedSurrogates(const QString &Text) {
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= Text.size() || !Text.at(i + 1).isLowSurrogate())
                return false;
            // Steps over the low half just checked; met alone in the next turn, it would be
            // refused.
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// Stateless makes a sequence cut off at the end count as an error instead of waiting for more
// input. Text is filled even when the answer is false.
bool DecodeStrict(QStringDecoder::Encoding Enc, const QByteArray &Data, QString &Text) {
    QStringDecoder d(Enc, QStringDecoder::Flag::Stateless);
    Text = d.decode(Data);
    return !d.hasError() && PairedSurrogates(Text);
}
} // namespace

bool IsEditableFile(const QString &FileName) { return IsTextFileExt(FileName); }

bool IsValidUtf8(const QByteArray &Bytes) {
    const auto *p = reinterpret_cast<const unsigned char *>(Bytes.constData());
    const qsizetype n = Bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        // The second byte's range rules out overlong forms (E0, F0),
        // surrogates (ED) and code points above U+10FFFF (F4).
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        } else {
            return false; // a continuation byte in lead position, C0/C1, or F5..FF
        }
        // i + more is the index of the sequence's last byte, so this also guards the reads below:
        // C3 as the last byte gives i + 1 == n and is refused.
        if (i + more >= n)
            return false; // the sequence would run past the end
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        // Only the second byte can have a narrowed range; later ones need just the top bits 10.
        for (int k = 2; k <= more; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        i += more + 1;
    }
    return true;
}

// Cannot fail, as each byte gives one character: 0x80 finds U+20AC in the table, while 0x81 finds
// 0 there and becomes U+0081.
QString FromAnsi(const QByteArray &Data) {
    QString out;
    out.reserve(Data.size());
    for (const char ch : Data) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80])
            out += QChar(kHigh[b - 0x80]);
        else
            out += QChar(char16_t(b));
    }
    return out;
}

// On false, Out holds only the characters before the one that has no byte.
bool ToAnsi(const QString &Text, QByteArray &Out) {
    Out.clear();
    Out.reserve(Text.size());
    for (const QChar c : Text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            Out += char(u);
            continue;
        }
        // The table read backwards: U+20AC is found at 0 and gives byte 0x80, U+0081 matches the
        // empty entry 1 and gives 0x81. U+0080 is refused, since entry 0 is taken.
        int found = -1;
        for (int i = 0; i < 32 && found < 0; ++i)
            if ((kHigh[i] && kHigh[i] == u) || (!kHigh[i] && u == 0x80 + i))
                found = i;
        if (found < 0)
            return false;
        Out += char(0x80 + found);
    }
    return true;
}

// The marks are tested first, because a marked UTF-8 file would also pass as plain UTF-8 and lose
// its mark on saving. ANSI comes last, as it accepts whatever bytes are left. Text and Encoding
// stay untouched on false. Empty data counts as plain UTF-8.
bool DecodeEditBytes(const QByteArray &Data, QString &Text, TEditEncoding &Encoding) {
    QString t;
    if (Data.startsWith("\xEF\xBB\xBF")) {
        const QByteArray rest = Data.mid(3);
        if (!IsValidUtf8(rest) || !DecodeStrict(QStringDecoder::Utf8, rest, t))
            return false;
        Encoding = eeUtf8Bom;
    } else if (Data.startsWith("\xFF\xFE") || Data.startsWith("\xFE\xFF")) {
        const QByteArray rest = Data.mid(2);
        if (rest.size() % 2 != 0)
            return false;
        if (!DecodeStrict(Data.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE, rest, t))
            return false;
        Encoding = eeUtf16;
    } else if (IsValidUtf8(Data)) {
        if (!DecodeStrict(QStringDecoder::Utf8, Data, t))
            return false;
        Encoding = eeUtf8;
    } else {
        t = FromAnsi(Data);
        Encoding = eeAnsi;
    }
    Text = ToLf(t);
    return true;
}

// Line ends are brought to LF before they become CRLF, or a CRLF already there would turn into CR
// CR LF. Only ANSI can refuse a text.
bool EncodeEditText(const QString &Text, TEditEncoding Encoding, QByteArray &Out) {
    QString t = ToLf(Text);
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    switch (Encoding) {
    case eeAnsi:
        return ToAnsi(t, Out);
    case eeUtf8Bom:
        Out = QByteArray("\xEF\xBB\xBF") + t.toUtf8();
        return true;
    case eeUtf16: {
        // The encoder writes no mark unless told to, so FF FE is put in front by hand.
        QStringEncoder e(QStringEncoder::Utf16LE);
        Out = QByteArray("\xFF\xFE") + QByteArray(e.encode(t));
        return true;
    }
    case eeUtf8:
    case eeNone:
        break;
    }
    Out = t.toUtf8();
    return true;
}

QString EncodingKey(TEditEncoding Encoding) {
    switch (Encoding) {
    case eeAnsi: return QStringLiteral("Edit-Enc-Ansi");
    case eeUtf8: return QStringLiteral("Edit-Enc-Utf8");
    case eeUtf8Bom: return QStringLiteral("Edit-Enc-Utf8Bom");
    case eeUtf16: return QStringLiteral("Edit-Enc-Utf16");
    case eeNone: break;
    }
    return QString();
}

// Encoding, Edits and Upload change only after the whole file was read and decoded; a failed load
// leaves them as they were.
bool TEditState::Load(QString &Text) {
    LastError.clear();
    QFile f(TempPath);
    if (!f.open(QIODevice::ReadOnly)) {
        LastError = f.errorString();
        return false;
    }
    const QByteArray data = f.readAll();
    // readAll reports no failure itself: without this check a partly read file would pass as the
    // whole text.
    if (f.error() != QFileDevice::NoError) {
        LastError = f.errorString();
        return false;
    }
    TEditEncoding enc = eeNone;
    if (!DecodeEditBytes(data, Text, enc)) {
        LastError = QStringLiteral("text does not decode without loss");
        return false;
    }
    Encoding = enc;
    // The file as read: another document, nothing of it changed.
    Edits = TDocEdits();
    Upload.reset();
    return true;
}

// Leaves Edits and Upload alone, so a successful save still counts as unconfirmed until the server
// answers. AnsiRefused tells a text that does not fit the encoding from a file that cannot be
// written.
bool TEditState::Save(const QString &Text) {
    LastError.clear();
    AnsiRefused = false;
    QByteArray out;
    if (!EncodeEditText(Text, Encoding, out)) {
        AnsiRefused = true;
        LastError = QStringLiteral("the text holds characters that ANSI cannot store");
        return false;
    }
    // The old file stays whole until the new one is complete.
    QSaveFile f(TempPath);
    // Nothing replaces the file before commit; a short write ends the chain ahead of it.
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit()) {
        LastError = f.errorString();
        return false;
    }
    return true;
}

bool TEditState::CaretLineChanged(int Line) {
    if (Line == LastLine)
        return false;
    LastLine = Line;
    return true;
}

void TEditState::TakeCopy() {
    // One copy at a time: the one it replaces never goes up.
    DropCopy();
    Upload = Edits.BeginSave();
}

// Without a pending copy this does nothing, so it can be called before each new one.
void TEditState::DropCopy() {
    if (Upload)
        Edits.NotSaved(*Upload);
    Upload.reset();
}

// An answer that finds no pending copy is ignored, so one copy is settled only once.
void TEditState::UploadAnswered(bool Ok) {
    if (!Upload)
        return;
    if (Ok)
        Edits.Saved(*Upload);
    else
        Edits.NotSaved(*Upload);
    Upload.reset();
}

// The result needs no check, since UTF-8 refuses nothing. An empty text still gives the three
// bytes of the mark, which sets it apart from no data.
QByteArray WriteEditCopy(const QString &Text) {
    QByteArray out;
    EncodeEditText(Text, eeUtf8Bom, out);
    return out;
}

// Accepts only what carries the mark: empty or unmarked data gives nullopt, the mark alone an
// empty text. Line ends come back as LF.
std::optional<QString> ReadEditCopy(const QByteArray &Data) {
    QString text;
    TEditEncoding enc = eeNone;
    if (!DecodeEditBytes(Data, text, enc) || enc != eeUtf8Bom)
        return std::nullopt;
    return text;
}
