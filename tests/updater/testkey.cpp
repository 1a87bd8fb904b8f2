// Linked into the test binaries in place of the program's key object: they
// trust the test key pair in data/ (whose secret half is public on purpose).
#include "updater/manifest/updmanifest.h"

QByteArray UpdManifest::BuiltInPublicKey() {
    static const char Text[] = "KV-UPDATE-KEY:be836507abd313f88fc69ad64866025caa71485923bbd844fff98d46515339a0";
    return QByteArray::fromHex(QByteArray(Text + KeyMarker().size()));
}
