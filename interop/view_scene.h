// What a view exports: its active image, the figures of that image's
// overlays with the measured values their labels show, and the overlays the
// DICOM objects do not carry.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "interop/figure.h"
#include "interop/pane_position.h"
#include "measure/pixel_stats.h"
#include "overlay/spacing_result.h"

class DcmDataset;
class View_image;
class Viewer_pipeline;
class Viewer_view;

// The values of a measurement, read from the overlay itself: its own
// results, as its label words them.
struct Measured_values {
  Spacing_measurements size;  // a distance's lengths or a region's areas
  double angle = 0.0;         // degrees
  std::optional<Pixel_stats> statistics;
};

struct Scene_figure {
  Figure figure;
  int record_id = 0;
  Measured_values values;  // for measurements
  // An arrow's head as the view draws it (its size is the screen's): one
  // corner of its base, the tip, the other corner, and the middle of the
  // base, where the drawn shaft ends.
  std::vector<Image_position> arrow_head;
};

struct View_scene {
  const View_image* image = nullptr;
  const Viewer_pipeline* pipe = nullptr;
  int image_index = -1;
  std::vector<Scene_figure> figures;  // in the order of their record ids
  std::vector<std::string> left_out;  // one line for each overlay not carried
};

// The scene's image as the data set DCMTK's writers take (image_dataset.h);
// false with `error` when the scene has no image.
bool make_scene_image_dataset(const View_scene& scene, bool with_pixels, DcmDataset& dataset,
                              std::string& error);

// Stores the view's overlays first (as leaving the image does), so the
// export and the stored records agree, then collects the active image's
// figures. False with `error` when the view shows no image.
bool collect_view_scene(Viewer_view& view, View_scene& scene, std::string& error);
