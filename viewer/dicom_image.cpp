/*
 * Binds decoded pixels, header facts and an optional data set into one image: construction makes
 * the facts agree with the pixels, and attribute queries go to the data set or, without one,
 * report nothing found.
 */
#include "viewer/dicom_image.h"

#include "viewer/dicom_dataset.h"

Dicom_image::Dicom_image(Pixel_buffer pixels, Dicom_image_facts facts)
    : Dicom_image(std::move(pixels), std::move(facts), nullptr) {}

Dicom_image::Dicom_image(Pixel_buffer pixels, Dicom_image_facts facts,
                         std::unique_ptr<Dicom_dataset> dataset)
    : pixels_m(std::move(pixels)), facts_m(std::move(facts)), dataset_m(std::move(dataset)) {
  // The parameters have been moved from by now, so the body must work on the members.
  facts_m.columns_m = pixels_m.get_width();
  facts_m.rows_m = pixels_m.get_height();
  if (pixels_m.is_colour()) {
    facts_m.samples_m = 3;
    // Only a header that says grey is overruled; a colour name such as PALETTE COLOR stays.
    if (!facts_m.is_colour()) facts_m.photometric_m = "RGB";
  }
  pixels_m.set_bits_stored(facts_m.bits_stored_m);
}

// Defined here because unique_ptr's deleter needs the complete Dicom_dataset, which the header
// only forward-declares.
Dicom_image::~Dicom_image() = default;

// The image owns itself: the pointer shares no ownership.
std::shared_ptr<const Dicom_image> Dicom_image::decoded(std::string& /*error*/) const {
  return decoded_if_held();
}

std::shared_ptr<const Dicom_image> Dicom_image::decoded_if_held() const {
  // The use count is 0 though the pointer is not null, so callers must keep the image alive
  // themselves.
  return std::shared_ptr<const Dicom_image>(std::shared_ptr<const Dicom_image>(), this);
}

int Dicom_image::has_attribute(Dicom_tag tag, int* value_count) const {
  if (dataset_m == nullptr) {
    if (value_count != nullptr) *value_count = 0;
    return 0;
  }
  return dataset_m->has_attribute(tag, value_count);
}

std::optional<std::string> Dicom_image::get_attribute_text(Dicom_tag tag, unsigned long value_index,
                                                           int /*flags*/) const {
  if (dataset_m == nullptr) return std::nullopt;
  return dataset_m->get_text(tag, value_index);
}

int Dicom_image::get_view_code(Code_sequence_item& item) const {
  return dataset_m != nullptr ? dataset_m->get_view_code(item) : 0;
}

std::vector<Code_sequence_item> Dicom_image::get_view_modifiers() const {
  return dataset_m != nullptr ? dataset_m->get_view_modifiers() : std::vector<Code_sequence_item>{};
}
