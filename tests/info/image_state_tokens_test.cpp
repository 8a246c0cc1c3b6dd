/*
 * Checks, row by row, the value and the return code that image state tokens such as %zoom or %fov
 * give. A row holds a token, a setup function and the expected outcome. The parameterized test
 * builds a fresh Token_fixture, lets the setup change it, evaluates the token through the host and
 * compares type, value, return code and log. Two further tests cover a missing source, which must
 * leave the caller's value alone, and unknown tokens, which must log one warning. The fixture has
 * to exist before the setup runs, since its host installs the application that localisation uses.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/info/info_test_host.h"
#include "tests/support/log_capture.h"

namespace {

// In a row it means that the evaluation left the test's own fresh value unset.
const Attribute_value nothing;  // an unset value

// Fills in the scheme between value and meaning, so that a row names only the other two.
Code_sequence_item srt(const char* value, const char* meaning) { return {value, "SRT", meaning}; }

// The pipeline shows a 512 x 256 cached image of 262144 bytes in a view
// with window 40 / 400 "Brain", zoom 1.5, orientation code 5.
struct Token_fixture {
  // The two images differ in size on purpose: the cached one, 512 x 256, answers %image_width and
  // %image_bytes, while the DICOM one, 300 x 200, is the base of %compression and %fov. A token
  // that reads the wrong image therefore fails its row. The compressed state is filled here but
  // stays detached until compress() is called.
  Token_fixture() {
    cached.width_m = 512;
    cached.height_m = 256;
    cached.bytes_m = 262144;
    host.pipe.image_m = &cached;
    // The window limits follow from centre and width: 40 - 400 / 2 = -160 and 40 + 400 / 2 = 240.
    host.pipe.state_m.window_center_m = 40.0;
    host.pipe.state_m.window_width_m = 400.0;
    host.pipe.state_m.window_description_m = "Brain";
    host.pipe.state_m.zoom_m = 1.5;
    host.pipe.state_m.orientation_m = 5;
    host.pipe.view_width_m = 640;
    host.pipe.view_height_m = 480;
    // Counted from 0, while %current_image counts from 1: index 2 is expected as 3.
    host.view.pipe_index_m = 2;
    host.view.real_num_images_m = 17;
    compressed.bytes_m = 43690;
    compressed.layers_m = 3;
    // A fraction of 1, which %compression_percent shows as 25.
    compressed.fraction_m = 0.25;
    host.image.width_m = 300;
    host.image.height_m = 200;
    host.image.bits_m = 16;
  }
  // Attaches the state by pointer, so a setup may still change `compressed` after this call.
  void compress() { host.pipe.compressed_m = &compressed; }
  // The first value goes with the width and the second with the height: for 300 x 200 pixels,
  // (0.1, 0.2) gives 300 x 0.1 = 30 mm and 200 x 0.2 = 40 mm.
  void imager_spacing(double a, double b) { host.pipe.spacing_m.imager_pixel_spacing_m.set(a, b); }

  // Its pipeline points to the members below, so a copied fixture would refer to the images of the
  // old one. Info_host deletes its copy operations, which makes the fixture uncopyable too.
  Info_host host;
  Test_cached_image cached;
  Test_compressed_state compressed;
  Test_plain_image plain;
};

// One row of the table. The result is the plain return code and does not tell whether a value was
// found: %orientation with code 8 expects 1 and no value, %current_image expects 0 and the value
// 3.
struct Token_case {
  std::string name;
  std::string token;
  std::function<void(Token_fixture&)> setup;
  // The type counts as well as the number, hence 262144L for byte counts and 1.0f for ratios.
  Attribute_value expected;
  int result;
};

// Found by GoogleTest through argument-dependent lookup; without it a failure would show the row
// as raw bytes.
void PrintTo(const Token_case& c, std::ostream* os) { *os << c.name; }

// The test calls the setup of a row unconditionally, and an empty std::function would throw there.
void no_setup(Token_fixture&) {}

// The rows are built when the tests are registered, before a fixture exists. The setups therefore
// capture nothing and reach the fixture only through their argument.
std::vector<Token_case> token_cases() {
  return {
      {"current_image", "%current_image", no_setup, 3, 0},
      {"current_image_without_view", "%current_image",
       [](Token_fixture& f) { f.host.pipe.view_m = nullptr; }, nothing, 0},
      {"number_of_images", "%number_of_images", no_setup, 17, 0},
      {"number_of_images_without_view", "%number_of_images",
       [](Token_fixture& f) { f.host.pipe.view_m = nullptr; }, nothing, 0},
      {"sync_group_none", "%sync_group", no_setup, "", 1},
      {"sync_group_localized", "%sync_group",
       [](Token_fixture& f) {
         f.host.view.sync_group_m = 3;
         // The key is the whole text with its number, so the number must be in place before the
         // translation is looked up.
         f.host.app.translations_m["Sync group: 3"] = "Gruppe 3";
       },
       "Gruppe 3", 1},
      {"sync_group_without_application", "%sync_group",
       [](Token_fixture& f) {
         f.host.view.sync_group_m = 12;
         // Undoes the installation made by the host, so the text must come out untranslated and
         // the missing application must be tolerated.
         qk_set_app(nullptr);
       },
       "Sync group: 12", 1},
      {"sync_group_without_view", "%sync_group",
       [](Token_fixture& f) { f.host.pipe.view_m = nullptr; }, nothing, 0},
      {"window_center", "%window_center", no_setup, 40.0, 1},
      {"window_width", "%window_width", no_setup, 400.0, 1},
      {"window_lower", "%window_lower", no_setup, -160.0, 1},
      {"window_upper", "%window_upper", no_setup, 240.0, 1},
      {"window_desc", "%window_desc", no_setup, "Brain", 1},
      {"zoom", "%zoom", no_setup, 1.5, 1},
      {"view_width", "%view_width", no_setup, 640, 1},
      {"view_height", "%view_height", no_setup, 480, 1},
      {"resampled_hardware_first", "%resampled",
       [](Token_fixture& f) { f.host.pipe.hardware_m = f.host.pipe.resampled_m = 1; }, "Hardware",
       1},
      {"resampled", "%resampled", [](Token_fixture& f) { f.host.pipe.resampled_m = 1; },
       "Resampled", 1},
      {"resampled_pyramid", "%resampled", no_setup, "Pyramid", 1},
      {"image_width", "%image_width", no_setup, 512, 1},
      {"image_height", "%image_height", no_setup, 256, 1},
      {"image_width_without_cached_image", "%image_width",
       [](Token_fixture& f) { f.host.pipe.image_m = nullptr; }, nothing, 1},
      {"orientation", "%orientation", no_setup, "LB", 1},
      {"orientation_first_code", "%orientation",
       [](Token_fixture& f) { f.host.pipe.state_m.orientation_m = 0; }, "TL", 1},
      {"orientation_unknown_code", "%orientation",
       [](Token_fixture& f) { f.host.pipe.state_m.orientation_m = 8; }, nothing, 1},
      {"compression_bytes_uncompressed", "%compression_bytes", no_setup, 262144L, 1},
      {"compression_bytes_compressed", "%compression_bytes", [](Token_fixture& f) { f.compress(); },
       43690L, 1},
      {"compression_bytes_not_in_use", "%compression_bytes",
       [](Token_fixture& f) {
         f.compress();
         // The state stays attached but is switched off, so the size must come from the cached
         // image again.
         f.compressed.use_m = 0;
       },
       262144L, 1},
      {"compression_bytes_without_cached_image", "%compression_bytes",
       [](Token_fixture& f) {
         f.compress();
         // The compressed state could still answer 43690, yet without a cached image no value is
         // expected.
         f.host.pipe.image_m = nullptr;
       },
       nothing, 1},
      {"image_bytes", "%image_bytes", [](Token_fixture& f) { f.compress(); }, 262144L, 1},
      {"image_bytes_without_cached_image", "%image_bytes",
       [](Token_fixture& f) { f.host.pipe.image_m = nullptr; }, nothing, 1},
      {"compression_layers", "%compression_layers", [](Token_fixture& f) { f.compress(); }, 3, 1},
      {"compression_layers_uncompressed", "%compression_layers", no_setup, 0, 1},
      {"compression_percent", "%compression_percent", [](Token_fixture& f) { f.compress(); }, 25.0f,
       1},
      {"compression_percent_uncompressed", "%compression_percent", no_setup, 100.0f, 1},
      // 300 x 200 pixels of 16 bits: 120000 bytes uncompressed.
      {"compression_uncompressed", "%compression", no_setup, 1.0f, 1},
      {"compression_ratio_1_5_shown_as_2", "%compression",
       [](Token_fixture& f) {
         f.compress();
         // 120000 / 80000 = 1.5, expected as the whole number 2.
         f.compressed.bytes_m = 80000;
       },
       2.0f, 1},
      {"compression_ratio_below_1_kept", "%compression",
       [](Token_fixture& f) {
         f.compress();
         // 120000 / 240000 = 0.5. Ratios below 1 are not rounded, which would turn this one into 0
         // or 1.
         f.compressed.bytes_m = 240000;
       },
       0.5f, 1},
      {"compression_ratio_4", "%compression",
       [](Token_fixture& f) {
         f.compress();
         f.compressed.bytes_m = 30000;
       },
       4.0f, 1},
      {"compression_of_rgb", "%compression",
       [](Token_fixture& f) {
         f.host.image.samples_m = 3;
         // 300 x 200 pixels x 3 samples x 8 bits are 180000 bytes, and 180000 / 18000 = 10.
         f.host.image.bits_m = 8;
         f.compress();
         f.compressed.bytes_m = 18000;
       },
       10.0f, 1},
      // A plain pipe image does not say: 1 sample of 8 bits, 100 bytes.
      {"compression_defaults", "%compression",
       [](Token_fixture& f) {
         f.host.pipe.pipe_image_m = &f.plain;
         f.compress();
         // 100 / 25 = 4.
         f.compressed.bytes_m = 25;
       },
       4.0f, 1},
      {"compression_without_pipe_image", "%compression",
       [](Token_fixture& f) { f.host.pipe.pipe_image_m = nullptr; }, nothing, 1},
      {"compression_of_nothing_stored", "%compression",
       [](Token_fixture& f) {
         f.compress();
         // There is no ratio to zero bytes, so the value stays unset instead of becoming infinite.
         f.compressed.bytes_m = 0;
       },
       nothing, 1},
      {"compression_of_huge_image", "%compression",
       [](Token_fixture& f) {
         // The product of the four numbers is about 2^94 bits, beyond 64-bit arithmetic. The row
         // expects no value, although an uncompressed image otherwise gives 1.
         f.host.image.width_m = f.host.image.height_m = 2147483647;
         f.host.image.samples_m = f.host.image.bits_m = 65535;
       },
       nothing, 1},
      {"compression_of_empty_image", "%compression",
       [](Token_fixture& f) { f.host.image.width_m = 0; }, nothing, 1},
      {"institution_address_one_line", "%institution_address",
       [](Token_fixture& f) { f.host.image.set(0x8, 0x81, {"Main Street 1\r\nSpringfield\n"}); },
       "Main Street 1  Springfield ", 0},
      {"institution_address_missing", "%institution_address", no_setup, "", 0},
      {"institution_address_not_dicom", "%institution_address",
       [](Token_fixture& f) { f.host.pipe.pipe_image_m = &f.plain; }, "", 0},
      {"view_information_rcc", "%view_information",
       [](Token_fixture& f) {
         // Laterality 1 gives the letter R and 2 gives L; the view code adds CC.
         f.host.pipe.laterality_m = 1;
         f.host.image.view_code_m = srt("R-10242", "cranio-caudal");
       },
       "RCC", 0},
      {"view_information_modifiers_sorted", "%view_information",
       [](Token_fixture& f) {
         f.host.pipe.laterality_m = 2;
         f.host.image.view_code_m = srt("R-10226", "medio-lateral oblique");
         // The list order must not matter. The expected text reads L, M, S, MLO, ID, RL:
         // magnification and spot compression stand before the view, implant displaced and rolled
         // lateral after it, and the unknown code adds nothing.
         f.host.image.modifiers_m = {
             srt("R-102CA", "rolled lateral"), srt("R-102D7", "spot compression"),
             srt("R-102C7", "implant displaced"), srt("X-0000", "unknown modifier"),
             srt("R-102D6", "magnification")};
       },
       "LMSMLOIDRL", 0},
      {"view_information_replacement", "%view_information",
       [](Token_fixture& f) {
         f.host.pipe.laterality_m = 1;
         f.host.image.view_code_m = srt("R-10242", "cranio-caudal");
         // Cleavage replaces the view text, CC becoming CV, while magnification still goes in
         // front: R, M, CV.
         f.host.image.modifiers_m = {srt("R-102D2", "cleavage"), srt("R-102D6", "magnification")};
       },
       "RMCV", 0},
      {"view_information_by_meaning", "%view_information",
       [](Token_fixture& f) {
         f.host.pipe.laterality_m = 2;
         // The code is not an SRT one and the meaning starts with a capital, unlike in the SRT row
         // above, but MLO is still expected.
         f.host.image.view_code_m = Code_sequence_item{"399368009", "SCT", "Medio-lateral oblique"};
       },
       "LMLO", 0},
      {"view_information_unknown_view", "%view_information",
       [](Token_fixture& f) {
         f.host.pipe.laterality_m = 1;
         f.host.image.view_code_m = srt("R-99999", "upside down");
         // A known modifier is dropped when the view is unknown: the result is R, not RM.
         f.host.image.modifiers_m = {srt("R-102D6", "magnification")};
       },
       "R", 0},
      {"view_information_no_side_no_view", "%view_information", no_setup, "", 0},
      {"view_information_not_dicom", "%view_information",
       [](Token_fixture& f) {
         // The side comes from the pipeline, so it survives an image that has no view code.
         f.host.pipe.laterality_m = 2;
         f.host.pipe.pipe_image_m = &f.plain;
       },
       "L", 0},
      // 300 x 200 pixels; imager spacing (0.1, 0.2): A = 30 mm, B = 40 mm.
      {"fov_wider_image", "%fov", [](Token_fixture& f) { f.imager_spacing(0.1, 0.2); },
       "FoV: 30.00 mm", 0},
      {"fov_taller_image", "%fov",
       [](Token_fixture& f) {
         f.imager_spacing(0.1, 0.2);
         // Now A = 200 x 0.1 = 20 mm and B = 300 x 0.2 = 60 mm; the extent along the longer pixel
         // side is shown.
         f.host.image.width_m = 200;
         f.host.image.height_m = 300;
       },
       "FoV: 60.00 mm", 0},
      {"fov_column_direction", "%fov",
       [](Token_fixture& f) {
         f.imager_spacing(0.1, 0.2);
         // Spaces around the word and its case are ignored. A column direction shows both extents,
         // B before A.
         f.host.image.set(0x18, 0x1312, {" col "});
       },
       "FoV: 40.00 30.00 mm", 0},
      {"fov_column_word", "%fov",
       [](Token_fixture& f) {
         f.imager_spacing(0.1, 0.2);
         f.host.image.set(0x18, 0x1312, {"COLUMN"});
       },
       "FoV: 40.00 30.00 mm", 0},
      {"fov_row_direction", "%fov",
       [](Token_fixture& f) {
         f.imager_spacing(0.1, 0.2);
         // A trailing space is usual here, as DICOM pads text to an even length.
         f.host.image.set(0x18, 0x1312, {"ROW "});
       },
       "FoV: 30.00 40.00 mm", 0},
      {"fov_other_direction", "%fov",
       [](Token_fixture& f) {
         f.imager_spacing(0.1, 0.2);
         // Only whole words count; a mere beginning such as ROW in ROWS falls back to the single
         // extent.
         f.host.image.set(0x18, 0x1312, {"ROWS"});
       },
       "FoV: 30.00 mm", 0},
      {"fov_direction_of_two_values", "%fov",
       [](Token_fixture& f) {
         f.imager_spacing(0.1, 0.2);
         // A direction with several values is ignored, even though its first value alone would be
         // valid.
         f.host.image.set(0x18, 0x1312, {"ROW", "COL"});
       },
       "FoV: 30.00 mm", 0},
      {"fov_pixel_spacing", "%fov",
       [](Token_fixture& f) { f.host.pipe.spacing_m.pixel_spacing_m.set(0.5, 0.25); },
       "FoV: 150.00 mm", 0},
      {"fov_imager_spacing_first", "%fov",
       [](Token_fixture& f) {
         // On its own this spacing would give 300 x 0.5 = 150 mm, so the expected 30 shows that
         // the imager spacing wins.
         f.host.pipe.spacing_m.pixel_spacing_m.set(0.5, 0.25);
         f.imager_spacing(0.1, 0.2);
       },
       "FoV: 30.00 mm", 0},
      {"fov_localized", "%fov",
       [](Token_fixture& f) {
         f.imager_spacing(0.1, 0.2);
         // Only the label is the key here; the number and the unit are added around its
         // translation.
         f.host.app.translations_m["FoV"] = "Sichtfeld";
       },
       "Sichtfeld: 30.00 mm", 0},
      {"fov_without_spacing", "%fov", no_setup, nothing, 0},
      {"fov_not_dicom", "%fov",
       [](Token_fixture& f) {
         // The spacing alone is not enough: without a DICOM image there is no field of view.
         f.imager_spacing(0.1, 0.2);
         f.host.pipe.pipe_image_m = &f.plain;
       },
       nothing, 0},
  };
}

// Left empty because the state under test, Token_fixture, is built in the test body, where the
// setup of the row can be applied to it.
class Image_state_token : public ::testing::TestWithParam<Token_case> {};

// Setup comes first and the log capture after it, so the final check covers the evaluation alone.
// The value starts unset, which lets a row with `nothing` prove that it was not written.
TEST_P(Image_state_token, GivesItsValueAndResult) {
  const Token_case& c = GetParam();
  Token_fixture fixture;
  c.setup(fixture);
  Attribute_value value;
  Log_capture log;
  EXPECT_EQ(fixture.host.evaluate(c.token, value), c.result);
  // Checked apart from the value, so that an int where a long is due is reported as a type error.
  EXPECT_EQ(value.get_type(), c.expected.get_type());
  EXPECT_EQ(value, c.expected) << value.get_string() << " != " << c.expected.get_string();
  // Even a missing source must be silent; a warning is kept for unknown tokens.
  EXPECT_TRUE(log.lines().empty());
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, Image_state_token, ::testing::ValuesIn(token_cases()),
                         [](const auto& info) { return info.param.name; });

// A token whose source is missing keeps what the value held.
TEST(Image_state_token_source, MissingSourceKeepsTheValue) {
  Token_fixture fixture;
  fixture.host.pipe.view_m = nullptr;
  // With its view in place the fixture would give 3, so 99 can only be the value put in here.
  Attribute_value value = 99;
  fixture.host.evaluate("%current_image", value);
  EXPECT_EQ(value, Attribute_value(99));
}

class Unknown_image_state_token : public ::testing::TestWithParam<std::string> {};

// A return code of 0 also belongs to known tokens such as %current_image, so the warning is what
// tells an unknown token apart.
TEST_P(Unknown_image_state_token, WarnsAndGivesNothing) {
  Token_fixture fixture;
  Attribute_value value = "kept";
  Log_capture log;
  EXPECT_EQ(fixture.host.evaluate(GetParam(), value), 0);
  EXPECT_EQ(value, Attribute_value("kept"));
  const std::vector<std::string> texts = log.texts();
  // Stops the test here on a mismatch, since the next check reads the first entry.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0],
            "get_im_info_attribute - WARNING - Unknown image state variable: " + GetParam());
}

// Tokens compare whole and case-sensitively.
INSTANTIATE_TEST_SUITE_P(Table, Unknown_image_state_token,
                         ::testing::Values("%nope", "%Zoom", "%zoom ", "%", "%window",
                                           "%compression_ratio", "%fov%"));

}  // namespace
