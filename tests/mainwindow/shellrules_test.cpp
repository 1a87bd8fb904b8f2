// Start arguments and the lookup of the runtime's throw routine.
#include "mainwindow/shell/rules/startargs.h"
#include "mainwindow/shell/rules/throwsite.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(StartArgs, UpdatedInAnyCase) {
    EXPECT_TRUE(IsUpdatedStart({"Kalvora", "updated"}));
    EXPECT_TRUE(IsUpdatedStart({"Kalvora", "-x", "UpDaTeD"}));
    EXPECT_FALSE(IsUpdatedStart({"UPDATED"}));            // the program name is not a parameter
    EXPECT_FALSE(IsUpdatedStart({"Kalvora", "UPDATED2"}));
}

namespace {
void *NothingFound(int) { return nullptr; }
void *OnlyTheLastWay(int Step) {
    return Step == 2 ? dlsym(RTLD_NEXT, "__cxa_throw") : nullptr;
}
} // namespace

// The throw wrapper finds the runtime's routine by another way when the first
// lookup fails, and tells plainly when none works instead of calling nothing.
TEST(AppExceptionTest, ThrowLookupFallsBackAndNeverYieldsOurWrapper) {
    EXPECT_EQ(FindRealThrow(NothingFound), nullptr);
    void *real = FindRealThrow(OnlyTheLastWay);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real, dlsym(RTLD_NEXT, "__cxa_throw"));
    // Exceptions still work through the wrapper.
    EXPECT_THROW(throw std::runtime_error("x"), std::runtime_error);
}
