// Linked in place of the program's key object: a build given no update key.
#include "updater/manifest/updmanifest.h"

QByteArray UpdManifest::BuiltInPublicKey() { return QByteArray(); }
