#pragma once
// The two rules between a playlist line and a catalogue row with its
// parameter values: parse (line -> row, values) and build (row, values -> line).

#include "cmdcatalogue.h"

#include <QStringList>

QString FormatCmdParam(const TCmdPar &Par, const QString &Value);
// Empty when Index is outside the catalogue; missing values count as empty.
QString BuildCommandLine(int Index, const QStringList &Values);
// True with the row and one value per parameter (a flag: "1" or empty).
bool ParseCommandLine(const QString &Line, int &Index, QStringList &Values);

// Building blocks of the two rules.
QStringList SplitCommandTokens(const QString &Text);
QString UnquoteToken(const QString &Token);
bool MatchCmdParam(const TCmdPar &Par, const QString &Token);
QString StripParamPrefix(const TCmdPar &Par, const QString &Token);
// Source: the text the tokens were cut from; when given, a value made of
// several tokens keeps the blanks between them as written.
bool MatchCmdParams(int Index, const QStringList &Tokens, QStringList &Values, const QString *Source = nullptr);
bool EntryMarkerMatches(const QString &Marker, const QString &Line);
