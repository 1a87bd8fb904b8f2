#pragma once
// The colour of an event row: a colour tag at the end of the group name
// ("Morning [#FF8000]", "News [#Red]") wins over the event's own colours.

#include <QColor>
#include <QString>

class TSchedEvent;

// Name := the trimmed text without a bracketed tag at its end; Color := the
// tag's colour ("#" and six hex digits RRGGBB, eight with an ignored alpha,
// or a colour name without its "cl"). False (Color invalid) without a usable tag.
bool SplitNameColor(const QString &Text, QString &Name, QColor &Color);
// A colour of the standard colour table by its name without "cl" ("Red",
// "MoneyGreen", "WebOrange"); invalid when there is none.
QColor NamedColor(const QString &Name);
// A colour value as the playout system stores it (0x00BBGGRR); invalid for a negative value.
QColor ColorFromStored(qint64 Value);
// (299 red + 587 green + 114 blue) div 1000.
int ColorLuminance(const QColor &C);
// White on a dark colour (luminance below 146), black on a light one.
QColor ContrastFontColor(const QColor &C);

struct TSchedRowColors {
    QColor Back, Font;
};
// The colours of an event's row; StyleBack and StyleFont when it has none (or no event).
TSchedRowColors SchedRowColors(const TSchedEvent *Ev, const QColor &StyleBack, const QColor &StyleFont);
