// The test host of the CAD overlays: the unit tests' host with a main
// window whose display description can mark it high-resolution, a
// recording surface that knows the CAD pictures, and records built from
// key lists.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "host/main_window.h"
#include "host/pipe_overlay.h"
#include "tests/support/test_host.h"
#include "viewer/recording_display.h"

namespace cad_test {

class Test_main_window : public Main_window {
 public:
  const Image_display::Device_info* get_device_info() const override {
    return has_info_m ? &info_m : nullptr;
  }
  bool has_info_m = false;
  Image_display::Device_info info_m;
};

class Cad_view : public Test_view {
 public:
  Main_window* get_main_window() const override { return window_m; }
  Main_window* window_m = nullptr;
};

// The host of one overlay: image 0 shown through `pipe`, records in `store`.
struct Cad_host {
  Cad_host() {
    view.app_m = &app;
    view.pipe_m = &pipe;
    view.store_m = &store;
    view.window_m = &window;
  }
  Cad_host(const Cad_host&) = delete;
  Cad_host& operator=(const Cad_host&) = delete;
  void make_highres() {
    window.has_info_m = true;
    window.info_m.valid_m = 1;
    window.info_m.mode_count_m = 2;
    window.info_m.modes_m[1] = 4;
  }
  Test_application app;
  Test_pipeline pipe;
  Test_record_store store;
  Test_main_window window;
  Cad_view view;
};

inline Pipe_overlay record_of(std::initializer_list<State_dictionary::Entry> entries,
                              unsigned id = 1) {
  Pipe_overlay record(id);
  for (const auto& [key, value] : entries) record.put_value(key, value);
  return record;
}

inline std::string value_of(const Pipe_overlay& record, const std::string& key) {
  const char* value = record.get_value(key);
  return value != nullptr ? value : "(none)";
}

// The drawing calls of `calls` that begin with `prefix`.
inline std::vector<std::string> calls_starting(const std::vector<std::string>& calls,
                                               const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& call : calls)
    if (call.rfind(prefix, 0) == 0) found.push_back(call);
  return found;
}

}  // namespace cad_test
