// Update: completes the self-update by replacing the main executable with the
// downloaded one and starting it again. Until that hand-off is built, Update
// says so and exits with a failure code, changing nothing.
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    std::fprintf(stderr, "Update: the executable swap is not built yet; nothing was changed.\n");
    return 2;
}
