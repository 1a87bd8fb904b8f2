#pragma once
// Small XML helpers of the simulator: escaping for attribute values and a
// lenient attribute scanner for the event and tag texts clients send.

#include <QList>
#include <QPair>
#include <QString>

using TAttrList = QList<QPair<QString, QString>>;

QString SimXmlEscape(const QString &S);
QString SimXmlUnescape(const QString &S);
// The attributes of the first element whose start tag begins with Opening
// (followed by whitespace), in order; empty when there is none.
TAttrList SimScanAttributes(const QString &Text, const QString &Opening);
QString SimAttrsToXml(const TAttrList &Attrs);
