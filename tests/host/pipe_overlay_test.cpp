/*
 * Exercises a record that is an insertion-ordered dictionary of string pairs with an id: putting,
 * reading and removing values, comparison that leaves out keys marked non-significant, assignment,
 * and storage. Tests that need a filled record go through record_of, so the order of its list
 * becomes the order of the entries. The comparison cases form a table run by one parameterized
 * test. The storage test runs save_to, write_string, parse and load_from in turn and compares the
 * entries at both ends.
 */
#include "host/pipe_overlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/tagparse.h"

namespace {

using Entries = std::vector<State_dictionary::Entry>;

// Feeds the pairs through put_value one at a time, so a key repeated in the list would end up
// once, at its first place with its last value.
Pipe_overlay record_of(unsigned id, const Entries& entries) {
  Pipe_overlay record(id);
  for (const auto& [key, value] : entries) record.put_value(key, value);
  return record;
}

TEST(Pipe_overlay, KeysKeepTheOrderOfTheirFirstPut) {
  Pipe_overlay record(4);
  record.put_value("type", "annotation_line");
  record.put_value("x1", "10");
  record.put_value("y1", "20");
  record.put_value("x1", "11");  // replaced in place
  // x1 stays ahead of y1 although its last put came after it; removing and appending would give
  // type, y1, x1.
  EXPECT_EQ(record.entries(), (Entries{{"type", "annotation_line"}, {"x1", "11"}, {"y1", "20"}}));
  EXPECT_EQ(record.get_id(), 4u);
}

TEST(Pipe_overlay, GetValueIsNullOnlyWhenAbsent) {
  Pipe_overlay record;
  record.put_value("empty", "");
  // A null pointer means absent and an empty string means present without text, so callers have to
  // test the pointer first.
  EXPECT_EQ(record.get_value("missing"), nullptr);
  ASSERT_NE(record.get_value("empty"), nullptr);
  EXPECT_STREQ(record.get_value("empty"), "");
  EXPECT_TRUE(record.remove_value("empty"));
  EXPECT_FALSE(record.remove_value("empty"));
  EXPECT_EQ(record.get_value("empty"), nullptr);
}

TEST(Pipe_overlay, ValuesHoldAnyBytes) {
  Pipe_overlay record;
  // The length is needed: built from the literal alone, the string would stop at the NUL and hold
  // just "a".
  const std::string value("a\0b", 3);
  record.put_value("k", value);
  // Goes through entries() because get_value gives a C string, and comparing that would end at the
  // NUL.
  EXPECT_EQ(record.entries().front().second, value);
}

struct Compare_case {
  const char* name;
  Entries left;
  Entries right;
  // Each side has its own list, so a case can mark a key on one record alone.
  std::vector<std::string> left_non_significant;
  std::vector<std::string> right_non_significant;
  bool differ;
};

class Pipe_overlay_compare : public testing::TestWithParam<Compare_case> {};

TEST_P(Pipe_overlay_compare, DiffersOnSignificantKeysOnly) {
  const Compare_case& c = GetParam();
  Pipe_overlay left = record_of(1, c.left);
  Pipe_overlay right = record_of(2, c.right);  // ids are not compared
  for (const auto& key : c.left_non_significant) left.add_non_significant_tag(key);
  for (const auto& key : c.right_non_significant) right.add_non_significant_tag(key);
  // Both directions are tried since a walk over the left entries alone would miss a key that only
  // the right holds, as in MissingLeft.
  EXPECT_EQ(left != right, c.differ);
  EXPECT_EQ(right != left, c.differ);
  EXPECT_EQ(left == right, !c.differ);
}

// Marking a key on either side takes it out of the comparison for both. In
// NonSignificantOnOtherSide only the right record marks t, yet the t held by the left is ignored
// and the records are equal.
INSTANTIATE_TEST_SUITE_P(
    Records, Pipe_overlay_compare,
    testing::Values(
        Compare_case{"Equal", {{"a", "1"}, {"b", "2"}}, {{"a", "1"}, {"b", "2"}}, {}, {}, false},
        Compare_case{
            "OrderIgnored", {{"a", "1"}, {"b", "2"}}, {{"b", "2"}, {"a", "1"}}, {}, {}, false},
        Compare_case{"OtherValue", {{"a", "1"}}, {{"a", "2"}}, {}, {}, true},
        Compare_case{"MissingRight", {{"a", "1"}, {"b", "2"}}, {{"a", "1"}}, {}, {}, true},
        Compare_case{"MissingLeft", {{"a", "1"}}, {{"a", "1"}, {"b", "2"}}, {}, {}, true},
        Compare_case{"EmptyIsNotAbsent", {{"a", ""}}, {}, {}, {}, true},
        Compare_case{"NonSignificantValue",
                     {{"a", "1"}, {"t", "x"}},
                     {{"a", "1"}, {"t", "y"}},
                     {"t"},
                     {},
                     false},
        Compare_case{
            "NonSignificantOnOtherSide", {{"a", "1"}, {"t", "x"}}, {{"a", "1"}}, {}, {"t"}, false},
        Compare_case{
            "NonSignificantMissing", {{"a", "1"}}, {{"a", "1"}, {"t", "y"}}, {"t"}, {}, false},
        Compare_case{"NonSignificantDoesNotHideOthers",
                     {{"a", "1"}, {"t", "x"}},
                     {{"a", "2"}, {"t", "x"}},
                     {"t"},
                     {"t"},
                     true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pipe_overlay, AssignmentCopiesIdAndEntries) {
  // The key gone is missing from the new record, so an assignment that merged instead of replacing
  // would leave it behind.
  Pipe_overlay stored = record_of(3, {{"type", "old"}, {"gone", "1"}});
  const Pipe_overlay fresh = record_of(3, {{"type", "new"}, {"x", "5"}});
  stored = fresh;
  EXPECT_EQ(stored.get_id(), 3u);
  EXPECT_EQ(stored.entries(), fresh.entries());
  EXPECT_FALSE(stored != fresh);
}

TEST(State_dictionary, SaveToAndLoadFromRoundTripThroughText) {
  std::string odd;
  for (int b = 0; b < 256; ++b) odd += static_cast<char>(b);
  const Pipe_overlay record = record_of(
      0,
      {{"type", "measure_distance"}, {"text", "12.5 mm < 13 & more"}, {"odd", odd}, {"empty", ""}});
  Tagparse tree('<', '>', '.');
  record.save_to(&tree);
  ASSERT_EQ(tree.children().size(), 4u);
  EXPECT_EQ(tree.children()[0]->get_name(), "type");
  std::string text;
  tree.write_string(text, 0, '\n');
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // check.
  EXPECT_EQ(text.rfind("<type>measure_distance</type>\n<text>", 0), 0u) << text;

  Tagparse parsed;
  std::string error;
  ASSERT_TRUE(parsed.parse(text, &error)) << error;
  Pipe_overlay back(0);
  back.put_value("stale", "1");  // load_from replaces the dictionary
  back.load_from(parsed);
  EXPECT_EQ(back.entries(), record.entries());
}

TEST(State_dictionary, SaveToNullDoesNothing) {
  const Pipe_overlay record = record_of(0, {{"a", "1"}});
  record.save_to(nullptr);
}

}  // namespace
