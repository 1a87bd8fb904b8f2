/*
 * Gives each monitor an identity that can be stored, finds the monitor again from that text and
 * keeps the choices in the INI. Screens arrive as TMonitorSource records from Qt or from the test
 * hook, and BuildMonitorList turns them into entries with the help of ParseEdid and MonitorIdOf.
 * Sources, entries and Qt's screen list share one order, and FindMonitor depends on it. Where no
 * EDID can be read, the device name serves as the identity.
 */
#include "monitors.h"

#include "core/texts/texts.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

namespace {
// An empty function means that the real screens are used.
std::function<QList<TMonitorSource>()> &SourcesHook() {
    static std::function<QList<TMonitorSource>()> fn;
    return fn;
}

bool SameText(const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

// Reads the 13 text bytes of an 18-byte descriptor, up to a line feed or zero. The highest offset
// in use is 108, so the last byte read is 125, inside the 128 that ParseEdid has made sure of.
QString DescriptorText(const QByteArray &E, int Offset) {
    QString t;
    for (int i = 5; i < 18; ++i) {
        const uchar c = uchar(E[Offset + i]);
        if (c == 10 || c == 0)
            break;
        t += QChar(c);
    }
    return t.trimmed();
}

// Connector names differ a little between the display server ("HDMI-1",
// "HDMI1") and the kernel ("HDMI-A-1"); compare them without the dashes and
// the "-A" type letter.
QString ConnectorKey(QString Name) {
    Name = Name.toLower();
    // Has to run while the dashes are still there: "hdmi-a-1" becomes "hdmi-1" and then "hdmi1",
    // the same key that "HDMI-1" gets.
    Name.replace(QLatin1String("-a-"), QLatin1String("-"));
    Name.remove(QLatin1Char('-'));
    return Name;
}

QString PrimarySuffix() {
    return HasText(QStringLiteral("Mon-Primary")) ? TextOrEmpty(QStringLiteral("Mon-Primary"))
                                                   : QStringLiteral(" (Hauptmonitor)");
}
} // namespace

TEdidInfo ParseEdid(const QByteArray &E) {
    TEdidInfo r;
    // The empty result makes BuildMonitorList fall back to the device name and description.
    if (E.size() < 128)
        return r;
    // Three letters of five bits each, high byte first, with 1 standing for "A". 0x0443 splits
    // into 1, 2 and 3 and gives "ABC".
    const quint16 w = quint16((uchar(E[8]) << 8) | uchar(E[9]));
    for (int shift : {10, 5, 0})
        r.Manufacturer += QChar(ushort(((w >> shift) & 0x1F) + 64));
    // Low byte first, unlike the manufacturer: the bytes 34 12 give "1234". Padding to four digits
    // keeps the identity's form constant.
    const quint16 prod = quint16(uchar(E[10]) | (uchar(E[11]) << 8));
    r.Product = QStringLiteral("%1").arg(prod, 4, 16, QLatin1Char('0')).toUpper();
    bool haveSerialText = false;
    for (int off : {54, 72, 90, 108}) {
        // Text descriptors begin with three zero bytes; a block that starts otherwise holds a
        // display timing and has no tag to read.
        if (E[off] != 0 || E[off + 1] != 0 || E[off + 2] != 0)
            continue;
        const uchar tag = uchar(E[off + 3]);
        const QString text = DescriptorText(E, off);
        // An empty serial text does not count, so the numeric serial can still be used below.
        if (tag == 255 && !text.isEmpty()) {
            r.Serial = text;
            haveSerialText = true;
        } else if (tag == 252) {
            r.Name = text;
        }
    }
    if (!haveSerialText) {
        const quint32 n = quint32(uchar(E[12])) | (quint32(uchar(E[13])) << 8) | (quint32(uchar(E[14])) << 16) |
                          (quint32(uchar(E[15])) << 24);
        // Zero means that no serial is set. Serial then stays empty, and MonitorIdOf puts the
        // instance in its place.
        if (n != 0)
            r.Serial = QString::number(n);
    }
    return r;
}

// Gives "ABC1234-77" with the serial 77 and "ABC1234-HDMI-1" when only the connector is known.
// Stored settings are compared with this text, so a change of its form would stop them from
// matching.
QString MonitorIdOf(const QString &Manufacturer, const QString &Product, const QString &Serial,
                    const QString &Instance) {
    QString id = Manufacturer + Product;
    if (!Serial.trimmed().isEmpty())
        id += QLatin1Char('-') + Serial.trimmed();
    else if (!Instance.isEmpty())
        id += QLatin1Char('-') + Instance;
    return id;
}

TMonitorEntries BuildMonitorList(const QList<TMonitorSource> &Sources) {
    TMonitorEntries list;
    for (const TMonitorSource &s : Sources) {
        TMonitorEntry e;
        e.Device = s.Device;
        const TEdidInfo info = ParseEdid(s.Edid);
        if (!info.Manufacturer.isEmpty() || !info.Product.isEmpty())
            e.Id = MonitorIdOf(info.Manufacturer, info.Product, info.Serial, s.Device);
        else
            e.Id = s.Device;
        if (!info.Name.isEmpty())
            e.Name = info.Name;
        else if (!info.Manufacturer.isEmpty() || !info.Product.isEmpty())
            e.Name = info.Manufacturer + info.Product;
        else
            e.Name = s.Description;
        list.append(e);
    }
    // Two monitors of one model with one serial (or none): the connector tells
    // them apart. Each comparison sees the identities as changed so far.
    for (int i = 0; i < list.size(); ++i)
        for (int j = i + 1; j < list.size(); ++j) {
            // Entries without an identity are left alone, as equal empty texts say nothing about
            // the model.
            if (list[i].Id.isEmpty() || !SameText(list[i].Id, list[j].Id))
                continue;
            // Two entries "ABC1234-77" on DP-1 and DP-2 become "ABC1234-77-DP-1" and
            // "ABC1234-77-DP-2". A third with the same identity no longer equals either of them
            // and keeps the short form.
            for (int k : {i, j})
                if (!Sources[k].Device.isEmpty())
                    list[k].Id += QLatin1Char('-') + Sources[k].Device;
        }
    for (int i = 0; i < list.size(); ++i) {
        QString dev = list[i].Device;
        // Cuts the Windows device prefix for display only: "\\.\DISPLAY1" shows as "DISPLAY1",
        // while Device keeps the full name for MonitorMatches.
        if (dev.startsWith(QLatin1String("\\\\.\\"), Qt::CaseInsensitive))
            dev = dev.mid(4);
        // Numbers start at 1 for the reader, as in "1: ABC1234, 1920 x 1080, HDMI-1".
        list[i].Caption = QStringLiteral("%1: %2, %3 x %4, %5%6")
                              .arg(i + 1)
                              .arg(list[i].Name)
                              .arg(Sources[i].Width)
                              .arg(Sources[i].Height)
                              .arg(dev, Sources[i].Primary ? PrimarySuffix() : QString());
    }
    return list;
}

QByteArray ReadConnectorEdid(const QString &Connector, const QString &DrmRoot) {
    if (Connector.isEmpty())
        return {};
    const QDir root(DrmRoot.isEmpty() ? QStringLiteral("/sys/class/drm") : DrmRoot);
    // Sorted by name, so if two cards have the same connector, the first card in that order is
    // always taken.
    const QStringList entries = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    QString exact, similar;
    for (const QString &e : entries) {
        // "card0-HDMI-A-1": the connector is everything after the card.
        if (!e.startsWith(QLatin1String("card")))
            continue;
        const int dash = e.indexOf(QLatin1Char('-'));
        if (dash < 0)
            continue;
        const QString conn = e.mid(dash + 1);
        if (SameText(conn, Connector) && exact.isEmpty())
            exact = e;
        else if (ConnectorKey(conn) == ConnectorKey(Connector) && similar.isEmpty())
            similar = e;
    }
    // Chosen only after the whole loop, so an exact name wins even when a similar one was met
    // earlier.
    const QString dir = !exact.isEmpty() ? exact : similar;
    if (dir.isEmpty())
        return {};
    QFile f(root.filePath(dir + QStringLiteral("/edid")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.read(4096);
    // A file that is too short, such as the empty one of an unplugged connector, counts as no
    // EDID.
    return data.size() >= 128 ? data : QByteArray();
}

QList<TMonitorSource> PlatformMonitorSources() {
    QList<TMonitorSource> r;
    // Without a GUI application there are no screens to ask, so the list is empty. The cast also
    // copes with no application at all.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return r;
    const QScreen *primary = QGuiApplication::primaryScreen();
    for (QScreen *s : QGuiApplication::screens()) {
        TMonitorSource m;
        m.Device = s->name();
        m.Edid = ReadConnectorEdid(m.Device);
        m.Description = s->model().trimmed();
        if (m.Description.isEmpty())
            m.Description = s->manufacturer().trimmed();
        // Qt's geometry is in scaled units; the ratio turns it into device pixels, so 1280 x 720
        // at 1.5 is listed as 1920 x 1080.
        const QSize px = s->geometry().size() * s->devicePixelRatio();
        m.Width = px.width();
        m.Height = px.height();
        m.Primary = s == primary;
        r.append(m);
    }
    return r;
}

void SetMonitorSourcesForTests(std::function<QList<TMonitorSource>()> Fn) { SourcesHook() = std::move(Fn); }

TMonitorEntries ListMonitors() {
    return BuildMonitorList(SourcesHook() ? SourcesHook()() : PlatformMonitorSources());
}

// Accepts the identity or the device name, so a setting that only names the connector works too.
// Empty text matches nothing, not even an entry with an empty identity.
bool MonitorMatches(const TMonitorEntry &Entry, const QString &Text) {
    const QString t = Text.trimmed();
    if (t.isEmpty())
        return false;
    return SameText(t, Entry.Id) || SameText(t, Entry.Device);
}

// The first match wins; -1 stands for empty text as well as for a monitor that is not attached.
int FindMonitorIndex(const TMonitorEntries &List, const QString &Text) {
    if (Text.trimmed().isEmpty())
        return -1;
    for (int i = 0; i < List.size(); ++i)
        if (MonitorMatches(List[i], Text))
            return i;
    return -1;
}

QScreen *FindMonitor(const QString &Text) {
    if (Text.trimmed().isEmpty() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    const int i = FindMonitorIndex(ListMonitors(), Text);
    const QList<QScreen *> screens = QGuiApplication::screens();
    // The index comes from the entry list, which a test hook may have made longer than Qt's list
    // of screens, hence the upper bound.
    return (i >= 0 && i < screens.size()) ? screens[i] : nullptr;
}

QString ReadFullScreenMonitor(const TIniFile &Ini, const QString &FallbackSection) {
    QString v = Ini.ReadString(QStringLiteral("Anzeige"), QStringLiteral("VollbildMonitor"), QString()).trimmed();
    // A blank value counts as not set, so the fallback section is asked in that case too.
    if (v.isEmpty() && !FallbackSection.isEmpty())
        v = Ini.ReadString(FallbackSection, QStringLiteral("VollbildMonitor"), QString()).trimmed();
    return v;
}

void WriteFullScreenMonitor(TIniFile &Ini, const QString &Value) {
    Ini.WriteString(QStringLiteral("Anzeige"), QStringLiteral("VollbildMonitor"), Value.trimmed());
}

QString ReadOnAirMonitor(const TIniFile &Ini) {
    // Asks whether the key exists, not whether it has text: a stored empty value is a choice of
    // its own and is returned as such. Only a missing key falls back to the full-screen monitor.
    if (Ini.ValueExists(QStringLiteral("Anzeige"), QStringLiteral("SendeansichtMonitor")))
        return Ini.ReadString(QStringLiteral("Anzeige"), QStringLiteral("SendeansichtMonitor"), QString()).trimmed();
    return ReadFullScreenMonitor(Ini);
}

void WriteOnAirMonitor(TIniFile &Ini, const QString &Value) {
    Ini.WriteString(QStringLiteral("Anzeige"), QStringLiteral("SendeansichtMonitor"), Value.trimmed());
}

bool IsAltEnter(int Key, Qt::KeyboardModifiers Shift) {
    // The Enter key of the number pad brings KeypadModifier with it, so that bit is masked out.
    // Alt must be the only modifier left: Ctrl+Alt+Enter does not count.
    return (Key == Qt::Key_Return || Key == Qt::Key_Enter) && (Shift & ~Qt::KeypadModifier) == Qt::AltModifier;
}
