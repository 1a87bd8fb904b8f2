#include "texts.h"

QString TransLang(const QString &Key, const TFmtArgs &) { return Key; }
QString Tr(const QString &Key) { return TransLang(Key); }
QString TrCount(int N, const QString &Key, const TFmtArgs &Args) {
    return TransLang(Key + (N == 1 ? QStringLiteral("-1") : N <= 0 ? QStringLiteral("-0") : QStringLiteral("-2")), Args);
}
QString TrCounts(const QList<int> &Ns, const QString &Key, const TFmtArgs &Args) {
    QString k = Key;
    for (int n : Ns)
        k += n == 1 ? QStringLiteral("-1") : n <= 0 ? QStringLiteral("-0") : QStringLiteral("-2");
    return TransLang(k, Args);
}
QString TrBool(bool Flag, const QString &Key, const TFmtArgs &Args) {
    return TransLang(Key + (Flag ? QStringLiteral("-1") : QStringLiteral("-0")), Args);
}
QString TrBoolCount(bool Flag, int N, const QString &Key, const TFmtArgs &Args) {
    return Flag ? TrCount(N, Key, Args) : TransLang(Key + QStringLiteral("-0"), Args);
}
bool HasText(const QString &) { return false; }
QString TextOrEmpty(const QString &) { return QString(); }
