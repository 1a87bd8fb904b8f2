/*
 * Plays the device's end of an in-process MIDI link. What the program sends arrives in Receive,
 * which turns it into lamp colours, a layout flag and counters for the tests to read; presses go
 * the other way as short messages injected into the link. Unplugging blanks the picture and the
 * layout flag but leaves the counters running. The constructor hooks this object into the shared
 * link and the destructor unhooks it, since the link can live longer.
 */
#include "launchpad/fakelaunchpad.h"

#include "pads/launchpadprofile.h"
#include "pads/midi/midimessages.h"

const QString TFakeLaunchpad::PortName = QStringLiteral("Launchpad Mini MK3:Launchpad Mini MK3 LPMiniMK3 MI");

TFakeLaunchpad::TFakeLaunchpad(std::shared_ptr<TInProcessMidiLink> ALink) : FLink(std::move(ALink)) {
    FLink->SetOnSent([this](const TInProcessMidiLink::TSent &S) { Receive(S); });
}

TFakeLaunchpad::~TFakeLaunchpad() { FLink->SetOnSent({}); }

void TFakeLaunchpad::PlugIn(int AClient) {
    FIn = FOut = PortName + QStringLiteral(" %1:1").arg(AClient);
    FLink->Plug(FIn, FOut);
}

void TFakeLaunchpad::Unplug() {
    FLink->Unplug(FIn, FOut);
    Clear();
}

void TFakeLaunchpad::Clear() {
    for (auto &row : FPicture)
        for (TLpColor &c : row)
            c = TLpColor();
    FProgrammer = false;
}

void TFakeLaunchpad::Receive(const TInProcessMidiLink::TSent &S) {
    if (!S.IsSysex) {
        // Not used in RGB mode; a palette message lights a lamp grey by its value.
        const TMidiMsg m = DecodeShort(S.Short, 0);
        if ((m.Kind == mkNoteOn || m.Kind == mkControl) && m.Number <= 99 && m.Channel == 1) {
            FPicture[m.Number / 10][m.Number % 10] = LpColor(m.Value, m.Value, m.Value);
            ++FUpdates;
        } else
            ++FBad;
        return;
    }
    const TMidiBytes &d = S.Data;
    ++FSysex;
    FLongest = qMax(FLongest, int(d.size()));
    static const TMidiBytes header = {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D};
    // The size is tested first: 6 header bytes, a command and the end byte make 8, so neither the
    // comparison nor d[6] reads past the end.
    if (d.size() < 8 || !std::equal(header.begin(), header.end(), d.begin()) || d.back() != 0xF7) {
        ++FBad;
        return;
    }
    if (d.size() == 9 && d[6] == 0x0E) { // layout choice
        FProgrammer = d[7] == 0x01;
        return;
    }
    // 8 bytes of frame plus 5 per lamp: one lamp makes 13 bytes, 24 lamps make 128.
    if (d[6] != 0x03 || (d.size() - 8) % 5 != 0) {
        ++FBad;
        return;
    }
    // With 13 bytes, i = 7 is handled and i = 12 ends the loop, so the end byte is not taken for a
    // lamp. A bad entry is counted and the following ones still apply.
    for (size_t i = 7; i + 5 < d.size(); i += 5) {
        if (d[i] != 0x03 || d[i + 1] > 99 || d[i + 2] > 127 || d[i + 3] > 127 || d[i + 4] > 127) {
            ++FBad;
            continue;
        }
        FPicture[d[i + 1] / 10][d[i + 1] % 10] = LpColor(d[i + 2], d[i + 3], d[i + 4]);
        ++FUpdates;
    }
}

QString TFakeLaunchpad::Picture() const {
    QString s;
    for (int r = 9; r >= 0; --r) {
        for (int c = 0; c < 10; ++c) {
            const TLpColor &l = FPicture[r][c];
            s += l == TLpColor() ? QStringLiteral("      .     ")
                                 : QStringLiteral("%1,%2,%3").arg(l.R, 3).arg(l.G, 3).arg(l.B, 3) + QLatin1Char(' ');
        }
        s += QLatin1Char('\n');
    }
    return s;
}

void TFakeLaunchpad::PressPad(int ARow, int ACol, quint64 ATick) {
    // Pad rows count from the top, lamp rows from the bottom: pad 1,1 is lamp 81, pad 8,8 is lamp
    // 18.
    FLink->Inject(EncodeShort(mkNoteOn, 1, 90 - 10 * ARow + ACol, 127), ATick);
}

void TFakeLaunchpad::ReleasePad(int ARow, int ACol, quint64 ATick) {
    // The device releases with a note-on of velocity 0.
    FLink->Inject(EncodeShort(mkNoteOn, 1, 90 - 10 * ARow + ACol, 0), ATick);
}

void TFakeLaunchpad::PressKey(int ALamp, bool ADown, quint64 ATick) {
    FLink->Inject(EncodeShort(mkControl, 1, ALamp, ADown ? 127 : 0), ATick);
}
