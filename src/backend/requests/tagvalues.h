#pragma once
// The mapping between the playout system's tag attributes and our column keys,
// the one-line values list of the tag editor and the API's number form.

#include <QString>
#include <QStringList>

QString AttrToColumn(const QString &Attr);
QString ColumnToAttr(const QString &Column);
QString TagValueEscape(const QString &S);
QString TagValueUnescape(const QString &S);
QString TagAPI_Value(const QStringList *Vals, const QString &AColumn);
bool TagAPI_Has(const QStringList *Vals, const QString &AColumn);
bool TagAPI_Unavailable(const QStringList *Vals, const QString &AColumn);
bool TagAPI_ToFloat(const QString &S, double &V);
QString TagAPI_FromFloat(double V, const QString &ASample);
// The limit on the encoded XML of one write request.
constexpr int TagWriteLimit = 15000;
