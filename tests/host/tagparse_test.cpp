/*
 * Exercises the tag tree in both directions: parsing text into elements, writing them back, and
 * finding, setting and removing elements by path. The central rule is that writing a tree and
 * parsing the result gives an equal tree, whatever bytes the values hold; it is checked on fixed
 * texts, on values with every byte and on random trees. Malformed texts must be refused with the
 * line of the fault while the old content stays. The lookup tests share one small tree, built anew
 * for each test by the fixture.
 */
#include "host/tagparse.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// Passes 0 for the root, so the text holds the children without the element of the tree itself.
// That fits parse, which puts what it reads under the tree it is called on.
std::string written(const Tagparse& tree, char separator = '\n') {
  std::string text;
  tree.write_string(text, 0, separator);
  return text;
}

// Parse, write, parse again: both trees must be equal, and the second
// writing must reproduce the first byte for byte.
void expect_round_trip(const std::string& text) {
  Tagparse first;
  std::string error;
  // A fatal failure here leaves only this helper, not the test that called it, though the test
  // still counts as failed.
  ASSERT_TRUE(first.parse(text, &error)) << error;
  const std::string once = written(first);
  Tagparse second;
  ASSERT_TRUE(second.parse(once, &error)) << error << "\n" << once;
  EXPECT_EQ(first, second) << once;
  EXPECT_EQ(written(second), once);
}

struct Round_trip_case {
  const char* name;
  std::string text;
};

class Tagparse_text_round_trip : public testing::TestWithParam<Round_trip_case> {};

TEST_P(Tagparse_text_round_trip, ParseWriteParseGivesEqualTrees) {
  expect_round_trip(GetParam().text);
}

// What counts here is that each text is accepted and stable, not which values come out.
// AmpersandWithoutEntity therefore requires that an ampersand starting no entity, as in "&#;" or
// "&x;", is no error.
INSTANTIATE_TEST_SUITE_P(
    Texts, Tagparse_text_round_trip,
    testing::Values(Round_trip_case{"Empty", ""},
                    Round_trip_case{"OneValue", "<color>#ffffff</color>"},
                    Round_trip_case{"Nested",
                                    "<Window_level>\n  <color>#ffffff</color>\n  <step>2</step>\n"
                                    "</Window_level>\n"},
                    Round_trip_case{"ValueBeforeChildren", "<a>head<b>1</b><c>2</c></a>"},
                    Round_trip_case{"Entities", "<v>&lt;x&gt; &amp; &#9;&#0;&#255;</v>"},
                    Round_trip_case{"BlanksKeptInLeaf", "<v>  two  blanks  </v>"},
                    Round_trip_case{"RepeatedNames", "<a>1</a><a>2</a><a><a>3</a></a>"},
                    Round_trip_case{"HighBytesInNamesAndValues", "<n\xe9>\xb0\xb2\xff</n\xe9>"},
                    Round_trip_case{"AmpersandWithoutEntity", "<v>a & b &#; &#1234; &x;</v>"},
                    Round_trip_case{"EmptyElements", "<a></a><b><c></c></b>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every byte value, as the value of a leaf and of an element with children.
TEST(Tagparse, ValuesWithAnyBytesRoundTrip) {
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
  // "&lt;" and "&#60;" are meant literally here. The writer has to escape their ampersand, or
  // reading would turn both into a plain "<".
  const std::vector<std::string> values = {
      all_bytes, " lead and trail ", "\n", " ", "<>&", "&lt;", "&#60;", "\r\n\t"};
  for (char separator : {'\n', '\0'}) {
    Tagparse tree;
    for (const std::string& value : values) {
      tree.add_tag("leaf", value);
      // An element with children loses the raw blanks of its own text when it is read, so the
      // writer has to encode the blanks in this value. In a leaf they are kept as they stand.
      Tagparse* parent = tree.add_tag("parent", value);
      parent->add_tag("child", value);
    }
    Tagparse back;
    std::string error;
    ASSERT_TRUE(back.parse(written(tree, separator), &error)) << error;
    EXPECT_EQ(back, tree);
  }
}

TEST(Tagparse, CustomDelimitersRoundTripValuesHoldingThem) {
  Tagparse tree('[', ']', '/');
  // With these delimiters the square brackets are the characters that would break the text if
  // written raw.
  tree.add_tag("a", "[x] <y> & z");
  // add_tag returns the new element, so the chained call puts c inside b.
  tree.add_tag("b", "]")->add_tag("c", "[");
  // The reader needs the same delimiters as the writer, as the text itself does not tell them.
  Tagparse back('[', ']', '/');
  std::string error;
  ASSERT_TRUE(back.parse(written(tree), &error)) << error << "\n" << written(tree);
  EXPECT_EQ(back, tree);
  // The third delimiter separates the parts of a path, so this tree takes b/c where a default one
  // takes b.c.
  EXPECT_STREQ(back.tag_value("b/c"), "[");
}

// Random trees of random names and values of any bytes.
TEST(Tagparse, RandomTreesRoundTrip) {
  // The fixed seed repeats the same trees on each run with the same standard library. The engine's
  // sequence is set by the standard, but that of uniform_int_distribution is not.
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> byte(0, 255);
  // Leaves out blank, dot and slash, which parse refuses in a name; the two high bytes are
  // allowed.
  const std::string name_bytes = "abcXYZ_-019:\xe4\xfc";
  auto random_name = [&] {
    std::string name;
    // Between 1 and 6 bytes, since an empty name would be refused.
    const int length = 1 + random() % 6;
    for (int i = 0; i < length; ++i) name += name_bytes[random() % name_bytes.size()];
    return name;
  };
  auto random_value = [&] {
    std::string value;
    const int length = static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) value += static_cast<char>(byte(random));
    return value;
  };
  for (int round = 0; round < 200; ++round) {
    Tagparse tree;
    // Any node made so far can become the parent of the next, which gives both wide and deep
    // trees. The pointers are kept while siblings are added, so this relies on elements not moving
    // when a list of children grows.
    std::vector<Tagparse*> nodes{&tree};
    const int count = 1 + static_cast<int>(random() % 25);
    for (int i = 0; i < count; ++i) {
      Tagparse* parent = nodes[random() % nodes.size()];
      nodes.push_back(parent->add_tag(random_name(), random_value()));
    }
    Tagparse back;
    std::string error;
    // Even rounds write with newlines, odd ones with a NUL as separator; both forms must read back
    // to the same tree.
    const std::string text = written(tree, round % 2 == 0 ? '\n' : '\0');
    ASSERT_TRUE(back.parse(text, &error)) << "round " << round << ": " << error;
    ASSERT_EQ(back, tree) << "round " << round;
  }
}

struct Malformed_case {
  const char* name;
  std::string text;
  // Counted from 1, and expected at the very start of the message as "line N: ".
  int line;
  const char* what;  // a fragment of the message
};

class Tagparse_malformed : public testing::TestWithParam<Malformed_case> {};

TEST_P(Tagparse_malformed, IsRejectedWholeWithTheLine) {
  const Malformed_case& c = GetParam();
  Tagparse tree;
  // Starts from a filled tree, so that a rejected text which had already replaced or added
  // elements would show in the final comparison.
  ASSERT_TRUE(tree.parse("<kept>1</kept>\n<other><x>2</x></other>"));
  const Tagparse before = tree;
  std::string error;
  EXPECT_FALSE(tree.parse(c.text, &error));
  EXPECT_EQ(error.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << error;
  EXPECT_NE(error.find(c.what), std::string::npos) << error;
  EXPECT_EQ(tree, before);
}

std::string nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<n>";
  for (int i = 0; i < depth; ++i) text += "</n>";
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Tagparse_malformed,
    testing::Values(Malformed_case{"Unclosed", "<a>\n<b>x</b>\n", 3, "unclosed tag a"},
                    Malformed_case{"UnterminatedTag", "<a>1</a>\n<b", 2, "unterminated tag"},
                    Malformed_case{"StrayClose", "<a>\n1 > 0</a>", 2, "stray '>'"},
                    Malformed_case{"StrayCloseAtTop", ">", 1, "stray '>'"},
                    Malformed_case{"Mismatched", "<a>\n  <b>x</a>\n</b>", 2, "does not match"},
                    Malformed_case{"ClosingWithoutOpening", "\n\n</a>", 3, "without opening"},
                    Malformed_case{"NulInValue", std::string("<a>x\0y</a>", 10), 1, "NUL"},
                    Malformed_case{"NulInName", std::string("<a\0>x</a\0>", 10), 1, "tag name"},
                    Malformed_case{"TooDeep", nested(Tagparse::max_depth + 1), 1,
                                   "nested too deeply"},
                    Malformed_case{"TextBefore", "hello <a>1</a>", 1, "outside"},
                    Malformed_case{"TextAfter", "<a>1</a>\n\nworld", 3, "outside"},
                    Malformed_case{"EmptyName", "<>x</>", 1, "empty tag name"},
                    Malformed_case{"BlankInName", "<a b>x</a b>", 1, "tag name"},
                    Malformed_case{"SeparatorInName", "<a.b>x</a.b>", 1, "tag name"},
                    Malformed_case{"SelfClosing", "<a/>", 1, "tag name"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Tagparse, NestingUpToTheLimitIsAccepted) {
  Tagparse tree;
  std::string error;
  // Together with TooDeep this pins the exact limit: max_depth levels pass and one more fails.
  ASSERT_TRUE(tree.parse(nested(Tagparse::max_depth), &error)) << error;
  const Tagparse* node = &tree;
  int depth = 0;
  // Each level has a single child, so following the first one counts the levels, without the root.
  while (!node->children().empty()) {
    node = node->children().front().get();
    ++depth;
  }
  EXPECT_EQ(depth, Tagparse::max_depth);
}

TEST(Tagparse, ParseReplacesTheChildren) {
  Tagparse tree;
  ASSERT_TRUE(tree.parse("<a>1</a>"));
  ASSERT_TRUE(tree.parse("<b>2</b>"));
  // A parse that appended would leave two children here.
  ASSERT_EQ(tree.children().size(), 1u);
  EXPECT_STREQ(tree.tag_value("b"), "2");
  EXPECT_EQ(tree.tag_value("a"), nullptr);
}

TEST(Tagparse, LayoutInsideElementsWithChildrenIsDropped) {
  Tagparse tree;
  ASSERT_TRUE(tree.parse("<a>\n  v a l\n  <b> kept </b>\n</a>"));
  // The raw text of a is newline, blanks, "v a l", newline and blanks; all blanks go because a has
  // a child, also those between the letters. The leaf b keeps its own.
  EXPECT_STREQ(tree.tag_value("a"), "val");
  EXPECT_STREQ(tree.tag_value("a.b"), " kept ");
}

TEST(Tagparse, ReadFile) {
  const Temp_dir folder;
  const std::string path = folder.file("tagparse_read_file.txt");
  {
    // The inner block closes the stream, so the text is in the file before it is read.
    std::ofstream out(path, std::ios::binary);
    out << "<a>\n  <b>7</b>\n</a>\n";
  }
  Tagparse tree;
  std::string error;
  ASSERT_TRUE(tree.read_file(path, &error)) << error;
  EXPECT_STREQ(tree.tag_value("a.b"), "7");
  {
    std::ofstream out(path, std::ios::binary);
    out << "<a>\n<b>7</a>\n";
  }
  EXPECT_FALSE(tree.read_file(path, &error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  EXPECT_STREQ(tree.tag_value("a.b"), "7");
  // With the file gone the failure comes from opening it, and the message must tell that apart
  // from malformed text.
  std::remove(path.c_str());
  EXPECT_FALSE(tree.read_file(path, &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

// <a>1<b>x</b><b>y</b></a> <c><d><b>deep</b></d><b>c-b</b></c> <a>2</a>
class Tagparse_find : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a filled
    // tree.
    ASSERT_TRUE(
        tree_m.parse("<a>1<b>x</b><b>y</b></a><c><d><b>deep</b></d><b>c-b</b></c><a>2</a><e></e>"));
  }
  Tagparse tree_m;
};

struct Find_case {
  const char* name;
  const char* path;
  // Counts matches from 0; a negative one finds nothing.
  int index;
  // With 0 the path starts at the direct children, with 1 the whole tree below is searched.
  int subtree;
  const char* value;  // null: not found
};

// Adds only the parameter interface, because TestWithParam would bring in testing::Test a second
// time beside the fixture.
class Tagparse_find_table : public Tagparse_find, public testing::WithParamInterface<Find_case> {};

TEST_P(Tagparse_find_table, FindsByPathIndexAndSubtree) {
  const Find_case& c = GetParam();
  const Tagparse* found = tree_m.find_tag(c.path, c.index, c.subtree);
  if (c.value == nullptr) {
    EXPECT_EQ(found, nullptr);
  } else {
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->get_value(), c.value);
  }
}

// The path "a.b" with index 1 gives y, the second b inside the first a. Plain "b" finds nothing
// among the direct children, but with the subtree search it finds x. A path with an empty part, at
// either end or in the middle, matches nothing, while an element without text is found with an
// empty value.
INSTANTIATE_TEST_SUITE_P(
    Paths, Tagparse_find_table,
    testing::Values(
        Find_case{"First", "a", 0, 0, "1"}, Find_case{"Second", "a", 1, 0, "2"},
        Find_case{"NoThird", "a", 2, 0, nullptr}, Find_case{"NegativeIndex", "a", -1, 0, nullptr},
        Find_case{"Path", "a.b", 0, 0, "x"}, Find_case{"PathIndex", "a.b", 1, 0, "y"},
        Find_case{"DeepPath", "c.d.b", 0, 0, "deep"}, Find_case{"NotDirect", "b", 0, 0, nullptr},
        Find_case{"SubtreeDepthFirst", "b", 0, 1, "x"},
        Find_case{"SubtreeNothing", "zz", 0, 1, nullptr},
        Find_case{"PathMissing", "a.z", 0, 0, nullptr},
        Find_case{"PathTooLong", "a.b.z", 0, 0, nullptr}, Find_case{"Empty", "", 0, 0, nullptr},
        Find_case{"TrailingSeparator", "a.", 0, 0, nullptr},
        Find_case{"LeadingSeparator", ".a", 0, 0, nullptr},
        Find_case{"EmptyPart", "c..b", 0, 0, nullptr}, Find_case{"EmptyValue", "e", 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tagparse_find, TagValueAndTpdata2str) {
  EXPECT_STREQ(tree_m.tag_value("c.b"), "c-b");
  EXPECT_STREQ(tree_m.tag_value("a", 1), "2");
  EXPECT_EQ(tree_m.tag_value("x"), nullptr);
  EXPECT_EQ(tpdata2str(&tree_m, "c.d.b", "none"), "deep");
  EXPECT_EQ(tpdata2str(&tree_m, "e", "none"), "");  // present but empty is not absent
  EXPECT_EQ(tpdata2str(&tree_m, "x", "none"), "none");
  EXPECT_EQ(tpdata2str(nullptr, "a", "none"), "none");
}

TEST(Tagparse, SetTagValueCreatesThePath) {
  Tagparse tree;
  // The first call makes a, b and c, the second changes the value of c in place, and the third
  // reuses a and adds d beside b. The top level therefore keeps one child.
  tree.set_tag_value("a.b.c", "1");
  tree.set_tag_value("a.b.c", "2");
  tree.set_tag_value("a.d", "3");
  EXPECT_STREQ(tree.tag_value("a.b.c"), "2");
  EXPECT_STREQ(tree.tag_value("a.d"), "3");
  ASSERT_EQ(tree.children().size(), 1u);
  // Paths with empty parts name no element and create none.
  EXPECT_EQ(tree.set_tag_value("", "x"), nullptr);
  EXPECT_EQ(tree.set_tag_value("a..b", "x"), nullptr);
  EXPECT_EQ(tree.set_tag_value("a.", "x"), nullptr);
  // A refused path must not leave a nameless element behind, as parse would reject the written
  // text.
  Tagparse back;
  std::string error;
  EXPECT_TRUE(back.parse(written(tree), &error)) << error;
  EXPECT_EQ(back, tree);
}

TEST(Tagparse, CopyIsDeepAndRemoveTakesTheIndexedChild) {
  Tagparse tree;
  ASSERT_TRUE(tree.parse("<a>1</a><a>2</a><b><c>3</c></b>"));
  Tagparse copy = tree;
  copy.set_tag_value("b.c", "changed");
  EXPECT_STREQ(tree.tag_value("b.c"), "3");
  // Index 1 is the second a. Once it is gone only one is left, so the same call then finds nothing
  // and returns false.
  EXPECT_TRUE(copy.remove_tag("a", 1));
  EXPECT_FALSE(copy.remove_tag("a", 1));
  EXPECT_STREQ(copy.tag_value("a"), "1");
  EXPECT_EQ(copy.tag_value("a", 1), nullptr);
}

TEST(Tagparse, WriteWithRootWritesTheElementItself) {
  Tagparse root("cfg");
  root.add_tag("x", "1");
  std::string text;
  root.write_string(text, 1, '\n');
  EXPECT_EQ(text, "<cfg>\n  <x>1</x>\n</cfg>\n");
  text.clear();
  // Without the root, x becomes the outermost element and loses its indentation of two blanks.
  root.write_string(text, 0, '\n');
  EXPECT_EQ(text, "<x>1</x>\n");
}

}  // namespace
