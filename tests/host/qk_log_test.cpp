/*
 * Follows a log message from its parts to its destination. The severity picks the word between
 * caller and text, a time stamp and thread id go in front, and the line lands on the error stream
 * unless the system log is open. The pure formatting functions are checked on fixed input, while
 * the tests that really log read the stream back through Log_capture. The last level and the open
 * system log are global state, so the order of calls within a test matters.
 */
#include "host/qk_log.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "tests/support/log_capture.h"

namespace {

struct Text_case {
  const char* name;
  int level;
  const char* expected;
};

class Qk_log_text : public testing::TestWithParam<Text_case> {};

TEST_P(Qk_log_text, NamesTheSeverity) {
  EXPECT_EQ(qk_log_text(GetParam().level, "Reject_icon_overlay::set_reject_icon_overlay_style",
                        "no icon"),
            GetParam().expected);
}

// Level 5 adds no word, so the caller and the text are joined by a single dash.
INSTANTIATE_TEST_SUITE_P(
    Levels, Qk_log_text,
    testing::Values(
        Text_case{"Error", 3,
                  "Reject_icon_overlay::set_reject_icon_overlay_style - ERROR - no icon"},
        Text_case{"Warning", 4,
                  "Reject_icon_overlay::set_reject_icon_overlay_style - WARNING - no icon"},
        Text_case{"Notice", 5, "Reject_icon_overlay::set_reject_icon_overlay_style - no icon"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Qk_log_line, FormatsTheStampThreadAndText) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so the field holds 124 here and month 2
  // prints as 03.
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;  // March
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 8;
  t.tm_sec = 9;
  EXPECT_EQ(qk_log_line(t, 12, 4321, "A::b - ERROR - x"),
            "2024-03-05 07:08:09.012 T4321 A::b - ERROR - x");
  // Gives tm_year -1895, which must still print as four digits, 0005. The empty text below leaves
  // the blank after T0 in place.
  t.tm_year = 5 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 31;
  t.tm_hour = 23;
  t.tm_min = 59;
  t.tm_sec = 59;
  EXPECT_EQ(qk_log_line(t, 999, 0, ""), "0005-12-31 23:59:59.999 T0 ");
}

struct Escape_case {
  const char* name;
  std::string text;
  std::string expected;
};

class Qk_escape : public testing::TestWithParam<Escape_case> {};

TEST_P(Qk_escape, EscapesPercentAndUnprintableBytes) {
  EXPECT_EQ(qk_escape_for_system_log(GetParam().text), GetParam().expected);
}

// Percent signs are doubled, and control bytes, NUL and 0x7f become a backslash, x and two hex
// digits, so a tab gives \x09. Bytes such as 0xb0 pass unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, Qk_escape,
    testing::Values(Escape_case{"Plain", "A::b - ERROR - no pipe", "A::b - ERROR - no pipe"},
                    Escape_case{"Percent", "100% %s %n", "100%% %%s %%n"},
                    Escape_case{"Controls", "a\tb\nc\x01", "a\\x09b\\x0ac\\x01"},
                    Escape_case{"Nul", std::string("a\0b", 3), "a\\x00b"},
                    Escape_case{"Delete", "\x7f", "\\x7f"},
                    Escape_case{"HighBytesKept", "12 \xb0 \xb2", "12 \xb0 \xb2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Qk_log, StoresTheLevelFirst) {
  Log_capture capture;
  // The level goes down, up and down again, so the stored value has to be the latest one and not
  // the highest or lowest seen.
  for (int level : {4, 3, 5, 4}) {
    qk_log(level, "A::b", "x");
    EXPECT_EQ(qk_get_global_log_level(), level);
  }
}

TEST(Qk_log, WritesOneStampedLinePerMessageOnTheErrorStream) {
  Log_capture capture;
  // The percent signs must come out as they went in, since qk_log takes finished text and not a
  // format.
  qk_log(qk_log_level::error, "Line_overlay::button_press", "no pipeline 100% %s");
  qk_log(qk_log_level::warning, "Circle_overlay::restore_state", "no radius");
  qk_log(qk_log_level::notice, "Im_info_overlay::set", "hello");
  const auto lines = capture.lines();
  // Has to be fatal, because the lines are indexed below.
  ASSERT_EQ(lines.size(), 3u);
  const std::string thread = std::to_string(static_cast<unsigned long>(syscall(SYS_gettid)));
  const std::regex stamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} T)" + thread + " ");
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_search(line, stamp)) << line;
  EXPECT_EQ(Log_capture::strip_prefix(lines[0]),
            "Line_overlay::button_press - ERROR - no pipeline 100% %s");
  EXPECT_EQ(Log_capture::strip_prefix(lines[1]),
            "Circle_overlay::restore_state - WARNING - no radius");
  EXPECT_EQ(Log_capture::strip_prefix(lines[2]), "Im_info_overlay::set - hello");
}

TEST(Qk_log, FormattedMessagesAreBoundedTo4KiB) {
  Log_capture capture;
  qk_logf(qk_log_level::warning, "A::b", "%d of %s", 3, "four");
  const std::string long_text(10000, 'x');
  qk_logf(qk_log_level::error, "A::b", "%s", long_text.c_str());
  const auto texts = capture.texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "A::b - WARNING - 3 of four");
  // Of the 10000 characters 4095 remain, which with a terminating NUL make 4096 bytes. The limit
  // covers the message alone; the caller and severity come on top.
  EXPECT_EQ(texts[1], "A::b - ERROR - " + std::string(4095, 'x'));
}

TEST(Qk_log, OpenSystemLogTakesTheMessagesOffTheErrorStream) {
  Log_capture capture;
  // The identity may be a temporary: the log keeps its own copy.
  qk_open_system_log(std::string("liboverlay_test").c_str());
  EXPECT_TRUE(qk_system_log_is_open());
  qk_log(qk_log_level::warning, "A::b", "to the system log 100%");
  // The level is stored also when the message goes to the system log.
  EXPECT_EQ(qk_get_global_log_level(), qk_log_level::warning);
  // Without closing, the next message would not reach the stream, nor would those of later tests
  // in the same process.
  qk_close_system_log();
  EXPECT_FALSE(qk_system_log_is_open());
  qk_log(qk_log_level::error, "A::b", "back on the stream");
  EXPECT_EQ(capture.texts(), std::vector<std::string>{"A::b - ERROR - back on the stream"});
}

}  // namespace
