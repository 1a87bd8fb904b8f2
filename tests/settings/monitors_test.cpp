/*
 * Checks how monitors are identified and chosen, and how windows and panels go full screen and
 * come back. Hand-built EDID blocks are parsed directly, or wrapped as monitor sources from which
 * the list with identities, names and captions is built; such identities are then matched against
 * a stored choice. The settings tests read and write that choice in an INI file. The full screen
 * tests use real widgets and run the event loop by hand where the way back is deferred.
 */
#include "core/settings/monitors.h"
#include "widgets/fullscreen.h"
#include "platform/inifile.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

// A 128-byte EDID block. Descriptors: {tag, text}; tag -1 leaves the slot as
// a timing descriptor (not a display descriptor).
QByteArray MakeEdid(const char *Mfr, quint16 Product, quint32 SerialNo, QList<QPair<int, QByteArray>> Descriptors) {
    // The block's fixed header pattern and its checksum stay zero, so these tests rely on a parser
    // that does not insist on them.
    QByteArray e(128, '\0');
    // Three letters of five bits each, with A as 1, high byte first. "DEL" is 4, 5, 12: 4096 + 160
    // + 12 = 4268 = 0x10AC, stored as 10 AC.
    const quint16 w = quint16(((Mfr[0] - 64) << 10) | ((Mfr[1] - 64) << 5) | (Mfr[2] - 64));
    e[8] = char(w >> 8);
    e[9] = char(w & 0xFF);
    // Unlike the manufacturer, product and serial number are stored low byte first: 0xA0C4 becomes
    // C4 A0, and 12345 (0x3039) becomes 39 30 00 00.
    e[10] = char(Product & 0xFF);
    e[11] = char(Product >> 8);
    for (int i = 0; i < 4; ++i)
        e[12 + i] = char((SerialNo >> (8 * i)) & 0xFF);
    // The four descriptor slots are 18 bytes each, so the last one ends at byte 125.
    const int offs[] = {54, 72, 90, 108};
    for (int d = 0; d < 4; ++d) {
        const int o = offs[d];
        // A nonzero start marks the slot as a timing. Slots without a descriptor or with tag -1
        // keep this, so the parser must skip them.
        e[o] = char(0x3A); // a detailed timing by default
        if (d >= Descriptors.size() || Descriptors[d].first < 0)
            continue;
        // Three zero bytes mark a display descriptor; the tag follows at offset 3 and the 13 text
        // bytes at offset 5.
        e[o] = e[o + 1] = e[o + 2] = 0;
        e[o + 3] = char(Descriptors[d].first);
        // Longer text is cut to 13 bytes and then has no terminator. Shorter text ends with a line
        // feed and is filled with blanks: "S1" becomes S, 1, line feed and ten blanks.
        QByteArray text = Descriptors[d].second.left(13);
        if (text.size() < 13)
            text += '\n';
        while (text.size() < 13)
            text += ' ';
        for (int i = 0; i < 13; ++i)
            e[o + 5 + i] = text[i];
    }
    return e;
}

TEST(Edid, ParsesTheIdentityFields) {
    struct Case {
        const char *What;
        QByteArray Edid;
        const char *Mfr, *Product, *Serial, *Name;
    } cases[] = {
        {"serial text wins over the number",
         MakeEdid("DEL", 0xA0C4, 12345, {{255, "CFV9N8"}, {252, "DELL U2415"}}), "DEL", "A0C4", "CFV9N8", "DELL U2415"},
        {"no serial text: the number, unsigned decimal",
         MakeEdid("GSM", 0x5B7F, 0xFFFFFFF0u, {{-1, {}}, {252, "LG ULTRA"}}), "GSM", "5B7F", "4294967280", "LG ULTRA"},
        {"serial 0 and no text: no serial; no name descriptor", MakeEdid("SAM", 0x0F1, 0, {}), "SAM", "00F1", "", ""},
        {"an empty serial text falls back to the number", MakeEdid("ABC", 1, 7, {{255, ""}}), "ABC", "0001", "7", ""},
        {"a later descriptor of a tag replaces an earlier one",
         MakeEdid("ABC", 2, 0, {{252, "Erst"}, {252, "Zweit"}, {255, "S1"}, {255, "S2"}}), "ABC", "0002", "S2", "Zweit"},
        {"short block", QByteArray(127, '\x01'), "", "", "", ""},
    };
    // The rows fix the formats as well: 0xFFFFFFF0 must print as 4294967280, where a signed number
    // would give -16, and product 0x0F1 is padded to "00F1". A block of 127 bytes, one too short,
    // yields empty fields instead of a partial result.
    for (const auto &c : cases) {
        const TEdidInfo i = ParseEdid(c.Edid);
        EXPECT_EQ(i.Manufacturer, QLatin1String(c.Mfr)) << c.What;
        EXPECT_EQ(i.Product, QLatin1String(c.Product)) << c.What;
        EXPECT_EQ(i.Serial, QLatin1String(c.Serial)) << c.What;
        EXPECT_EQ(i.Name, QLatin1String(c.Name)) << c.What;
    }
}

// A source with a fixed size and description, so that differences in the resulting entries come
// from the connector, the EDID and the primary flag.
TMonitorSource Src(const QString &Dev, const QByteArray &Edid, bool Primary = false) {
    TMonitorSource s;
    s.Device = Dev;
    s.Edid = Edid;
    s.Description = QStringLiteral("Generic");
    s.Width = 1920;
    s.Height = 1080;
    s.Primary = Primary;
    return s;
}

TEST(MonitorList, IdentitiesNamesAndCaptions) {
    const QByteArray dell = MakeEdid("DEL", 0xA0C4, 0, {{255, "CFV9N8"}, {252, "DELL U2415"}});
    const QByteArray noSerial = MakeEdid("SAM", 0x0F1, 0, {});
    const auto list = BuildMonitorList({Src(QStringLiteral("HDMI-A-1"), dell, true),
                                        Src(QStringLiteral("DP-2"), noSerial), Src(QStringLiteral("VGA-1"), {})});
    ASSERT_EQ(list.size(), 3);
    // The identity is manufacturer, product in hex, a hyphen and the serial.
    EXPECT_EQ(list[0].Id, QStringLiteral("DELA0C4-CFV9N8"));
    EXPECT_EQ(list[0].Name, QStringLiteral("DELL U2415"));
    // The number in front is the position counted from 1, and the primary monitor gets the suffix.
    EXPECT_EQ(list[0].Caption, QStringLiteral("1: DELL U2415, 1920 x 1080, HDMI-A-1 (Hauptmonitor)"));
    // No serial: the connector stands in for it.
    EXPECT_EQ(list[1].Id, QStringLiteral("SAM00F1-DP-2"));
    // With an EDID but no name descriptor, manufacturer and product form the name; the description
    // "Generic" is not used.
    EXPECT_EQ(list[1].Name, QStringLiteral("SAM00F1"));
    // No EDID at all: the connector is the identity, the platform's text the name.
    EXPECT_EQ(list[2].Id, QStringLiteral("VGA-1"));
    EXPECT_EQ(list[2].Name, QStringLiteral("Generic"));
    EXPECT_EQ(list[2].Caption, QStringLiteral("3: Generic, 1920 x 1080, VGA-1"));
}

TEST(MonitorList, IdenticalMonitorsGetDistinctIdentities) {
    // Same model, same serial text (cheap panels often repeat one).
    const QByteArray same = MakeEdid("AOC", 0x2270, 0, {{255, "000001"}, {252, "2270W"}});
    // Both would be AOC2270-000001, so each gets its connector appended. Without that, a stored
    // choice could not tell them apart.
    const auto two = BuildMonitorList({Src(QStringLiteral("HDMI-A-1"), same), Src(QStringLiteral("DP-1"), same)});
    EXPECT_EQ(two[0].Id, QStringLiteral("AOC2270-000001-HDMI-A-1"));
    EXPECT_EQ(two[1].Id, QStringLiteral("AOC2270-000001-DP-1"));

    // A third equal one keeps the plain identity, which is then unique.
    const auto three = BuildMonitorList(
        {Src(QStringLiteral("HDMI-A-1"), same), Src(QStringLiteral("DP-1"), same), Src(QStringLiteral("DP-2"), same)});
    EXPECT_EQ(three[0].Id, QStringLiteral("AOC2270-000001-HDMI-A-1"));
    EXPECT_EQ(three[1].Id, QStringLiteral("AOC2270-000001-DP-1"));
    // The first two come out exactly as in the list of two, so connecting a third equal monitor
    // does not change their identities.
    EXPECT_EQ(three[2].Id, QStringLiteral("AOC2270-000001"));

    // The identities are the same on every listing.
    EXPECT_EQ(BuildMonitorList({Src(QStringLiteral("HDMI-A-1"), same), Src(QStringLiteral("DP-1"), same)})[0].Id, two[0].Id);
}

TEST(MonitorList, EdidFromTheKernelConnector) {
    TProgramDir dir;
    // A folder laid out like the kernel's, with one subfolder per connector holding an edid file,
    // is passed as the root so that the machine's own connectors play no part.
    const QString root = dir.File(QStringLiteral("drm"));
    const QByteArray edid = MakeEdid("DEL", 0xA0C4, 99, {});
    for (const auto &[conn, data] : QList<QPair<QString, QByteArray>>{{QStringLiteral("card0-HDMI-A-1"), edid},
                                                                      {QStringLiteral("card0-DP-1"), QByteArray()},
                                                                      {QStringLiteral("card0-eDP-1"), edid.left(64)}}) {
        // The file object lives for one pass of the loop, so each file is closed and flushed
        // before it is read back below.
        QDir().mkpath(root + QLatin1Char('/') + conn);
        QFile f(root + QLatin1Char('/') + conn + QStringLiteral("/edid"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // The folder is card0-HDMI-A-1, so the lookup has to see past the card prefix.
    EXPECT_EQ(ReadConnectorEdid(QStringLiteral("HDMI-A-1"), root), edid);
    // The display server's spelling of the same connector.
    EXPECT_EQ(ReadConnectorEdid(QStringLiteral("HDMI-1"), root), edid);
    EXPECT_TRUE(ReadConnectorEdid(QStringLiteral("DP-1"), root).isEmpty());   // disconnected: empty file
    EXPECT_TRUE(ReadConnectorEdid(QStringLiteral("eDP-1"), root).isEmpty());  // short block
    EXPECT_TRUE(ReadConnectorEdid(QStringLiteral("DVI-D-1"), root).isEmpty()); // no such connector
}

TEST(MonitorList, MatchingByIdentityOrConnector) {
    TMonitorEntries list(2);
    list[0].Device = QStringLiteral("HDMI-A-1");
    list[0].Id = QStringLiteral("DELA0C4-CFV9N8");
    list[1].Device = QStringLiteral("DP-1");
    list[1].Id = QStringLiteral("SAM00F1-DP-1");
    // Blanks around the stored text and its case do not matter, and either the identity or the
    // connector may match. Blank text matches nothing, so an unset choice does not select a
    // monitor by accident.
    EXPECT_EQ(FindMonitorIndex(list, QStringLiteral(" dela0c4-cfv9n8 ")), 0);
    EXPECT_EQ(FindMonitorIndex(list, QStringLiteral("dp-1")), 1);
    EXPECT_EQ(FindMonitorIndex(list, QStringLiteral("   ")), -1);
    EXPECT_EQ(FindMonitorIndex(list, QStringLiteral("GSM5B7F")), -1);
    EXPECT_FALSE(MonitorMatches(list[0], QString()));
}

TEST(MonitorList, ChoiceFallsBackToTheWindowsScreen) {
    // Replaces the source of monitors for the whole process, so the test has to undo it at its
    // end.
    SetMonitorSourcesForTests([] { return QList<TMonitorSource>{Src(QStringLiteral("HDMI-A-1"), {}, true)}; });
    QWidget w;
    // An unknown choice falls back to the screen of the window, here the primary one. FindMonitor
    // below has no such fallback and returns null.
    EXPECT_EQ(MonitorFor(&w, QStringLiteral("unbekannt")), QGuiApplication::primaryScreen());
    // The connector matches the first entry of the replaced list, and the screen at the same index
    // is expected, even without a window.
    EXPECT_EQ(MonitorFor(nullptr, QStringLiteral("hdmi-a-1")), QGuiApplication::screens().value(0));
    EXPECT_EQ(FindMonitor(QStringLiteral("  ")), nullptr);
    SetMonitorSourcesForTests({});
}

TEST(MonitorSettings, OnAirMonitorFallsBackOnlyWhenAbsent) {
    TProgramDir dir;
    // The file has only the general full screen key, so the on-air reader takes its value from
    // there, trimmed.
    dir.WriteText(QStringLiteral("a.ini"), QStringLiteral("[Anzeige]\nVollbildMonitor= DELA0C4 \n"));
    TIniFile ini(dir.File(QStringLiteral("a.ini")), false);
    EXPECT_EQ(ReadOnAirMonitor(ini), QStringLiteral("DELA0C4"));
    // Blanks are stored as an empty value, but the key now exists. That ends the fallback: the
    // result is empty and no longer DELA0C4.
    WriteOnAirMonitor(ini, QStringLiteral("  "));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Anzeige"), QStringLiteral("SendeansichtMonitor")));
    EXPECT_EQ(ReadOnAirMonitor(ini), QString());

    dir.WriteText(QStringLiteral("b.ini"), QStringLiteral("[Pads]\nVollbildMonitor=DP-1\n"));
    TIniFile old(dir.File(QStringLiteral("b.ini")), false);
    // The key stands under [Pads], so it is found only when that section is named.
    EXPECT_EQ(ReadFullScreenMonitor(old), QString());
    EXPECT_EQ(ReadFullScreenMonitor(old, QStringLiteral("Pads")), QStringLiteral("DP-1"));
}

TEST(FullScreenKeys, AltEnterAndEsc) {
    EXPECT_TRUE(IsAltEnter(Qt::Key_Return, Qt::AltModifier));
    // Enter on the number pad carries the keypad modifier, which must not count as an extra key,
    // while Shift or Ctrl must.
    EXPECT_TRUE(IsAltEnter(Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier));
    EXPECT_FALSE(IsAltEnter(Qt::Key_Return, Qt::AltModifier | Qt::ShiftModifier));
    EXPECT_FALSE(IsAltEnter(Qt::Key_Return, Qt::AltModifier | Qt::ControlModifier));
    EXPECT_FALSE(IsAltEnter(Qt::Key_Return, Qt::NoModifier));

    QWidget form;
    EXPECT_TRUE(IsEscLeave(&form, Qt::Key_Escape, Qt::NoModifier, true));
    // With the last argument false, Esc does not count as leaving, even without modifiers.
    EXPECT_FALSE(IsEscLeave(&form, Qt::Key_Escape, Qt::NoModifier, false));
    EXPECT_FALSE(IsEscLeave(&form, Qt::Key_Escape, Qt::ShiftModifier, true));

    // Esc while a combo box list is open only closes the list.
    auto *lay = new QVBoxLayout(&form);
    auto *combo = new QComboBox(&form);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    lay->addWidget(combo);
    form.show();
    combo->setFocus();
    QApplication::setActiveWindow(&form);
    combo->showPopup();
    // Without an open list the next check would not test what it is meant to, so the test stops
    // here.
    ASSERT_TRUE(combo->view()->isVisible());
    EXPECT_FALSE(IsEscLeave(&form, Qt::Key_Escape, Qt::NoModifier, true));
    combo->hidePopup();
    EXPECT_TRUE(IsEscLeave(&form, Qt::Key_Escape, Qt::NoModifier, true));
}

TEST(FullScreen, PanelReturnsToItsFormWhenTheHostCloses) {
    QWidget form;
    auto *lay = new QVBoxLayout(&form);
    auto *top = new QWidget(&form);
    auto *panel = new QWidget(&form);
    auto *bottom = new QWidget(&form);
    lay->addWidget(top);
    // The middle position and the stretch of 3 are distinctive, so a panel put back at the end or
    // without its stretch is noticed.
    lay->addWidget(panel, 3);
    lay->addWidget(bottom);
    form.show();

    // Declared before fs because the callback refers to it; it therefore outlives the object that
    // may call it.
    int changes = 0;
    std::unique_ptr<TPanelFullScreen> fs = std::make_unique<TPanelFullScreen>(panel);
    fs->OnChange = [&](TPanelFullScreen *) { ++changes; };
    fs->Enter(QString());
    ASSERT_TRUE(fs->Active());
    EXPECT_EQ(panel->window(), fs->Host());
    EXPECT_EQ(changes, 1);

    // Alt+F4 on the host: the panel comes back (deferred), the host is gone.
    fs->Host()->close();
    // Closing the host only queues the way back, so the state is unchanged until the events are
    // processed.
    EXPECT_TRUE(fs->Active());
    QCoreApplication::processEvents();
    EXPECT_FALSE(fs->Active());
    EXPECT_EQ(panel->parentWidget(), &form);
    EXPECT_EQ(lay->indexOf(panel), 1);
    EXPECT_EQ(lay->stretch(1), 3);
    // One call for entering and one for returning.
    EXPECT_EQ(changes, 2);

    // Keys: Esc leaves, other keys reach OnKey.
    int keys = 0;
    fs->OnKey = [&](TPanelFullScreen *, int &, Qt::KeyboardModifiers) { ++keys; };
    fs->Enter(QString());
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(fs->Host(), &a);
    EXPECT_EQ(keys, 1);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(fs->Host(), &esc);
    QCoreApplication::processEvents();
    EXPECT_FALSE(fs->Active());
    // Esc was used up for leaving and not passed on, so the count stays at 1.
    EXPECT_EQ(keys, 1);

    // Freeing while full screen brings the panel back too.
    fs->Enter(QString());
    fs.reset();
    // Checked before events are processed: the destructor has to put the panel back itself, as no
    // object is left to do it later.
    EXPECT_EQ(panel->parentWidget(), &form);
    QCoreApplication::processEvents();
}

TEST(FullScreen, FormComesBackToItsPlace) {
    QWidget form;
    form.setGeometry(100, 120, 400, 300);
    form.show();
    TFormFullScreen fs(&form);
    // Taken after show(), so it is the geometry the visible form really has.
    const QRect before = form.geometry();
    // Toggle returns the new state: true after entering, false after leaving. An empty monitor
    // name uses the form's own screen.
    EXPECT_TRUE(fs.Toggle(QString()));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form.geometry(), QGuiApplication::primaryScreen()->geometry());
    EXPECT_EQ(fs.SavedBounds(), before);
    EXPECT_FALSE(fs.Toggle(QString()));
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form.geometry(), before);
}

} // namespace
