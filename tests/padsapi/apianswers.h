#pragma once
// The API's error answers, byte for byte as a client receives them.

#include <QByteArray>

namespace ApiAnswers {
inline const QByteArray Unauthorized = "{\"fehler\":\"nicht angemeldet\"}";
inline const QByteArray NoPath = "{\"fehler\":\"unbekannter Pfad\"}";
inline const QByteArray NoMethod = "{\"fehler\":\"Methode nicht erlaubt\"}";
inline const QByteArray BadBody = "{\"fehler\":\"erwartet {\\\"show\\\":\\\"Name\\\"}\"}";
inline const QByteArray NoShow = "{\"fehler\":\"unbekannte Show\"}";
inline const QByteArray Unavailable = "{\"fehler\":\"nicht verfuegbar\"}";
} // namespace ApiAnswers
