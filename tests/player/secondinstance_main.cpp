// A second running instance's pre-listening player, for the test that two
// instances of one user never share their copies: with the temporary root
// the first one uses (argument 1) it fetches a file (argument 3) from a
// station file server in local mode (argument 2, the server's root) into
// the folder the player chooses for itself, prints the copy's path, and
// stays until its standard input ends, so that both run at once.
#include "audio/fakeaudiobackend.h"
#include "library/previewplayer.h"
#include "platform/appdirs.h"
#include "platform/audio/audiooutput.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: %s temproot serverroot serverfile\n", argv[0]);
        return 2;
    }
    AppDirs::SetTempRootForTests(args.at(1));
    TFakeAudioBackend backend;
    backend.OutputList = {FakeDevice(QStringLiteral("Preview"), "pv", true)};
    auto out = std::make_shared<TAudioOutput>(&backend, backend.OutputList.first());
    TPreviewPlayer player;
    player.SetOutput(out);
    const QString root = args.at(2);
    player.SetServerSettings([root] {
        TFileServerSettings s;
        s.Mode = fmLocal;
        s.Roots = {{QStringLiteral("/"), QStringLiteral("E:\\"), root + QLatin1Char('/')}};
        return s;
    });
    int rc = 1;
    QObject::connect(&player, &TPreviewPlayer::FileLoaded, [&player, &rc] {
        std::printf("%s\n", qPrintable(player.View().LocalCopy));
        std::fflush(stdout);
        rc = 0;
    });
    QObject::connect(&player, &TPreviewPlayer::FileFailed, [](const QString &, const QString &Why) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(Why));
        QCoreApplication::exit(1);
    });
    // The end of the standard input ends this instance.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input, &rc] {
        char c = 0;
        if (::read(STDIN_FILENO, &c, 1) <= 0) {
            input.setEnabled(false);
            QCoreApplication::exit(rc);
        }
    });
    if (!player.PlayTrk(args.at(3), false))
        return 1;
    return app.exec();
}
