/*
 * Evaluates attribute expressions and checks the typed values they give. Expressions in square
 * brackets read the DICOM image, those with a dollar sign read the model container of the
 * pipeline, and those with a percent sign read the state of the view. After that, mapping entries
 * in the configuration section may translate a text result. A failed lookup shows as an unset
 * value and not in the return code, so the tests look at the value itself.
 */
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/info/info_test_host.h"

namespace {

const Attribute_value nothing;  // an unset value

// Builds expected values of types that no constructor selects, such as uint16 and date. A text
// that does not fit the type would leave the result unset.
Attribute_value typed(const char* text, int type) {
  Attribute_value value;
  value.put_string(text, type);
  return value;
}

// A DICOM image with an orientation, an institution name and a few numbers.
struct Dicom_fixture {
  // Some values are awkward on purpose: a trailing blank, leading blanks, text where a number is
  // expected, and numbers too large for a double or an int32.
  Dicom_fixture() {
    host.image.set(0x20, 0x37, {"0.8", "-0.6", "0", "0", "0", "-1"});
    host.image.set(0x8, 0x80, {"General Hospital "});
    host.image.set(0x28, 0x10, {"512"});
    host.image.set(0x20, 0x13, {"  7"});
    host.image.set(0x8, 0x20, {"20240131"});
    host.image.set(0x18, 0x1164, {"abc", "1e999"});
    host.image.set(0x20, 0x12, {"99999999999"});
    host.image.set(0x7fe0, 0x10, {"raw"});
    host.image.set(0x10, 0x10, {"DOE^JOHN"});
  }
  Info_host host;
};

// The index counts from zero. Plain numbers and texts in the table convert to the expected value
// implicitly, so -0.6 means a double and not just any number.
struct Reference_case {
  std::string name;
  std::string expression;
  unsigned long value_index;
  Attribute_value expected;
};

void PrintTo(const Reference_case& c, std::ostream* os) { *os << c.name; }

// Group and element are hexadecimal, with up to four digits, and the last part selects the result
// type: "[28,10,US]" gives 512 as uint16, while IS gives an int32. Index 1 of "[20,37,DS]" picks
// the second of six values, -0.6, and index 6 is one past the end. ULONG_MAX checks that a huge
// index cannot wrap round to a valid one.
std::vector<Reference_case> reference_cases() {
  return {
      {"second_value", "[20,37,DS]", 1, -0.6},
      {"last_value", "[20,37,DS]", 5, -1.0},
      {"four_digit_form", "[0020,0037,DS]", 0, 0.8},
      {"blanks_around_parts", " [ 20 , 37 , DS ] ", 0, 0.8},
      {"text_padding_dropped", "[8,80,LO]", 0, "General Hospital"},
      {"person_name", "[10,10,PN]", 0, "DOE^JOHN"},
      {"unsigned_short", "[28,10,US]", 0, typed("512", Attribute_value::uint16_type)},
      {"integer_string", "[20,13,IS]", 0, typed("7", Attribute_value::int32_type)},
      {"date", "[8,20,DA]", 0, typed("20240131", Attribute_value::date_type)},
      // Bad input: no value and no crash.
      {"index_beyond_values", "[20,37,DS]", 6, nothing},
      {"index_far_beyond_values", "[20,37,DS]", ULONG_MAX, nothing},
      {"index_beyond_single_value", "[8,80,LO]", 1, nothing},
      {"missing_attribute", "[20,32,DS]", 0, nothing},
      {"not_a_number", "[18,1164,DS]", 0, nothing},
      {"number_out_of_range", "[18,1164,DS]", 1, nothing},
      {"integer_out_of_range", "[20,12,IS]", 0, nothing},
      {"no_text_form", "[7fe0,10,OW]", 0, nothing},
      {"missing_vr", "[20,37]", 0, nothing},
      {"missing_closing_bracket", "[20,37,DS", 0, nothing},
      {"missing_opening_bracket", "20,37,DS]", 0, nothing},
      {"not_hexadecimal", "[2G,37,DS]", 0, nothing},
      {"too_many_digits", "[12345,37,DS]", 0, nothing},
      {"unknown_vr", "[20,37,XX]", 0, nothing},
      {"lower_case_vr", "[20,37,ds]", 0, nothing},
      {"empty_element", "[20,,DS]", 0, nothing},
      {"empty_group", "[,37,DS]", 0, nothing},
      {"extra_part", "[20,37,DS,1]", 0, nothing},
      {"sign_in_number", "[-20,37,DS]", 0, nothing},
      {"empty_brackets", "[]", 0, nothing},
      {"empty_expression", "", 0, nothing},
      {"plain_word", "Modality", 0, nothing},
  };
}

class Dicom_reference : public ::testing::TestWithParam<Reference_case> {};

TEST_P(Dicom_reference, GivesTheIndexedValueByItsRepresentation) {
  const Reference_case& c = GetParam();
  Dicom_fixture fixture;
  Attribute_value value;
  // The result is 0 for found and missing values alike, so it cannot be used to tell them apart.
  EXPECT_EQ(fixture.host.evaluate(c.expression, value, c.value_index), 0);
  // Equality covers the type too; comparing it separately makes a wrong type easy to recognise in
  // the failure message.
  EXPECT_EQ(value.get_type(), c.expected.get_type());
  EXPECT_EQ(value, c.expected) << value.get_string();
}

INSTANTIATE_TEST_SUITE_P(Table, Dicom_reference, ::testing::ValuesIn(reference_cases()),
                         [](const auto& info) { return info.param.name; });

// The expression is valid and the DICOM image still exists in the fixture, but the pipeline points
// first to another kind of image and then to none. Both must give an unset value without touching
// the image's attributes.
TEST(Dicom_reference_source, NeedsADicomImage) {
  Dicom_fixture fixture;
  Test_plain_image plain;
  fixture.host.pipe.pipe_image_m = &plain;
  Attribute_value value;
  fixture.host.evaluate("[20,37,DS]", value);
  EXPECT_FALSE(value.is_set());
  fixture.host.pipe.pipe_image_m = nullptr;
  fixture.host.evaluate("[20,37,DS]", value);
  EXPECT_FALSE(value.is_set());
}

TEST(Im_info_attribute, NullPipelineOrSectionLeavesTheValue) {
  Info_host host;
  Tagparse section;
  section.set_value("%zoom");
  // Starting at 5 shows that a null argument returns before the value is cleared or written.
  Attribute_value value = 5;
  EXPECT_EQ(get_im_info_attribute(nullptr, &section, value, 0), 0);
  EXPECT_EQ(get_im_info_attribute(&host.pipe, nullptr, value, 0), 0);
  EXPECT_EQ(value, Attribute_value(5));
}

// Mapping entries: children with a "Tag" and a "Data".
struct Mapping_case {
  std::string name;
  std::string expression;
  std::vector<std::pair<std::string, std::string>> mappings;  // Tag -> Data, in order
  Attribute_value expected;
  int result;
};

void PrintTo(const Mapping_case& c, std::ostream* os) { *os << c.name; }

// Entry i leads to i + 1 and the modulo closes the ring, so with a length of 1000 the last entry
// maps "M999" back to "M0".
std::vector<std::pair<std::string, std::string>> long_cycle(int length) {
  std::vector<std::pair<std::string, std::string>> cycle;
  for (int i = 0; i < length; ++i)
    cycle.emplace_back("M" + std::to_string(i), "M" + std::to_string((i + 1) % length));
  return cycle;
}

// The entries are tried once each, in order, on the current text. CR becomes DX and then MG if the
// entries stand in that order; reversed, the DX entry has passed before CR turns into DX, so DX
// remains. A single pass also ends every cycle. Tags are compared exactly, including case and
// blanks. An empty text is a value and can be mapped, but an unset value and a number cannot.
std::vector<Mapping_case> mapping_cases() {
  return {
      {"chained", "$modality", {{"CR", "DX"}, {"DX", "MG"}}, "MG", 0},
      {"order_matters", "$modality", {{"DX", "MG"}, {"CR", "DX"}}, "DX", 0},
      {"no_match", "$modality", {{"CT", "XX"}}, "CR", 0},
      {"exact_comparison", "$modality", {{"cr", "XX"}, {"CR ", "YY"}}, "CR", 0},
      {"cycle_of_two", "$modality", {{"CR", "DX"}, {"DX", "CR"}}, "CR", 0},
      {"cycle_of_one", "$modality", {{"CR", "CR"}}, "CR", 0},
      {"cycle_of_three", "$modality", {{"CR", "DX"}, {"DX", "MG"}, {"MG", "CR"}}, "CR", 0},
      {"long_cycle", "$mapped.name", long_cycle(1000), "M0", 0},
      {"empty_text_mapped", "%sync_group", {{"", "no group"}}, "no group", 1},
      {"numbers_not_mapped", "%window_center", {{"40", "forty"}}, 40.0, 1},
      {"unset_not_mapped", "[20,32,DS]", {{"", "nothing"}}, nothing, 0},
      {"dicom_text_mapped", "[8,80,LO]", {{"General Hospital", "GH"}}, "GH", 0},
  };
}

class Attribute_mapping : public ::testing::TestWithParam<Mapping_case> {};

TEST_P(Attribute_mapping, TranslatesTextValuesInOrder) {
  const Mapping_case& c = GetParam();
  Dicom_fixture fixture;
  Test_model_container container;
  // The container finds its entry by pipeline, so without this link the model expressions would
  // give nothing to map.
  container.pipe_m = &fixture.host.pipe;
  container.values_m["modality"] = "CR";
  container.values_m["mapped.name"] = "M0";
  fixture.host.pipe.container_m = &container;
  fixture.host.pipe.state_m.window_center_m = 40.0;

  Tagparse section("Data");
  section.set_value(c.expression);
  for (const auto& [tag, data] : c.mappings) {
    // The entries share the name "1" and must still count separately, in the order added; the
    // chained cases depend on it.
    Tagparse* entry = section.add_tag("1");
    entry->add_tag("Tag", tag);
    entry->add_tag("Data", data);
  }
  Attribute_value value;
  EXPECT_EQ(get_im_info_attribute(&fixture.host.pipe, &section, value, 0), c.result);
  EXPECT_EQ(value, c.expected) << value.get_string();
}

INSTANTIATE_TEST_SUITE_P(Table, Attribute_mapping, ::testing::ValuesIn(mapping_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(Attribute_mapping_entries, NeedBothTagAndData) {
  Info_host host;
  Tagparse section("Data");
  // The value "Lung" matches both Tag texts below, so it would change if an entry lacking one half
  // were applied.
  section.set_value("%window_desc");
  host.pipe.state_m.window_description_m = "Lung";
  section.add_tag("1")->add_tag("Tag", "Lung");   // no "Data"
  section.add_tag("2")->add_tag("Data", "Bone");  // no "Tag"
  section.add_tag("Tag", "Lung");                 // a plain key is no entry
  Attribute_value value;
  get_im_info_attribute(&host.pipe, &section, value, 0);
  EXPECT_EQ(value, Attribute_value("Lung"));
}

// Model attributes through the pipeline's container.
struct Model_fixture {
  Model_fixture() {
    container.pipe_m = &host.pipe;
    // The container's image index must equal the pipeline's for a source to be found.
    container.image_index_m = 4;
    host.pipe.image_index_m = 4;
    container.values_m["patient_name"] = "DOE^JANE";
    container.values_m["study.accession_number"] = "A123";
    // This value is present in the container, so a test that gets nothing for it shows that the
    // name was refused, not that data was lacking.
    container.values_m["unregistered"] = "hidden";
    host.pipe.container_m = &container;
  }
  Info_host host;
  Test_model_container container;
};

// A name without a dot has to be registered, while a dotted name is passed on without
// registration.
TEST(Model_attribute, RegisteredAndNewStyleNames) {
  Model_fixture fixture;
  Attribute_value value;
  EXPECT_EQ(fixture.host.evaluate("$patient_name", value), 0);
  EXPECT_EQ(value, Attribute_value("DOE^JANE"));
  EXPECT_EQ(fixture.host.evaluate("$study.accession_number", value), 0);
  EXPECT_EQ(value, Attribute_value("A123"));
}

TEST(Model_attribute, UnknownNameGivesNothing) {
  Model_fixture fixture;
  // The dotted names here are malformed, with an empty part or a blank inside, and are refused
  // like the bare "$".
  for (const char* expression : {"$unregistered", "$", "$study.", "$.x", "$a..b", "$a.b c"}) {
    // A fresh value for each expression keeps one result from hiding the next.
    Attribute_value value;
    fixture.host.evaluate(expression, value);
    EXPECT_FALSE(value.is_set()) << expression;
  }
}

// The lookup goes from the pipeline to its container, then to the entry for that pipeline, then to
// the source for its image index. The steps break these links from the far end inwards, and each
// must give an unset value.
TEST(Model_attribute, MissingContainerEntryOrSourceGivesNothing) {
  Model_fixture fixture;
  Attribute_value value;
  fixture.host.pipe.image_index_m = 5;  // the entry has no source for this image
  fixture.host.evaluate("$patient_name", value);
  EXPECT_FALSE(value.is_set());
  fixture.container.pipe_m = nullptr;  // no entry for this pipeline
  fixture.host.evaluate("$patient_name", value);
  EXPECT_FALSE(value.is_set());
  fixture.host.pipe.container_m = nullptr;
  fixture.host.evaluate("$patient_name", value);
  EXPECT_FALSE(value.is_set());
}

}  // namespace
