// A probe overlay on the test host: pipeline, id 3 on image 0, laid out on a
// recording surface, and a stored record the host has created for it.
#pragma once

#include <gtest/gtest.h>

#include "tests/overlay/probe_overlay.h"
#include "tests/support/test_host.h"
#include "viewer/recording_display.h"

class Overlay_fixture : public testing::Test {
 protected:
  static constexpr int id = 3;
  static constexpr int image = 0;

  Overlay_fixture() {
    overlay_m.set_pipe(&host_m.pipe);
    overlay_m.set_id(id);
    overlay_m.set(&surface_m, 10, 20, 300, 200);
  }

  Pipe_overlay& stored() { return host_m.store.records_m.at({image, id}); }
  Pipe_overlay& add_stored() { return host_m.store.add_record(image, id); }

  Test_host host_m;
  Recording_display surface_m;
  Probe_overlay overlay_m{&host_m.view, nullptr};
};
