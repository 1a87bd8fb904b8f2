#pragma once
// UI texts by key from the language files.
// (First cut: lookups return the key itself until the language files load.)

#include <QList>
#include <QString>
#include <QVariant>

using TFmtArgs = QVariantList;

QString TransLang(const QString &Key, const TFmtArgs &Args = {});
QString Tr(const QString &Key);
QString TrCount(int N, const QString &Key, const TFmtArgs &Args = {});
QString TrCounts(const QList<int> &Ns, const QString &Key, const TFmtArgs &Args = {});
QString TrBool(bool Flag, const QString &Key, const TFmtArgs &Args = {});
QString TrBoolCount(bool Flag, int N, const QString &Key, const TFmtArgs &Args = {});
bool HasText(const QString &Key);
QString TextOrEmpty(const QString &Key);
