/*
 * Checks a bounded queue of messages with their time stamps, first filled one past its 1024
 * places, then with one thread pushing while another pops.
 */
#include "pads/midi/midiring.h"

#include <gtest/gtest.h>
#include <thread>

TEST(MidiRing, OverflowDropsTheOldestAndCountsIt) {
    TMidiRing ring;
    TMidiShort s;
    quint64 t;
    EXPECT_FALSE(ring.Pop(s, t));
    for (quint32 i = 1; i <= 1025; ++i)
        ring.Push(i, 1000 + i);
    EXPECT_EQ(ring.Dropped(), 1u);
    EXPECT_EQ(ring.Count(), 1024);
    // Entry 1 was dropped, so reading starts at 2.
    for (quint32 i = 2; i <= 1025; ++i) {
        ASSERT_TRUE(ring.Pop(s, t));
        EXPECT_EQ(s, i);
        EXPECT_EQ(t, 1000u + i);
    }
    EXPECT_FALSE(ring.Pop(s, t));
    // Clearing forgets the queue; the drop count stays.
    ring.Push(7, 7);
    ring.Clear();
    EXPECT_FALSE(ring.Pop(s, t));
    EXPECT_EQ(ring.Dropped(), 1u);
}

TEST(MidiRing, DriverThreadAndMainThreadShareIt) {
    TMidiRing ring;
    constexpr quint32 n = 200000;
    std::thread driver([&] {
        for (quint32 i = 1; i <= n; ++i)
            ring.Push(i, i);
    });
    quint32 last = 0, got = 0;
    bool ordered = true;
    TMidiShort s;
    quint64 t;
    // Overflow drops the oldest, so n itself arrives and ends the loop; gaps before it are fine.
    while (last < n) {
        if (!ring.Pop(s, t)) {
            std::this_thread::yield();
            continue;
        }
        ordered = ordered && s > last && t == s;
        last = s;
        ++got;
    }
    driver.join();
    EXPECT_TRUE(ordered);
    // Each push was either popped or counted as dropped.
    EXPECT_EQ(got + ring.Dropped(), n);
}
