/*
 * Checks the two steps from an image's direction cosines to the letters at the edges of the
 * displayed picture. calculate_orientation_strings() turns the six cosines into a row and a column
 * text, and rotation_adjust_orientation_strings() swaps and mirrors those texts by the orientation
 * code in the pipeline's state. Both steps are tested alone, with tables and with bad input, and
 * the last test feeds the output of the first into the second.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/info/info_test_host.h"
#include "tests/support/log_capture.h"

namespace {

struct Letters_case {
  std::string name;
  std::vector<std::string> cosines;  // values of Image Orientation (Patient)
  int result;
  std::string row;
  std::string column;
};

void PrintTo(const Letters_case& c, std::ostream* os) { *os << c.name; }

std::vector<Letters_case> letters_cases() {
  // A component adds a letter when its magnitude is above 0.5, and its sign picks L or R, P or A,
  // H or F. The largest comes first: -0.52, 0.6, -0.7 gives F, P, R. Equal magnitudes stay in x,
  // y, z order. If either direction has no letter, the result is 0 and both texts are empty, even
  // though no_column_letter has a clear L for its row.
  return {
      {"axial", {"1", "0", "0", "0", "1", "0"}, 1, "L", "P"},
      {"coronal", {"1", "0", "0", "0", "0", "-1"}, 1, "L", "F"},
      {"sagittal", {"0", "1", "0", "0", "0", "-1"}, 1, "P", "F"},
      {"oblique_largest_first", {"0.8", "-0.6", "0.0", "0", "0", "-1"}, 1, "LA", "F"},
      {"sorted_by_magnitude", {"0.6", "0.8", "0", "-0.1", "0.2", "-0.97"}, 1, "PL", "F"},
      {"three_letters", {"-0.52", "0.6", "-0.7", "0", "1", "0"}, 1, "FPR", "P"},
      {"equal_magnitudes_keep_order", {"-0.7071", "0.7071", "0", "0", "0", "1"}, 1, "RP", "H"},
      {"half_adds_no_letter", {"0.5", "-0.5", "0.7071", "1", "0", "0"}, 1, "H", "L"},
      {"no_row_letter", {"0.5", "0.5", "0.5", "1", "0", "0"}, 0, "", ""},
      {"no_column_letter", {"1", "0", "0", "0", "-0.5", "0"}, 0, "", ""},
  };
}

class Orientation_letters : public ::testing::TestWithParam<Letters_case> {};

TEST_P(Orientation_letters, NameTheRightAndBottomEdges) {
  const Letters_case& c = GetParam();
  Info_host host;
  host.image.set(0x20, 0x37, c.cosines);
  // The start value shows whether the call wrote the output: six numbers without a letter must
  // clear it, not leave it.
  Attribute_value row = "keep";
  Attribute_value column = "keep";
  EXPECT_EQ(calculate_orientation_strings(row, column, &host.pipe), c.result);
  EXPECT_EQ(row, Attribute_value(c.row));
  EXPECT_EQ(column, Attribute_value(c.column));
}

INSTANTIATE_TEST_SUITE_P(Table, Orientation_letters, ::testing::ValuesIn(letters_cases()),
                         [](const auto& info) { return info.param.name; });

// Without six numbers the outputs stay as they were.
TEST(Orientation_letters_input, IncompleteOrientationLeavesTheOutputs) {
  // The inputs are no value, five values, a text that is no number, and a nan, which parses as a
  // number but is refused all the same.
  const std::vector<std::vector<std::string>> inputs = {
      {},
      {"1", "0", "0", "0", "1"},
      {"1", "0", "0", "0", "1", "x"},
      {"1", "0", "nan", "0", "1", "0"},
  };
  for (const auto& cosines : inputs) {
    Info_host host;
    if (!cosines.empty()) host.image.set(0x20, 0x37, cosines);
    Attribute_value row = "keep";
    // A numeric start value shows that the type of the output is kept as well as its content.
    Attribute_value column = 7;
    EXPECT_EQ(calculate_orientation_strings(row, column, &host.pipe), 0) << cosines.size();
    EXPECT_EQ(row, Attribute_value("keep"));
    EXPECT_EQ(column, Attribute_value(7));
  }
  // Without a pipeline, outputs that were unset must remain unset, not become empty texts.
  Attribute_value row;
  Attribute_value column;
  EXPECT_EQ(calculate_orientation_strings(row, column, nullptr), 0);
  EXPECT_FALSE(row.is_set());
}

struct Display_case {
  IM_ORIENT code;
  std::string horizontal;
  std::string vertical;
};

class Displayed_orientation : public ::testing::TestWithParam<Display_case> {};

// An axial image: rows run to the patient's left, columns to posterior.
TEST_P(Displayed_orientation, FollowsRotationAndMirroring) {
  const Display_case& c = GetParam();
  Info_host host;
  host.pipe.state_m.orientation_m = c.code;
  std::string horizontal = "old";
  std::string vertical = "old";
  rotation_adjust_orientation_strings("L", "P", horizontal, vertical, &host.pipe);
  EXPECT_EQ(horizontal, c.horizontal);
  EXPECT_EQ(vertical, c.vertical);
}

// The codes act as three bits: 4 swaps the texts, then 1 mirrors the horizontal one and 2 the
// vertical one. Code 5 swaps L, P to P, L and mirrors the horizontal P to A, giving A, L;
// mirroring before the swap would give P, R. Codes outside 0 to 7 clear both texts.
INSTANTIATE_TEST_SUITE_P(AllCodes, Displayed_orientation,
                         ::testing::Values(Display_case{0, "L", "P"}, Display_case{1, "R", "P"},
                                           Display_case{2, "L", "A"}, Display_case{3, "R", "A"},
                                           Display_case{4, "P", "L"}, Display_case{5, "A", "L"},
                                           Display_case{6, "P", "R"}, Display_case{7, "A", "R"},
                                           Display_case{8, "", ""}, Display_case{-1, "", ""}));

TEST(Displayed_orientation_letters, MirrorsEveryLetterAndDropsOthers) {
  Info_host host;
  // Code 3 mirrors both directions without swapping, so L, A becomes R, P and H, F becomes F, H,
  // in the order given.
  host.pipe.state_m.orientation_m = 3;
  std::string horizontal;
  std::string vertical;
  rotation_adjust_orientation_strings("LA?x", "H-F", horizontal, vertical, &host.pipe);
  EXPECT_EQ(horizontal, "RP");
  EXPECT_EQ(vertical, "FH");
  // The strings still hold the letters from the call above, so this also shows that a number or an
  // unset value clears them.
  rotation_adjust_orientation_strings(Attribute_value(1.5), Attribute_value(), horizontal, vertical,
                                      &host.pipe);
  EXPECT_EQ(horizontal, "");
  EXPECT_EQ(vertical, "");
}

TEST(Displayed_orientation_letters, WithoutPipelineLogsAndClears) {
  std::string horizontal = "L";
  std::string vertical = "P";
  Log_capture log;
  rotation_adjust_orientation_strings("L", "P", horizontal, vertical, nullptr);
  EXPECT_EQ(horizontal, "");
  EXPECT_EQ(vertical, "");
  const std::vector<std::string> texts = log.texts();
  // An assertion that stops the test, as texts[0] below needs the one entry.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "rotation_adjust_orientation_strings - ERROR - Pipe not specified.");
}

TEST(Orientation_letters_to_display, ChainFromTheImage) {
  Info_host host;
  // The row gives LA, as 0.8 is larger than 0.6, and the column gives F; the swap of code 4 then
  // puts F on the horizontal edge.
  host.image.set(0x20, 0x37, {"0.8", "-0.6", "0", "0", "0", "-1"});
  host.pipe.state_m.orientation_m = 4;  // transposed
  Attribute_value row;
  Attribute_value column;
  ASSERT_EQ(calculate_orientation_strings(row, column, &host.pipe), 1);
  std::string horizontal;
  std::string vertical;
  rotation_adjust_orientation_strings(row, column, horizontal, vertical, &host.pipe);
  EXPECT_EQ(horizontal, "F");
  EXPECT_EQ(vertical, "LA");
}

}  // namespace
