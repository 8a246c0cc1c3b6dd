// str2int and the escaping of free text for storage.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <string>

#include "host/tagparse.h"

namespace {

struct Int_case {
  const char* name;
  // A std::string rather than a C string, so that a case can hold a NUL.
  std::string text;
  int expected;
  bool atoi_defined;  // within the int range, so atoi must agree
};

class Str2int : public testing::TestWithParam<Int_case> {};

TEST_P(Str2int, ReadsLikeAtoiAndSaturates) {
  const Int_case& c = GetParam();
  EXPECT_EQ(str2int(std::string_view(c.text)), c.expected);
  // The pointer overload ends at the first NUL, so for a text with one the reference is what the
  // view overload gives for the part before it.
  EXPECT_EQ(str2int(c.text.c_str()), c.text.find('\0') == std::string::npos
                                         ? c.expected
                                         : str2int(std::string_view(c.text.c_str())));
  // atoi has undefined behaviour when the number does not fit an int, so it is called only for the
  // cases marked for it.
  if (c.atoi_defined) {
    EXPECT_EQ(std::atoi(c.text.c_str()), c.expected);
  }
}

// AboveMax and BelowMin are one past the limits, the smallest overflow there is. In EmbeddedNul
// the literal is split after \0 because "\034" would be read as one octal escape; the length 5
// covers 1, 2, NUL, 3 and 4.
INSTANTIATE_TEST_SUITE_P(
    Texts, Str2int,
    testing::Values(Int_case{"Plain", "42", 42, true}, Int_case{"Zero", "0", 0, true},
                    Int_case{"LeadingBlanks", " \t\n\v\f\r17", 17, true},
                    Int_case{"TrailingText", "42abc", 42, true},
                    Int_case{"Negative", "-17x", -17, true}, Int_case{"Plus", "+5", 5, true},
                    Int_case{"LeadingZeros", "  007", 7, true}, Int_case{"Hex", "0x1A", 0, true},
                    Int_case{"Empty", "", 0, true}, Int_case{"NoDigits", "abc", 0, true},
                    Int_case{"SignThenBlank", "- 5", 0, true}, Int_case{"TwoSigns", "+-5", 0, true},
                    Int_case{"BlankInside", "1 2", 1, true},
                    Int_case{"Max", "2147483647", INT_MAX, true},
                    Int_case{"Min", "-2147483648", INT_MIN, true},
                    Int_case{"AboveMax", "2147483648", INT_MAX, false},
                    Int_case{"BelowMin", "-2147483649", INT_MIN, false},
                    Int_case{"Huge", "99999999999999999999999999999", INT_MAX, false},
                    Int_case{"HugeNegative", "-99999999999999999999999999999", INT_MIN, false},
                    Int_case{"EmbeddedNul",
                             std::string("12\0"
                                         "34",
                                         5),
                             12, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Str2int, NullTextGivesZero) { EXPECT_EQ(str2int(static_cast<const char*>(nullptr)), 0); }

bool is_secure(const std::string& text) {
  // Unsigned matters: as a signed char, bytes from 0x80 up would be negative and fail the test for
  // control bytes.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f || c == '<' || c == '>' || c == '&') return false;
  return true;
}

TEST(Tp_secure, EveryByteRoundTrips) {
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
  const std::string secure = Tagparse::make_tp_secure_s(all_bytes);
  EXPECT_TRUE(is_secure(secure)) << secure;
  // The text includes the percent sign, which starts an escape, so it has to be escaped itself to
  // come back.
  EXPECT_EQ(Tagparse::restore_tp_secure_s(secure), all_bytes);
}

TEST(Tp_secure, TextThatNeedsNoEscapeStaysAsItIs) {
  // The high bytes must stay as they are too, not only plain ASCII.
  const std::string text = "Left breast, 12 mm \xb0 \xb2 (note)";
  EXPECT_EQ(Tagparse::make_tp_secure_s(text), text);
  EXPECT_EQ(Tagparse::restore_tp_secure_s(text), text);
}

TEST(Tp_secure, RandomTextsRoundTripAlsoThroughARecordText) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 500; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) {
      // Bias toward the bytes that matter: the escape byte and hex digits.
      const int pick = static_cast<int>(random() % 4);
      // A quarter of the picks is a percent sign, a quarter one of 0, a and F, and half any byte.
      // Texts such as "%0a" thus turn up often, and restoring would change them if their percent
      // sign had been left alone.
      text += pick == 0 ? '%' : pick == 1 ? "0aF"[random() % 3] : static_cast<char>(byte(random));
    }
    const std::string secure = Tagparse::make_tp_secure_s(text);
    ASSERT_TRUE(is_secure(secure));
    ASSERT_EQ(Tagparse::restore_tp_secure_s(secure), text) << "round " << round;

    // Second stage: the escaped text also has to pass through the tree's own writer and parser.
    Tagparse tree;
    tree.add_tag("text", secure);
    std::string written;
    tree.write_string(written, 0, '\n');
    Tagparse back;
    ASSERT_TRUE(back.parse(written));
    // tag_value gives a C string, which is enough here because the escaped form holds no NUL.
    ASSERT_EQ(Tagparse::restore_tp_secure_s(back.tag_value("text")), text);
  }
}

TEST(Tp_secure, RestoreKeepsWhatIsNoEscape) {
  // Only a percent sign with two hex digits after it is an escape: "%4" is too short and "%G1" has
  // a letter that is no digit. A doubled percent sign is not reduced to one either.
  for (const char* text : {"%", "100%", "%4", "%zz", "%%", "a%G1"})
    EXPECT_EQ(Tagparse::restore_tp_secure_s(text), text) << text;
}

}  // namespace
