// Faults the fuzz targets found, kept as unit tests.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "host/tagparse.h"

namespace {

struct Delimiter_case {
  const char* name;
  char open;
  char close;
  char separator;
  char entry_separator;
};

void PrintTo(const Delimiter_case& c, std::ostream* os) { *os << c.name; }

class Tagparse_round_trip : public testing::TestWithParam<Delimiter_case> {};

std::string every_byte() {
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  return bytes;
}

// Values hold any byte, the delimiters of the tree included: a value with
// '{' in a tree delimited by braces was once written as "&lt;" and came back
// as '<'.
TEST_P(Tagparse_round_trip, ValuesKeepEveryByte) {
  const Delimiter_case& d = GetParam();
  Tagparse tree(d.open, d.close, d.separator);
  tree.add_tag("leaf", every_byte());
  Tagparse* parent = tree.add_tag("parent", every_byte());
  parent->add_tag("child", std::string(1, d.open) + std::string(1, d.close));

  std::string text;
  tree.write_string(text, 0, d.entry_separator);
  Tagparse again(d.open, d.close, d.separator);
  std::string error;
  ASSERT_TRUE(again.parse(text, &error)) << error;
  ASSERT_EQ(again.children().size(), 2u);
  EXPECT_EQ(again.children()[0]->get_value(), every_byte());
  EXPECT_EQ(again.children()[1]->get_value(), every_byte());
  EXPECT_TRUE(again == tree);
}

INSTANTIATE_TEST_SUITE_P(Delimiters, Tagparse_round_trip,
                         testing::Values(Delimiter_case{"angle_lines", '<', '>', '.', '\n'},
                                         Delimiter_case{"angle_packed", '<', '>', '.', '\0'},
                                         Delimiter_case{"braces", '{', '}', ':', '\n'},
                                         Delimiter_case{"brackets", '[', ']', '/', '\0'}),
                         [](const testing::TestParamInfo<Delimiter_case>& info) {
                           return std::string(info.param.name);
                         });

// The usual delimiters keep their named entities, so stored text is unchanged.
TEST(Tagparse_writer, UsualDelimitersUseNamedEntities) {
  Tagparse tree('<', '>', '.');
  tree.add_tag("a", "x<y>&z");
  std::string text;
  tree.write_string(text, 0, '\0');
  EXPECT_EQ(text, "<a>x&lt;y&gt;&amp;z</a>");
}

}  // namespace
