// The plug-in overlay: how it makes its plug-in, what reaches the plug-in
// and the surface, and its life.
#include <gtest/gtest.h>

#include <algorithm>

#include "plugin/plugin_overlay_container.h"
#include "tests/plugin/plugin_test_host.h"
#include "tests/support/dirty_counter.h"
#include "tests/support/log_capture.h"

namespace {

// The number of the EMR_LINETO record in the Windows enhanced metafile format; record_types
// returns such numbers.
constexpr std::uint32_t emr_lineto = 54;

// Compares whole entries, so a call has to be given with its arguments, such as "HitTest 40,60".
bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

using Plugin_overlay_creation = Plugin_overlay_test;

// The press comes before the plug-in has seen a layout, so the overlay has to hold it back and
// hand it over once, at the next layout.
TEST_F(Plugin_overlay_creation, TheFirstLeftPressMakesThePluginWhichGetsItAtTheNextLayout) {
  ASSERT_EQ(overlay->button_press(5, 6, 1, 0, 0x8, nullptr), 1);
  ASSERT_NE(pane.made, nullptr);
  EXPECT_TRUE(pane.made->calls.empty()) << "the press waits for the next layout";
  EXPECT_EQ(overlay->get_class_id(), "{5E1F0C3A-0000-4000-8000-00000000C0DE}");
  EXPECT_EQ(overlay->get_menu_id(), "7");
  EXPECT_TRUE(contains(pane.events, "activated"));
  EXPECT_EQ(overlay->get_overlay_plugin_if(), pane.made);

  // The press position plus the origin of the layout that delivers it.
  overlay->set(&surface, 60, 70, vw, vh);
  // front() needs an entry, so the test stops here if the press never arrived.
  ASSERT_FALSE(pane.made->calls.empty());
  // 5 + 60 = 65 and 6 + 70 = 76, with the flags 0x8 written as 8. The origin at the time of the
  // press, 30,40, would have given 35,46.
  EXPECT_EQ(pane.made->calls.front(), "OnButtonDown 1 8 65,76");
  // Only once.
  pane.made->calls.clear();
  layout();
  EXPECT_FALSE(contains(pane.made->calls, "OnButtonDown 1 8 65,76"));
  // A second press goes straight to the plug-in.
  overlay->button_press(5, 6, 1, 0, 0, nullptr);
  // layout() has put the origin back to 30,40, so the same press now reads 35,46, and no further
  // layout is needed to deliver it.
  EXPECT_TRUE(contains(pane.made->calls, "OnButtonDown 1 0 35,46"));
}

// In the first case get_plugin_context returns null. In the second there is a context, but
// create_overlay_plugin returns 0 and the context's plug-in stays null. Both have to end alike:
// the press answers 0 and the view loses the overlay.
TEST_F(Plugin_overlay_creation, APluginThatCannotBeMadeTakesItsOverlayAway) {
  const struct {
    const char* name;
    bool has_context;
    bool creates;
  } cases[] = {{"no plug-in for the menu entry", false, true},
               {"the plug-in refuses to be made", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pane.has_context = c.has_context;
    pane.creates = c.creates;
    pane.made = nullptr;
    // Each case starts with an overlay that has no plug-in yet and was not removed.
    make_overlay(&item);
    EXPECT_EQ(overlay->button_press(5, 6, 1, 0, 0, nullptr), 0);
    EXPECT_TRUE(host.view.was_removed(overlay.get()));
    EXPECT_EQ(overlay->get_overlay_plugin_if(), nullptr);
  }
}

TEST_F(Plugin_overlay_creation, APluginAlreadyOnTheImageTakesThePressInstead) {
  create_plugin();
  // release() empties the fixture's pointer without destroying the overlay. Otherwise make_overlay
  // below would have the view forget this overlay and destroy it, although pane.existing still
  // points to it.
  Plugin_overlay* first = overlay.release();
  const std::unique_ptr<Plugin_overlay> existing(first);
  Fake_plugin* first_plugin = pane.made;
  first_plugin->answer = VARIANT_FALSE;  // its own hit test would miss
  first_plugin->calls.clear();
  pane.existing = existing.get();
  pane.made = nullptr;

  make_overlay(&item);
  // The press at 50,60 has to turn up at the first plug-in as 80,100, which is the position plus
  // the viewport origin 30,40.
  EXPECT_EQ(overlay->button_press(50, 60, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(pane.made, nullptr) << "no second plug-in";
  EXPECT_TRUE(host.view.was_removed(overlay.get()));
  EXPECT_EQ(host.view.active_m, existing.get());
  EXPECT_EQ(existing->picked(), 1);
  EXPECT_FALSE(contains(first_plugin->calls, "HitTest 80,100")) << "forced, not asked";
  EXPECT_TRUE(contains(first_plugin->calls, "OnButtonDown 1 0 80,100"));
  // The forced hit counts once.
  first_plugin->calls.clear();
  // The plug-in still answers VARIANT_FALSE, so what matters here is only that it is asked again,
  // not what pick returns.
  existing->deactivate();
  existing->pick(50, 60);
  EXPECT_TRUE(contains(first_plugin->calls, "HitTest 80,100"));
  // The second overlay goes while the first one still lives. Left to the fixture it would outlive
  // existing, which is local to this test body.
  overlay.reset();
}

// Starts each test with a plug-in that already has its first press. The calls made on the way are
// cleared, so what a test finds in them comes from its own steps.
class Plugin_overlay_events : public Plugin_overlay_test {
 protected:
  Plugin_overlay_events() {
    create_plugin();
    plugin = pane.made;
    plugin->calls.clear();
  }
  // Holds no reference: the plug-in lives only as long as the pane or the overlay keeps one.
  Fake_plugin* plugin = nullptr;
};

TEST_F(Plugin_overlay_events, EveryEventReachesThePluginAtItsWindowPosition) {
  Plugin_overlay& o = *overlay;
  // Positions gain the viewport origin 30,40, so 10,20 arrives as 40,60. Of a key event only the
  // three numbers before the last argument arrive, here 3 4 5, and the wheel's flags 5 come before
  // its delta -120.
  const struct {
    const char* name;
    std::function<int()> event;
    const char* call;
  } cases[] = {
      {"key press", [&] { return o.key_press(1, 2, 1024, 'a', 0, 3, 4, 5, nullptr); },
       "OnKeyDown 3 4 5"},
      {"key release", [&] { return o.key_release(1, 2, 1024, 'a', 0, 6, 7, 8, nullptr); },
       "OnKeyUp 6 7 8"},
      {"press", [&] { return o.button_press(10, 20, 2, 0, 4, nullptr); }, "OnButtonDown 2 4 40,60"},
      {"release", [&] { return o.button_release(10, 20, 1, 0, 4, nullptr); },
       "OnButtonUp 1 4 40,60"},
      {"double click", [&] { return o.double_click(11, 21, 1, 0, 1, nullptr); },
       "OnDoubleClick 1 1 41,61"},
      {"move", [&] { return o.pointer_move(12, 22, 0, 2, nullptr); }, "OnMouseMove 2 42,62"},
      {"drag", [&] { return o.pointer_drag(13, 23, 1, 0, 3, nullptr); }, "OnMouseMove 3 43,63"},
      {"wheel", [&] { return o.mouse_wheel(14, 24, 0, -120, 0, 5, nullptr); },
       "OnMouseWheel 5 -120 44,64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plugin->calls.clear();
    plugin->answer = VARIANT_TRUE;
    EXPECT_EQ(c.event(), 1);
    // Exactly one call: an event must not bring a hit test or a second delivery with it.
    ASSERT_EQ(plugin->calls.size(), 1U);
    EXPECT_EQ(plugin->calls[0], c.call);
    plugin->answer = VARIANT_FALSE;
    EXPECT_EQ(c.event(), 0);
    // Only VARIANT_TRUE counts as true.
    plugin->answer = 1;
    // VARIANT_TRUE is -1 in COM, so 1 is neither of the two defined values.
    EXPECT_EQ(c.event(), 0);
  }
  EXPECT_EQ(o.need_all_keys(), 1);
}

TEST_F(Plugin_overlay_events, APluginThatFailsEveryCallIsLoggedOnceACallAndAnswersFalse) {
  Log_capture log;
  plugin->result = E_FAIL;  // answers VARIANT_TRUE all the same
  // The plug-in claims to be complete while the call itself fails, so the claim must not be
  // believed.
  plugin->complete = VARIANT_TRUE;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(overlay->button_release(1, 1, 1, 0, 0, nullptr), 0);
    EXPECT_EQ(overlay->pointer_move(1, 1, 0, 0, nullptr), 0);
    overlay->deactivate();
    // Never complete: it stays under construction and takes the press.
    EXPECT_EQ(overlay->pick(1, 1), 1);
    layout();
  }
  // E_FAIL is 0x80004005, which reads -2147467259 as a signed 32-bit number. The three rounds
  // repeat the same failures, yet each failing method may leave one line only.
  std::size_t failures = 0;
  for (const std::string& line : log.texts())
    if (line.find("failed, HRESULT = -2147467259") != std::string::npos) ++failures;
  // OnButtonUp, OnMouseMove, Draw, get_IsComplete.
  EXPECT_EQ(failures, 4U);
  EXPECT_TRUE(contains(log.texts(),
                       "Plugin_overlay::plugin_succeeded - ERROR - The plug-in's OnButtonUp "
                       "failed, HRESULT = -2147467259; its answer counts as false."));
}

TEST_F(Plugin_overlay_events, HitTestsAskThePluginUnlessForced) {
  plugin->answer = VARIANT_TRUE;
  overlay->deactivate();
  EXPECT_EQ(overlay->pick(10, 20), 1);
  EXPECT_TRUE(contains(plugin->calls, "HitTest 40,60"));
  EXPECT_TRUE(contains(pane.events, "activated"));
  plugin->answer = VARIANT_FALSE;
  // The force lasts for one pick. The next pick returns 1 without a HitTest call although the
  // plug-in would answer false; the one after it asks again and misses.
  overlay->force_pick_test();
  overlay->deactivate();
  // Cleared after deactivate, because the layout that goes with it can leave a Draw call in the
  // list.
  plugin->calls.clear();
  EXPECT_EQ(overlay->pick(10, 20), 1);
  EXPECT_TRUE(plugin->calls.empty());
  EXPECT_EQ(overlay->pick(10, 20), 0);
  EXPECT_TRUE(contains(pane.events, "deactivated"));
}

// The plug-in draws one line in its events and another in Draw. Counting metafiles and line
// records shows which of the two got through.
TEST_F(Plugin_overlay_events, OnlyWhatThePluginDrawsInDrawReachesTheSurface) {
  plugin->on_event = [](IOverlayView*, HDC dc) {
    ASSERT_NE(dc, nullptr);
    dc->MoveTo(0, 0);
    dc->LineTo(5, 5);
  };
  XFORM seen;
  long clip[4] = {};
  plugin->on_draw = [&](IOverlayView* view, HDC dc) {
    ASSERT_NE(dc, nullptr);
    dc->GetWorldTransform(seen);
    // Asks a second time within the same Draw, only to get the clip rectangle; the drawing goes on
    // with dc.
    HDC again = nullptr;
    view->GetDeviceContext(&again, &clip[0], &clip[1], &clip[2], &clip[3]);
    dc->MoveTo(1, 1);
    dc->LineTo(9, 9);
  };
  overlay->deactivate();
  // The deactivate above has already given the surface a picture, which would spoil the count.
  surface.metafiles.clear();
  surface.clear();
  // This call and the pick after it both run on_event and so draw a line. Neither line may become
  // a metafile.
  EXPECT_EQ(overlay->button_release(1, 1, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(overlay->pick(1, 1), 1);
  overlay->deactivate();
  EXPECT_TRUE(surface.metafiles.size() == 1) << "the layout of deactivate only";
  surface.metafiles.clear();
  surface.clear();
  layout();
  ASSERT_EQ(surface.metafiles.size(), 1U);
  const std::vector<std::uint32_t> types = record_types(surface.metafiles[0]);
  EXPECT_EQ(std::count(types.begin(), types.end(), emr_lineto), 1) << "Draw's line only";
  EXPECT_EQ(surface.retained().size(), 1U);
  // The call holds the viewport rectangle and the picture's size.
  const std::string bytes = std::to_string(surface.metafiles[0].bits.size()) + " bytes";
  // rfind from position 0 tests for a prefix. The rectangle includes its last column and row: 30 +
  // 400 - 1 = 429 and 40 + 300 - 1 = 339.
  EXPECT_EQ(surface.retained()[0].rfind("add_enh_metafile 30,40 429,339 " + bytes, 0), 0U)
      << surface.retained()[0];
  // Image pixels onto the window: the pipeline's transform plus the viewport origin.
  EXPECT_FLOAT_EQ(seen.eM11, 2.0F);
  EXPECT_FLOAT_EQ(seen.eDx, static_cast<float>(vx));
  EXPECT_FLOAT_EQ(seen.eDy, static_cast<float>(vy));
  // The entries are left, top, right and bottom, with the bottom again the last row inside: 40 +
  // 300 - 1 = 339.
  EXPECT_EQ(clip[0], vx);
  EXPECT_EQ(clip[3], vy + vh - 1);

  // Immediate drawing while active.
  overlay->set_picked();
  surface.clear();
  overlay->draw();
  // A picked overlay gives its picture to draw_enh_metafile instead of add_enh_metafile, and the
  // display lists the two kinds of call apart.
  EXPECT_EQ(surface.immediate().size(), 1U);
  EXPECT_EQ(surface.immediate()[0].rfind("draw_enh_metafile 30,40", 0), 0U);
}

TEST_F(Plugin_overlay_events, NothingIsDrawnWhereTheViewHidesIt) {
  // The switch for other users' overlays counts only when the view's user is another one: the last
  // two rows differ in the user alone.
  const struct {
    const char* name;
    int annotations;
    int plugins;
    int by_others;
    const char* user;
    bool drawn;
  } cases[] = {
      {"everything shown", 1, 1, 1, "someone else", true},
      {"plug-in graphics hidden", 1, 0, 1, "", false},
      {"annotations hidden", 0, 1, 1, "", false},
      {"another user's, others hidden", 1, 1, 0, "someone else", false},
      {"one's own, others hidden", 1, 1, 0, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.view.showing_annotations_m = c.annotations;
    host.view.showing_by_others_m = c.by_others;
    host.view.user_m = c.user;
    host.view.showing_plugins_m = c.plugins;
    plugin->calls.clear();
    surface.clear();
    layout();
    // Hidden means that the plug-in is not even asked to draw, rather than that its picture is
    // thrown away.
    EXPECT_EQ(contains(plugin->calls, "Draw"), c.drawn);
    EXPECT_EQ(surface.retained().size(), c.drawn ? 1U : 0U);
  }
}

TEST_F(Plugin_overlay_events, TheContainerForgetsTheOverlayBeforeThePluginIsReleased) {
  // The overlay holds the last reference: the plug-in goes while the
  // overlay is destroyed, and its last calls find no overlay.
  pane.drop_plugins();
  // Both start as S_OK, so the test also fails if on_destroy never runs.
  HRESULT picked = S_OK;
  HRESULT invalidated = S_OK;
  plugin->on_destroy = [&](IOverlayPluginContainer* c) {
    VARIANT_BOOL p = VARIANT_FALSE;
    picked = c->get_Picked(&p);
    invalidated = c->Invalidate();
  };
  // A copy of the shared flag can still be read after the plug-in is gone, when the plugin pointer
  // itself may no longer be used.
  const std::shared_ptr<bool> alive = plugin->alive;
  pane.events.clear();
  Log_capture log;
  overlay.reset();
  EXPECT_FALSE(*alive);
  EXPECT_EQ(picked, E_FAIL);
  EXPECT_EQ(invalidated, E_FAIL);
  EXPECT_TRUE(contains(pane.events, "removed container"));
}

// Does without the fixture so that the overlay can end with the inner block while the pane,
// declared outside it, keeps its reference to the plug-in.
TEST(Plugin_overlay_life, APluginKeepingItsContainerFindsNoOverlayAfterwards) {
  Log_capture log;
  // The count is shared by the whole program, so only the difference from this value is compared.
  const long containers = Plugin_overlay_container::live_count_s();
  Test_host host;
  Fake_pane pane;
  Fake_menu_item item(3);
  Capturing_display surface(256, 256);
  Com_ptr<IOverlayPluginContainer> kept;
  HRESULT on_release = S_OK;
  {
    Plugin_overlay overlay(&host.view, nullptr, &pane, &item);
    overlay.set_pipe(&host.pipe);
    overlay.set(&surface, 0, 0, 256, 256);
    ASSERT_EQ(overlay.button_press(1, 1, 1, 0, 0, nullptr), 1);
    // A reference of the test's own, as a plug-in might keep one, to call the container after the
    // overlay has gone.
    kept = pane.made->container;
    pane.made->on_destroy = [&](IOverlayPluginContainer* c) { on_release = c->Invalidate(); };
  }
  // The overlay is gone; the pane still holds the plug-in, which holds the
  // container.
  EXPECT_EQ(Plugin_overlay_container::live_count_s(), containers + 1);
  EXPECT_EQ(kept->Invalidate(), E_FAIL);
  HDC dc = nullptr;
  EXPECT_EQ(kept->CreateMetafile(&dc), E_FAIL);
  EXPECT_TRUE(
      contains(log.texts(), "Plugin_overlay_container::Invalidate - ERROR - No plugin overlay."));
  EXPECT_TRUE(contains(log.texts(),
                       "Plugin_overlay_container::CreateMetafile - ERROR - Plugin "
                       "overlay member is NULL."));
  kept.reset();
}

TEST_F(Plugin_overlay_events, CommittingAPictureTellsTheHostOnce) {
  Dirty_counter dirty(host.app.router_m);
  Com_ptr<IOverlayPluginContainer> container = plugin->container;
  HDC dc = nullptr;
  ASSERT_EQ(container->CreateMetafile(&dc), S_OK);
  dc->MoveTo(0, 0);
  dc->LineTo(10, 10);
  // Opening the metafile and drawing into it must not report a change; the count goes from 0 to 1
  // with the commit.
  EXPECT_EQ(dirty.count(), 0);
  ASSERT_EQ(container->CommitMetafile(dc), S_OK);
  EXPECT_EQ(dirty.count(), 1);
  EXPECT_FALSE(overlay->get_picture_bits().empty());
}

}  // namespace
