// kv-sign: the update maker's tool.
//   kv-sign keygen <secret-key-file> <public-key-file>
//   kv-sign sign <secret-key-file> <update-folder> <release>
// "keygen" prints the public key (the value the build takes as
// KV_UPDATE_PUBLIC_KEY). "sign" writes update-manifest.txt and
// update-manifest.sig into the folder; the release is the version the
// folder's program was built with (the project version, e.g. 1.0.0.2).
// "sign" refuses a folder whose "Kalvora" or "Update" does not carry the
// public half of the signing key, and one whose "Kalvora" does not carry the
// release given (its "KV-RELEASE:" line).
#include "updater/manifest/updmanifest.h"
#include "updater/manifest/updrelease.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>

namespace {
int Fail(const QString &Text) {
    std::fprintf(stderr, "kv-sign: %s\n", qPrintable(Text));
    return 1;
}

bool WriteFile(const QString &Path, const QByteArray &Data, QFileDevice::Permissions Perm) {
    QSaveFile f(Path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.setPermissions(Perm);
    return f.write(Data) == Data.size() && f.commit();
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 4 && a[1] == QLatin1String("keygen")) {
        QByteArray pub, sec;
        if (!UpdManifest::GenerateKeyPair(pub, sec))
            return Fail(QStringLiteral("cannot create a key pair"));
        if (!WriteFile(a[2], sec.toHex() + '\n', QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return Fail(QStringLiteral("cannot write ") + a[2]);
        if (!WriteFile(a[3], pub.toHex() + '\n',
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther))
            return Fail(QStringLiteral("cannot write ") + a[3]);
        std::printf("%s\n", pub.toHex().constData());
        return 0;
    }
    if (a.size() == 5 && a[1] == QLatin1String("sign")) {
        UpdManifest::TManifest m;
        if (!UpdManifest::ParseRelease(a[4], m.Release) || m.Release == 0)
            return Fail(QStringLiteral("the release must be a version like 1.0.0.2: ") + a[4]);
        QFile kf(a[2]);
        if (!kf.open(QIODevice::ReadOnly))
            return Fail(QStringLiteral("cannot read ") + a[2]);
        const QByteArray sec = QByteArray::fromHex(kf.readAll().trimmed());
        QString err;
        if (!UpdManifest::BuildForFolder(a[3], m, err))
            return Fail(err);
        // A program that does not trust this key would refuse its own update
        // at every station: such a folder is never signed.
        const QByteArray pub = UpdManifest::PublicKeyOf(sec);
        if (pub.isEmpty())
            return Fail(QStringLiteral("the secret key is not valid"));
        for (const QString &program : {QStringLiteral("Kalvora"), QStringLiteral("Update")}) {
            const QString file = QDir(a[3]).filePath(program);
            if (QFileInfo::exists(file) && !UpdManifest::CarriesKey(file, pub))
                return Fail(program + QStringLiteral(" does not carry the signing key ") + QString::fromLatin1(pub.toHex()) +
                            QStringLiteral(": build it with KV_UPDATE_PUBLIC_KEY set to that key"));
        }
        // The release is the one the folder's program was built as: a
        // program that names another one (or none) would be taken for a
        // release it is not, and never refused as not newer.
        const QString program = QDir(a[3]).filePath(QStringLiteral("Kalvora"));
        quint64 carried = 0;
        if (QFileInfo::exists(program) && (!UpdManifest::ProgramRelease(program, carried) || carried != m.Release))
            return Fail(QStringLiteral("Kalvora does not carry release ") + UpdManifest::ReleaseText(m.Release) +
                        (carried ? QStringLiteral(" but ") + UpdManifest::ReleaseText(carried)
                                 : QStringLiteral(" (it names no release)")) +
                        QStringLiteral(": sign the release it was built as"));
        const QByteArray text = UpdManifest::Build(m);
        const QByteArray sig = UpdManifest::SignText(text, sec);
        if (sig.isEmpty())
            return Fail(QStringLiteral("the secret key is not valid"));
        const QDir d(a[3]);
        const auto perm = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        if (!WriteFile(d.filePath(UpdManifest::ManifestName()), text, perm) ||
            !WriteFile(d.filePath(UpdManifest::SignatureName()), sig, perm))
            return Fail(QStringLiteral("cannot write the manifest into ") + a[3]);
        std::printf("signed %lld files as release %s\n", static_cast<long long>(m.Entries.size()),
                    qPrintable(UpdManifest::ReleaseText(m.Release)));
        return 0;
    }
    std::fprintf(stderr, "usage: kv-sign keygen <secret-key-file> <public-key-file>\n"
                         "       kv-sign sign <secret-key-file> <update-folder> <release>\n");
    return 2;
}
