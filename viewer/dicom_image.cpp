#include "viewer/dicom_image.h"

#include "viewer/dicom_dataset.h"

Dicom_image::Dicom_image(Pixel_buffer pixels, Dicom_image_facts facts)
    : Dicom_image(std::move(pixels), std::move(facts), nullptr) {}

Dicom_image::Dicom_image(Pixel_buffer pixels, Dicom_image_facts facts,
                         std::unique_ptr<Dicom_dataset> dataset)
    : pixels_m(std::move(pixels)), facts_m(std::move(facts)), dataset_m(std::move(dataset)) {
  pixels_m.set_bits_stored(facts_m.bits_stored_m);
}

Dicom_image::~Dicom_image() = default;

int Dicom_image::get_photometric() const {
  if (facts_m.photometric_m == "MONOCHROME1") return 0;
  if (facts_m.photometric_m == "MONOCHROME2") return 1;
  return -1;
}

unsigned short Dicom_image::get_bits_per_sample(unsigned short default_value) const {
  return facts_m.bits_allocated_m > 0 ? static_cast<unsigned short>(facts_m.bits_allocated_m)
                                      : default_value;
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

int Dicom_image::laterality_code() const {
  if (facts_m.laterality_m == "R") return 1;
  if (facts_m.laterality_m == "L") return 2;
  return 0;
}
