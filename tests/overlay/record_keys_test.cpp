/*
 * Checks the helpers that read numbers from an overlay record and the one that writes an integer
 * as text. The readers return whether the key exists, not whether its text is a number: a present
 * key sets the variable, an absent one leaves it alone. The fixture fills one record with good,
 * oversized and meaningless values, and captures the log to tell the readers that warn from the
 * one that stays silent.
 */
#include "overlay/record_keys.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "host/pipe_overlay.h"
#include "host/qk_log.h"
#include "tests/support/log_capture.h"

namespace {

class Record_keys : public testing::Test {
 protected:
  Record_keys() {
    record_m.put_value("x", "42");
    record_m.put_value("big", "99999999999");
    record_m.put_value("small", "-99999999999");
    record_m.put_value("junk", "abc");
    record_m.put_value("r", " 2.5mm");
    record_m.put_value("inf", "1e999");
    record_m.put_value("nan", "nan");
  }
  Pipe_overlay record_m{1};
  Log_capture log_m;
};

TEST_F(Record_keys, ReadsIntegersLikeAtoiSaturating) {
  struct Case {
    const char* key;
    int expected;
  };
  // 99999999999 is beyond INT_MAX, 2147483647, and is clamped to it; the negative value is clamped
  // to INT_MIN. Text without digits gives 0 and still returns true.
  for (const Case& c :
       {Case{"x", 42}, Case{"big", INT_MAX}, Case{"small", INT_MIN}, Case{"junk", 0}}) {
    // No case expects -5, so a variable left unset would be noticed.
    int value = -5;
    EXPECT_TRUE(read_int_key(record_m, c.key, value, "A::b", "no key")) << c.key;
    EXPECT_EQ(value, c.expected) << c.key;
  }
  EXPECT_TRUE(log_m.lines().empty());
}

TEST_F(Record_keys, AnAbsentIntegerLogsTheWarningAndKeepsTheValue) {
  // The caller's value serves as the default and must survive a missing key.
  int value = 17;
  EXPECT_FALSE(read_int_key(record_m, "y1", value, "Line_overlay::restore_state",
                            "Couldn't get y1 from state"));
  EXPECT_EQ(value, 17);
  EXPECT_EQ(log_m.texts(),
            std::vector<std::string>{
                "Line_overlay::restore_state - WARNING - Couldn't get y1 from state"});
  EXPECT_EQ(qk_get_global_log_level(), qk_log_level::warning);
}

TEST_F(Record_keys, AnOptionalIntegerIsReadSilently) {
  int value = 3;
  EXPECT_FALSE(read_optional_int_key(record_m, "missing", value));
  EXPECT_EQ(value, 3);
  // Being optional affects the warning only; an oversized value is clamped as in read_int_key.
  EXPECT_TRUE(read_optional_int_key(record_m, "big", value));
  EXPECT_EQ(value, INT_MAX);
  EXPECT_TRUE(log_m.lines().empty());
}

TEST_F(Record_keys, ReadsDoublesAndGivesZeroForNoNumber) {
  struct Case {
    const char* key;
    double expected;
  };
  // Reading " 2.5mm" skips the blank and stops at the first letter. The text 1e999 overflows a
  // double and nan is no number, so both become 0 and no infinity or NaN reaches the caller.
  for (const Case& c :
       {Case{"r", 2.5}, Case{"x", 42.0}, Case{"junk", 0.0}, Case{"inf", 0.0}, Case{"nan", 0.0}}) {
    double value = -1.0;
    EXPECT_TRUE(read_double_key(record_m, c.key, value, "A::b", "no key")) << c.key;
    EXPECT_EQ(value, c.expected) << c.key;
  }
  double value = 1.25;
  EXPECT_FALSE(read_double_key(record_m, "radius", value, "Circle_overlay::restore_state",
                               "Couldn't get radius from state"));
  EXPECT_EQ(value, 1.25);
  EXPECT_EQ(log_m.texts(),
            std::vector<std::string>{
                "Circle_overlay::restore_state - WARNING - Couldn't get radius from state"});
}

TEST(Record_keys_text, IntegersAreWrittenAsPercentD) {
  EXPECT_EQ(int_text(0), "0");
  EXPECT_EQ(int_text(-5), "-5");
  // INT_MIN has no positive counterpart in an int, so a conversion that negates first would
  // overflow here.
  EXPECT_EQ(int_text(INT_MIN), "-2147483648");
}

}  // namespace
