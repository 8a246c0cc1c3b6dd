// A decoded DICOM image: its pixels (QK_image / Pixel_storage), the facts
// the pipeline needs (rescale, window, spacing sources, geometry, laterality)
// and every other attribute by tag and value index (Image).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/image_attributes.h"
#include "host/image_data.h"
#include "host/qk_types.h"
#include "host/vector.h"
#include "viewer/pixel_buffer.h"

class Dicom_dataset;

// Patient-space geometry of the image plane.
struct Image_geometry {
  bool has_position_m = false;
  Vector position_m;  // (0020,0032), centre of the first transmitted pixel, mm
  bool has_orientation_m = false;
  Vector row_direction_m;                // (0020,0037) values 1-3
  Vector column_direction_m;             // (0020,0037) values 4-6
  std::string frame_of_reference_uid_m;  // (0020,0052)
};

struct Dicom_image_facts {
  std::string photometric_m = "MONOCHROME2";  // MONOCHROME1 or MONOCHROME2
  int bits_allocated_m = 16;
  int bits_stored_m = 16;
  double rescale_slope_m = 1.0;
  double rescale_intercept_m = 0.0;
  bool has_window_m = false;  // (0028,1050/1051), first values
  double window_center_m = 0.0;
  double window_width_m = 0.0;
  // Imager Pixel Spacing, Pixel Spacing (row spacing, column spacing, as the
  // attributes hold them), the ultrasound physical deltas (in the same
  // vertical, horizontal order, converted from cm to mm) and the magnification.
  Pixel_spacing_info spacing_m;
  double pixel_aspect_ratio_m = 0.0;  // (0028,0034) vertical / horizontal; 0 when absent
  std::optional<QK_Rectangle> ultrasound_region_m;  // the region the deltas belong to
  Image_geometry geometry_m;
  std::string laterality_m;  // (0020,0062) Image Laterality, else (0020,0060)
};

class Dicom_image : public Image, public QK_image {
 public:
  // An image made in memory: no attributes beyond the facts.
  Dicom_image(Pixel_buffer pixels, Dicom_image_facts facts);
  Dicom_image(Pixel_buffer pixels, Dicom_image_facts facts, std::unique_ptr<Dicom_dataset> dataset);
  Dicom_image(const Dicom_image&) = delete;
  Dicom_image& operator=(const Dicom_image&) = delete;
  ~Dicom_image() override;

  // QK_image and IPipe_image.
  int get_photometric() const override;  // 0 MONOCHROME1, 1 MONOCHROME2
  const Pixel_storage* get_pixel_storage() const override { return &pixels_m; }
  int get_width() const override { return pixels_m.get_width(); }
  int get_height() const override { return pixels_m.get_height(); }
  std::size_t get_byte_size() const override { return pixels_m.byte_size(); }
  unsigned short get_bits_per_sample(unsigned short default_value) const override;
  unsigned short get_samples_per_pixel(unsigned short /*default_value*/) const override {
    return 1;
  }

  // Image: attributes of the data set (none for an image made in memory).
  int has_attribute(Dicom_tag tag, int* value_count) const override;
  std::optional<std::string> get_attribute_text(Dicom_tag tag, unsigned long value_index,
                                                int flags) const override;
  int get_view_code(Code_sequence_item& item) const override;
  std::vector<Code_sequence_item> get_view_modifiers() const override;

  const Pixel_buffer& pixels() const { return pixels_m; }
  const Dicom_image_facts& facts() const { return facts_m; }
  // 1 right, 2 left, 0 none (the pipeline's laterality code).
  int laterality_code() const;

 private:
  Pixel_buffer pixels_m;
  Dicom_image_facts facts_m;
  std::unique_ptr<Dicom_dataset> dataset_m;
};
