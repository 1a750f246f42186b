// The processed list against a plain vector searched from end to end: same answers, same order,
// whatever mix of loaded entries, repeats and appends.
#include "update/manifest_processed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Reference answer: a plain scan from index start to the end; a start past the end is clamped to
// the size, so it finds nothing.
bool ReferenceContainsFrom(const std::vector<std::string>& entries, const std::string& line, std::size_t start) {
    return std::find(entries.begin() + std::min(start, entries.size()), entries.end(), line) != entries.end();
}

TEST(ProcessedList, AnswersLikeALinearSearch) {
    // Fixed seed, so every run replays the same lines, starts and appends.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        ProcessedList list;
        std::vector<std::string> reference;
        // A history with repeats, loaded the way LoadHistory fills it.
        const int loaded = static_cast<int>(random() % 3000);
        for (int i = 0; i < loaded; ++i) {
            const std::string line = "file: " + std::to_string(random() % 500) + " f.dat";
            // Pushed straight into Entries() like a loaded history, then indexed by one
            // IndexNewEntries call before the first lookup.
            list.Entries().push_back(line);
            reference.push_back(line);
        }
        list.IndexNewEntries();
        // Entries from this index on are the ones added during the pass, so ContainsFrom with it
        // answers whether a line was seen in this pass alone.
        const std::size_t localStart = list.Size();
        for (int step = 0; step < 4000; ++step) {
            const std::string line = "file: " + std::to_string(random() % 1500) + " f.dat";
            // Starts range up to size + 1, one past the end, so the clamp is exercised too.
            const std::size_t start = random() % (reference.size() + 2);
            ASSERT_EQ(list.Contains(line), ReferenceContainsFrom(reference, line, 0)) << line;
            ASSERT_EQ(list.ContainsFrom(line, start), ReferenceContainsFrom(reference, line, start)) << line << " @" << start;
            ASSERT_EQ(list.ContainsFrom(line, localStart), ReferenceContainsFrom(reference, line, localStart));
            if (random() % 2 == 0) {
                list.Add(line);
                reference.push_back(line);
            }
        }
        ASSERT_EQ(list.Entries(), reference);
    }
}

TEST(ProcessedList, EmptyListContainsNothing) {
    ProcessedList list;
    EXPECT_FALSE(list.Contains(""));
    EXPECT_FALSE(list.Contains("file: 1 a"));
    EXPECT_FALSE(list.ContainsFrom("file: 1 a", 0));
}

TEST(ProcessedList, ComparesByteForByte) {
    ProcessedList list;
    list.Add("file: 7 a.dat");
    EXPECT_TRUE(list.Contains("file: 7 a.dat"));
    EXPECT_FALSE(list.Contains("file:  7 a.dat"));
    EXPECT_FALSE(list.Contains("file: 7 A.dat"));
    EXPECT_FALSE(list.Contains("file: 7 a.dat "));
    // The trailing NUL is part of the string, so it differs from the stored line.
    EXPECT_FALSE(list.Contains(std::string("file: 7 a.dat\0", 14)));
}

// "file: 1 a" sits at indexes 0 and 2, so a search from 2 still finds it and one from 3 does not;
// the later Add lands at index 3, which a search from 3 includes.
TEST(ProcessedList, RepeatedHistoryLineStillCountsOnlyBeforeTheLocalStart) {
    ProcessedList list;
    list.Entries() = {"file: 1 a", "file: 2 b", "file: 1 a"};
    list.IndexNewEntries();
    EXPECT_TRUE(list.Contains("file: 1 a"));
    EXPECT_TRUE(list.ContainsFrom("file: 1 a", 2));
    EXPECT_FALSE(list.ContainsFrom("file: 1 a", 3));
    list.Add("file: 3 c");
    EXPECT_TRUE(list.ContainsFrom("file: 3 c", 3));
    EXPECT_FALSE(list.ContainsFrom("file: 2 b", 3));
}

TEST(ProcessedList, GrowsPastManyEntries) {
    ProcessedList list;
    for (int i = 0; i < 300000; ++i) list.Add("file: " + std::to_string(i) + " x");
    // Line i sits at index i, so each search starting exactly there checks that the start index is
    // inclusive.
    for (int i = 0; i < 300000; i += 997) ASSERT_TRUE(list.ContainsFrom("file: " + std::to_string(i) + " x", i));
    EXPECT_FALSE(list.Contains("file: 300000 x"));
    EXPECT_EQ(list.Size(), 300000u);
}

}  // namespace
