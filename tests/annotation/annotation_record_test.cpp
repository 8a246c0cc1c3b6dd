// Stored records of the text annotation and the annotation mark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annotation/annot_mark_overlay.h"
#include "annotation/annotation_overlay.h"
#include "host/pipe_overlay.h"
#include "host/tagparse.h"
#include "overlay/overlay_registry.h"
#include "overlay/record_keys.h"
#include "tests/annotation/annotation_test_host.h"
#include "tests/support/log_capture.h"

namespace {

// Every byte value, tag delimiters, escapes, line feeds (a leading one too)
// and bytes above 127.
std::string hostile_text() {
  // The "%41" must come back as these three characters: were its percent sign stored unescaped,
  // restoring would turn it into "A".
  std::string text = "\n<b>&amp; x%41 %%\r\n\xe9t\xe9\xff";
  // The counter is an int because an 8-bit char could never reach 256. The loop also puts a zero
  // byte inside the text, so comparisons have to use std::string and not C strings.
  for (int c = 0; c < 256; ++c) text += static_cast<char>(c);
  text += "\n";
  return text;
}

// The record the way the host keeps it on disk: tagged text, parsed back.
Pipe_overlay through_tagged_text(const Pipe_overlay& record) {
  Tagparse out('<', '>', '.');
  record.save_to(&out);
  std::string text;
  out.write_string(text, 0, '\n');
  Tagparse in('<', '>', '.');
  std::string error;
  // An ASSERT would return without a value, which a function returning a record can't do, so a
  // parse error is reported here and the copy is built anyway.
  EXPECT_TRUE(in.parse(text, &error)) << error;
  Pipe_overlay restored(record.get_id());
  restored.load_from(in);
  return restored;
}

// Id 1 is the id the fixture gives its overlay. The coordinates are image coordinates in plain
// decimal, and the text goes in escaped, because restoring undoes the escaping.
Pipe_overlay text_record(int ox, int oy, const std::string& text) {
  Pipe_overlay record(1);
  record.put_value("type", "annotation_text");
  record.put_value("ox", std::to_string(ox));
  record.put_value("oy", std::to_string(oy));
  record.put_value("text", Tagparse::make_tp_secure_s(text));
  return record;
}

template <class Overlay>
class Record_fixture : public Annotation_fixture<Overlay> {
 protected:
  // Saves through the common frame into the host's store and returns the record.
  const Pipe_overlay& save() {
    // The id 1 has to match the one the fixture set on the overlay. The result is a reference into
    // the store, so a test that saves a second time and still needs the first contents takes a
    // copy.
    Pipe_overlay& stored = this->host.store.add_record(0, 1);
    static_cast<const QK_Overlay&>(*this->overlay).save_state();
    return stored;
  }
};

using Annotation_record_test = Record_fixture<Annotation_overlay>;
using Mark_record_test = Record_fixture<Annot_mark_overlay>;

// At scale 2 the press at (20, 60) becomes image point (10, 30). "<", ">" and the line feed are
// stored as %3C, %3E and %0A. Whole entry lists are compared, so the key order counts too, and so
// does the archived entry that the save adds.
TEST_F(Annotation_record_test, WritesTypeAnchorAndEscapedText) {
  host.pipe.scale_x_m = host.pipe.scale_y_m = 2.0;
  place("a<b>\nc", 20, 60);
  const Pipe_overlay& record = save();
  const std::vector<State_dictionary::Entry> expected = {
      {"type", "annotation_text"}, {"ox", "10"},      {"oy", "30"},
      {"text", "a%3Cb%3E%0Ac"},    {"archived", "0"},
  };
  EXPECT_EQ(record.entries(), expected);
}

// The origin is negative in x and below the 512 pixel pane in y, so restoring must not pull it
// into view. The final save has to equal the first one, which would fail if a restore and save
// cycle escaped the text twice.
TEST_F(Annotation_record_test, HostileTextSurvivesSaveAndRestoreByteForByte) {
  const std::string text = hostile_text();
  Pipe_overlay original = text_record(-7, 1234, text);
  overlay->restore_state(&original);
  EXPECT_EQ(joined_text(*overlay), text);
  const Pipe_overlay first = save();

  Pipe_overlay reread = through_tagged_text(first);
  EXPECT_EQ(reread.entries(), first.entries());
  make_overlay();
  overlay->restore_state_ex(&reread);
  EXPECT_EQ(joined_text(*overlay), text);
  EXPECT_EQ(overlay->get_origin(), QK_Point(-7, 1234));
  EXPECT_EQ(save().entries(), first.entries());
}

TEST_F(Annotation_record_test, TypedLeadingLineFeedIsKept) {
  place("ab");
  key(1058);                   // caret to the start
  key(qk_key::character, 13);  // Enter: an empty first line
  ASSERT_EQ(joined_text(*overlay), "\nab");
  // A copy, since the overlay that wrote the record is replaced before it is read back. The new
  // overlay starts without the typed text, so the line feed can only come from the record.
  Pipe_overlay saved = save();
  make_overlay();
  overlay->restore_state(&saved);
  EXPECT_EQ(joined_text(*overlay), "\nab");
  EXPECT_EQ(overlay->line_count(), 2);
}

// Counts the retained strings without recording them, so that a layout of
// many lines costs only the layout.
class Counting_display : public Recording_display {
 public:
  void add_string(const QK_String&, int, int) override { ++strings_m; }
  std::size_t strings_m = 0;
};

// Layout, storage and the tagged text form stay linear in the text size.
TEST_F(Annotation_record_test, MegabytesOfTextRestoreAndSave) {
  // A block has 280 bytes and four line feeds, so the loop stops after 7490 blocks. No time is
  // measured: a step that grew with the square of the size would show just in how long the test
  // runs.
  std::string text;
  const std::string block = hostile_text();
  while (text.size() < 2u * 1024u * 1024u) text += block;
  Pipe_overlay record = text_record(3, 4, text);
  overlay->restore_state(&record);
  Counting_display counting;
  overlay->set(&counting, 0, 0, pane, pane);  // one layout of every line
  // Two strings per line, empty lines included; these occur where a block ending in a line feed
  // meets the next one, which starts with one.
  EXPECT_EQ(counting.strings_m, 2u * static_cast<std::size_t>(overlay->line_count()));
  const Pipe_overlay& saved = save();
  EXPECT_EQ(Tagparse::restore_tp_secure_s(saved.get_value("text")), text);
  Pipe_overlay reread = through_tagged_text(saved);
  make_overlay();
  overlay->restore_state(&reread);
  EXPECT_EQ(joined_text(*overlay), text);
}

// The seed record puts the overlay at (9, 9) with the text "old", so a value that was kept can be
// told from one that was reset. A missing coordinate keeps its 9 and is warned about, while a
// missing text empties the overlay silently.
TEST_F(Annotation_record_test, MissingKeys) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    QK_Point origin;
    std::string text;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {"all present", {"ox", "oy", "text"}, {3, 4}, "t", {}},
      {"no x",
       {"oy", "text"},
       {9, 4},
       "t",
       {"Annotation_overlay::restore_state - WARNING - X-coordinate is not set properly."}},
      {"no y",
       {"ox", "text"},
       {3, 9},
       "t",
       {"Annotation_overlay::restore_state - WARNING - Y-coordinate is not set properly."}},
      {"no text", {"ox", "oy"}, {3, 4}, "", {}},
  };
  const Pipe_overlay full = text_record(3, 4, "t");
  for (const Case& c : cases) {
    make_overlay();
    Pipe_overlay seed = text_record(9, 9, "old");
    overlay->restore_state(&seed);
    Pipe_overlay record(1);
    for (const std::string& key : c.keys) record.put_value(key, full.get_value(key));
    // Capturing starts after the seed was restored, so the expected list holds the messages of the
    // second restore alone.
    Log_capture log;
    overlay->restore_state(&record);
    EXPECT_EQ(overlay->get_origin(), c.origin) << c.name;
    EXPECT_EQ(joined_text(*overlay), c.text) << c.name;
    EXPECT_EQ(log.texts(), c.log) << c.name;
    EXPECT_EQ(overlay->pick(400, 400), 0) << c.name;  // restored means placed: hit test decides
  }
}

// Both values are too large for a 32-bit int and end at the limit with their sign kept. The limit
// must stay small enough that a hundred times its value still fits in an int, which the position
// below relies on.
TEST_F(Annotation_record_test, DamagedCoordinatesAreClamped) {
  Pipe_overlay record = text_record(0, 0, "t");
  record.put_value("ox", "99999999999");
  record.put_value("oy", "-99999999999");
  overlay->restore_state(&record);
  EXPECT_EQ(overlay->get_origin(), QK_Point(stored_coordinate_limit, -stored_coordinate_limit));
  host.pipe.scale_x_m = host.pipe.scale_y_m = 100.0;
  overlay->set(&surface, 0, 0, pane, pane);  // the mapping stays in the int range
  EXPECT_EQ(overlay->get_line(0)->position_m,
            QK_Point(100 * stored_coordinate_limit, -100 * stored_coordinate_limit));
}

// The casts give the null pointer a type and so choose the overload that takes a record. The mark
// never gets a pipe, yet its log holds just the message about the record.
TEST_F(Annotation_record_test, NullRecords) {
  Log_capture log;
  overlay->save_state(static_cast<Pipe_overlay*>(nullptr));
  overlay->restore_state(static_cast<Pipe_overlay*>(nullptr));
  Probe<Annot_mark_overlay> mark(&host.view, nullptr);
  mark.save_state(static_cast<Pipe_overlay*>(nullptr));
  const std::vector<std::string> expected = {
      "Annotation_overlay::save_state - ERROR - Overlay state not saved. Pipe overlay is NULL.",
      "Annotation_overlay::restore_state - ERROR - Overlay state not restored. Pipe overlay is "
      "NULL.",
      "Annot_mark_overlay::save_state - ERROR - Overlay state not saved. Pipe overlay is NULL.",
  };
  EXPECT_EQ(log.texts(), expected);
}

TEST_F(Mark_record_test, StoredAsAnnotationMark) {
  place("m", 10, 20);
  const Pipe_overlay& record = save();
  ASSERT_FALSE(record.entries().empty());
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(record.entries().front(), (State_dictionary::Entry{"type", "annotation_mark"}));
  EXPECT_STREQ(record.get_value("text"), "m");
}

TEST(Annotation_registry, RestoresEachStoredType) {
  Test_host host;
  auto text = make_overlay("annotation_text", &host.view, nullptr);
  auto mark = make_overlay("annotation_mark", &host.view, nullptr);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(mark, nullptr);
  EXPECT_NE(dynamic_cast<Annotation_overlay*>(text.get()), nullptr);
  // Passing the cast to Annotation_overlay does not show that the object is no mark, so this is
  // tested separately.
  EXPECT_EQ(dynamic_cast<Annot_mark_overlay*>(text.get()), nullptr);
  EXPECT_NE(dynamic_cast<Annot_mark_overlay*>(mark.get()), nullptr);
}

}  // namespace
