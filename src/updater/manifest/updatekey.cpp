// The public half of the update signing key. Only the maker holds the secret
// half (tools/kv-sign keygen); replace this value when the key is renewed.
#include "updmanifest.h"

QByteArray UpdManifest::BuiltInPublicKey() {
    return QByteArray::fromHex("fbe573e7de672304044a5396529333415d646c0a68dc5c8fcdc8239fc37def34");
}
