// Calibration_display_overlay: the warning "Warning! Image recalibrated."
// shown in the pane while the image's manual calibration differs from its
// original pixel size. It can be moved but not edited or deleted; its place
// is kept in the view's calibration store as fractions of the viewport, so
// it keeps its relative place when the pane is resized and is shared by the
// view's panes. It has no pipeline: its anchor is in device pixels of the
// pane. Nothing is stored with the image.
#pragma once

#include "annotation/annotation_overlay.h"
#include "overlay/never_stored.h"

class Calibration_display_overlay : public Never_stored<Annotation_overlay> {
 public:
  // Differences of the spacings below this count as no recalibration.
  static constexpr double spacing_tolerance = 1e-6;

  Calibration_display_overlay(Image_view* view, Tagparse* config);

  int key_press(int x, int y, QK_KEY key, unsigned char ascii, int, unsigned int, unsigned int,
                unsigned int, void*) override;
  int button_press(int x, int y, int button, int, unsigned int, void*) override;
  int mouse_wheel(int, int, int, short, int, unsigned int, void*) override { return 0; }

 protected:
  int pick_test(int x, int y) override;

 public:
  void draw() override;
  void set(Image_display* surface, int x, int y, int width, int height) override;

 protected:
  int get_fontsize(int area) override;

 public:
  // Non-zero while the view's image is calibrated by hand to another
  // spacing than its own.
  int manually_calibrated() const;

  float get_default_x() const { return default_x_m; }
  float get_default_y() const { return default_y_m; }

 private:
  // Keeps the anchor (device pixels) inside a viewport of width x height
  // and records its place in the store.
  void clamp_and_record(int width, int height);

  int placed_m = 0;
  float default_y_m = 0.5F;
  float default_x_m = 0.5F;
};
