// Where the main window goes: fitted to a screen, and the stored place
// checked against the virtual desktop.
#include "mainwindow/locations/rules/placeplan.h"

#include <gtest/gtest.h>

// Checks two functions that turn rectangles into rectangles, without creating a window.
// FitWindowToScreen shrinks and shifts a client area until it fits the screen together with its
// frame, and PlanWindowPlace decides how much of a stored place still applies to the screens
// present. Both tests walk a table whose first column is printed when a row fails.
TEST(WindowPlace, FitsTheScreenWithItsFrameCountedOnce) {
    const QRect avail(0, 0, 1280, 1000);
    // Left, top, right and bottom. The client area may be at most 1280 - 2 - 2 = 1276 wide and
    // 1000 - 30 - 2 = 968 high, with its corner at 2,30 or further in.
    const QMargins frame(2, 30, 2, 2);
    // Each axis is judged by itself, and a position moves only where the size had to shrink: 900 +
    // 800 runs past 1280 but stays. The minimum outranks the screen, so 1400 is kept although only
    // 1276 are free.
    struct Case {
        const char *What;
        QRect Client, Expected;
        QSize Min;
    } cases[] = {
        {"fits: unchanged", QRect(100, 100, 1036, 700), QRect(100, 100, 1036, 700), {}},
        {"too wide: screen width less the frame, moved onto the screen", QRect(100, 100, 1585, 700),
         QRect(2, 100, 1276, 700), {}},
        {"too high: screen height less the frame", QRect(10, 40, 800, 1200), QRect(10, 30, 800, 968), {}},
        {"partly off the right edge but narrow enough: left where it is", QRect(900, 100, 800, 700),
         QRect(900, 100, 800, 700), {}},
        {"never below the window's minimum", QRect(0, 30, 2000, 700), QRect(2, 30, 1400, 700), QSize(1400, 0)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FitWindowToScreen(c.Client, frame, avail, c.Min), c.Expected) << c.What;
}

// The stored place against the whole virtual desktop. Screens left of or
// above the primary one have negative coordinates; a place on no screen (a
// monitor removed, or a gap between screens of different sizes) keeps the
// designed place.
TEST(WindowPlace, StoredPlaceOnTheVirtualDesktop) {
    const QRect primary(0, 0, 1920, 1080), left(-1280, 0, 1280, 1024), above(0, -1080, 1920, 1080);
    // The designed place: frame at 5,6, own size 800 x 600.
    const QRect designed(5, 6, 800, 600);
    // Keep drops the stored place as a whole; otherwise position and size are accepted separately.
    // A stored top of 900 with height 500 ends at 1400, below 1080, so the top falls back to 6
    // while left 30 and the size stay. A maximized window still takes the position, which decides
    // the monitor it fills.
    struct Case {
        const char *What;
        QList<QRect> Screens;
        TStoredPlace Stored;
        bool Keep, Maximize;
        QRect Expected;
    } cases[] = {
        {"primary only: all applied", {primary}, {100, 50, 1000, 700, false}, false, false, QRect(100, 50, 1000, 700)},
        {"monitor left of the primary: negative left", {primary, left}, {-1200, 40, 900, 640, false}, false, false,
         QRect(-1200, 40, 900, 640)},
        {"monitor above the primary: negative top", {primary, above}, {30, -1000, 900, 640, false}, false, false,
         QRect(30, -1000, 900, 640)},
        {"spanning both monitors", {left, primary}, {-400, 10, 1200, 800, false}, false, false,
         QRect(-400, 10, 1200, 800)},
        {"left monitor removed: off every screen", {primary}, {-1200, 40, 900, 640, false}, true, false, designed},
        {"monitor above removed: top not applied, left is", {primary}, {30, -1000, 900, 640, false}, false, false,
         QRect(30, 6, 900, 640)},
        {"beyond the right edge", {primary, left}, {1500, 40, 900, 640, false}, true, false, designed},
        {"top beyond the bottom keeps the designed top", {primary}, {30, 900, 700, 500, false}, false, false,
         QRect(30, 6, 700, 500)},
        {"gap below the shorter left monitor", {primary, QRect(-1280, 0, 1280, 400)}, {-1200, 450, 700, 300, false},
         true, false, designed},
        {"maximized on the left monitor: size not applied", {primary, left}, {-1200, 40, 300, 200, true}, false, true,
         QRect(-1200, 40, 800, 600)},
        {"too high and too wide: size not applied", {primary, left}, {-1200, 40, 5000, 5000, false}, false, false,
         QRect(-1200, 40, 800, 600)},
        {"no screens at all", {}, {10, 10, 300, 200, false}, true, false, designed},
        {"designed window larger than the room right of and below the place: the stored size counts", {primary},
         {1200, 600, 700, 400, false}, false, false, QRect(1200, 600, 700, 400)},
    };
    for (const auto &c : cases) {
        const TPlacePlan p = PlanWindowPlace(c.Stored, designed, c.Screens);
        EXPECT_EQ(p.Keep, c.Keep) << c.What;
        EXPECT_EQ(p.Maximize, c.Maximize) << c.What;
        EXPECT_EQ(p.Place, c.Expected) << c.What;
    }
}
