/*
 * Gives a test round an admin tool that is busy when the program ends, then checks what it left
 * behind. A random draw picks the case; Lay puts small files on disk and matching rows in a
 * database, with one row whose file is never written. Begin or BeginAsking then starts the tool
 * through the menu, each acting only for its own kind. CheckClosed and Check look at the result
 * only if that start went through.
 */
#include "endwork_admin.h"

#include "library/admin/ui/admintools.h"
#include "library/libraryservices.h"
#include "support/demostation.h"
#include "support/stallproxy.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>
#include <sstream>

namespace {
constexpr int kFolders = 6, kPerFolder = 3;
constexpr int kFirstId = 301;
// The track whose file is not on the server.
constexpr int kMissingId = 300;
// The folder whose listing is held.
const std::string HeldFolder = "Kiste4";
} // namespace

TEndAdminWork::TDraw TEndAdminWork::TDraw::Draw(std::mt19937 &Rng) {
    TDraw d;
    // One number is taken from Rng whatever comes out; remainders 0, 1 and 2 give None, Checking
    // and Asking, so the enum's order matters here and in Describe.
    d.Kind = TKind(Rng() % 3);
    return d;
}

std::string TEndAdminWork::TDraw::Describe() const {
    static const char *kinds[] = {"none", "checking", "asking"};
    std::ostringstream s;
    s << "admin tool " << kinds[int(Kind)];
    return s.str();
}

void TEndAdminWork::Lay(TDemoStation &Demo, const QString &Root) {
    if (!On())
        return;
    ASSERT_TRUE(FDb.Create());
    // Four backslashes here are two in the statement and one in the stored path. This first row
    // has no leading comma, the later ones bring their own.
    QString values = QStringLiteral("(%1, 'E:\\\\Kiste2\\\\Fehlt.mp3', '1')").arg(kMissingId);
    int id = kFirstId;
    for (int d = 1; d <= kFolders; ++d) {
        const QString dir = Root + QStringLiteral("/Kiste%1").arg(d);
        ASSERT_TRUE(QDir().mkpath(dir));
        OpenToRigServers(dir);
        // The id runs on across folders: Kiste1 has 301 to 303, Kiste4 starts at 310, the last is
        // 318.
        for (int n = 1; n <= kPerFolder; ++n, ++id) {
            QFile f(dir + QStringLiteral("/s%1.mp3").arg(n));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << f.fileName().toStdString();
            f.write("x");
            f.close();
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
            values += QStringLiteral(", (%1, 'E:\\\\Kiste%2\\\\s%3.mp3', '1')").arg(id).arg(d).arg(n);
        }
    }
    ASSERT_TRUE(FDb.Exec(QStringLiteral("INSERT INTO tracks2 (track_id, fn, valid) VALUES ") + values));
    const TAdminDbParams p = FDb.Params();
    ASSERT_TRUE(Demo.ConnectTrackDb(p.Server, p.Port, p.Database, p.User, p.Password));
}

void TEndAdminWork::Start(TDemoStation &Demo) {
    QWidget *at = QApplication::focusWidget() ? QApplication::focusWidget() : &Demo.Form();
    Demo.Key(at, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_TRUE(TDemoStation::WaitFor([] { return TDemoStation::OpenMenu() != nullptr; }, 5000)) << "no admin menu";
    ASSERT_TRUE(Demo.ChooseInMenu(QStringLiteral("AdmFuncOrphan1")));
    // Reached only when the menu opened and the entry was chosen.
    FBegun = true;
}

void TEndAdminWork::Begin(TDemoStation &Demo, TStallProxy &Relay) {
    if (FDraw.Kind != TKind::Checking)
        return;
    // Set before the start, or the check could be past Kiste4 before the hold exists.
    Relay.HoldAtCommand([](const std::string &L) { return L.find(HeldFolder) != std::string::npos; }, true);
    ASSERT_NO_FATAL_FAILURE(Start(Demo));
    ASSERT_TRUE(Demo.WaitFor([&] { return Relay.CommandHeld(); }, 20000)) << "the check did not reach its folder";
    ASSERT_TRUE(AdminRunning);
}

void TEndAdminWork::BeginAsking(TDemoStation &Demo, const std::function<void()> &Then) {
    if (FDraw.Kind != TKind::Asking) {
        Then();
        return;
    }
    // Registered before Start, so the question cannot come up unhandled. With another text in the
    // box, Then does not run.
    Demo.OnNextModal(
        [Then](QWidget *Box) {
            ASSERT_TRUE(TDemoStation::BoxText(Box).contains(QStringLiteral("fehlt auf dem Dateiserver")))
                << TDemoStation::BoxText(Box).toStdString();
            // Inside the question's loop, once it runs.
            QTimer::singleShot(0, Box, Then);
        },
        30000);
    ASSERT_NO_FATAL_FAILURE(Start(Demo));
}

void TEndAdminWork::CheckClosed() const {
    if (!FBegun)
        return;
    EXPECT_FALSE(AdminWorkerActive()) << "the admin tool runs on after the window closed";
    EXPECT_FALSE(AdminRunning) << "the admin tool counts as running after the window closed";
}

void TEndAdminWork::Check() {
    if (!FBegun)
        return;
    // Nobody said yes to the marking: every row as it was, the missing
    // track's at most marked.
    EXPECT_EQ(FDb.Count(QStringLiteral("SELECT COUNT(*) FROM tracks2")), 1 + kFolders * kPerFolder);
    EXPECT_EQ(FDb.Count(QStringLiteral("SELECT COUNT(*) FROM tracks2 WHERE valid <> '1' AND track_id <> %1")
                            .arg(kMissingId)),
              0);
}
