// The line format of the information text and the checked printf part of
// its fields: what each field shows, and that no configured format can make
// the number formatter read or write memory.
#include "info/line_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "host/attribute_value.h"
#include "info/number_format.h"

namespace {

// Sets the type explicitly, which the date and long text fields need because the type decides how
// they are filtered.
Attribute_value typed(const std::string& text, int type) {
  Attribute_value value;
  value.put_string(text, type);
  return value;
}

// One printf format with a value. The format is a std::string, not a C string, so that a row can
// hold a NUL byte inside it.
struct Number_case {
  std::string name;
  std::string format;
  // Its type decides which conversions fit: %d is accepted for 7 but refused for 40.0.
  Attribute_value value;
  bool accepted;
  std::string expected;  // the text when accepted, a word of the error when refused
};

// Shows the row name in failure messages in place of raw bytes.
void PrintTo(const Number_case& c, std::ostream* os) { *os << c.name; }

class Number_format : public ::testing::TestWithParam<Number_case> {};

// Exactly one of the two outputs is filled: an accepted format leaves the error empty, a refused
// one leaves the text empty and names the cause.
TEST_P(Number_format, ShowsTheValueOrRefusesTheFormat) {
  const Number_case& c = GetParam();
  std::string text;
  std::string error;
  EXPECT_EQ(format_number(c.format, c.value, text, error), c.accepted) << error;
  if (c.accepted) {
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(error, "");
  } else {
    EXPECT_EQ(text, "");
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

// Each conversion alone would suit the integer 5. Together they would make printf read 99
// arguments that were not passed.
std::string hundred_conversions() {
  std::string format;
  for (int i = 0; i < 100; ++i) format += "%d ";
  return format;
}

// Some results need a second look. 2.25 is exact in binary, so %.1f meets a tie and rounds to the
// even digit, 2.2. In [-0001.50] the sign counts towards the width of 8. With a plain %hd, 70000
// would be cut to 70000 - 65536 = 4464. The ULONG_MAX row expects 2^64 - 1 and so relies on a
// 64-bit unsigned long.
INSTANTIATE_TEST_SUITE_P(
    Cases, Number_format,
    ::testing::Values(
        Number_case{"double_no_decimals", "%.0f", 400.0, true, "400"},
        Number_case{"text_around", "W: %.1f mm", 2.25, true, "W: 2.2 mm"},
        Number_case{"percent_literal", "%.0f%%", 55.0, true, "55%"},
        Number_case{"flags_width", "[%+08.2f]", -1.5, true, "[-0001.50]"},
        Number_case{"float_value", "%g", 1.5f, true, "1.5"},
        Number_case{"int_value", "%d", 7, true, "7"}, Number_case{"hex", "%#x", 255, true, "0xff"},
        // Every integer is passed at its full width, whatever the modifier.
        Number_case{"long_value_with_plain_d", "%d", 9000000000L, true, "9000000000"},
        Number_case{"short_modifier_shows_whole", "%hd", 70000, true, "70000"},
        Number_case{"huge_unsigned_long", "%d", ULONG_MAX, true, "18446744073709551615"},
        Number_case{"long_double_modifier", "%Lf", 0.5, true, "0.500000"},
        // Refused: what would read or write memory, or not fit the value.
        Number_case{"writes_memory", "%n", 3, false, "%n"},
        Number_case{"text_conversion_on_number", "%s", 40.0, false, "%s"},
        Number_case{"character", "%c", 65, false, "%c"},
        Number_case{"pointer", "%p", 1, false, "%p"},
        Number_case{"width_from_argument", "%*d", 5, false, "%*"},
        Number_case{"precision_from_argument", "%.*f", 5.0, false, "%.*"},
        Number_case{"positional", "%1$d", 5, false, "%1$"},
        Number_case{"two_conversions", "%d %d", 5, false, "more than one"},
        Number_case{"hundred_conversions", hundred_conversions(), 5, false, "more than one"},
        Number_case{"no_conversion", "mm", 5, false, "no conversion"},
        Number_case{"empty", "", 5.0, false, "no conversion"},
        Number_case{"unfinished", "W: %", 5.0, false, "unfinished"},
        Number_case{"integer_conversion_on_double", "%d", 40.0, false, "floating-point"},
        Number_case{"floating_conversion_on_int", "%f", 40, false, "integer"},
        Number_case{"huge_width", "%999999999d", 5, false, "width"},
        Number_case{"huge_precision", "%.1000f", 5.0, false, "precision"},
        Number_case{"nul_byte", std::string("%d\0%n", 5), 5, false, "NUL"},
        Number_case{"text_value", "%s", "abc", false, "no number"}),
    [](const ::testing::TestParamInfo<Number_case>& info) { return info.param.name; });

// 1e300 has 301 digits before the point, so the full text would take 301 + 1 + 127 = 429
// characters. It is cut to max_number_text and still counts as accepted, unlike the precision of
// 1000 in the table, which is refused outright.
TEST(Number_format_bound, LongOutputIsCutAtTheBuffer) {
  std::string text;
  std::string error;
  ASSERT_TRUE(format_number("%.127f", 1e300, text, error)) << error;
  EXPECT_EQ(text.size(), max_number_text);
  EXPECT_EQ(text.substr(0, 4), "1000");
}

// One line format with its expansion. A field reads [name,printf part,characters to
// remove,delimiters,template]; parts left out at the end may be omitted, and the template, being
// last, may contain commas itself.
struct Line_case {
  std::string name;
  std::string format;
  std::string expected;
};

void PrintTo(const Line_case& c, std::ostream* os) { *os << c.name; }

// The fields of the cases below.
const std::map<std::string, Attribute_value>& field_values() {
  // Built once on first use and then shared unchanged by all cases. Numbers are stored as double
  // or int to match the conversions that the formats apply to them.
  static const std::map<std::string, Attribute_value> values = {
      {"pn", "DOE^JOHN"},
      {"addr", "Main St. 1^^Springfield ^US"},
      {"w", 400.0},
      {"c", 40.0},
      {"n", 7},
      {"date", typed("20240131", Attribute_value::date_type)},
      {"comment", typed("a, b", Attribute_value::long_text_type)},
      {"comma", "x,y"},
  };
  return values;
}

// An unknown name gives an unset value, which expands to nothing. The name is turned into a
// std::string because this map cannot be searched with a string_view.
Attribute_value lookup(std::string_view name) {
  const auto it = field_values().find(std::string(name));
  return it != field_values().end() ? it->second : Attribute_value();
}

class Line_format : public ::testing::TestWithParam<Line_case> {};

// No row may report a problem; a missing field or an unfinished one is not an error but simply
// shows nothing.
TEST_P(Line_format, ExpandsAsTheRulesSay) {
  const Line_case& c = GetParam();
  std::vector<std::string> problems;
  EXPECT_EQ(expand_line_format(c.format, lookup, &problems), c.expected);
  // The message is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(problems.empty()) << problems.front();
}

// With ^ as delimiter DOE^JOHN has the tokens DOE and JOHN, so $(2) $(1) gives JOHN DOE and $(-1)
// counts from the end. Empty tokens are skipped: in the address, Springfield is token 2 although
// two delimiters precede it. Without delimiters each character is a token, so $(1)$(-1) gives DN.
// Removing 0 leaves the date 20240131 whole, while the comma does vanish from the long text. A
// backslash in a template makes the rest literal.
INSTANTIATE_TEST_SUITE_P(
    Cases, Line_format,
    ::testing::Values(Line_case{"name_reordered", "[pn,,,^,$(2) $(1)]", "JOHN DOE"},
                      Line_case{"literal_text_around", "Patient: [pn,,,^,$(2) $(1)]!",
                                "Patient: JOHN DOE!"},
                      Line_case{"window_line", "W: [w,%.0f] C: [c,%.0f]", "W: 400 C: 40"},
                      Line_case{"integer", "Image [n,%d]", "Image 7"},
                      Line_case{"text_whole", "[pn]", "DOE^JOHN"},
                      Line_case{"remove_characters", "[pn,,^ ]", "DOEJOHN"},
                      Line_case{"remove_escaped_comma", "[comma,,\\,]", "xy"},
                      Line_case{"last_token", "[pn,,,^,$(-1)]", "JOHN"},
                      Line_case{"first_token_from_end", "[pn,,,^,$(-2)]", "DOE"},
                      Line_case{"token_beyond_count", "[pn,,,^,<$(3)>]", "<>"},
                      Line_case{"token_zero", "[pn,,,^,<$(0)>]", "<>"},
                      Line_case{"empty_tokens_skipped", "[addr,,,^,$(2)|$(3)]", "Springfield |US"},
                      Line_case{"character_without_delimiters", "[pn,,,,$(1)$(-1)]", "DN"},
                      Line_case{"whole_unfiltered", "[pn,,^,,$()]", "DOE^JOHN"},
                      Line_case{"whole_filtered", "[pn,,^,,$(-)]", "DOEJOHN"},
                      Line_case{"other_characters_ignored", "[pn,,,^,$(x2y)]", "JOHN"},
                      Line_case{"dollar_before_other", "[pn,,,^,$$$1]", "$1"},
                      Line_case{"template_keeps_commas", "[pn,,,^,$(2), $(1)]", "JOHN, DOE"},
                      Line_case{"template_literal_tail", "[pn,,,^,$(1)\\$(2)]", "DOE$(2)"},
                      Line_case{"literal_tail_takes_bracket", "[pn,,,^,$(1)\\]]", "DOE]"},
                      Line_case{"date_as_it_is", "[date,,0]", "20240131"},
                      Line_case{"long_text_filtered", "[comment,,\\,]", "a b"},
                      Line_case{"missing_field_is_empty", "ID: [id]|", "ID: |"},
                      Line_case{"missing_field_with_template", "<[id,,,^,$(1)]>", "<>"},
                      Line_case{"escaped_bracket_outside", "\\[pn\\] [n,%d]", "[pn] 7"},
                      Line_case{"closing_bracket_outside", "a]b", "a]b"},
                      Line_case{"unfinished_field_ends_the_line", "x [pn,,,^,$(1)", "x "},
                      Line_case{"unfinished_reference", "[pn,,,^,a$(1]b", "ab"},
                      Line_case{"trailing_backslash", "ab\\", "ab"}),
    [](const ::testing::TestParamInfo<Line_case>& info) { return info.param.name; });

// A refused field expands to nothing, but the text around it and the later fields still appear.
// Problems are listed in the order of the fields: the first names the field w, the second shows
// the conversion %s.
TEST(Line_format_problems, RefusedPrintfPartsShowNothingAndAreReported) {
  std::vector<std::string> problems;
  EXPECT_EQ(expand_line_format("W: [w,%n] C: [c,%s] N: [n,%d]", lookup, &problems), "W:  C:  N: 7");
  // Both entries are read below, so a wrong count must end the test here.
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("\"w\""), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("%s"), std::string::npos) << problems[1];
}

// Each of the 2000 fields expands to the 8 characters of DOE^JOHN, 16000 in all, and the result
// must be cut to exactly max_line_text. The list of problems is left out here, as it is optional.
TEST(Line_format_bound, ExpansionStopsAtTheLineLimit) {
  std::string format;
  for (int i = 0; i < 2000; ++i) format += "[pn,,,,$()]";
  EXPECT_EQ(expand_line_format(format, lookup).size(), max_line_text);
}

}  // namespace
