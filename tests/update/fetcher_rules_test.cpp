// The fetcher's byte-level rules, natively: which names have a compressed variant, the header
// line, local names, what counts as a reset, the bounds of its retries, and the numbers of its
// results.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "update/fetcher.h"
#include "update/fetcher_rules.h"

namespace {

TEST(FetcherRules, ResultNumbersAreFixed) {
    // Callers pass these numbers on (the interpreter composes them into its own codes).
    const struct {
        FetchResult result;
        int number;
    } cases[] = {{kFetchOk, 0}, {kFetchLocalFile, -1}, {kFetchNoSession, -2}, {kFetchFailed, -3},
                 {kFetchNoFolders, -5}};
    for (const auto& c : cases) EXPECT_EQ(static_cast<int>(c.result), c.number);
}

TEST(FetcherRules, CompressedVariantOnlyForPackAndExeEndingsInLowerCase) {
    const struct {
        const char* url;
        bool variant;
    } cases[] = {
        {"http://h/g/a.pack", true},   {"http://h/g/x.exe", true},       {"a.pack", true},
        {".pack", false},              {"x.exe", true},                  {".exe", false},
        {"http://h/g/a.PACK", false},  {"http://h/g/Setup.EXE", false},  {"http://h/g/x.Exe", false},
        {"http://h/g/x.exe.comp", false}, {"http://h/g/a.packs", false}, {"http://h/g/a.pack/", false},
        {"http://h/g/apack", false},   {"http://h/g/a.bin", false},
    };
    for (const auto& c : cases) EXPECT_EQ(HasCompressedVariant(c.url), c.variant) << c.url;
}

TEST(FetcherRules, HostHeaderHasNoBlank) {
    EXPECT_EQ(HostHeaderLine("mirror-a.tarmelo.test"), "host:mirror-a.tarmelo.test");
}

TEST(FetcherRules, ResetIsRecognisedByWindowsAndWineCodes) {
    const struct {
        unsigned long error;
        bool reset;
    } cases[] = {{12031, true}, {10054, true}, {12030, false}, {12002, false}, {10060, false}, {0, false}};
    for (const auto& c : cases) EXPECT_EQ(IsConnectionReset(c.error), c.reset) << c.error;
}

TEST(FetcherRules, ReportedNameIsThePartAfterTheSeparator) {
    EXPECT_EQ(ReportedName("C:\\g\\data\\x.bin", 9), "x.bin");
    EXPECT_EQ(ReportedName("C:\\g/data/x.bin", 9), "x.bin");
    // A bare name (no separator at the position) is reported whole.
    EXPECT_EQ(ReportedName("x.bin", 0), "x.bin");
    EXPECT_EQ(ReportedName(std::string("C:\\") + std::string(300, 'n'), 2).size(), 259u);
}

TEST(FetcherRules, TransferPathsStayInTheTargetsFolder) {
    EXPECT_EQ(TransferPathFor("C:\\g\\x.bin"), "C:\\g\\x.bin.part");
    EXPECT_EQ(InflatedPathFor("C:\\g\\x.bin"), "C:\\g\\x.bin.d");
    // Where ".part" would pass the 259-character limit, a short name in the same folder.
    const std::string folder = "C:\\" + std::string(200, 'f') + "\\";
    const std::string longTarget = folder + std::string(259 - folder.size(), 'n');
    EXPECT_EQ(TransferPathFor(longTarget), folder + "~fetch.part");
    const std::string fitting = folder + std::string(254 - folder.size(), 'n');
    EXPECT_EQ(TransferPathFor(fitting), fitting + ".part");
}

TEST(FetcherRules, ResetRestartsAreBounded) {
    FetchRetryBudget budget;
    for (int i = 0; i < FETCH_MAX_RESET_RESTARTS; ++i) EXPECT_TRUE(budget.TakeResetRestart()) << i;
    EXPECT_FALSE(budget.TakeResetRestart());
    EXPECT_EQ(budget.ResetRestartsUsed(), FETCH_MAX_RESET_RESTARTS);
}

TEST(FetcherRules, FailedReadsAreBoundedByTimeSinceTheLastGoodRead) {
    const struct {
        uint32_t firstFailureMs;
    } starts[] = {{1000}, {0xFFFFFFFFu - 5000}};  // the second runs across the tick count's wrap
    for (const auto& start : starts) {
        SCOPED_TRACE(start.firstFailureMs);
        FetchRetryBudget budget;
        EXPECT_TRUE(budget.MayRetryRead(start.firstFailureMs));
        EXPECT_TRUE(budget.MayRetryRead(start.firstFailureMs + FETCH_FAILED_READS_LIMIT_MS - 1));
        EXPECT_FALSE(budget.MayRetryRead(start.firstFailureMs + FETCH_FAILED_READS_LIMIT_MS));
        // A good read starts the measure anew.
        budget.ReadSucceeded();
        EXPECT_TRUE(budget.MayRetryRead(start.firstFailureMs + 2 * FETCH_FAILED_READS_LIMIT_MS));
        EXPECT_TRUE(budget.MayRetryRead(start.firstFailureMs + 3 * FETCH_FAILED_READS_LIMIT_MS - 1));
    }
}

TEST(FetcherRules, TransferPaceNeedsTheMinimumInEveryWindow) {
    for (const uint32_t start : {1000u, 0xFFFFFFFFu - 5000}) {  // the second across the wrap
        SCOPED_TRACE(start);
        // Slow but steady: 200 bytes a second passes window after window.
        TransferPace steady(start);
        for (uint32_t second = 1; second <= 4 * FETCH_PACE_WINDOW_MS / 1000; ++second) {
            ASSERT_TRUE(steady.Received(start + second * 1000, 200)) << second;
        }
        // One byte a second fails when the first window is over, not before.
        TransferPace trickle(start);
        uint32_t second = 1;
        for (; second * 1000 < FETCH_PACE_WINDOW_MS; ++second) ASSERT_TRUE(trickle.Received(start + second * 1000, 1));
        EXPECT_FALSE(trickle.Received(start + second * 1000, 1));
        // A burst that brings the minimum late in the window passes; the next window is
        // measured on its own.
        TransferPace burst(start);
        EXPECT_TRUE(burst.Received(start + FETCH_PACE_WINDOW_MS - 1, FETCH_MIN_PACE_BYTES - 1));
        EXPECT_TRUE(burst.Received(start + FETCH_PACE_WINDOW_MS, 1));
        EXPECT_TRUE(burst.Received(start + 2 * FETCH_PACE_WINDOW_MS - 1, 10));
        EXPECT_FALSE(burst.Received(start + 2 * FETCH_PACE_WINDOW_MS, 10));
    }
}

}  // namespace
