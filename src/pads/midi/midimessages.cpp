/*
 * Converts packed MIDI words to messages and back, builds the lighting SysEx, and finds a port by
 * name. DecodeShort and EncodeShort share one byte layout. FindPort compares names that
 * PortBaseName has freed of their changing numbers, and falls back on the local helpers for looser
 * matches.
 */
#include "pads/midi/midimessages.h"

#include <QRegularExpression>

TMidiMsg DecodeShort(TMidiShort AShort, quint64 ATick) {
    TMidiMsg M;
    const quint8 status = AShort & 0xFF;
    M.Channel = (status & 0x0F) + 1;
    M.Number = (AShort >> 8) & 0x7F;
    M.Value = (AShort >> 16) & 0x7F;
    M.Tick = ATick;
    switch (status & 0xF0) {
    case 0x80: M.Kind = mkNoteOff; break;
    // A note on with velocity 0 is MIDI's other form of note off: 0x002490 becomes mkNoteOff for
    // note 36 on channel 1.
    case 0x90: M.Kind = M.Value == 0 ? mkNoteOff : mkNoteOn; break;
    case 0xB0: M.Kind = mkControl; break;
    default: M.Kind = mkOther; break;
    }
    return M;
}

TMidiShort EncodeShort(TMidiKind AKind, int AChannel, int ANumber, int AValue) {
    quint32 base = 0x90;
    if (AKind == mkNoteOff)
        base = 0x80;
    else if (AKind == mkControl)
        base = 0xB0;
    // The channel is clamped while number and value keep their low 7 bits, so none can spill into
    // a neighbouring byte. A control change on channel 1 with number 104 and value 127 gives
    // 0x7F68B0.
    const int ch = qBound(1, AChannel, 16);
    const quint32 status = base | quint32(ch - 1);
    return status | (quint32(ANumber & 0x7F) << 8) | (quint32(AValue & 0x7F) << 16);
}

TMidiBytes BuildRgbSysex(const TLamps &ALamps, int ASysexId) {
    TMidiBytes D = {0xF0, 0x00, 0x20, 0x29, 0x02, quint8(ASysexId & 0x7F), 0x03};
    // Seven header bytes, five per lamp and the closing F7: two lamps take 18 bytes.
    D.reserve(5 * size_t(ALamps.size()) + 8);
    for (const TLamp &L : ALamps) {
        D.push_back(0x03);
        // Data bytes inside a SysEx must stay below 0x80, since a higher one is a status byte and
        // would break the message.
        D.push_back(L.Index >= 100 ? 99 : L.Index);
        D.push_back(qMin<quint8>(L.R, 127));
        D.push_back(qMin<quint8>(L.G, 127));
        D.push_back(qMin<quint8>(L.B, 127));
    }
    D.push_back(0xF7);
    return D;
}

QString PortBaseName(const QString &AName) {
    static const QRegularExpression suffix(QStringLiteral("\\s+\\d+:\\d+$"));
    QString s = AName;
    s.remove(suffix);
    return s;
}

namespace {

// Windows numbers ports of the same name "2- Name": one to three digits, a
// dash and a blank.
QString StripIndexPrefix(const QString &S) {
    const int dash = S.indexOf(QLatin1String("- "));
    if (dash < 1 || dash > 3)
        return S;
    for (int i = 0; i < dash; ++i)
        if (S[i] < QLatin1Char('0') || S[i] > QLatin1Char('9'))
            return S;
    return S.mid(dash + 2);
}

bool BracketPart(const QString &S, QString &APart) {
    const int open = S.indexOf(QLatin1Char('('));
    const int close = S.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return false;
    APart = S.mid(open + 1, close - open - 1);
    return true;
}

QString FirstWord(const QString &S) {
    const int blank = S.indexOf(QLatin1Char(' '));
    return blank < 0 ? S : S.left(blank);
}

bool Same(const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

} // namespace

// Goes from strict to loose: the whole base name, then the name without its index prefix, then
// first word plus bracket part. The first pass takes the earliest equal name, the other two accept
// only a single hit, so an ambiguous name gives -1 and not a guess. The result fits APorts because
// ports keeps its order.
int FindPort(const QString &AWanted, const QStringList &APorts) {
    const QString wanted = PortBaseName(AWanted);
    QStringList ports;
    ports.reserve(APorts.size());
    for (const QString &P : APorts)
        ports << PortBaseName(P);

    for (int i = 0; i < ports.size(); ++i)
        if (Same(ports[i], wanted))
            return i;

    const QString plain = StripIndexPrefix(wanted);
    int found = -1, hits = 0;
    for (int i = 0; i < ports.size(); ++i)
        if (Same(StripIndexPrefix(ports[i]), plain)) {
            if (hits++ == 0)
                found = i;
        }
    if (hits == 1)
        return found;
    // Several ports of that name: only the bracket part can tell them apart.

    QString wantedBracket;
    if (!BracketPart(wanted, wantedBracket))
        return -1;
    const QString wantedWord = FirstWord(wanted);
    found = -1;
    hits = 0;
    for (int i = 0; i < ports.size(); ++i) {
        QString bracket;
        if (BracketPart(ports[i], bracket) && Same(bracket, wantedBracket) && Same(FirstWord(ports[i]), wantedWord)) {
            if (hits++ == 0)
                found = i;
        }
    }
    return hits == 1 ? found : -1;
}
