// Fixture of the text annotation tests: an annotation on the 512 x 512 pane
// of the test host, placed and edited the way the host drives it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "annotation/annotation_overlay.h"
#include "host/tagparse.h"
#include "tests/annotation/text_test_host.h"

// Opens the protected record and hit-test operations to the tests.
template <class Overlay>
class Probe : public Overlay {
 public:
  using Overlay::Overlay;
  using Overlay::pick_test;
  using Overlay::restore_state;
  using Overlay::save_state;
};

// A tool configuration with the predefined texts DEF_PREDEF_ANNOT_CONF.<i>.text.
inline Tagparse predefined_config(const std::vector<std::pair<int, std::string>>& texts) {
  Tagparse config;
  for (const auto& [index, text] : texts)
    config.set_tag_value("DEF_PREDEF_ANNOT_CONF." + std::to_string(index) + ".text", text);
  return config;
}

inline std::string joined_text(const Textedit_overlay& overlay) {
  QK_String text;
  overlay.get_string(text);
  return text.text_m;
}

template <class Overlay>
class Annotation_fixture : public Text_fixture {
 protected:
  void SetUp() override {
    Text_fixture::SetUp();
    make_overlay();
  }
  // A new overlay in place of the old one, which the view forgets first.
  void make_overlay(Tagparse* config = nullptr) {
    if (overlay != nullptr) host.view.forget(overlay.get());
    overlay = std::make_unique<Probe<Overlay>>(&host.view, config);
    overlay->set_pipe(&host.pipe);
    overlay->set_id(1);
    overlay->set(&surface, 0, 0, pane, pane);
  }
  // The host picks the new overlay, the first press places it and the
  // release ends the placement drag.
  void place(std::string text, int x = 10, int y = 100) {
    overlay->preset_string(&text);
    overlay->pick(x, y);
    overlay->button_press(x, y, 1, 0, 0, nullptr);
    overlay->button_release(x, y, 1, 0, 0, nullptr);
  }
  int key(QK_KEY code, unsigned char ascii = 0) {
    return overlay->key_press(0, 0, code, ascii, 0, 0, 0, 0, nullptr);
  }
  int release_key(QK_KEY code) { return overlay->key_release(0, 0, code, 0, 0, 0, 0, 0, nullptr); }
  int wheel(short delta, int state = 0) {
    return overlay->mouse_wheel(0, 0, state, delta, 0, 0, nullptr);
  }
  bool removed() const { return host.view.was_removed(overlay.get()); }

  std::unique_ptr<Probe<Overlay>> overlay;
};
