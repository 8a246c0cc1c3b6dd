/*
 * Checks the lookups that lead from text to image attributes: bracketed DICOM tags, attribute
 * names, value representations, and the short names of mammography views and their modifiers.
 * Functions that fill an output argument return 1 or 0 and must leave the argument alone on
 * failure. Name lookups give an empty result when nothing matches. The view names run as a table,
 * in which each row puts one code through all four functions.
 */
#include "host/attribute_tag.h"

#include <gtest/gtest.h>

#include <string>

#include "host/attribute_value.h"
#include "host/birads.h"

namespace {

TEST(Parse_dicom_tag, ReadsGroupElementAndRepresentation) {
  Attribute_tag tag;
  // The third argument is stored as the value index and the fourth picks the base, 1 for
  // hexadecimal and 0 for decimal. Group and element are packed into one number, the group in the
  // upper 16 bits: 20 and 37 give 0x00200037. In decimal the same tag is 32 and 55.
  ASSERT_EQ(parse_dicom_tag("[20,37,DS]", 3, 1, tag), 1);
  EXPECT_TRUE(tag.is_dicom());
  EXPECT_EQ(tag.get_dicom_tag(), 0x00200037ul);
  EXPECT_EQ(tag.get_vr(), "DS");
  EXPECT_EQ(tag.get_value_index(), 3ul);
  ASSERT_EQ(parse_dicom_tag("[7FE0,0010,OW]", 0, 1, tag), 1);
  EXPECT_EQ(tag.get_dicom_tag(), 0x7fe00010ul);
  // Decimal form.
  ASSERT_EQ(parse_dicom_tag("[32,55,DS]", 0, 0, tag), 1);
  EXPECT_EQ(tag.get_dicom_tag(), 0x00200037ul);
  // The digit a exists only in hexadecimal, so the decimal form is refused.
  EXPECT_EQ(parse_dicom_tag("[20,3a,DS]", 0, 0, tag), 0);
  // 65536 is 0x10000, one more than the 16 bits of a group can hold.
  EXPECT_EQ(parse_dicom_tag("[65536,1,DS]", 0, 0, tag), 0);
}

TEST(Parse_dicom_tag, LeavesTheTagOnFailure) {
  Attribute_tag tag = get_dicom_attribute_tag(8, 0x60, "CS", 0);
  const Attribute_tag before = tag;
  // The pattern must cover the whole text: a missing or doubled bracket, a leading x, another
  // separator, a 0x prefix and a representation of one or three letters all fail.
  for (const char* text : {"[20,37,DS", "[20;37;DS]", "[0x20,37,DS]", "[20,37,D]", "[20,37,DSS]",
                           "[[20,37,DS]]", "x[20,37,DS]"})
    EXPECT_EQ(parse_dicom_tag(text, 0, 1, tag), 0) << text;
  // One check after the loop is enough, because the tag is not reset between the calls and any
  // change would remain.
  EXPECT_EQ(tag, before);
}

TEST(Attribute_tag_names, RegisteredAndNewStyle) {
  const auto registered = Attribute_tag::get_attribute_tag("patient_name");
  ASSERT_TRUE(registered);
  EXPECT_TRUE(registered->is_model());
  EXPECT_EQ(registered->get_name(), "patient_name");
  // Registered names are matched with their case.
  EXPECT_FALSE(Attribute_tag::get_attribute_tag("Patient_Name"));
  // Each lookup refuses the other's form: a dotted name is unknown here, and a name without a dot
  // is refused by get_new_style_attribute.
  EXPECT_FALSE(Attribute_tag::get_attribute_tag("study.date"));
  const auto new_style = get_new_style_attribute("study.date");
  ASSERT_TRUE(new_style);
  EXPECT_EQ(new_style->get_name(), "study.date");
  EXPECT_FALSE(get_new_style_attribute("patient_name"));
  // The form with a dot is right, so it is the length of 131 characters that makes this fail.
  EXPECT_FALSE(get_new_style_attribute(std::string(129, 'a') + ".b"));
}

TEST(Vr_value_type, TextsNumbersAndNoTextForm) {
  // DS holds a number written as text, yet its values are handled as double.
  EXPECT_EQ(get_vr_value_type("DS"), Attribute_value::double_type);
  EXPECT_EQ(get_vr_value_type("FL"), Attribute_value::float_type);
  EXPECT_EQ(get_vr_value_type("SS"), Attribute_value::int16_type);
  EXPECT_EQ(get_vr_value_type("UL"), Attribute_value::uint32_type);
  EXPECT_EQ(get_vr_value_type("TM"), Attribute_value::time_type);
  EXPECT_EQ(get_vr_value_type("LT"), Attribute_value::long_text_type);
  // A sequence has no value type and gives 0, the same as the unknown ZZ below, so 0 does not tell
  // the two apart.
  EXPECT_EQ(get_vr_value_type("SQ"), 0);
  EXPECT_EQ(get_vr_value_type("ZZ"), 0);
}

TEST(Get_attribute_value, NeedsAnImageAndADicomTag) {
  // Starts at 1 so that a failing call that wrote to its output would be noticed at the end.
  Attribute_value value = 1;
  EXPECT_EQ(get_attribute_value(nullptr, get_dicom_attribute_tag(8, 0x60, "CS", 0), value), 0);
  Image empty;
  EXPECT_EQ(get_attribute_value(&empty, get_dicom_attribute_tag(8, 0x60, "CS", 0), value), 0);
  // A model tag is refused as well, since this lookup takes DICOM tags only.
  EXPECT_EQ(get_attribute_value(&empty, Attribute_tag::model_s("modality"), value), 0);
  EXPECT_EQ(value, Attribute_value(1));
}

struct Birads_case {
  const char* name;
  const char* value;
  const char* scheme;
  const char* meaning;
  const char* view;      // as a view code
  const char* modifier;  // as a view modifier
  // Among these rows it is 1 for AT and CV.
  int replacement;
  // Among these rows it is 1 for M and S. ID and RM have 0 in both columns, so a modifier need not
  // be of either kind.
  int prefix;
};

class Birads_names : public ::testing::TestWithParam<Birads_case> {};

TEST_P(Birads_names, ByCodeValueOrMeaning) {
  const Birads_case& c = GetParam();
  // An empty text means that the code is not known as a view. View codes must stay empty as
  // modifiers and the reverse, so each row also tests the lookups that should not match.
  EXPECT_EQ(get_view_code_sequence_birads(c.value, c.scheme, c.meaning), c.view);
  EXPECT_EQ(get_view_modifier_code_sequence_birads(c.value, c.scheme, c.meaning), c.modifier);
  EXPECT_EQ(is_modifier_view_replacement(c.value, c.scheme, c.meaning), c.replacement);
  EXPECT_EQ(is_modifier_prefix(c.value, c.scheme, c.meaning), c.prefix);
}

// A code counts only together with its scheme: R-10242 gives CC under SRT but nothing under
// 99LOCAL. The scheme SNM3 is accepted too, and trailing blanks do not matter, as lmo_padded
// shows. Where the code does not match, the meaning can decide: 111 under SCT gives CC through
// "Cranio-Caudal".
INSTANTIATE_TEST_SUITE_P(
    Table, Birads_names,
    ::testing::Values(Birads_case{"cc", "R-10242", "SRT", "cranio-caudal", "CC", "", 0, 0},
                      Birads_case{"mlo_legacy_scheme", "R-10226", "SNM3", "", "MLO", "", 0, 0},
                      Birads_case{"ml", "R-10224", "SRT", "medio-lateral", "ML", "", 0, 0},
                      Birads_case{"lm", "R-10228", "SRT", "latero-medial", "LM", "", 0, 0},
                      Birads_case{"xccl", "R-1024A", "SRT", "", "XCCL", "", 0, 0},
                      Birads_case{"xccm", "R-1024B", "SRT", "", "XCCM", "", 0, 0},
                      Birads_case{"fb", "R-10244", "SRT", "", "FB", "", 0, 0},
                      Birads_case{"sio", "R-102D0", "SRT", "", "SIO", "", 0, 0},
                      Birads_case{"lmo_padded", "R-10230 ", "SRT ", "", "LMO", "", 0, 0},
                      Birads_case{"by_meaning", "111", "SCT", "Cranio-Caudal", "CC", "", 0, 0},
                      Birads_case{"code_of_other_scheme", "R-10242", "99LOCAL", "", "", "", 0, 0},
                      Birads_case{"axillary_tail", "R-102D1", "SRT", "", "", "AT", 1, 0},
                      Birads_case{"cleavage", "R-102D2", "SRT", "", "", "CV", 1, 0},
                      Birads_case{"magnification", "R-102D6", "SRT", "", "", "M", 0, 1},
                      Birads_case{"spot_compression", "x", "DCM", "spot compression", "", "S", 0,
                                  1},
                      Birads_case{"implant_displaced", "R-102C7", "SRT", "", "", "ID", 0, 0},
                      Birads_case{"rolled_medial", "R-102CB", "SRT", "", "", "RM", 0, 0},
                      Birads_case{"unknown", "", "", "", "", "", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
