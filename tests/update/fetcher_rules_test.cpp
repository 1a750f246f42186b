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
    } cases[] = {{12031, true}, {10054, true}, {12030, true}, {12002, false}, {10060, false}, {0, false}};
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

TEST(FetcherRules, RestartsWithoutProgressAreBounded) {
    // Cuts before any byte was kept: each one counts.
    FetchRetryBudget nothing;
    for (int i = 0; i < kFetchMaxResetRestarts; ++i) EXPECT_TRUE(nothing.TakeRestart("u", 0)) << i;
    EXPECT_FALSE(nothing.TakeRestart("u", 0));
    EXPECT_EQ(nothing.ResetRestartsUsed(), kFetchMaxResetRestarts);

    // A cut further on than any before is free, however many there are; one that gets no
    // further counts.
    FetchRetryBudget onwards;
    for (unsigned long long held = 1; held <= 100; ++held) EXPECT_TRUE(onwards.TakeRestart("u", held * 8192));
    EXPECT_EQ(onwards.ResetRestartsUsed(), 0);
    for (int i = 0; i < kFetchMaxResetRestarts; ++i) EXPECT_TRUE(onwards.TakeRestart("u", 8192)) << i;
    EXPECT_FALSE(onwards.TakeRestart("u", 100 * 8192));
    EXPECT_TRUE(onwards.TakeRestart("u", 100 * 8192 + 1));

    // Going back and forth between two URLs is no progress in itself.
    FetchRetryBudget alternating;
    EXPECT_TRUE(alternating.TakeRestart("a.pack.comp", 5000));
    EXPECT_TRUE(alternating.TakeRestart("a.pack", 5000));
    for (int i = 0; i < kFetchMaxResetRestarts; ++i) {
        EXPECT_TRUE(alternating.TakeRestart(i % 2 ? "a.pack" : "a.pack.comp", 5000)) << i;
    }
    EXPECT_FALSE(alternating.TakeRestart("a.pack", 5000));
}

TEST(FetcherRules, OnlyTheRestOfTheSameFileIsAppended) {
    EXPECT_EQ(ResumeRangeLine(8388608), "Range: bytes=8388608-");
    const struct {
        const char* contentRange;
        bool accepted;
    } cases[] = {
        {"bytes 1000-4999/5000", true},  {"bytes 1001-4999/5000", false}, {"bytes 999-4999/5000", false},
        {"bytes 1000-4998/5000", false}, {"bytes 1000-4999/5001", false}, {"bytes 1000-4999/*", false},
        {"bytes 1000-5000/5001", false}, {" bytes 1000-4999/5000", false}, {"bytes 1000-4999/5000 ", false},
        {"", false},                     {"bytes */5000", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsResumeRange(c.contentRange, 1000, 5000), c.accepted) << c.contentRange;
    // Nothing is left to resume at or past the end.
    EXPECT_FALSE(IsResumeRange("bytes 5000-4999/5000", 5000, 5000));
    EXPECT_FALSE(IsResumeRange("bytes 0--1/0", 0, 0));
}

TEST(FetcherRules, ABodyMayPauseOnceForUpToTheLimit) {
    for (const uint32_t start : {1000u, 0xFFFFFFFFu - 50000}) {  // the second across the wrap
        SCOPED_TRACE(start);
        // A healthy window, then silence: reads fail every receive time-out, and are retried
        // until the silence has lasted kFetchMaxPauseMs.
        TransferPace held(start);
        uint32_t now = start;
        for (int i = 0; i < 31; ++i) ASSERT_TRUE(held.Received(now += 1000, 8192)) << i;
        const uint32_t last = now;
        for (uint32_t silence = kFetchReceiveTimeoutMs; silence < kFetchMaxPauseMs; silence += kFetchReceiveTimeoutMs) {
            EXPECT_TRUE(held.MayWait(last + silence)) << silence;
        }
        EXPECT_TRUE(held.MayWait(last + kFetchMaxPauseMs - 1));
        EXPECT_FALSE(held.MayWait(last + kFetchMaxPauseMs));
        // The last bytes after a pause of nearly the limit are taken, and a fresh window begins.
        EXPECT_TRUE(held.Received(last + kFetchMaxPauseMs - 1000, 65536));
        EXPECT_TRUE(held.Received(last + kFetchMaxPauseMs, 8192));
    }
}

TEST(FetcherRules, PausesAddUpUntilAWindowPassesInFull) {
    const uint32_t start = 5000;
    const uint32_t half = kFetchMaxPauseMs / 2 + 1000;
    // Two pauses of over half the limit with a little in between: the second may not end.
    TransferPace twice(start);
    EXPECT_TRUE(twice.Received(start + half, 100));
    EXPECT_TRUE(twice.Received(start + half + 1000, 100));
    EXPECT_TRUE(twice.MayWait(start + 2 * half - 3000));
    EXPECT_FALSE(twice.MayWait(start + 2 * half + 1000));
    EXPECT_FALSE(twice.Received(start + 2 * half + 1000, 65536));
    // The same pauses with a full window between them: each is measured on its own.
    TransferPace healthy(start);
    uint32_t now = start + half;
    EXPECT_TRUE(healthy.Received(now, 100));
    for (int i = 0; i < 31; ++i) ASSERT_TRUE(healthy.Received(now += 1000, 8192)) << i;
    EXPECT_TRUE(healthy.MayWait(now + half));
    EXPECT_TRUE(healthy.Received(now + half, 65536));
    // A byte every receive time-out is a string of pauses: it ends once they add up to the limit.
    TransferPace drip(start);
    now = start;
    int bytes = 0;
    while (drip.Received(now += kFetchReceiveTimeoutMs, 1)) ++bytes;
    EXPECT_EQ(bytes, static_cast<int>(kFetchMaxPauseMs / kFetchReceiveTimeoutMs));
}

TEST(FetcherRules, TheConnectTimeOutStartsWhenConnectingStarts) {
    for (const uint32_t start : {1000u, 0xFFFFFFFFu - 20000}) {  // the second across the wrap
        SCOPED_TRACE(start);
        ConnectDeadline slowPreparation(start, kFetchConnectTimeoutMs);
        EXPECT_FALSE(slowPreparation.Connecting());
        // Proxy discovery for 8 s is no connect failure.
        EXPECT_EQ(slowPreparation.RemainingMs(start + 8000), kFetchPrepareLimitMs - 8000);
        slowPreparation.ConnectingAt(start + 8000);
        EXPECT_TRUE(slowPreparation.Connecting());
        EXPECT_EQ(slowPreparation.RemainingMs(start + 8000), kFetchConnectTimeoutMs);
        // Only the first report counts.
        slowPreparation.ConnectingAt(start + 12000);
        EXPECT_EQ(slowPreparation.RemainingMs(start + 12000), kFetchConnectTimeoutMs - 4000);
        EXPECT_EQ(slowPreparation.RemainingMs(start + 8000 + kFetchConnectTimeoutMs), 0u);
        EXPECT_EQ(slowPreparation.RemainingMs(start + 60000), 0u);
        // Preparation that never ends has its own bound.
        ConnectDeadline stuck(start, kFetchConnectTimeoutAloneMs, 20000);
        EXPECT_EQ(stuck.RemainingMs(start + 19999), 1u);
        EXPECT_EQ(stuck.RemainingMs(start + 20000), 0u);
    }
}

TEST(FetcherRules, TransferPaceNeedsTheMinimumInEveryWindow) {
    for (const uint32_t start : {1000u, 0xFFFFFFFFu - 5000}) {  // the second across the wrap
        SCOPED_TRACE(start);
        // Slow but steady: 200 bytes a second passes window after window.
        TransferPace steady(start);
        for (uint32_t second = 1; second <= 4 * kFetchPaceWindowMs / 1000; ++second) {
            ASSERT_TRUE(steady.Received(start + second * 1000, 200)) << second;
        }
        // One byte a second fails when the first window is over, not before.
        TransferPace trickle(start);
        uint32_t second = 1;
        for (; second * 1000 < kFetchPaceWindowMs; ++second) ASSERT_TRUE(trickle.Received(start + second * 1000, 1));
        EXPECT_FALSE(trickle.Received(start + second * 1000, 1));
        // Bytes every 10 s (shorter than the receive time-out: no pause) that bring the minimum
        // late in the window pass; the next window is measured on its own.
        TransferPace burst(start);
        EXPECT_TRUE(burst.Received(start + 10000, 100));
        EXPECT_TRUE(burst.Received(start + 20000, 100));
        EXPECT_TRUE(burst.Received(start + kFetchPaceWindowMs - 1, kFetchMinPaceBytes - 201));
        EXPECT_TRUE(burst.Received(start + kFetchPaceWindowMs, 1));
        EXPECT_TRUE(burst.Received(start + kFetchPaceWindowMs + 10000, 5));
        EXPECT_TRUE(burst.Received(start + kFetchPaceWindowMs + 20000, 5));
        EXPECT_FALSE(burst.Received(start + 2 * kFetchPaceWindowMs, 5));
    }
}

}  // namespace
