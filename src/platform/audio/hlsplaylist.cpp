#include "platform/audio/hlsplaylist.h"

#include "platform/audio/streammeta.h"

#include <algorithm>
#include <cmath>

namespace {
// The value of NAME=value or NAME="value" in an attribute list.
QString Attribute(const QString &List, const QString &Name)
{
    qsizetype At = 0;
    while (At < List.size()) {
        const qsizetype Eq = List.indexOf(QLatin1Char('='), At);
        if (Eq < 0)
            return {};
        const QString Key = List.mid(At, Eq - At).trimmed();
        qsizetype V = Eq + 1;
        QString Value;
        if (V < List.size() && List[V] == QLatin1Char('"')) {
            const qsizetype Close = List.indexOf(QLatin1Char('"'), V + 1);
            const qsizetype Stop = Close < 0 ? List.size() : Close;
            Value = List.mid(V + 1, Stop - V - 1);
            At = List.indexOf(QLatin1Char(','), Stop);
        } else {
            const qsizetype Comma = List.indexOf(QLatin1Char(','), V);
            Value = List.mid(V, (Comma < 0 ? List.size() : Comma) - V);
            At = Comma;
        }
        if (Key.compare(Name, Qt::CaseInsensitive) == 0)
            return Value.trimmed();
        if (At < 0)
            return {};
        ++At;
    }
    return {};
}
} // namespace

bool LooksLikeHls(const QByteArray &Head)
{
    QByteArray H = Head;
    if (H.startsWith("\xEF\xBB\xBF"))
        H = H.mid(3);
    return H.trimmed().startsWith("#EXTM3U");
}

THlsPlaylist ParseHlsPlaylist(const QByteArray &Text)
{
    THlsPlaylist P;
    if (!LooksLikeHls(Text))
        return P;
    P.Valid = true;
    const QString All = StreamText(Text);
    qint64 Sequence = 0;
    QString Title, Map;
    bool HaveInf = false, HaveStreamInf = false;
    for (QString Line : All.split(QLatin1Char('\n'))) {
        Line = Line.trimmed();
        if (Line.isEmpty())
            continue;
        if (Line.startsWith(QLatin1Char('#'))) {
            if (Line.startsWith(QLatin1String("#EXTINF:"))) {
                Title = HlsExtinfTitle(Line);
                HaveInf = true;
            } else if (Line.startsWith(QLatin1String("#EXT-X-STREAM-INF:"))) {
                HaveStreamInf = true;
            } else if (Line.startsWith(QLatin1String("#EXT-X-MEDIA-SEQUENCE:")) && P.Segments.isEmpty()) {
                // Only before the first segment (as the format says), and a
                // number that can still count up.
                Sequence = std::clamp<qint64>(Line.mid(22).trimmed().toLongLong(), 0, qint64(1) << 52);
            } else if (Line.startsWith(QLatin1String("#EXT-X-TARGETDURATION:"))) {
                const double D = Line.mid(22).trimmed().toDouble();
                P.TargetDuration = std::isfinite(D) && D > 0 && D < 3600 ? D : 0;
            } else if (Line.startsWith(QLatin1String("#EXT-X-ENDLIST"))) {
                P.EndList = true;
            } else if (Line.startsWith(QLatin1String("#EXT-X-KEY:"))) {
                const QString Method = Attribute(Line.mid(11), QStringLiteral("METHOD"));
                if (Method.compare(QLatin1String("NONE"), Qt::CaseInsensitive) != 0)
                    P.Encrypted = true;
            } else if (Line.startsWith(QLatin1String("#EXT-X-MAP:"))) {
                Map = Attribute(Line.mid(11), QStringLiteral("URI"));
            }
            continue;
        }
        // A URI line belongs to the tag before it.
        if (HaveStreamInf) {
            P.Variants << Line;
            HaveStreamInf = false;
        } else if (HaveInf) {
            P.Segments.append({Line, Title, Sequence, Map});
            ++Sequence;
            HaveInf = false;
            Title.clear();
        }
    }
    P.Master = !P.Variants.isEmpty() && P.Segments.isEmpty();
    return P;
}
