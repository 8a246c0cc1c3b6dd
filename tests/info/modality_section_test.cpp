/*
 * Checks choose_modality_section() against a table of configurations and images. A row's
 * configuration is parsed into a parent section and its modality text is put in the host's image.
 * The call then tells whether a switch was found, which modality was read and which section was
 * chosen, and the test compares these and the logged texts with the row. The log capture starts
 * after the parsing and has to be alive during the call. A separate test covers null pointers,
 * where no image can supply a modality.
 */
#include "info/modality_section.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/tagparse.h"
#include "tests/info/info_test_host.h"
#include "tests/support/log_capture.h"

namespace {

constexpr const char* where = "Test_tool::create";

struct Choice_case {
  std::string name;
  std::string configuration;  // children of the parent section
  std::string modality_tag;   // Modality (0008,0060) of the image, "" for none
  bool has_switch;
  std::string modality;
  std::string section;  // name of the chosen section, "" for none
  std::vector<std::string> log;
};

// gtest finds this by its name and signature and uses it in failure output; without it a case
// would be printed as raw bytes.
void PrintTo(const Choice_case& c, std::ostream* os) { *os << c.name; }

const std::string ct_mr_default = "<CT>ct</CT><MR>mr</MR><default>fallback</default>";

std::vector<Choice_case> choice_cases() {
  // In alternatives_in_turn the image holds only 0008,0060, so <1> gives nothing and <2> gives MR.
  // When a modality was read but has no section of its own, the modality stays US while the
  // section becomes default; without a default section it is null, though the same text is logged.
  // With no switch, the default section is not chosen either.
  return {
      {"own_expression",
       "<Modality_switch>[8,60,CS]</Modality_switch>" + ct_mr_default,
       "CT",
       true,
       "CT",
       "CT",
       {}},
      {"alternatives_in_turn",
       "<Modality_switch><1>[8,61,CS]</1><2>[8,60,CS]</2></Modality_switch>" + ct_mr_default,
       "MR",
       true,
       "MR",
       "MR",
       {}},
      {"own_expression_without_value_tries_alternatives",
       "<Modality_switch>[8,61,CS]<1>[8,60,CS]</1></Modality_switch>" + ct_mr_default,
       "MR",
       true,
       "MR",
       "MR",
       {}},
      {"no_value_uses_default",
       "<Modality_switch>[8,60,CS]</Modality_switch>" + ct_mr_default,
       "",
       true,
       "default",
       "default",
       {"Test_tool::create - No modality info in file, using \"default\""}},
      {"modality_without_section_uses_default",
       "<Modality_switch>[8,60,CS]</Modality_switch>" + ct_mr_default,
       "US",
       true,
       "US",
       "default",
       {"Test_tool::create - No specific data for modality US, using default"}},
      {"neither_section",
       "<Modality_switch>[8,60,CS]</Modality_switch><CT>ct</CT>",
       "US",
       true,
       "US",
       "",
       {"Test_tool::create - No specific data for modality US, using default"}},
      // A modality text is a name, never a path into the tree.
      {"dotted_modality_is_not_a_path",
       "<Modality_switch>[8,60,CS]</Modality_switch><A><B>b</B></A><default>d</default>",
       "A.B",
       true,
       "A.B",
       "default",
       {"Test_tool::create - No specific data for modality A.B, using default"}},
      {"no_switch",
       ct_mr_default,
       "CT",
       false,
       "",
       "",
       {"Test_tool::create - WARNING - No modality switch definition found"}},
  };
}

class Modality_section_choice : public testing::TestWithParam<Choice_case> {};

TEST_P(Modality_section_choice, FollowsTheFallbacks) {
  const Choice_case& c = GetParam();
  Info_host host;
  // An empty text leaves the attribute out of the image altogether, which is the case without a
  // value.
  if (!c.modality_tag.empty()) host.image.set(0x8, 0x60, {c.modality_tag});
  Tagparse parent("Image_info");
  ASSERT_TRUE(parent.parse(c.configuration));

  Log_capture log;
  const Modality_section choice = choose_modality_section(&host.pipe, &parent, where);

  EXPECT_EQ(choice.has_switch, c.has_switch);
  EXPECT_EQ(choice.modality, c.modality);
  // A null section is compared as an empty name, the form the table uses for no choice.
  EXPECT_EQ(choice.section == nullptr ? std::string() : choice.section->get_name(), c.section);
  EXPECT_EQ(log.texts(), c.log);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Modality_section_choice, testing::ValuesIn(choice_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(Modality_section_choice_input, NullParentOrPipelineHasNoSwitchAndNoCrash) {
  Log_capture log;
  EXPECT_FALSE(choose_modality_section(nullptr, nullptr, where).has_switch);
  Tagparse parent("Window_level");
  ASSERT_TRUE(parent.parse("<Modality_switch>[8,60,CS]</Modality_switch><default>d</default>"));
  // The switch exists but there is no pipeline to evaluate it with, so the choice ends at default,
  // as for an image without the tag.
  const Modality_section choice = choose_modality_section(nullptr, &parent, where);
  EXPECT_EQ(choice.modality, "default");
  ASSERT_NE(choice.section, nullptr);
  EXPECT_EQ(choice.section->get_value(), "d");
}

}  // namespace
