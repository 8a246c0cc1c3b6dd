#include "tests/plugin/plugin_test_host.h"

#include <utility>

#include "plugin/emf_format.h"
#include "plugin/metafile_dc.h"

namespace {

// Gives "40,60" for 40 and 60, without a space. Tests compare whole strings, so a change of format
// here breaks their expected calls.
std::string point(long x, long y) { return std::to_string(x) + "," + std::to_string(y); }

// Button 1 with flags 0x8 at 65,76 gives "OnButtonDown 1 8 65,76"; the flags are written in
// decimal.
std::string button_call(const char* name, long button, unsigned long flags, long x, long y) {
  return std::string(name) + " " + std::to_string(button) + " " + std::to_string(flags) + " " +
         point(x, y);
}

}  // namespace

// The callback runs in the destructor's body, while the container member still holds its
// reference, so the callback can still call the container.
Fake_plugin::~Fake_plugin() {
  if (on_destroy) on_destroy(container.get());
  *alive = false;
}

// The call is written down before the callback runs. The answer is stored even when result is a
// failure, so a caller that ignores the HRESULT would take VARIANT_TRUE for a real answer.
HRESULT Fake_plugin::event(IOverlayView* view, const std::string& call, VARIANT_BOOL* out) {
  calls.push_back(call);
  if (on_event) {
    // Starts as null so that a callback can check that it was given a drawing context.
    HDC dc = nullptr;
    long l = 0;
    long t = 0;
    long r = 0;
    long b = 0;
    view->GetDeviceContext(&dc, &l, &t, &r, &b);
    on_event(view, dc);
  }
  if (out != nullptr) *out = answer;
  return result;
}

// Kept apart from event() because it has a callback of its own and no answer to give; a test can
// thus tell drawing in Draw from drawing in events.
HRESULT Fake_plugin::Draw(IOverlayView* view) {
  calls.push_back("Draw");
  if (on_draw) {
    HDC dc = nullptr;
    long l = 0;
    long t = 0;
    long r = 0;
    long b = 0;
    view->GetDeviceContext(&dc, &l, &t, &r, &b);
    on_draw(view, dc);
  }
  return result;
}

// Leaves no entry in calls, so tests that count entries are not disturbed by questions about
// completeness.
HRESULT Fake_plugin::get_IsComplete(VARIANT_BOOL* out) {
  *out = complete;
  return result;
}

// On failure the text is "garbage" rather than empty, so a caller that stores it without checking
// the HRESULT is found out.
HRESULT Fake_plugin::get_State(std::string* out) {
  calls.push_back("get_State");
  *out = result == S_OK ? state : "garbage";
  return result;
}

HRESULT Fake_plugin::put_State(const std::string& text) {
  calls.push_back("put_State " + text);
  state = text;
  return result;
}

HRESULT Fake_plugin::HitTest(IOverlayView* view, long x, long y, VARIANT_BOOL* hit) {
  return event(view, "HitTest " + point(x, y), hit);
}

HRESULT Fake_plugin::OnKeyDown(IOverlayView* view, unsigned int a, unsigned int b, unsigned int c,
                               VARIANT_BOOL* handled) {
  return event(view,
               "OnKeyDown " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c),
               handled);
}

HRESULT Fake_plugin::OnKeyUp(IOverlayView* view, unsigned int a, unsigned int b, unsigned int c,
                             VARIANT_BOOL* handled) {
  return event(view,
               "OnKeyUp " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c),
               handled);
}

HRESULT Fake_plugin::OnButtonDown(IOverlayView* view, long button, unsigned long flags, long x,
                                  long y, VARIANT_BOOL* handled) {
  return event(view, button_call("OnButtonDown", button, flags, x, y), handled);
}

HRESULT Fake_plugin::OnButtonUp(IOverlayView* view, long button, unsigned long flags, long x,
                                long y, VARIANT_BOOL* handled) {
  return event(view, button_call("OnButtonUp", button, flags, x, y), handled);
}

HRESULT Fake_plugin::OnDoubleClick(IOverlayView* view, long button, unsigned long flags, long x,
                                   long y, VARIANT_BOOL* handled) {
  return event(view, button_call("OnDoubleClick", button, flags, x, y), handled);
}

HRESULT Fake_plugin::OnMouseMove(IOverlayView* view, unsigned long flags, long x, long y,
                                 VARIANT_BOOL* handled) {
  return event(view, "OnMouseMove " + std::to_string(flags) + " " + point(x, y), handled);
}

// The flags come before the delta, and a short is written as a number: flags 5 and delta -120 at
// 44,64 give "OnMouseWheel 5 -120 44,64".
HRESULT Fake_plugin::OnMouseWheel(IOverlayView* view, unsigned long flags, short delta, long x,
                                  long y, VARIANT_BOOL* handled) {
  return event(
      view,
      "OnMouseWheel " + std::to_string(flags) + " " + std::to_string(delta) + " " + point(x, y),
      handled);
}

Fake_pane::~Fake_pane() { drop_plugins(); }

// exchange clears the context's pointer before Release, so a second run, such as the destructor's
// after a test's own call, releases nothing twice. The contexts themselves stay, and made keeps
// its value.
void Fake_pane::drop_plugins() {
  for (auto& context : contexts_m)
    if (Fake_plugin* plugin = std::exchange(context->plugin, nullptr)) plugin->Release();
}

Plugin_context* Fake_pane::get_plugin_context(const Plugin_menu_item* item) {
  events.push_back("context of item " + std::to_string(item != nullptr ? item->get_id() : -1));
  if (!has_context) return nullptr;
  // The vector owns the context through a unique_ptr, so the returned address stays valid when
  // later contexts make the vector grow. Its plug-in is null until make() fills it in.
  contexts_m.push_back(std::make_unique<Fake_context>());
  return contexts_m.back().get();
}

Plugin_context* Fake_pane::get_plugin_context(const std::string& class_id, long menu_id) {
  events.push_back("context " + class_id + " " + std::to_string(menu_id));
  if (!has_context) return nullptr;
  contexts_m.push_back(std::make_unique<Fake_context>());
  return contexts_m.back().get();
}

int Fake_pane::make(Com_ptr<IOverlayPluginContainer> container, Plugin_context* context) {
  // A refusal changes neither made nor the context, whose plug-in stays null.
  if (!creates) return 0;
  auto* plugin = new Fake_plugin(container.get());
  // The pane's own reference, given back by the one Release in drop_plugins.
  plugin->AddRef();
  if (prepare) prepare(*plugin);
  // The cast relies on the context coming from get_plugin_context, which hands out Fake_context
  // objects only.
  static_cast<Fake_context*>(context)->plugin = plugin;
  made = plugin;
  return 1;
}

int Fake_pane::create_overlay_plugin(const Plugin_menu_item*, Com_ptr<IOverlayPluginContainer> c,
                                     Plugin_context* context) {
  return make(std::move(c), context);
}

int Fake_pane::create_overlay_plugin(const std::string&, long, Com_ptr<IOverlayPluginContainer> c,
                                     Plugin_context* context) {
  return make(std::move(c), context);
}

Plugin_overlay* Fake_pane::find_plugin_overlay(const Plugin_menu_item*, const Image_pipeline*) {
  return existing;
}

void Fake_pane::plugin_activated(IUnknown*) { events.push_back("activated"); }
void Fake_pane::plugin_deactivated(IUnknown*) { events.push_back("deactivated"); }
// A null container is written down as a different event, so a test looking for "removed container"
// does not accept it.
void Fake_pane::remove_plugin_container(Com_ptr<IOverlayPluginContainer> container) {
  events.push_back(container ? "removed container" : "removed no container");
}

HDC Capturing_display::reference() { return reference_dc(); }

// The metafile is copied by value, so the copy does not depend on how long the caller keeps the
// handle. A null handle reaches the base class but adds no copy.
void Capturing_display::draw_enh_metafile(HENHMETAFILE metafile, const RECT* dest) {
  Recording_display::draw_enh_metafile(metafile, dest);
  if (metafile != nullptr) metafiles.push_back(*metafile);
}

void Capturing_display::add_enh_metafile(HENHMETAFILE metafile, const RECT* dest) {
  Recording_display::add_enh_metafile(metafile, dest);
  if (metafile != nullptr) metafiles.push_back(*metafile);
}

// Maps x to x * eM11 + eDx, so with scale 2 and offset 0 the image pixel 10 lands on 20.
int Plugin_test_pipeline::get_transform(XFORM& xform) const {
  xform = XFORM{};
  xform.eM11 = static_cast<float>(scale_x_m);
  xform.eM22 = static_cast<float>(scale_y_m);
  xform.eDx = static_cast<float>(offset_x_m);
  xform.eDy = static_cast<float>(offset_y_m);
  return 1;
}

// The outputs are filled in either way; the return value tells whether there is a table.
int Plugin_test_pipeline::get_lookup_table(long& first, long& end,
                                           Auto_heap_storage_pointer<unsigned char>& out) const {
  first = table_first;
  end = table_end;
  out = {table.data(), table.size()};
  return has_table ? 1 : 0;
}

std::vector<std::uint32_t> record_types(const Enh_metafile& metafile) {
  std::vector<std::uint32_t> types;
  // A record starts with its type and its size, four bytes each, so eight bytes must be left to
  // read both. The size covers the whole record: 16 bytes at 108 lead on to 124.
  for (std::size_t at = 0; at + 8 <= metafile.bits.size();) {
    types.push_back(read_u32(metafile.bits.data() + at));
    const std::uint32_t size = read_u32(metafile.bits.data() + at + 4);
    // A size below 8 cannot cover the record's own header, and a size of 0 would keep the loop in
    // place for ever.
    if (size < 8) break;
    at += size;
  }
  return types;
}

Plugin_overlay_test::Plugin_overlay_test() {
  host.view.pipe_m = &pipe;
  pipe.view_m = &host.view;
  pipe.scale_x_m = 2.0;
  pipe.scale_y_m = 2.0;
  make_overlay(&item);
}

void Plugin_overlay_test::make_overlay(Plugin_menu_item* menu_item) {
  // The view has to let go of the former overlay before the assignment below destroys it. A null
  // menu_item serves for an overlay that is restored from a record.
  if (overlay != nullptr) host.view.forget(overlay.get());
  overlay = std::make_unique<Plugin_overlay>(&host.view, nullptr, &pane, menu_item);
  overlay->set_pipe(&pipe);
  overlay->set_id(1);
  layout();
}

// The press at 5,6 makes the plug-in, and the layout then delivers it as 35,46. A failed ASSERT
// leaves only this function, not the calling test.
void Plugin_overlay_test::create_plugin() {
  ASSERT_EQ(overlay->button_press(5, 6, 1, 0, 0, nullptr), 1);
  ASSERT_NE(pane.made, nullptr);
  layout();
}
