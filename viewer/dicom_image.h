// A decoded DICOM image: its pixels (QK_image / Pixel_storage), the facts
// the pipeline needs (rescale, window, spacing sources, geometry, laterality)
// and every other attribute by tag and value index (Image). It is a
// View_image that is always decoded.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/image_data.h"
#include "viewer/dicom_image_facts.h"
#include "viewer/pixel_buffer.h"
#include "viewer/view_image.h"

class Dicom_dataset;

class Dicom_image : public View_image, public QK_image {
 public:
  // An image made in memory: no attributes beyond the facts. The facts'
  // size and storage follow the pixels.
  Dicom_image(Pixel_buffer pixels, Dicom_image_facts facts);
  Dicom_image(Pixel_buffer pixels, Dicom_image_facts facts, std::unique_ptr<Dicom_dataset> dataset);
  Dicom_image(const Dicom_image&) = delete;
  Dicom_image& operator=(const Dicom_image&) = delete;
  ~Dicom_image() override;

  // View_image: always decoded.
  const Dicom_image_facts& facts() const override { return facts_m; }
  std::shared_ptr<const Dicom_image> decoded(std::string& error) const override;
  std::shared_ptr<const Dicom_image> decoded_if_held() const override;
  std::string describe() const override { return "image in memory"; }

  // QK_image and IPipe_image.
  int get_photometric() const override { return photometric_code(); }
  const Pixel_storage* get_pixel_storage() const override { return &pixels_m; }
  int get_width() const override { return pixels_m.get_width(); }
  int get_height() const override { return pixels_m.get_height(); }
  std::size_t get_byte_size() const override { return pixels_m.byte_size(); }

  // Image: attributes of the data set (none for an image made in memory).
  int has_attribute(Dicom_tag tag, int* value_count) const override;
  std::optional<std::string> get_attribute_text(Dicom_tag tag, unsigned long value_index,
                                                int flags) const override;
  int get_view_code(Code_sequence_item& item) const override;
  std::vector<Code_sequence_item> get_view_modifiers() const override;

  const Pixel_buffer& pixels() const { return pixels_m; }

 private:
  Pixel_buffer pixels_m;
  Dicom_image_facts facts_m;
  std::unique_ptr<Dicom_dataset> dataset_m;
};
