// A change saved while the view has no user name: the fuzz target for
// stored records found that the record kept the previous user's name, so the
// next save of the unchanged overlay changed the record a second time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/overlay/overlay_fixture.h"

namespace {

using Entries = std::vector<State_dictionary::Entry>;

class Overlay_anonymous_save : public Overlay_fixture {};

TEST_F(Overlay_anonymous_save, ChangeDropsThePreviousUserAndSavesOnce) {
  add_stored().put_value("type", "probe");
  Pipe_overlay record(id);
  record.put_value("user", "alice");
  overlay_m.restore_state_ex(&record);
  ASSERT_EQ(overlay_m.user_m, "alice");

  host_m.view.user_m = "";
  overlay_m.save();
  EXPECT_EQ(stored().entries(), (Entries{{"type", "probe"}, {"x", "3"}, {"archived", "0"}}));
  EXPECT_EQ(overlay_m.user_m, "");
  overlay_m.save();
  EXPECT_EQ(host_m.store.changes_m.size(), 1u);
}

TEST_F(Overlay_anonymous_save, UnchangedRecordKeepsItsUser) {
  Pipe_overlay& stored_record = add_stored();
  for (const auto& [key, value] :
       Entries{{"type", "probe"}, {"x", "3"}, {"archived", "0"}, {"user", "alice"}})
    stored_record.put_value(key, value);
  overlay_m.restore_state_ex(&stored_record);
  host_m.view.user_m = "";
  overlay_m.save();
  EXPECT_STREQ(stored().get_value("user"), "alice");
  EXPECT_TRUE(host_m.store.changes_m.empty());
}

}  // namespace
