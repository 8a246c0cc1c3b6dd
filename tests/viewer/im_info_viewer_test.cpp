// Attribute expressions end to end on the reference viewer: a DICOM file
// written and read back, shown in a view, evaluated through the pipeline for
// DICOM references, model attributes, image-state tokens and the patient
// orientation letters.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/attribute_value.h"
#include "host/tagparse.h"
#include "info/im_info_attribute.h"
#include "tests/viewer/viewer_test_support.h"
#include "viewer/dicom_reader.h"
#include "viewer/dicom_writer.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_compressed_state.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_view.h"

namespace {

// Evaluates attribute expressions and compares both the typed value and the return code. The
// fixture writes a small mammogram, reads it back into a view and keeps a pointer to its pipeline;
// evaluate() wraps an expression and its mappings in a section and asks that pipeline for the
// value. Table-driven tests share this path, while others first change the pipeline or view and
// then look at what the tokens give. A failed read leaves the view without an image, so the
// fixture's tests assert the pipeline before they use it.
Attribute_value typed(const std::string& text, int type) {
  Attribute_value value;
  value.put_string(text, type);
  return value;
}

// A mammogram of a left breast with patient, study and window attributes.
Dicom_file_contents mammogram_spec() {
  Dicom_file_contents contents;
  // The size is part of an expected result: 16 x 8 pixels of 2 bytes are the 256 bytes that
  // %compression_bytes has to give for the uncompressed image.
  contents.pixels = gradient_pixels(16, 8);
  // The doubled backslash is one backslash in the file, which DICOM uses to separate values: the
  // window centre holds 2048 and 4096, the width 1000 and 500. The tests below repeat these texts,
  // so a change here needs one there.
  contents.attributes_m = {
      {make_dicom_tag(0x0008, 0x0060), "MG"},
      {make_dicom_tag(0x0010, 0x0010), "Doe^Jane"},
      {make_dicom_tag(0x0010, 0x0020), "P-17"},
      {make_dicom_tag(0x0008, 0x0020), "20240131"},
      {make_dicom_tag(0x0008, 0x0050), "ACC42"},
      {make_dicom_tag(0x0008, 0x0080), "North Clinic"},
      {make_dicom_tag(0x0020, 0x0011), "3"},
      {make_dicom_tag(0x0020, 0x0062), "L"},
      {make_dicom_tag(0x0020, 0x0037), "1\\0\\0\\0\\1\\0"},
      {make_dicom_tag(0x0028, 0x1050), "2048\\4096"},
      {make_dicom_tag(0x0028, 0x1051), "1000\\500"},
  };
  return contents;
}

class Viewer_info : public ::testing::Test {
 protected:
  // ASSERT macros return from the function they stand in and cannot be used in a constructor.
  // EXPECT records a failure and goes on, which is why the image is tested before it is moved into
  // the view.
  Viewer_info() : view_(&app_) {
    const std::string path = dir_.file("mammogram.dcm");
    std::string error;
    EXPECT_TRUE(write_dicom_file(mammogram_spec(), path, error)) << error;
    auto image = read_dicom_image(path, error);
    EXPECT_NE(image, nullptr) << error;
    if (image) view_.add_image(std::move(image));
    pipe_ = view_.get_pipeline(0);
  }

  // Evaluates `expression` through a section of that text; `mappings` are
  // (Tag, Data) children.
  int evaluate(const std::string& expression, Attribute_value& value, unsigned long value_index = 0,
               const std::vector<std::pair<std::string, std::string>>& mappings = {}) {
    Tagparse section("Data");
    section.set_value(expression);
    // The children keep the order of the list, which matters because one mapping's result can be
    // the text that the next one matches.
    for (const auto& [from, to] : mappings) {
      Tagparse* child = section.add_tag("Map");
      child->set_tag_value("Tag", from);
      child->set_tag_value("Data", to);
    }
    return get_im_info_attribute(pipe_, &section, value, value_index);
  }

  // The declaration order counts: view_ is built with the address of app_ and so must come after
  // it, and it is destroyed before app_. The pipeline is obtained from the view and not deleted
  // here.
  Temp_dir dir_;
  Viewer_application app_;
  Viewer_view view_;
  Viewer_pipeline* pipe_ = nullptr;
};

struct Expression_case {
  const char* name;
  std::string expression;
  // Counted from zero: with 2048\4096 in the file, index 1 gives 4096. Index 2 of a two-value
  // attribute gives no value rather than the last one.
  unsigned long value_index;
  Attribute_value expected;  // unset: no value
  // The return code expected from the evaluation. In the table it is 1 for the tokens starting
  // with % and 0 for DICOM references and $ names, including those that give no value.
  int follows_view_state;
};

TEST_F(Viewer_info, ExpressionsGiveTheFileAndViewFacts) {
  ASSERT_NE(pipe_, nullptr);
  // Gives the %zoom row a known value. The window is left alone, so its rows expect the first pair
  // from the file, 2048 and 1000.
  pipe_->set_zoom(2.0);
  const Expression_case cases[] = {
      {"dicom text", "[8,60,CS]", 0, Attribute_value("MG"), 0},
      {"dicom person name", "[10,10,PN]", 0, Attribute_value("Doe^Jane"), 0},
      {"dicom second value", "[28,1050,DS]", 1, Attribute_value(4096.0), 0},
      {"dicom first value", "[28,1051,DS]", 0, Attribute_value(1000.0), 0},
      {"dicom index beyond values", "[28,1051,DS]", 2, Attribute_value(), 0},
      {"dicom attribute missing", "[8,1030,LO]", 0, Attribute_value(), 0},
      {"dicom reference malformed", "[8,60]", 0, Attribute_value(), 0},
      {"model patient name", "$patient_name", 0, Attribute_value("Doe^Jane"), 0},
      {"model patient id", "$patient_id", 0, Attribute_value("P-17"), 0},
      {"model study date", "$study_date", 0, typed("20240131", Attribute_value::date_type), 0},
      {"model accession number", "$accession_number", 0, Attribute_value("ACC42"), 0},
      {"model institution", "$institution_name", 0, Attribute_value("North Clinic"), 0},
      {"model series number", "$series_number", 0, Attribute_value(3), 0},
      {"model modality", "$modality", 0, Attribute_value("MG"), 0},
      {"model attribute not in file", "$station_name", 0, Attribute_value(), 0},
      {"model name unknown", "$no_such_name", 0, Attribute_value(), 0},
      {"model new-style name unanswered", "$study.accession_number", 0, Attribute_value(), 0},
      {"zoom", "%zoom", 0, Attribute_value(2.0), 1},
      {"window centre", "%window_center", 0, Attribute_value(2048.0), 1},
      {"window width", "%window_width", 0, Attribute_value(1000.0), 1},
      {"orientation", "%orientation", 0, Attribute_value("TL"), 1},
      {"not in a sync group", "%sync_group", 0, Attribute_value(""), 1},
      {"uncompressed layers", "%compression_layers", 0, Attribute_value(0), 1},
      {"uncompressed bytes", "%compression_bytes", 0, Attribute_value(16L * 8 * 2), 1},
      {"uncompressed percent", "%compression_percent", 0, Attribute_value(100.0f), 1},
  };
  for (const Expression_case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new value for each row, so that a row expecting none cannot pass or fail on what the row
    // before it left behind.
    Attribute_value value;
    EXPECT_EQ(evaluate(c.expression, value, c.value_index), c.follows_view_state);
    EXPECT_EQ(value, c.expected) << value.get_string();
  }
}

TEST_F(Viewer_info, MappingsTranslateModelAndDicomTexts) {
  ASSERT_NE(pipe_, nullptr);
  Attribute_value value;
  // The pairs are applied one after the other: MG becomes Mammography, which the second pair turns
  // into Mammo. Stopping at the first match would give Mammography.
  evaluate("[8,60,CS]", value, 0, {{"MG", "Mammography"}, {"Mammography", "Mammo"}});
  EXPECT_EQ(value, Attribute_value("Mammo"));
  // A pair that does not match leaves the text as it is, so P-17 gets past the P-18 pair and is
  // translated by the next one.
  evaluate("$patient_id", value, 0, {{"P-18", "other"}, {"P-17", "Seventeen"}});
  EXPECT_EQ(value, Attribute_value("Seventeen"));
}

// The source answers only for its own pipeline and image.
TEST_F(Viewer_info, ModelAttributesBelongToTheirPipelineAndImage) {
  ASSERT_NE(pipe_, nullptr);
  const IImage_pipe_container* container = pipe_->get_image_pipe_container();
  ASSERT_NE(container, nullptr);
  const IImage_pipe_entry* entry = container->get_entry(pipe_);
  ASSERT_NE(entry, nullptr);
  EXPECT_NE(entry->get_attribute_source(0), nullptr);
  EXPECT_EQ(entry->get_attribute_source(1), nullptr);
  EXPECT_EQ(container->get_entry(nullptr), nullptr);
  view_.add_image(gradient_image(4, 4));  // an image made in memory: no attributes
  Viewer_pipeline* other = view_.get_pipeline(1);
  ASSERT_NE(other, nullptr);
  // The container was fetched through the first pipeline before the second image was added; it
  // must have no entry for the other pipeline.
  EXPECT_EQ(container->get_entry(other), nullptr);
  Attribute_value value;
  Tagparse section("Data");
  section.set_value("$patient_name");
  get_im_info_attribute(other, &section, value, 0);
  EXPECT_FALSE(value.is_set());
}

TEST_F(Viewer_info, ViewChangesReachTheTokens) {
  ASSERT_NE(pipe_, nullptr);
  // The lower window limit is the centre less half the width: 100 - 40 / 2 = 80, as the
  // %window_lower row expects.
  pipe_->set_window(100.0, 40.0);
  pipe_->set_orientation(1);
  // 300 of 1200 bytes make the 25 percent expected below, and the last argument is the layer
  // count.
  pipe_->set_compressed_state(Viewer_compressed_state(300, 1200, 2));
  view_.set_sync_group(2);
  struct Token_case {
    const char* token;
    Attribute_value expected;
  };
  const Token_case cases[] = {
      {"%window_center", Attribute_value(100.0)},  {"%window_lower", Attribute_value(80.0)},
      {"%orientation", Attribute_value("TR")},     {"%compression_bytes", Attribute_value(300L)},
      {"%compression_layers", Attribute_value(2)}, {"%compression_percent", Attribute_value(25.0f)},
  };
  for (const Token_case& c : cases) {
    SCOPED_TRACE(c.token);
    Attribute_value value;
    EXPECT_EQ(evaluate(c.token, value), 1);
    EXPECT_EQ(value, c.expected) << value.get_string();
  }
  Attribute_value group;
  evaluate("%sync_group", group);
  // Looks for the group's digit alone, which leaves the rest of the token's text free to change.
  EXPECT_NE(group.get_string().find('2'), std::string::npos) << group.get_string();
}

TEST_F(Viewer_info, OrientationLettersFollowTheDisplayedOrientation) {
  ASSERT_NE(pipe_, nullptr);
  EXPECT_EQ(pipe_->get_original_image_laterality(), 2);
  Attribute_value row;
  Attribute_value column;
  // The file's direction cosines 1\0\0\0\1\0 run the rows along +x and the columns along +y. In
  // DICOM's patient axes these point to the left and to the back, hence L and P.
  ASSERT_EQ(calculate_orientation_strings(row, column, pipe_), 1);
  EXPECT_EQ(row, Attribute_value("L"));
  EXPECT_EQ(column, Attribute_value("P"));
  struct Display_case {
    IM_ORIENT code;
    const char* horizontal;
    const char* vertical;
  };
  // Code 1 reverses the horizontal direction, so L becomes R; code 3 reverses both directions;
  // code 4 exchanges the two axes. The letters for the stored image are worked out once above and
  // serve as input for each code.
  const Display_case cases[] = {{0, "L", "P"}, {1, "R", "P"}, {3, "R", "A"}, {4, "P", "L"}};
  for (const Display_case& c : cases) {
    SCOPED_TRACE(c.code);
    pipe_->set_orientation(c.code);
    std::string horizontal;
    std::string vertical;
    rotation_adjust_orientation_strings(row, column, horizontal, vertical, pipe_);
    EXPECT_EQ(horizontal, c.horizontal);
    EXPECT_EQ(vertical, c.vertical);
  }
}

// An image made in memory has neither a data set nor letters.
TEST(Viewer_info_memory_image, NoDataSetGivesNoValues) {
  Viewer_application app;
  Viewer_view view(&app);
  view.add_image(gradient_image(4, 4));
  Viewer_pipeline* pipe = view.get_pipeline(0);
  ASSERT_NE(pipe, nullptr);
  // One expression that reads the data set directly and one that goes through the model
  // attributes, as both depend on a file having been read.
  for (const char* expression : {"[8,60,CS]", "$patient_id"}) {
    SCOPED_TRACE(expression);
    Tagparse section("Data");
    section.set_value(expression);
    Attribute_value value;
    get_im_info_attribute(pipe, &section, value, 0);
    EXPECT_FALSE(value.is_set());
  }
  Attribute_value row;
  Attribute_value column;
  // The return code 0, against 1 for the mammogram, is how a caller learns that there are no
  // letters to show.
  EXPECT_EQ(calculate_orientation_strings(row, column, pipe), 0);
}

}  // namespace
