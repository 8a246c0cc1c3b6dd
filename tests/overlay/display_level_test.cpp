/*
 * Checks a level that holds one value or none: get_or returns its argument while none exists, the
 * first create_if_absent fixes the value until set or drop, and values are clamped to 0 .. 10.
 */
#include "overlay/display_level.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(Shared_display_level, IsCreatedOnceAndClampedToItsRange) {
  Shared_display_level level;
  EXPECT_FALSE(level.exists());
  EXPECT_EQ(level.get_or(10), 10);
  EXPECT_TRUE(level.create_if_absent(12));
  EXPECT_EQ(level.get_or(0), 10);
  EXPECT_FALSE(level.create_if_absent(3));  // a later creation keeps the value
  EXPECT_EQ(level.get_or(0), 10);
  level.set(-4);
  EXPECT_EQ(level.get_or(10), 0);
  level.drop();
  EXPECT_FALSE(level.exists());
  EXPECT_TRUE(level.create_if_absent(5));
  EXPECT_EQ(level.get_or(10), 5);
}

TEST(Shared_display_level, ConcurrentCreatorsAgreeOnOneValue) {
  Shared_display_level level;
  std::vector<std::thread> creators;
  // Holds int, not bool: each thread writes its own element, while the packed bits of a
  // vector<bool> would make those writes a data race.
  std::vector<int> created(8, 0);
  for (int i = 0; i < 8; ++i) {
    creators.emplace_back(
        [&level, &created, i] { created[i] = level.create_if_absent(i) ? 1 : 0; });
  }
  for (auto& t : creators) t.join();
  int winners = 0;
  int winner = -1;
  for (int i = 0; i < 8; ++i) {
    if (created[i] != 0) {
      ++winners;
      winner = i;
    }
  }
  EXPECT_EQ(winners, 1);
  EXPECT_EQ(level.get_or(-1), winner);
}

}  // namespace
