// Calibration_overlay: the manual calibration. The user draws a line over a
// structure of known size (two clicks, guided by a prompt that follows the
// pointer), types its length in millimetres into a field that opens next to
// the line and presses Enter; the overlay computes millimetres per image
// pixel from the line's length, hands them to the view's calibration store
// and removes itself. A length that is not a number greater than 0, or a
// line without length, calibrates nothing. The line is never stored.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "annotation/line_overlay.h"
#include "annotation/textedit_overlay.h"
#include "overlay/never_stored.h"

// The field the length is typed into: a single-line text editor whose hit
// test the calibration line asks for.
class Calibration_length_field : public Textedit_overlay {
 public:
  using Textedit_overlay::pick_test;
  using Textedit_overlay::Textedit_overlay;
};

class Calibration_overlay : public Never_stored<Line_overlay> {
 public:
  // The characters the length field accepts.
  static constexpr const char* length_characters = "0123456789.";
  // Steps along the line when a line left in the rubber band is completed
  // inside the tissue region.
  static constexpr int completion_steps = 64;
  // The construction state of a complete line.
  static constexpr int complete_line = 2;

  Calibration_overlay(Image_view* view, Tagparse* config);
  ~Calibration_overlay() override;

  int need_all_keys() override { return editor_m != nullptr ? 1 : 0; }
  int key_press(int x, int y, QK_KEY key, unsigned char ascii, int, unsigned int, unsigned int,
                unsigned int, void*) override;
  int button_press(int x, int y, int button, int, unsigned int, void*) override;
  int button_release(int x, int y, int button, int, unsigned int, void*) override;
  int double_click(int x, int y, int button, int, unsigned int, void*) override;
  int pointer_move(int x, int y, int, unsigned int, void*) override;
  int pointer_drag(int x, int y, int buttons, int, unsigned int, void*) override;
  int pick(int x, int y) override;
  void deactivate() override;
  void draw() override;
  void set(Image_display* surface, int x, int y, int width, int height) override;

 protected:
  using Line_overlay::pick_test;
  int pick_test(int x, int y, Drag_state* ds) override;

 public:
  // Removes the overlay from its view, whatever its state.
  virtual void abort();

  // The typed length in millimetres: the whole text a decimal number (digits
  // and at most one point), finite and greater than 0; nothing otherwise,
  // with `why` saying what is wrong.
  static std::optional<double> parse_length(const std::string& text, std::string& why);

  const QK_String& get_label() const { return result_string_m; }
  const Calibration_length_field* get_editor() const { return editor_m.get(); }
  int get_state() const { return create_state_m; }
  const QK_Line& get_line() const { return line_m; }

 protected:
  // Computes and stores the calibration for a line of `length_mm`; false
  // (with a message) when the line has no length or there is nothing to
  // store it in.
  bool calibrate(double length_mm);

 private:
  bool has_pipe(const char* where) const;
  void place_label();
  void update_font_size();
  // The label text while the pointer is at p (image pixels).
  void show_prompt(const QK_Point& p, const std::string& prompt, bool any_region);
  void open_editor(int x, int y);
  // The label's text (and frame, in the immediate picture) below its position.
  void render_label(Draw_mode mode);
  void render_connector(Draw_mode mode);
  bool label_drag_to(int x, int y);
  void finish_typing();
  // In the rubber band: the line ends at the point nearest the pointer
  // inside the tissue region; false when no point of it lies inside.
  bool complete_inside_tissue();

  int result_drag_m = 0;
  QK_String result_string_m;
  QK_Point result_grab_m;
  int result_offset_m;
  std::string start_prompt_m;
  std::string end_prompt_m;
  std::string outside_prompt_m;
  std::unique_ptr<Calibration_length_field> editor_m;
  int font_size_m = 0;
};
