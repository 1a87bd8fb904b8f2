#pragma once
// UI texts by key from the language files ("Language/<code>.txt" and its
// layers "<code>.<layer>.txt"). Lookups may come from any thread; loading and
// every change of the table happen on the main thread, and a reload swaps in a
// completely built table, so a reader never sees a half-built one.

#include "texttable.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QVariant>
#include <functional>

using TFmtArgs = QVariantList;

QString TransLang(const QString &Key, const TFmtArgs &Args = {});
QString Tr(const QString &Key);
QString TrCount(int N, const QString &Key, const TFmtArgs &Args = {});
QString TrCounts(const QList<int> &Ns, const QString &Key, const TFmtArgs &Args = {});
QString TrBool(bool Flag, const QString &Key, const TFmtArgs &Args = {});
QString TrBoolCount(bool Flag, int N, const QString &Key, const TFmtArgs &Args = {});
bool HasText(const QString &Key);
QString TextOrEmpty(const QString &Key);
// The text of Key when the table holds it, else Default (no log line).
QString TrOrDefault(const QString &Key, const QString &Default);

// The suffix of a count: "-0" (zero or negative), "-1" or "-2" (two or more).
QString CountSuffix(int N);

// The table in use (nullptr before the first load). The pointer keeps the
// table alive for as long as the caller holds it.
TTextTablePtr TextTable();
// Puts a table in place in one step (nullptr: no table).
void SetTextTable(TTextTablePtr Table);

// The folder of the language files: "Language" in the program folder.
QString LanguageDir();

// Applies the first existing layer file of Layer for LangId, "en", "de" (in
// that order) to Table. False when no layer file exists.
bool LoadTransLayer(TTextTable &Table, const QString &LangId, const QString &Layer);
// Applies one layer to the table in use (with the language of the last load)
// and swaps the result in.
void LoadTransLayer(const QString &Layer);

// Where the layers of a load come from: the active playout kind's layer name
// ("radioboss" or "quorvel") and the launchpad switch of the profile. The
// backend registers its own; without one, "radioboss" and off.
void SetTransLayerSource(std::function<QString()> KindLayer, std::function<bool()> LaunchpadOn);

// Rebuilds the table from the language files of LangId and swaps it in.
// Returns whether the load was complete (the main file exists, was read and
// holds "0"); only a complete load applies the layers and records them.
bool LoadTransTable(const QString &LangId);
// The kind layer and launchpad switch the last complete load applied
// (empty and -1 before one).
QString TransLoadedKind();
int TransLoadedLaunchpad();
// Whether the profile now asks for other layers than the last load applied.
bool TransLayersChanged();

// Locale of the number forms of the texts (default: the language's, as
// LanguageLocale gives it).
void SetTextLocale(const QLocale &Locale);
// Dates, times and numbers shown in the program's language (the language of
// the last load, "de" before one), whatever the system's locale is.
QLocale LanguageLocale();
// A number with Decimals places as Locale writes it: its decimal separator,
// no group separators, halves rounded away from zero, never "-0,0".
QString NumberText(double Value, int Decimals, const QLocale &Locale);
// The same in the program's language: every number with a fraction that a
// status text or the voice guide says goes through here ("37,24" in German).
QString SpokenNumber(double Value, int Decimals);

// Back to the state before the first load (tests).
void ResetTextsForTests();
