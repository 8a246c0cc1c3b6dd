// Viewer_view: overlays made through the registry, press routing and pick
// order, deferred removal, pane coordinates, saving and restoring records,
// display switches, repaint layers and pipeline commands.
#include "viewer/viewer_view.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "host/message_router.h"
#include "host/pipe_state.h"
#include "tests/viewer/probe_overlay.h"
#include "tests/viewer/viewer_test_support.h"
#include "viewer/recording_display.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_pipeline.h"

namespace {

class View_fixture : public ::testing::Test {
 protected:
  View_fixture() : display_(200, 100), view_(&app_) {
    Probe_overlay::log_s().clear();
    view_.set_display(&display_);
    view_.add_image(gradient_image(200, 100));  // fitted at zoom 1
    view_.update();
  }
  ~View_fixture() override { Probe_overlay::log_s().clear(); }

  // A probe placed by a press at (x, y).
  Probe_overlay* placed_probe(int x, int y) {
    auto* probe = dynamic_cast<Probe_overlay*>(view_.create_overlay("viewer_probe"));
    EXPECT_NE(probe, nullptr);
    EXPECT_EQ(view_.press(x, y, 1), 1);
    view_.release(x, y, 1);
    view_.process_updates();
    return probe;
  }
  bool logged(const std::string& entry) const {
    const auto& log = Probe_overlay::log_s();
    return std::find(log.begin(), log.end(), entry) != log.end();
  }
  std::size_t position(const std::string& entry) const {
    const auto& log = Probe_overlay::log_s();
    return static_cast<std::size_t>(std::find(log.begin(), log.end(), entry) - log.begin());
  }

  Viewer_application app_;
  Recording_display display_;
  Viewer_view view_;
};

TEST_F(View_fixture, CreatedOverlaysAreActiveWithFreshIdsAndThePanePipe) {
  QK_Overlay* first = view_.create_overlay("viewer_probe");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(view_.get_active_overlay(), first);
  EXPECT_EQ(first->picked(), 1);
  EXPECT_EQ(first->get_pipe(), view_.get_pipeline(0));
  QK_Overlay* second = view_.create_overlay("viewer_probe");
  EXPECT_EQ(first->picked(), 0);  // the earlier one was deactivated
  EXPECT_EQ(first->get_id(), 0);
  EXPECT_EQ(second->get_id(), 1);
  EXPECT_EQ(view_.create_overlay("no_such_overlay"), nullptr);
  EXPECT_EQ(view_.overlay_count(0), 2u);
}

TEST_F(View_fixture, PressesGoToTheActiveOverlayThenToTheOthersNewestFirst) {
  placed_probe(20, 20);                       // id 0
  placed_probe(60, 20);                       // id 1
  Probe_overlay* top = placed_probe(20, 20);  // id 2, over id 0
  ASSERT_EQ(view_.get_active_overlay(), top);
  Probe_overlay::log_s().clear();

  EXPECT_EQ(view_.press(60, 20, 1), 1);
  EXPECT_TRUE(logged("press 2 60,20"));  // the active one first; it misses
  EXPECT_TRUE(logged("pick 1 60,20"));
  EXPECT_TRUE(logged("press 1 60,20"));
  EXPECT_FALSE(logged("pick 0 60,20"));  // the search stopped at the newer hit
  EXPECT_EQ(view_.get_active_overlay()->get_id(), 1);

  Probe_overlay::log_s().clear();
  EXPECT_EQ(view_.press(20, 20, 1), 1);
  EXPECT_EQ(view_.get_active_overlay(), top);  // newest of the two under the pointer
  EXPECT_FALSE(logged("pick 0 20,20"));

  EXPECT_EQ(view_.press(150, 80, 1), 0);  // nobody there
  EXPECT_EQ(view_.get_active_overlay(), nullptr);
  EXPECT_TRUE(logged("pick 0 150,80"));
}

TEST_F(View_fixture, AnOverlayRemovedInItsHandlerLivesUntilTheHandlerReturns) {
  Probe_overlay* probe = placed_probe(30, 30);
  view_.save_records();
  ASSERT_NE(view_.get_record_store().get_record(0, 0), nullptr);
  const int dirty_before = view_.get_dirty_messages();
  Probe_overlay::log_s().clear();
  EXPECT_EQ(view_.key(qk_key::delete_key, 0), 1);
  // The probe went on after asking (ASan would catch an early disposal) and
  // was disposed of when the view's key handling ended.
  EXPECT_LT(position("removed 0 30,30"), position("gone 0"));
  EXPECT_TRUE(logged("gone 0"));
  EXPECT_EQ(view_.overlay_count(0), 0u);
  EXPECT_EQ(view_.get_active_overlay(), nullptr);
  EXPECT_EQ(view_.get_record_store().get_record(0, 0), nullptr);  // its record goes too
  EXPECT_EQ(view_.get_dirty_messages(), dirty_before + 1);
  (void)probe;
}

TEST_F(View_fixture, RemovalOutsideAViewOperationWaitsForTheNextOne) {
  Probe_overlay* probe = placed_probe(30, 30);
  Probe_overlay::log_s().clear();
  // Called directly, not through the view: the probe must survive its call.
  probe->key_press(0, 0, qk_key::character, qk_key::backspace_char, 0, 0, 0, 0, nullptr);
  EXPECT_TRUE(logged("removed 0 0,0"));
  EXPECT_FALSE(logged("gone 0"));
  view_.move(1, 1);
  EXPECT_TRUE(logged("gone 0"));
}

TEST_F(View_fixture, EventsArriveInTheCoordinatesOfTheOverlaysPane) {
  view_.add_image(gradient_image(200, 100));
  view_.set_tile_layout(1, 2);  // two panes of 100 x 100
  view_.update();
  ASSERT_EQ(view_.get_panes().size(), 2u);
  EXPECT_EQ(view_.get_panes()[1].x_m, 100);
  view_.set_active_image(1);
  Probe_overlay* probe = dynamic_cast<Probe_overlay*>(view_.create_overlay("viewer_probe"));
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->get_pipe(), view_.get_pipeline(1));
  EXPECT_EQ(view_.press(150, 50, 1), 1);
  EXPECT_TRUE(logged("press 0 50,50"));
  view_.move(120, 10);
  EXPECT_TRUE(logged("move 0 20,10"));
  view_.update();
  EXPECT_EQ(probe->viewport_x(), 100);
  EXPECT_EQ(view_.get_current_pipe(), view_.get_pipeline(1));
  EXPECT_EQ(view_.get_pipe_index(view_.get_pipeline(1)), 1);
}

TEST_F(View_fixture, TilesShowARunOfImagesFromTheFirstOne) {
  for (int i = 0; i < 4; ++i) view_.add_image(gradient_image(50, 50));  // images 1..4
  view_.set_tile_layout(2, 2);
  view_.set_first_image(2);
  ASSERT_EQ(view_.get_panes().size(), 4u);
  EXPECT_EQ(view_.get_panes()[0].image_index_m, 2);
  EXPECT_EQ(view_.get_panes()[2].image_index_m, 4);
  EXPECT_EQ(view_.get_panes()[3].image_index_m, -1);  // past the last image
  EXPECT_EQ(view_.get_displayed_pipe(1), nullptr);
  EXPECT_EQ(view_.get_displayed_pipe(3), view_.get_pipeline(3));
  EXPECT_EQ(view_.is_pipe_visible(4), 1);
  EXPECT_EQ(view_.get_active_image(), 2);  // kept among the shown images
  EXPECT_EQ(view_.get_tile_rows() * view_.get_tile_columns(), 4);
  view_.set_first_image(99);
  EXPECT_EQ(view_.get_first_image(), 4);
  EXPECT_EQ(view_.get_n_images(), 5);
}

TEST_F(View_fixture, SavingMakesRecordsForCompleteOverlaysOnly) {
  placed_probe(40, 30);
  view_.create_overlay("viewer_probe");  // never placed
  view_.save_records();
  Record_store& store = view_.get_record_store();
  ASSERT_EQ(store.size(), 1u);
  const Pipe_overlay* record = store.get_record(0, 0);
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->get_value("type"), "viewer_probe");
  EXPECT_STREQ(record->get_value("x"), "40");
  EXPECT_STREQ(record->get_value("archived"), "0");
  EXPECT_EQ(store.get_record(0, 1), nullptr);
  const int changes = store.get_change_count();
  view_.save_records();  // nothing changed: nobody is told
  EXPECT_EQ(store.get_change_count(), changes);
}

TEST_F(View_fixture, RestoringRebuildsOverlaysThroughTheRegistryAndKeepsUnknownRecords) {
  placed_probe(40, 30);
  placed_probe(70, 60);
  view_.save_records();
  Record_store& store = view_.get_record_store();
  store.create_record(0, 7).put_value("type", "no_such_overlay");
  store.create_record(0, 8).put_value("x", "1");
  view_.discard_overlays(0);
  EXPECT_EQ(view_.overlay_count(0), 0u);
  EXPECT_TRUE(logged("gone 0"));
  std::vector<std::string> problems;
  EXPECT_EQ(view_.restore_records(0, &problems), 2);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("record 7 of image 0: unknown type \"no_such_overlay\""),
            std::string::npos);
  EXPECT_NE(problems[1].find("record 8"), std::string::npos);
  EXPECT_EQ(store.size(), 4u);  // nothing is lost
  std::vector<QK_Overlay*> overlays;
  view_.get_overlays(0, overlays);
  ASSERT_EQ(overlays.size(), 2u);
  EXPECT_EQ(overlays[1]->get_id(), 1);
  EXPECT_EQ(dynamic_cast<Probe_overlay*>(overlays[1])->point(), QK_Point(70, 60));
  EXPECT_EQ(view_.restore_records(0), 0);  // already there: not made twice
  // The restored overlays answer presses again.
  EXPECT_EQ(view_.press(70, 60, 1), 1);
  EXPECT_EQ(view_.get_active_overlay(), overlays[1]);
}

TEST_F(View_fixture, HiddenAnnotationsCannotBePicked) {
  placed_probe(40, 30);
  view_.press(150, 90, 1);  // deactivates the probe
  view_.set_showing_annotations(0);
  view_.update();
  EXPECT_EQ(view_.press(40, 30, 1), 0);
  view_.set_showing_annotations(1);
  view_.set_showing_annotations_by_others(0);
  view_.set_user("someone else");
  view_.update();
  EXPECT_EQ(view_.press(40, 30, 1), 0);
  view_.set_user("");  // the probe's user is empty
  view_.update();
  EXPECT_EQ(view_.press(40, 30, 1), 1);
}

TEST_F(View_fixture, RepaintLaysOutEveryOverlayAndDrawsTheActiveOneOnTop) {
  placed_probe(40, 30);
  placed_probe(80, 30);  // stays active
  view_.update();        // a full repaint starts the lists afresh
  const auto& retained = display_.retained();
  const auto& immediate = display_.immediate();
  ASSERT_EQ(retained.size(), 1u);
  EXPECT_EQ(retained[0].rfind("add_rectangle 38,28 42,32 f0", 0), 0u) << retained[0];
  ASSERT_EQ(immediate.size(), 1u);
  EXPECT_EQ(immediate[0].rfind("draw_rectangle 78,28 82,32 f1", 0), 0u) << immediate[0];
  const auto& calls = display_.calls();
  EXPECT_LT(std::find(calls.begin(), calls.end(), "refresh") - calls.begin(),
            std::find_if(calls.begin(), calls.end(), [](const std::string& c) {
              return c.rfind("draw_rectangle", 0) == 0;
            }) - calls.begin());
}

// Retained pictures drawn by calls made since `from`.
std::vector<std::string> retained_calls_since(const Recording_display& display, std::size_t from) {
  std::vector<std::string> drawn;
  for (std::size_t i = from; i < display.calls().size(); ++i)
    if (display.calls()[i].rfind("add_", 0) == 0) drawn.push_back(display.calls()[i]);
  return drawn;
}

TEST_F(View_fixture, AFrameOfChangesLaysOutOnlyWhatChangedAndKeepsTheOtherPictures) {
  placed_probe(20, 20);
  placed_probe(60, 20);
  placed_probe(100, 20);
  view_.press(150, 90, 1);  // misses: the last probe is deactivated
  view_.process_updates();
  const std::vector<std::string> all = display_.retained();
  ASSERT_EQ(all.size(), 3u);

  // Picking the middle probe lays out it alone: it is drawn by draw() now.
  std::size_t from = display_.calls().size();
  ASSERT_EQ(view_.press(60, 20, 1), 1);
  view_.process_updates();
  EXPECT_TRUE(retained_calls_since(display_, from).empty());
  EXPECT_EQ(display_.retained(), (std::vector<std::string>{all[0], all[2]}));
  ASSERT_EQ(display_.immediate().size(), 1u);

  // Deactivated, it is laid out again into its place among the others.
  from = display_.calls().size();
  view_.press(150, 90, 1);
  view_.process_updates();
  EXPECT_EQ(retained_calls_since(display_, from),
            (std::vector<std::string>{"add_rectangle 58,18 62,22 f0"}));
  EXPECT_EQ(display_.retained(), all);

  // A pipeline that changed moves every picture: all are laid out again.
  view_.get_pipeline(0)->set_zoom(2.0);
  from = display_.calls().size();
  QK_Overlay* fourth = view_.create_overlay("viewer_probe");  // asks for a frame
  view_.process_updates();
  EXPECT_EQ(retained_calls_since(display_, from).size(), 3u);

  // A display switch changes what every overlay shows: the next frame, asked
  // for by anything, lays out all of them.
  view_.set_showing_annotations(0);
  QK_Overlay* asking = view_.create_overlay("viewer_probe");
  view_.process_updates();
  EXPECT_TRUE(display_.retained().empty());
  view_.set_showing_annotations(1);
  view_.remove_overlay(asking);

  // A removed overlay's picture goes with it.
  view_.remove_overlay(fourth);
  view_.get_pipeline(0)->set_fit();
  view_.update();
  ASSERT_EQ(view_.press(60, 20, 1), 1);
  view_.key(1060, 0);
  view_.process_updates();
  EXPECT_EQ(display_.retained(), (std::vector<std::string>{all[0], all[2]}));
}

TEST_F(View_fixture, ToolConfigurationsReachTheOverlaysOfTheirType) {
  std::string error;
  ASSERT_TRUE(app_.load_config_text(
      "<tools><viewer_probe><color>#123456</color></viewer_probe></tools>", error))
      << error;
  view_.set_tool_configuration(app_.get_tool_configurations());
  auto* probe = dynamic_cast<Probe_overlay*>(view_.create_overlay("viewer_probe"));
  ASSERT_NE(probe, nullptr);
  ASSERT_NE(probe->config(), nullptr);
  EXPECT_STREQ(probe->config()->tag_value("color"), "#123456");
}

struct Zoom_command : Pipe_modifier {
  explicit Zoom_command(int* deleted) : deleted_m(deleted) {}
  ~Zoom_command() override { ++*deleted_m; }
  void modify_pipe(Image_pipeline* pipe) const override {
    Internal_pipe_state state;
    pipe->get_state(state);
    state.zoom_m = 3.0;
    state.fit_m = 0;
    pipe->set_state(state);
  }
  int* deleted_m;
};

TEST_F(View_fixture, PipelineCommandsApplyToTheImageAndSyncOperationsAreTakenOver) {
  int deleted = 0;
  Zoom_command command(&deleted);
  view_.apply_pipe_modifier(&command, 0);
  EXPECT_DOUBLE_EQ(view_.get_pipeline(0)->get_zoom(), 3.0);
  Pipe_modifier* handed = new Zoom_command(&deleted);
  view_.add_sync_operation(handed);
  EXPECT_EQ(handed, nullptr);
  EXPECT_EQ(deleted, 1);
}

TEST_F(View_fixture, ForeignOverlaysCannotBecomeActive) {
  Probe_overlay stranger(&view_, nullptr);
  view_.set_active_overlay(&stranger);
  EXPECT_EQ(view_.get_active_overlay(), nullptr);
}

}  // namespace
