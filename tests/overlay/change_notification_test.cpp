// Every user action that changes what an overlay stores tells the host
// exactly once ("image_dirty_msg"), so a host that stores an image's records
// when it hears of a change loses nothing. The same gestures run over every
// editable type the registry knows: the construction that completes it, a
// text change, a drag that moves something, the quarter turn and the
// mirrors, and the deletion. A new type joins the table with one row.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "annotation/annotation_overlay.h"
#include "host/pipe_overlay.h"
#include "host/tagparse.h"
#include "overlay/overlay.h"
#include "overlay/overlay_registry.h"
#include "tests/support/dirty_counter.h"
#include "tests/support/test_host.h"
#include "viewer/recording_display.h"

namespace {

constexpr int id = 1;
constexpr int pane = 512;

// One overlay made by the registry on the test host, driven the way the
// host drives it, with the record the host keeps for it.
class Session {
 public:
  explicit Session(const std::string& type) {
    config_m.set_tag_value("DEF_PREDEF_ANNOT_CONF.0.text", "first");
    config_m.set_tag_value("DEF_PREDEF_ANNOT_CONF.1.text", "second");
    overlay_m = make_overlay(type, &host_m.view, &config_m);
    if (overlay_m == nullptr) return;
    overlay_m->set_pipe(&host_m.pipe);
    overlay_m->set_id(id);
    overlay_m->set(&surface_m, 0, 0, pane, pane);
    host_m.store.add_record(0, id);
  }

  QK_Overlay* overlay() { return overlay_m.get(); }
  // The host's repaint between two user actions.
  void layout() { overlay_m->set(&surface_m, 0, 0, pane, pane); }
  int dirty_count() const { return dirty_m.count(); }
  bool removed() const { return host_m.view.was_removed(overlay_m.get()); }

  void press(QK_Point p) { overlay_m->button_press(p.x_m, p.y_m, 1, 0, 0, nullptr); }
  void release(QK_Point p) { overlay_m->button_release(p.x_m, p.y_m, 1, 0, 0, nullptr); }
  void drag(QK_Point p) { overlay_m->pointer_drag(p.x_m, p.y_m, 1, 0, 0, nullptr); }
  void double_click(QK_Point p) { overlay_m->double_click(p.x_m, p.y_m, 1, 0, 0, nullptr); }
  void key(QK_KEY code, unsigned char ascii = 0) {
    overlay_m->key_press(0, 0, code, ascii, 0, 0, 0, 0, nullptr);
  }
  void wheel(short delta) { overlay_m->mouse_wheel(0, 0, 0, delta, 0, 0, nullptr); }
  // The host offers the press to the overlay first.
  void click(QK_Point p) {
    overlay_m->pick(p.x_m, p.y_m);
    press(p);
    release(p);
  }
  void press_drag_release(QK_Point from, QK_Point to) {
    overlay_m->pick(from.x_m, from.y_m);
    press(from);
    drag({(from.x_m + to.x_m) / 2, (from.y_m + to.y_m) / 2});
    drag(to);
    release(to);
  }

  // What the store holds once the host has asked the overlay to store itself.
  std::vector<Pipe_overlay::Entry> stored() {
    overlay_m->save_state();
    return host_m.store.records_m.at({0, id}).entries();
  }

 private:
  Test_host host_m;
  Recording_display surface_m{pane, pane};
  Dirty_counter dirty_m{host_m.app.router_m};
  Tagparse config_m;
  std::unique_ptr<QK_Overlay> overlay_m;
};

using Gesture = std::function<void(Session&)>;

struct Editable_case {
  const char* name;
  const char* type;
  // The user's construction: it ends with the overlay complete and active.
  Gesture complete;
  // A drag of the complete overlay that moves something.
  QK_Point grab;
  QK_Point to;
  // What makes the active overlay take a deletion key, for the few that
  // need more than being active.
  Gesture ready_to_delete = [](Session&) {};
  // The text types: typing and the predefined-text wheel change the text.
  bool has_text = false;
};

Gesture clicks(std::vector<QK_Point> points) {
  return [points](Session& s) {
    for (const QK_Point& p : points) s.click(p);
  };
}

// Clicks at each vertex but the last, and a double click at the last.
Gesture outline(std::vector<QK_Point> points) {
  return [points](Session& s) {
    for (std::size_t i = 0; i + 1 < points.size(); ++i) s.click(points[i]);
    const QK_Point last = points.back();
    s.overlay()->pick(last.x_m, last.y_m);
    s.press(last);
    s.double_click(last);
    s.release(last);
  };
}

// The text "ab" placed with its baseline starting at (100, 100); its frame
// band passes through (96, 97).
void place_text(Session& s) {
  std::string text = "ab";
  dynamic_cast<Annotation_overlay&>(*s.overlay()).preset_string(&text);
  s.click({100, 100});
}

// A press on the frame band of the text moved to (200, 200) puts it in move mode.
void press_the_frame(Session& s) { s.click({196, 197}); }

const QK_Point square[] = {{100, 100}, {300, 100}, {300, 300}, {100, 300}};
const std::vector<QK_Point> square_outline(std::begin(square), std::end(square));

const Editable_case editable_cases[] = {
    {"line", "annotation_line", clicks({{100, 100}, {300, 100}}), {200, 100}, {220, 150}},
    {"arrow", "annotation_arrow", clicks({{100, 100}, {300, 140}}), {200, 120}, {210, 150}},
    {"circle", "annotation_circle", clicks({{200, 200}, {260, 200}}), {200, 200}, {230, 240}},
    {"ellipse", "annotation_ellipse", clicks({{200, 200}, {260, 240}}), {200, 200}, {210, 220}},
    {"polyline finished by its double click",
     "annotation_polyline",
     outline({{100, 100}, {200, 100}, {200, 200}}),
     {200, 100},
     {220, 90}},
    {"point", "annotation_point", clicks({{150, 170}}), {150, 170}, {160, 190}},
    {"text", "annotation_text", place_text, {96, 97}, {196, 197}, press_the_frame, true},
    {"mark",
     "annotation_mark",
     place_text,
     {96, 97},
     {196, 197},
     [](Session& s) {
       press_the_frame(s);
       s.key(qk_key::modifier_1);
       s.key(qk_key::modifier_2);
     },
     true},
    {"distance", "measure_distance", clicks({{100, 100}, {300, 100}}), {200, 100}, {220, 150}},
    {"angle by clicks",
     "measure_angle",
     clicks({{100, 100}, {200, 100}, {300, 300}, {400, 300}}),
     {150, 100},
     {150, 150}},
    {"angle whose second line is one press, drag and release",
     "measure_angle",
     [](Session& s) {
       s.click({100, 100});
       s.click({200, 100});
       s.press({300, 300});
       s.drag({400, 300});
       s.release({400, 300});
     },
     {150, 100},
     {150, 150}},
    {"area", "measure_area", outline(square_outline), {200, 200}, {230, 230}},
    {"statistics area", "measure_stat_area", outline(square_outline), {200, 200}, {230, 230}},
    {"NM statistics area", "measure_nm_stat_area", outline(square_outline), {200, 200}, {230, 230}},
    {"histogram area", "measure_hist_area", outline(square_outline), {200, 200}, {230, 230}},
    {"statistics circle",
     "measure_stat_circ",
     clicks({{200, 200}, {260, 200}}),
     {200, 200},
     {230, 240}},
    {"NM statistics circle",
     "measure_nm_stat_circ",
     clicks({{200, 200}, {260, 200}}),
     {200, 200},
     {230, 240}},
    {"histogram circle",
     "measure_hist_circ",
     clicks({{200, 200}, {260, 200}}),
     {200, 200},
     {230, 240}},
};

// Runs `gesture` and expects one notification and a changed record.
void expect_one_stored_change(Session& s, const char* what, const Gesture& gesture) {
  SCOPED_TRACE(what);
  s.layout();
  const std::vector<Pipe_overlay::Entry> before = s.stored();
  const int count = s.dirty_count();
  gesture(s);
  EXPECT_EQ(s.dirty_count() - count, 1);
  EXPECT_NE(s.stored(), before);
}

TEST(Change_notification, EveryStoredChangeIsToldExactlyOnce) {
  for (const Editable_case& c : editable_cases) {
    SCOPED_TRACE(c.name);
    Session s(c.type);
    ASSERT_NE(s.overlay(), nullptr);
    expect_one_stored_change(s, "completion", c.complete);
    if (c.has_text) {
      expect_one_stored_change(s, "typing", [](Session& t) { t.key(qk_key::character, 'x'); });
      expect_one_stored_change(s, "the next predefined text", [](Session& t) { t.wheel(120); });
    }
    expect_one_stored_change(s, "drag", [&c](Session& t) { t.press_drag_release(c.grab, c.to); });
    if (s.overlay()->can_be_rotated() != 0) {
      expect_one_stored_change(s, "quarter turn", [](Session& t) { t.overlay()->rotate(90); });
      expect_one_stored_change(s, "mirror top to bottom", [](Session& t) { t.overlay()->flip(1); });
      expect_one_stored_change(s, "mirror left to right", [](Session& t) { t.overlay()->flip(0); });
    }
    SCOPED_TRACE("deletion");
    s.layout();
    c.ready_to_delete(s);
    const int count = s.dirty_count();
    s.key(qk_key::delete_key);
    EXPECT_TRUE(s.removed());
    EXPECT_EQ(s.dirty_count() - count, 1);
  }
}

// The types the registry's own tests add to it stand for no overlay.
bool is_test_type(const std::string& type) { return type.rfind("registry_test_", 0) == 0; }
// Shown and stored, but never drawn or edited by the user; the one change a
// user makes to them (a CAD finding's switch) is tested with them. A plug-in
// overlay's edits are its plug-in's: a committed picture is told once
// (tests/plugin).
bool is_not_editable(const std::string& type) {
  for (const char* t : {"icon", "reject_icon", "mammo_cad_icon", "annotation_polypoint",
                        "mammo_cad_finding", "mammo_cad_manufact_icon", "overlay_plugin_restore"})
    if (type == t) return true;
  return false;
}

// Types the host never stores (the view tools) have no stored change to tell.
bool is_never_stored(const std::string& type) {
  Test_host host;
  const std::unique_ptr<QK_Overlay> overlay = make_overlay(type, &host.view, nullptr);
  return overlay != nullptr && overlay->host_can_save_state() == 0;
}

TEST(Change_notification, EveryRegisteredTypeHasARow) {
  for (const std::string& type : registered_overlay_types()) {
    if (is_test_type(type) || is_not_editable(type) || is_never_stored(type)) continue;
    bool found = false;
    for (const Editable_case& c : editable_cases) found = found || type == c.type;
    EXPECT_TRUE(found) << type << " has no row in the table of editable types";
  }
}

}  // namespace
