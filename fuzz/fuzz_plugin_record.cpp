// Plug-in records: any record restored into a plug-in overlay, once where
// the plug-in cannot be made (its stored picture is decoded and shown) and
// once with a plug-in that keeps its state text; laid out, picked, drawn and
// saved. The saved record restored into a fresh overlay saves the very same
// record again, and the plug-in gets back its text byte for byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_log.h"
#include "fuzz/record_text.h"
#include "host/tagparse.h"
#include "plugin/com_object.h"
#include "plugin/metafile_dc.h"
#include "plugin/plugin_host.h"
#include "plugin/plugin_overlay.h"

namespace {

constexpr int record_id = 1;
constexpr int image_index = 0;

// A plug-in that keeps the text it is given and draws a line.
class Echo_plugin final : public Com_object<IOverlayPlugin> {
 public:
  HRESULT Draw(IOverlayView* view) override {
    HDC dc = nullptr;
    long l = 0;
    long t = 0;
    long r = 0;
    long b = 0;
    view->GetDeviceContext(&dc, &l, &t, &r, &b);
    if (dc != nullptr) {
      dc->MoveTo(1, 1);
      dc->LineTo(static_cast<int>(state.size() % 64), 20);
    }
    return S_OK;
  }
  HRESULT get_IsComplete(VARIANT_BOOL* c) override {
    *c = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT get_State(std::string* s) override {
    *s = state;
    return S_OK;
  }
  HRESULT put_State(const std::string& s) override {
    state = s;
    return S_OK;
  }
  HRESULT HitTest(IOverlayView*, long, long, VARIANT_BOOL* hit) override {
    *hit = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT OnKeyDown(IOverlayView*, unsigned, unsigned, unsigned, VARIANT_BOOL* h) override {
    *h = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT OnKeyUp(IOverlayView*, unsigned, unsigned, unsigned, VARIANT_BOOL* h) override {
    *h = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT OnButtonDown(IOverlayView*, long, unsigned long, long, long, VARIANT_BOOL* h) override {
    *h = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT OnButtonUp(IOverlayView*, long, unsigned long, long, long, VARIANT_BOOL* h) override {
    *h = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT OnDoubleClick(IOverlayView*, long, unsigned long, long, long, VARIANT_BOOL* h) override {
    *h = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT OnMouseMove(IOverlayView*, unsigned long, long, long, VARIANT_BOOL* h) override {
    *h = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT OnMouseWheel(IOverlayView*, unsigned long, short, long, long, VARIANT_BOOL* h) override {
    *h = VARIANT_FALSE;
    return S_OK;
  }
  std::string state;

 private:
  ~Echo_plugin() override = default;
};

class Echo_context : public Plugin_context {
 public:
  Com_ptr<IOverlayPlugin> get_overlay_plugin_if() const override { return plugin; }
  Com_ptr<IOverlayPlugin> plugin;
};

// A pane that makes the echo plug-in for any class, or none at all.
class Echo_pane : public Image_pane_view {
 public:
  explicit Echo_pane(bool makes) : makes_m(makes) {}
  Plugin_context* get_plugin_context(const std::string&, long) override {
    return makes_m ? &context : nullptr;
  }
  int create_overlay_plugin(const std::string&, long, Com_ptr<IOverlayPluginContainer>,
                            Plugin_context*) override {
    context.plugin = Com_ptr<IOverlayPlugin>(new Echo_plugin);
    return 1;
  }
  Echo_context context;

 private:
  bool makes_m;
};

// The fuzz surface with a reference device, counting the metafiles.
class Picture_display : public Fuzz_display {
 public:
  HDC get_dc() override { return reference_dc(); }
  void add_enh_metafile(HENHMETAFILE, const RECT*) override { ++pictures; }
  void draw_enh_metafile(HENHMETAFILE, const RECT*) override { ++pictures; }
  long pictures = 0;
};

struct Outcome {
  Pipe_overlay saved{record_id};
  std::string state;  // what the plug-in holds after the restore
};

Outcome restore_and_save(const Pipe_overlay& input, bool with_plugin) {
  Fuzz_host host;
  host.store.add_record(image_index, record_id);
  Picture_display display;
  Echo_pane pane(with_plugin);
  Outcome outcome;
  {
    Plugin_overlay overlay(&host.view, nullptr, &pane, nullptr);
    overlay.set_pipe(&host.pipe);
    overlay.set_id(record_id);
    Pipe_overlay record = input;
    record.set_id(record_id);
    record.put_value("type", "overlay_plugin_restore");
    overlay.restore_state_ex(&record);
    overlay.set(&display, 0, 0, Fuzz_host::viewport_size, Fuzz_host::viewport_size);
    if (overlay.pick(10, 10) != 0) overlay.draw();
    overlay.deactivate();
    static_cast<QK_Overlay&>(overlay).save_state();
    if (auto* echo = static_cast<Echo_plugin*>(overlay.get_overlay_plugin_if()))
      outcome.state = echo->state;
  }
  if (const Pipe_overlay* saved = host.store.get_record(image_index, record_id))
    outcome.saved = *saved;
  return outcome;
}

[[noreturn]] void report(const char* what, const Pipe_overlay& first, const Pipe_overlay& second) {
  std::fprintf(stderr, "plug-in record: %s\n--- first save\n%s--- second save\n%s", what,
               record_lines(first).c_str(), record_lines(second).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_silence_logging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Pipe_overlay input = decode_record(text, record_id);
  for (const bool with_plugin : {false, true}) {
    const Outcome first = restore_and_save(input, with_plugin);
    const Outcome second = restore_and_save(first.saved, with_plugin);
    if (!same_record(first.saved, second.saved))
      report(with_plugin ? "with the plug-in, saved differently" : "saved differently", first.saved,
             second.saved);
    if (with_plugin) {
      const char* bin = input.get_value("bin");
      if (first.state != Tagparse::restore_tp_secure_s(bin != nullptr ? bin : ""))
        report("the plug-in's text changed", first.saved, second.saved);
    }
  }
  return 0;
}
