/*
 * Checks str2int on a leading number, overflow in both directions, text without digits and a null
 * pointer.
 */
#include <gtest/gtest.h>

#include "host/tagparse.h"

TEST(Str2int, ReadsLikeAtoiAndSaturates) {
  EXPECT_EQ(str2int(" 42abc"), 42);
  EXPECT_EQ(str2int("99999999999999999999"), 2147483647);
  EXPECT_EQ(str2int("-99999999999999999999"), -2147483647 - 1);
  EXPECT_EQ(str2int("x"), 0);
  EXPECT_EQ(str2int(static_cast<const char*>(nullptr)), 0);
}
