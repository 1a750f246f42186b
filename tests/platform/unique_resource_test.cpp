/*
 * Drives UniqueResource with traits that hold an int, treat negatives as empty and record each
 * closed value in g_closed. The tests can then check which values were closed, and when. Moves
 * hand ownership over without closing. Assignment and reset close the value held before, release
 * gives a value up without closing it, and a self-move keeps the value.
 */
#include "platform/unique_resource.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Shared by every test in this file; the fixture's SetUp empties it so records never carry over
// from one test to the next.
std::vector<int> g_closed;

struct CountedTraits {
  using Type = int;
  // -1 is the empty value, and IsValid rejects every negative, so the tests expect no negative
  // value ever to reach Close.
  static int Invalid() { return -1; }
  static bool IsValid(int value) { return value >= 0; }
  static void Close(int value) { g_closed.push_back(value); }
};
using Counted = UniqueResource<CountedTraits>;

class UniqueResourceTest : public ::testing::Test {
 protected:
  void SetUp() override { g_closed.clear(); }
};

TEST_F(UniqueResourceTest, ClosesOnceWhenOwnershipMoves) {
  {
    Counted a(1);
    Counted b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), 1);
    Counted c;
    c = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_TRUE(c);
    EXPECT_TRUE(g_closed.empty());
  }
  // Three objects held the value in turn, yet it is closed once, when c leaves the scope.
  EXPECT_EQ(g_closed, std::vector<int>{1});
}

TEST_F(UniqueResourceTest, AssignmentAndResetCloseTheOldValue) {
  Counted a(1);
  Counted b(2);
  a = std::move(b);
  // Moving b into a closes a's old value 1 at once, and 2 now lives in a.
  EXPECT_EQ(g_closed, std::vector<int>{1});
  a.reset(3);
  EXPECT_EQ(g_closed, (std::vector<int>{1, 2}));
  a.reset();
  EXPECT_EQ(g_closed, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(a);
}

TEST_F(UniqueResourceTest, ReleaseAndInvalidValuesCloseNothing) {
  {
    Counted a(7);
    EXPECT_EQ(a.release(), 7);
    EXPECT_FALSE(a);
    Counted invalid(-1);
    EXPECT_FALSE(invalid);
  }
  EXPECT_TRUE(g_closed.empty());
}

TEST_F(UniqueResourceTest, SelfMoveKeepsTheValueOpen) {
  Counted a(5);
  Counted& same = a;
  // A self-move through a reference must neither close 5 nor leave a empty.
  a = std::move(same);
  EXPECT_EQ(a.get(), 5);
  EXPECT_TRUE(g_closed.empty());
}

}  // namespace
