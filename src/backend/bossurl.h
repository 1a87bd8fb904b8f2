#pragma once
// URL building for playout requests.

#include <QString>

// The HTTP client's URL encoder: drops a "#" and what follows (a fragment is
// never sent), keeps scheme, host and port, keeps valid "%XX" escapes, and
// writes blanks, control characters, non-ASCII (as UTF-8 bytes) and
// * < > % " { } | \ ^ [ ] ` (in the path also "+") as "%XX".
QString EncodeRequestUrl(const QString &Url);

// One query value sent as a single parameter: everything the URL encoder
// would escape plus "&", "#", "+", "=" and every "%", so the value can neither
// add nor cut parameters. Ordinary text comes out as the URL encoder makes it.
QString EncodeQueryValue(const QString &Value);

// Every "user=" or "pass=" (any case) with its value up to the next "&" or the
// end becomes the key followed by "***".
QString MaskCredentials(const QString &Url);
