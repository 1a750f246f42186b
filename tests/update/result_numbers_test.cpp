// The numbers of the update engine's named results. They travel in reports, thread exit codes and
// inside composed codes, and the same number means different things in different families, so
// each family's numbers are pinned here once; code compares names.
#include <gtest/gtest.h>

#include "update/history.h"
#include "update/interpreter.h"
#include "update/update_run_steps.h"

namespace {

TEST(ResultNumbers, EveryFamilyKeepsItsNumbers) {
    const struct {
        const char* name;
        int value;
        int number;
    } cases[] = {
        {"kHistoryWritten", kHistoryWritten, 0},
        {"kHistoryNotWritten", kHistoryNotWritten, -2},
        {"kHistoryNotCreated", kHistoryNotCreated, -3},
        {"kPassOk", kPassOk, 0},
        {"kPassNotFetched", kPassNotFetched, -1},
        {"kPassUnreadable", kPassUnreadable, -2},
        {"kPassStateUnreadable", kPassStateUnreadable, -3},
        {"kPassIncludeRefused", kPassIncludeRefused, -4},
        {"kPassFileLineBase", kPassFileLineBase, -100},
        {"kPassIncludeFactor", kPassIncludeFactor, 1000},
        {"kLauncherOk", kLauncherOk, 0},
        {"kLauncherRefused", kLauncherRefused, -1},
        {"kUpdateRunLaunched", kUpdateRunLaunched, 0},
        {"kUpdateRunFailed", kUpdateRunFailed, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, c.number) << c.name;
}

}  // namespace
