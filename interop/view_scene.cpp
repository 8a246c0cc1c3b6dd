/*
 * Gathers what an export needs from a view's active image. The view first stores its overlays as
 * records; each record is then paired by id with its live overlay, the record giving the geometry
 * and the overlay the measured values. A record becomes either a figure or a line in left_out with
 * the reason. The scene borrows the image and pipeline from the view, so it must not outlive them.
 */
#include "interop/view_scene.h"

#include <map>

#include "annotation/arrow_head.h"
#include "annotation/arrow_win_ovl.h"
#include "annotation/line_win_ovl.h"
#include "interop/figure_records.h"
#include "interop/image_dataset.h"
#include "measure/angle_overlay.h"
#include "measure/base_area_overlay.h"
#include "measure/distance_overlay.h"
#include "measure/stat_circ_overlay.h"
#include "viewer/record_store.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_view.h"

namespace {

// The half opening angle of every arrow's head, radians.
constexpr double arrow_half_angle = 0.35;

// The image position at the centre of a device pixel.
Image_position image_position(const Viewer_pipeline& pipe, const QK_Point& device) {
  // Half a pixel is added because a device pixel is named by its corner: pixel 10 has its centre
  // at 10.5.
  return image_position_of(pipe, device.x_m + 0.5, device.y_m + 0.5);
}

std::vector<Image_position> arrow_head(Viewer_view& view, const Viewer_pipeline& pipe,
                                       const Figure& arrow) {
  // The head has a fixed size on the screen, so it is built in device pixels and mapped back to
  // the image. Its corners therefore hold only for the zoom at the time of the call.
  QK_Line device(arrow.points[0], arrow.points[1]);
  pipe.transform_point(device.first_m);
  pipe.transform_point(device.second_m);
  const Arrow_head head =
      arrow_head_points(device, arrow_head_length(view.get_display(), view), arrow_half_angle);
  // The tip is taken from the stored point instead of the device line, so it does not pick up
  // rounding from the way there and back.
  const QK_Point& tip = arrow.points[1];
  return {image_position(pipe, head.a),
          {tip.x_m + 0.5, tip.y_m + 0.5},
          image_position(pipe, head.b),
          image_position(pipe, head.c)};
}

// The measured values of a measurement overlay, as its label shows them.
Measured_values measured_values(const QK_Overlay& overlay) {
  Measured_values v;
  if (const auto* distance = dynamic_cast<const Distance_overlay*>(&overlay)) {
    // The results are a cache, so they are recalculated before being read; otherwise they could be
    // older than the lines or the calibration.
    distance->calculate();
    v.size = distance->measurements();
  } else if (const auto* angle = dynamic_cast<const Angle_overlay*>(&overlay)) {
    angle->calculate();
    v.angle = angle->angle();
  } else if (const auto* region = dynamic_cast<const Base_area_overlay*>(&overlay)) {
    const Base_area_overlay::Results results = region->results();
    v.size = results.area;
    v.statistics = results.statistics;
  } else if (const auto* circle = dynamic_cast<const Stat_circ_overlay*>(&overlay)) {
    v.statistics = circle->statistics();
  }
  return v;
}

// Overlays held in device pixels of the pane have no place on the image.
bool held_in_device_pixels(const QK_Overlay& overlay) {
  return dynamic_cast<const Line_win_ovl*>(&overlay) != nullptr ||
         dynamic_cast<const Arrow_win_ovl*>(&overlay) != nullptr;
}

}  // namespace

bool make_scene_image_dataset(const View_scene& scene, bool with_pixels, DcmDataset& dataset,
                              std::string& error) {
  // Repeats the check of collect_view_scene, because a default View_scene holds null pointers and
  // the image is dereferenced below.
  if (scene.image == nullptr || scene.pipe == nullptr) {
    error = "the view shows no image";
    return false;
  }
  return make_image_dataset(*scene.image, with_pixels, dataset, error);
}

bool collect_view_scene(Viewer_view& view, View_scene& scene, std::string& error) {
  // Clears figures and notes of an earlier collection, so a reused scene does not gather them
  // twice.
  scene = View_scene{};
  const int index = view.get_active_image();
  scene.image = view.get_image(index);
  scene.pipe = view.get_pipeline(index);
  if (scene.image == nullptr || scene.pipe == nullptr) {
    error = "the view shows no image";
    return false;
  }
  scene.image_index = index;
  // Must come before the records are read below, or edits not yet stored would be missing from the
  // geometry.
  view.save_records();

  std::vector<QK_Overlay*> overlays;
  view.get_overlays(static_cast<unsigned>(index), overlays);
  std::map<int, const QK_Overlay*> by_id;
  for (const QK_Overlay* overlay : overlays) by_id[overlay->get_id()] = overlay;

  for (const Pipe_overlay* record : view.get_record_store().get_records(index)) {
    const int id = static_cast<int>(record->get_id());
    const auto found = by_id.find(id);
    // A record may have no live overlay. Its figure is still exported, but with default values
    // and, for a measurement, no results.
    const QK_Overlay* overlay = found != by_id.end() ? found->second : nullptr;
    Scene_figure item;
    item.record_id = id;
    std::string why;
    // Tested before the conversion, since the coordinates in such a record would otherwise be
    // taken for image positions.
    if (overlay != nullptr && held_in_device_pixels(*overlay)) {
      why = "it is held in device pixels of the pane, not on the image";
    } else if (figure_of_record(*record, item.figure, why)) {
      // The kind is known only once figure_of_record has filled the figure, so the values and the
      // arrow head are added after it succeeds.
      if (is_measurement(item.figure.kind) && overlay != nullptr)
        item.values = measured_values(*overlay);
      if (item.figure.kind == Figure_kind::arrow)
        item.arrow_head = arrow_head(view, *scene.pipe, item.figure);
      scene.figures.push_back(std::move(item));
      continue;
    }
    // Reached only by overlays that are not carried, as a converted one has moved on to the next
    // record. A record without a type is still reported.
    const char* type = record->get_value("type");
    scene.left_out.push_back("overlay " + std::to_string(id) + " (" +
                             (type != nullptr ? type : "no type") + "): " + why);
  }
  return true;
}
