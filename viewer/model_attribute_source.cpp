/*
 * Answers lookups of model attributes by translating a registered name into a DICOM tag and
 * reading that tag from the image. A caller goes from pipeline to entry to attribute source, and
 * since one object plays all three parts, each step returns either this object or null. The name
 * table is constant, so the image pointer and its index are the only state.
 */
#include "viewer/model_attribute_source.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "host/attribute_tag.h"
#include "host/attribute_value.h"
#include "host/image_pipeline.h"

namespace {

struct Model_attribute {
  std::string_view name;
  unsigned group;
  unsigned element;
  std::string_view vr;
};

// Each registered model attribute name and the DICOM attribute holding it.
constexpr std::array<Model_attribute, 16> model_attributes = {{
    {"patient_name", 0x0010, 0x0010, "PN"},
    {"patient_id", 0x0010, 0x0020, "LO"},
    {"patient_birth_date", 0x0010, 0x0030, "DA"},
    {"patient_sex", 0x0010, 0x0040, "CS"},
    {"patient_age", 0x0010, 0x1010, "AS"},
    {"study_date", 0x0008, 0x0020, "DA"},
    {"study_time", 0x0008, 0x0030, "TM"},
    {"study_description", 0x0008, 0x1030, "LO"},
    {"accession_number", 0x0008, 0x0050, "SH"},
    {"referring_physician", 0x0008, 0x0090, "PN"},
    {"series_description", 0x0008, 0x103E, "LO"},
    {"series_number", 0x0020, 0x0011, "IS"},
    {"modality", 0x0008, 0x0060, "CS"},
    {"institution_name", 0x0008, 0x0080, "LO"},
    {"station_name", 0x0008, 0x1010, "SH"},
    {"image_comments", 0x0020, 0x4000, "LT"},
}};

// Compares names exactly, case included: "modality" finds 0x0008, 0x0060, "CS", while "Modality"
// gives null. The result points into the constant table, so it stays valid for the whole run and
// nobody frees it.
const Model_attribute* find_model_attribute(std::string_view name) {
  const auto it =
      std::find_if(model_attributes.begin(), model_attributes.end(),
                   [name](const Model_attribute& attribute) { return attribute.name == name; });
  return it == model_attributes.end() ? nullptr : &*it;
}

}  // namespace

Model_attribute_source::Model_attribute_source(const Image* image, int image_index)
    : image_m(image), image_index_m(image_index) {}

const IImage_pipe_entry* Model_attribute_source::get_entry(const Image_pipeline* pipe) const {
  return pipe != nullptr && pipe->get_image_pipe_container() == this ? this : nullptr;
}

const IAttribute_source* Model_attribute_source::get_attribute_source(int image_index) const {
  return image_index == image_index_m ? this : nullptr;
}

int Model_attribute_source::get_attribute(const Attribute_tag& tag, Attribute_value& value) const {
  // Tags that are not model tags stop here, before their name is looked up.
  if (!tag.is_model()) return 0;
  const Model_attribute* attribute = find_model_attribute(tag.get_name());
  if (attribute == nullptr) return 0;
  // For "patient_id" this builds the tag 0x0010, 0x0020 with "LO".
  const Attribute_tag dicom =
      get_dicom_attribute_tag(attribute->group, attribute->element, attribute->vr, 0);
  return get_attribute_value(image_m, dicom, value);
}
