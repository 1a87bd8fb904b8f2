#pragma once
// Escaping of attribute values in the playout system's XML texts.

#include <QString>

// "&", double quote, "<", ">", CR and LF as entities; every other control
// character as a numeric reference too, so that what we send back stays one
// well-formed attribute value. The apostrophe stays. A NUL is dropped (XML
// has no way to carry it), so XmlUnescape(XmlEscape(S)) is S without its NULs.
QString XmlEscape(const QString &S);
// The five named entities (any case) and numeric references; anything that is
// no entity we know, or a reference to no valid character (0, a surrogate,
// beyond U+10FFFF), stays as written.
QString XmlUnescape(const QString &S);
QString XmlUnescape(QStringView S);
