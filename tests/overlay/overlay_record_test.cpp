// The stored-record frame: save_state(), restore_state() and restore_state_ex().
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/overlay/overlay_fixture.h"

namespace {

using Entries = std::vector<State_dictionary::Entry>;
using Change = std::pair<int, int>;

class Overlay_save : public Overlay_fixture {};

// The entries are compared as a vector, so the order counts as well as the content: type and x
// from the class, then color, archived and user.
TEST_F(Overlay_save, WritesClassKeysThenTheCommonKeysInOrder) {
  add_stored();
  overlay_m.color_m = "#ff0000";
  overlay_m.user_m = "alice";
  // This save changes the record, and a change puts the view's user in place of the overlay's.
  // Both names are set to alice so that the result does not depend on that step.
  host_m.view.user_m = "alice";
  overlay_m.save();
  EXPECT_EQ(stored().entries(), (Entries{{"type", "probe"},
                                         {"x", "3"},
                                         {"color", "#ff0000"},
                                         {"archived", "0"},
                                         {"user", "alice"}}));
  EXPECT_EQ(stored().get_id(), static_cast<unsigned>(id));
  EXPECT_EQ(host_m.store.changes_m, (std::vector<Change>{{image, id}}));
}

struct Color_case {
  const char* name;
  const char* color;
  bool written;
};

class Overlay_save_color : public Overlay_fixture,
                           public testing::WithParamInterface<Color_case> {};

// The three standard colours follow from the overlay's state, and a restore works the greys out
// again from the marks. Stored as a colour of its own, a grey would outlive the mark that caused
// it.
TEST_P(Overlay_save_color, StandardColoursAreNeverWritten) {
  add_stored();
  overlay_m.color_m = GetParam().color;
  overlay_m.save();
  const char* color = stored().get_value("color");
  if (GetParam().written) {
    ASSERT_NE(color, nullptr);
    EXPECT_STREQ(color, GetParam().color);
  } else {
    EXPECT_EQ(color, nullptr);
  }
}

// The comparison is by exact text: "#FFFFFF" is the same white as the default, but it counts as a
// colour of its own and is written.
INSTANTIATE_TEST_SUITE_P(Colors, Overlay_save_color,
                         testing::Values(Color_case{"Default", "#ffffff", false},
                                         Color_case{"Archived", "#a0a0a0", false},
                                         Color_case{"PsRestored", "#d0d0d0", false},
                                         Color_case{"Red", "#ff0000", true},
                                         Color_case{"UpperCaseWhite", "#FFFFFF", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Overlay_save, ArchivedIsAlwaysWrittenAndUserOnlyWhenSet) {
  add_stored();
  // Any nonzero mark is written as "1", so the 2 does not survive a save and a restore. The view
  // and the overlay both have an empty user name here, hence no user key.
  overlay_m.archived_m = 2;
  overlay_m.save();
  EXPECT_EQ(stored().entries(), (Entries{{"type", "probe"}, {"x", "3"}, {"archived", "1"}}));
}

class Overlay_save_nothing : public Overlay_fixture,
                             public testing::WithParamInterface<const char*> {};

// Each name removes one thing that save() needs: a complete overlay, a pipeline, an id, a surface,
// the record interface, and a view whose shown image holds the record. The stored type "old"
// differs from what the overlay would write, so a save that slipped through would show both in the
// entries and in the list of changes.
TEST_P(Overlay_save_nothing, ChangesNoRecord) {
  const std::string c = GetParam();
  Pipe_overlay& record = add_stored();
  record.put_value("type", "old");
  if (c == "Incomplete") overlay_m.complete_m = 0;
  if (c == "NoPipeline") overlay_m.set_pipe(nullptr);
  if (c == "NoId") overlay_m.set_id(-1);
  if (c == "NoSurface") overlay_m.set(nullptr, 0, 0, 0, 0);
  if (c == "NoRecordInterface") host_m.view.store_m = nullptr;
  if (c == "PipeNotShown") host_m.view.pipe_index_m = 1;  // the record is on image 0
  overlay_m.save();
  EXPECT_EQ(stored().entries(), (Entries{{"type", "old"}}));
  EXPECT_TRUE(host_m.store.changes_m.empty());
  EXPECT_EQ(overlay_m.user_m, "");
}

INSTANTIATE_TEST_SUITE_P(Conditions, Overlay_save_nothing,
                         testing::Values("Incomplete", "NoPipeline", "NoId", "NoSurface",
                                         "NoRecordInterface", "PipeNotShown"));

// save() updates a record but does not create one. The host has to add it first, as add_stored()
// does in the other tests.
TEST_F(Overlay_save, WithoutAStoredRecordNothingIsStored) {
  overlay_m.save();
  EXPECT_TRUE(host_m.store.records_m.empty());
  EXPECT_TRUE(host_m.store.changes_m.empty());
}

// save() compares before it writes, so a repeated call finds no difference and does not notify the
// host.
TEST_F(Overlay_save, SavingTwiceNotifiesOnce) {
  add_stored();
  host_m.view.user_m = "bob";
  overlay_m.save();
  overlay_m.save();
  EXPECT_EQ(host_m.store.changes_m.size(), 1u);
  // keys_m holds the class's own keys in the order they are written, so index 1 is x. Changing it
  // stands for an edit by the user.
  overlay_m.keys_m[1].second = "4";
  overlay_m.save();
  overlay_m.save();
  EXPECT_EQ(host_m.store.changes_m.size(), 2u);
  EXPECT_STREQ(stored().get_value("x"), "4");
}

TEST_F(Overlay_save, KeepsTheHostsNonSignificantMarksWhenItOverwrites) {
  // The host stamps a key that must not count as a change.
  Pipe_overlay& record = add_stored();
  // The mark is set before the key exists, and the first save then overwrites the record. The mark
  // has to come through that overwrite for the rest of the test to hold.
  record.add_non_significant_tag("stamp");
  overlay_m.save();
  ASSERT_EQ(host_m.store.changes_m.size(), 1u);
  // The overlay never writes this key, so it is a difference between the record and what the
  // overlay would save. If the mark had been lost, the next save would count it and notify a
  // second time.
  stored().put_value("stamp", "2026-12-22");
  overlay_m.save();
  EXPECT_EQ(host_m.store.changes_m.size(), 1u);
}

// The host's "ps" and "sr" marks survive an update of the record (no
// overlay writes them), and an unchanged overlay still changes nothing.
TEST_F(Overlay_save, KeepsTheHostsPresentationStateMarksWhenItUpdates) {
  for (const char* mark : {"ps", "sr"}) {
    SCOPED_TRACE(mark);
    // Both rounds share one host and one overlay. Clearing the list lets each round count its
    // changes from zero.
    host_m.store.changes_m.clear();
    Pipe_overlay& record = add_stored();
    record.put_value(mark, "1");
    overlay_m.save();  // the record gains the overlay's keys
    ASSERT_EQ(host_m.store.changes_m.size(), 1u);
    EXPECT_STREQ(stored().get_value(mark), "1");
    overlay_m.save();
    EXPECT_EQ(host_m.store.changes_m.size(), 1u);
    // A second real change checks that the mark also survives when the record already holds the
    // overlay's keys.
    overlay_m.keys_m[1].second = "9";
    overlay_m.save();
    EXPECT_EQ(host_m.store.changes_m.size(), 2u);
    EXPECT_STREQ(stored().get_value(mark), "1");
    // Put x back so that the next round starts with the same keys as the first.
    overlay_m.keys_m[1].second = "3";
  }
}

TEST_F(Overlay_save, TheUserIsReplacedOnlyWhenTheRecordChanges) {
  // The record as alice left it.
  Pipe_overlay& record = add_stored();
  record.put_value("type", "probe");
  record.put_value("x", "3");
  record.put_value("archived", "0");
  record.put_value("user", "alice");
  // The restore gives the overlay alice's name. The record already holds exactly what a save would
  // write, so the next save has nothing to change.
  overlay_m.restore_state_ex(&record);
  ASSERT_EQ(overlay_m.user_m, "alice");

  host_m.view.user_m = "bob";
  // The view's user differs from the stored one, but that alone is no change: the comparison is
  // made with the overlay's own user, and the new name is taken only once another key differs.
  overlay_m.save();  // unchanged: alice stays the author
  EXPECT_TRUE(host_m.store.changes_m.empty());
  EXPECT_EQ(overlay_m.user_m, "alice");
  EXPECT_STREQ(stored().get_value("user"), "alice");

  // Now x differs, so bob replaces alice in the overlay and in the record within the same save,
  // and the host hears of one change.
  overlay_m.keys_m[1].second = "9";
  overlay_m.save();  // bob changed it
  EXPECT_EQ(overlay_m.user_m, "bob");
  EXPECT_EQ(stored().entries(),
            (Entries{{"type", "probe"}, {"x", "9"}, {"archived", "0"}, {"user", "bob"}}));
  EXPECT_EQ(host_m.store.changes_m.size(), 1u);
}

// The empty record lacks all the overlay's keys, which already counts as a change. That is why the
// view's user is adopted although nobody edited the overlay.
TEST_F(Overlay_save, AFirstChangeAddsTheCurrentUser) {
  add_stored();
  host_m.view.user_m = "carol";
  overlay_m.save();
  EXPECT_EQ(overlay_m.user_m, "carol");
  EXPECT_EQ(stored().entries(),
            (Entries{{"type", "probe"}, {"x", "3"}, {"archived", "0"}, {"user", "carol"}}));
}

// The restored overlay is archived and so holds the standard grey, which is not written. The save
// must therefore remove a key that it no longer produces, not just add or replace keys; the host's
// ps and sr marks are the ones it keeps.
TEST_F(Overlay_save, AStoredStandardColourIsDroppedOnTheNextSave) {
  Pipe_overlay& record = add_stored();
  record.put_value("color", "#a0a0a0");
  record.put_value("archived", "1");
  overlay_m.restore_state_ex(&record);
  overlay_m.save();
  EXPECT_EQ(stored().get_value("color"), nullptr);
  EXPECT_STREQ(stored().get_value("archived"), "1");
}

// Apart from the stamp, the record equals what the overlay would write. A key that only the record
// has would normally count as a difference, but the non-significant mark takes it out of the
// comparison.
TEST_F(Overlay_save, NonSignificantStoredKeysDoNotCountAsAChange) {
  Pipe_overlay& record = add_stored();
  record.put_value("type", "probe");
  record.put_value("x", "3");
  record.put_value("archived", "0");
  record.put_value("stamp", "20240101");
  record.add_non_significant_tag("stamp");
  overlay_m.save();
  EXPECT_TRUE(host_m.store.changes_m.empty());
}

// The record lists the keys as stored, in order; the remaining fields are the overlay's expected
// state after the restore.
struct Restore_case {
  const char* name;
  Entries record;
  const char* color;
  int archived;
  int ps;
  int sr;
  const char* user;
};

class Overlay_restore : public Overlay_fixture, public testing::WithParamInterface<Restore_case> {};

// Start from marks that every absent key must leave alone.
TEST_P(Overlay_restore, SetsTheMarksAndTheColour) {
  const Restore_case& c = GetParam();
  // These start values show what a missing key does. Without color or sr the overlay keeps
  // "#00ff00" and 1, but without user the name is cleared, so "old" becomes "" in every row that
  // has no user key.
  overlay_m.color_m = "#00ff00";
  overlay_m.sr_overlay_m = 1;
  overlay_m.user_m = "old";
  Pipe_overlay record(id);
  for (const auto& [key, value] : c.record) record.put_value(key, value);
  overlay_m.restore_state_ex(&record);
  EXPECT_EQ(overlay_m.get_color(), c.color);
  EXPECT_EQ(overlay_m.archived_m, c.archived);
  EXPECT_EQ(overlay_m.ps_overlay_m, c.ps);
  EXPECT_EQ(overlay_m.sr_overlay_m, c.sr);
  EXPECT_EQ(overlay_m.user_m, c.user);
  // The class's own part of the restore runs once and is given the whole record, common keys
  // included.
  EXPECT_EQ(overlay_m.restores_m, 1);
  EXPECT_EQ(overlay_m.restored_m, c.record);
}

// Numbers are read as atoi reads them: " 2x" gives 2 and "yes" gives 0. A value too large for an
// int is held at 2147483647. The colour is settled after the marks: archived turns it to "#a0a0a0"
// whatever the record's color says, and ps gives "#d0d0d0" even when archived is set too.
INSTANTIATE_TEST_SUITE_P(
    Records, Overlay_restore,
    testing::Values(
        Restore_case{"Empty", {}, "#00ff00", 0, 0, 1, ""},
        Restore_case{"Colour", {{"color", "#123456"}}, "#123456", 0, 0, 1, ""},
        Restore_case{"User", {{"user", "alice"}}, "#00ff00", 0, 0, 1, "alice"},
        Restore_case{"EmptyUser", {{"user", ""}}, "#00ff00", 0, 0, 1, ""},
        Restore_case{
            "ArchivedGrey", {{"color", "#123456"}, {"archived", "1"}}, "#a0a0a0", 1, 0, 1, ""},
        Restore_case{
            "NotArchived", {{"color", "#123456"}, {"archived", "0"}}, "#123456", 0, 0, 1, ""},
        Restore_case{"ArchivedLikeAtoi", {{"archived", " 2x"}}, "#a0a0a0", 2, 0, 1, ""},
        Restore_case{"ArchivedNoDigits", {{"archived", "yes"}}, "#00ff00", 0, 0, 1, ""},
        Restore_case{
            "ArchivedSaturates", {{"archived", "99999999999"}}, "#a0a0a0", 2147483647, 0, 1, ""},
        Restore_case{"Ps", {{"color", "#123456"}, {"ps", "1"}}, "#d0d0d0", 0, 1, 1, ""},
        Restore_case{"PsAndArchived", {{"ps", "1"}, {"archived", "1"}}, "#d0d0d0", 1, 1, 1, ""},
        Restore_case{"SrOff", {{"sr", "0"}}, "#00ff00", 0, 0, 0, ""},
        Restore_case{"AllKeys",
                     {{"type", "probe"},
                      {"color", "#abcdef"},
                      {"archived", "0"},
                      {"ps", "0"},
                      {"sr", "1"},
                      {"user", "dave"}},
                     "#abcdef",
                     0,
                     0,
                     1,
                     "dave"}),
    [](const auto& info) { return std::string(info.param.name); });

// The grey follows from the field after the restore, not from the key: the record sets "#123456"
// first, and the mark that was already there then overrides it.
TEST_F(Overlay_fixture, AbsentArchivedKeepsTheFieldAndStillGreys) {
  overlay_m.archived_m = 1;
  Pipe_overlay record(id);
  record.put_value("color", "#123456");
  overlay_m.restore_state_ex(&record);
  EXPECT_EQ(overlay_m.archived_m, 1);
  EXPECT_EQ(overlay_m.get_color(), "#a0a0a0");
}

// restore() looks the record up by the overlay's image and id, so the test passes no record and
// only fills the stored one.
TEST_F(Overlay_fixture, RestoreStateReadsTheStoredRecord) {
  Pipe_overlay& record = add_stored();
  record.put_value("type", "probe");
  record.put_value("user", "erin");
  overlay_m.restore();
  EXPECT_EQ(overlay_m.restores_m, 1);
  EXPECT_EQ(overlay_m.user_m, "erin");
}

class Overlay_restore_nothing : public Overlay_fixture,
                                public testing::WithParamInterface<const char*> {};

// The stored user "erin" differs from "kept", so any restore that went ahead would show. A missing
// surface is not among the conditions, because a restore does not need one.
TEST_P(Overlay_restore_nothing, LeavesTheOverlayAlone) {
  const std::string c = GetParam();
  add_stored().put_value("user", "erin");
  overlay_m.user_m = "kept";
  if (c == "NoPipeline") overlay_m.set_pipe(nullptr);
  if (c == "NoId") overlay_m.set_id(-1);
  if (c == "NoRecordInterface") host_m.view.store_m = nullptr;
  if (c == "NoRecord") host_m.store.records_m.clear();
  overlay_m.restore();
  EXPECT_EQ(overlay_m.restores_m, 0);
  EXPECT_EQ(overlay_m.user_m, "kept");
}

INSTANTIATE_TEST_SUITE_P(Conditions, Overlay_restore_nothing,
                         testing::Values("NoPipeline", "NoId", "NoRecordInterface", "NoRecord"));

TEST_F(Overlay_fixture, SaveThenRestoreGivesTheSameMarks) {
  add_stored();
  overlay_m.color_m = "#334455";
  host_m.view.user_m = "frank";
  overlay_m.save();

  // The copy has a pipeline and an id but no surface, which is enough to restore. It starts with
  // the default colour and no user, so both values below can only come from the record.
  Probe_overlay copy(&host_m.view, nullptr);
  copy.set_pipe(&host_m.pipe);
  copy.set_id(id);
  copy.restore();
  EXPECT_EQ(copy.get_color(), "#334455");
  EXPECT_EQ(copy.archived_m, 0);
  EXPECT_EQ(copy.user_m, "frank");
}

}  // namespace
