/*
 * Puts text, constructor arguments and numbers into a value that carries its own type, then checks
 * what comes back. A table of texts and type codes feeds one parameterised test, which covers the
 * limits of the number types and the texts that must be refused. Two plain tests follow, one for
 * the type each constructor argument selects and one for reading a number as another kind.
 * Equality includes the type, so the type checks and the value checks support each other.
 */
#include "host/attribute_value.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A refused row has an empty read_back, because a failed put must leave the value unset and an
// unset value reads as empty text.
struct Put_case {
  std::string name;
  std::string text;
  int type;
  bool stored;
  std::string read_back;  // get_string after a successful put
};

// GoogleTest finds this overload by argument type and prints the row's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const Put_case& c, std::ostream* os) { *os << c.name; }

std::vector<Put_case> put_cases() {
  using V = Attribute_value;
  // Limits are tested from both sides where it matters: "-128" fits int8, "-129" does not. Numbers
  // may have blanks around them and a plus sign, so " 65535 " reads back as "65535", but trailing
  // text or an inner blank refuses the whole input. Text keeps its blanks. The long rows need a
  // 64-bit long.
  return {
      {"int8_low", "-128", V::int8_type, true, "-128"},
      {"int8_too_low", "-129", V::int8_type, false, ""},
      {"uint8_high", "255", V::uint8_type, true, "255"},
      {"uint8_negative", "-1", V::uint8_type, false, ""},
      {"int16_too_high", "32768", V::int16_type, false, ""},
      {"uint16_padded", " 65535 ", V::uint16_type, true, "65535"},
      {"uint16_too_high", "65536", V::uint16_type, false, ""},
      {"int32_plus_sign", "+42", V::int32_type, true, "42"},
      {"int32_too_high", "2147483648", V::int32_type, false, ""},
      {"uint32_high", "4294967295", V::uint32_type, true, "4294967295"},
      {"long_low", "-9223372036854775808", V::long_type, true, "-9223372036854775808"},
      {"ulong_high", "18446744073709551615", V::ulong_type, true, "18446744073709551615"},
      {"ulong_too_high", "18446744073709551616", V::ulong_type, false, ""},
      {"ulong_negative", "-1", V::ulong_type, false, ""},
      {"integer_with_fraction", "1.5", V::int32_type, false, ""},
      {"integer_trailing_text", "12abc", V::int32_type, false, ""},
      {"double", "-0.6", V::double_type, true, "-0.6"},
      {"double_exponent", "+1.5e3", V::double_type, true, "1500"},
      {"double_inner_blank", "1 2", V::double_type, false, ""},
      {"double_empty", "   ", V::double_type, false, ""},
      {"double_infinite", "inf", V::double_type, false, ""},
      {"double_nan", "nan", V::double_type, false, ""},
      {"double_overflow", "1e999", V::double_type, false, ""},
      {"double_double_sign", "+-1", V::double_type, false, ""},
      {"float_rounded", "0.1", V::float_type, true, "0.1"},
      {"float_overflow", "1e39", V::float_type, false, ""},
      {"text_kept_whole", " a\\b ", V::text_type, true, " a\\b "},
      {"date_text", "20240131", V::date_type, true, "20240131"},
      {"long_text", "line\r\nline", V::long_text_type, true, "line\r\nline"},
      {"unused_type", "x", 12, false, ""},
      {"negative_type", "1", -1, false, ""},
      {"type_beyond_texts", "x", 17, false, ""},
  };
}

class Attribute_value_put : public ::testing::TestWithParam<Put_case> {};

TEST_P(Attribute_value_put, StoresWholeValuesOfTheType) {
  const Put_case& c = GetParam();
  // Starting from a set int32 shows that a refused put clears the old value; without clearing, the
  // type would still be int32 and the text "3".
  Attribute_value value = 3;
  EXPECT_EQ(value.put_string(c.text, c.type), c.stored ? 1 : 0);
  EXPECT_EQ(value.get_type(), c.stored ? c.type : Attribute_value::unset_type);
  EXPECT_EQ(value.get_string(), c.read_back);
}

INSTANTIATE_TEST_SUITE_P(Table, Attribute_value_put, ::testing::ValuesIn(put_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(Attribute_value_types, ConstructorsGiveTheirTypes) {
  EXPECT_EQ(Attribute_value().get_type(), Attribute_value::unset_type);
  EXPECT_EQ(Attribute_value(1).get_type(), Attribute_value::int32_type);
  EXPECT_EQ(Attribute_value(1u).get_type(), Attribute_value::uint32_type);
  EXPECT_EQ(Attribute_value(1L).get_type(), Attribute_value::long_type);
  EXPECT_EQ(Attribute_value(1UL).get_type(), Attribute_value::ulong_type);
  EXPECT_EQ(Attribute_value(1.0f).get_type(), Attribute_value::float_type);
  EXPECT_EQ(Attribute_value(1.0).get_type(), Attribute_value::double_type);
  EXPECT_EQ(Attribute_value("a").get_type(), Attribute_value::text_type);
  EXPECT_EQ(Attribute_value(std::string("a")).get_type(), Attribute_value::text_type);
  // A null text pointer gives an unset value, not an empty text.
  EXPECT_FALSE(Attribute_value(static_cast<const char*>(nullptr)).is_set());
  // Same number, different types: different values.
  EXPECT_NE(Attribute_value(2), Attribute_value(2.0));
}

// Fractions are cut towards zero, so -2.9 gives -2. Numbers outside the target's range stop at its
// nearest limit: -1 becomes 0 as unsigned, and ULONG_MAX becomes LONG_MAX as signed. Text is not
// parsed, so "12" read as a number gives 0.
TEST(Attribute_value_numbers, ConvertAndSaturate) {
  EXPECT_EQ(Attribute_value(-2.9).get_long(), -2);
  EXPECT_EQ(Attribute_value(1e300).get_long(), LONG_MAX);
  EXPECT_EQ(Attribute_value(-1).get_ulong(), 0UL);
  EXPECT_EQ(Attribute_value(ULONG_MAX).get_long(), LONG_MAX);
  EXPECT_EQ(Attribute_value(ULONG_MAX).get_double(), static_cast<double>(ULONG_MAX));
  EXPECT_EQ(Attribute_value("12").get_long(), 0);
  EXPECT_EQ(Attribute_value(0.25f).get_string(), "0.25");
  EXPECT_EQ(Attribute_value(2.0f).get_string(), "2");
}

}  // namespace
