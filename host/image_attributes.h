// The image behind a pipeline (IPipe_image) and, for DICOM images, access to
// their attributes (Image). The library finds out whether a pipe image is an
// Image with dynamic_cast. Every operation defaults to "absent".
//
// A host implements Image on its DICOM objects:
//  - has_attribute(tag, &count): non-zero when the element is present in the
//    data set; count receives its value multiplicity (number of values).
//  - get_attribute_text(tag, index, 0): the text of value `index` (0 the
//    first) as the data set holds it, numbers of binary value representations
//    in decimal; nothing when absent or when index is not below the count.
//    Texts whose value representation has no multiple values (ST, LT, UT)
//    come whole as value 0.
//  - get_view_code / get_view_modifiers: the View Code Sequence (0054,0220)
//    item and the items of its View Modifier Code Sequence (0054,0222), each
//    as Code Value (0008,0100), Coding Scheme Designator (0008,0102) and
//    Code Meaning (0008,0104).
//  - the plane geometry, each getter non-zero when it gave a value:
//    get_position: Image Position (Patient) (0020,0032), the centre of the
//    first pixel in mm; get_orientation: Image Orientation (Patient)
//    (0020,0037), row direction (along x) then column direction (along y);
//    get_pixel_spacing: spacing in the patient plane, [0] between rows (y)
//    and [1] between columns (x), both > 0; get_frame_of_reference: Frame of
//    Reference UID (0020,0052); get_slice_thickness: (0018,0050);
//    get_image_type: the values of Image Type (0008,0008); is_localizer:
//    the image is a scanogram (its third Image Type value is LOCALIZER).
//  - get_virtual_3d_positions: the image's virtual-3D position table, a
//    float array the caller owns and its count; non-zero when given.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/vector.h"

// A DICOM tag as one unsigned number: (group << 16) | element.
using Dicom_tag = unsigned long;

constexpr Dicom_tag make_dicom_tag(unsigned group, unsigned element) {
  return (static_cast<Dicom_tag>(group & 0xffffu) << 16) | (element & 0xffffu);
}

// One item of a code sequence.
struct Code_sequence_item {
  std::string code_value_m;
  std::string coding_scheme_designator_m;
  std::string code_meaning_m;
};

class IPipe_image {
 public:
  virtual ~IPipe_image() = default;
  virtual int get_width() const { return 0; }
  virtual int get_height() const { return 0; }
  // Bits allocated per sample and samples per pixel; the given default when
  // the image does not say.
  virtual unsigned short get_bits_per_sample(unsigned short default_value) const {
    return default_value;
  }
  virtual unsigned short get_samples_per_pixel(unsigned short default_value) const {
    return default_value;
  }
};

class Image : public IPipe_image {
 public:
  // Non-zero when the attribute is present; `value_count` (when given)
  // receives its number of values (0 when absent).
  virtual int has_attribute(Dicom_tag /*tag*/, int* value_count) const {
    if (value_count != nullptr) *value_count = 0;
    return 0;
  }
  // The text of one value of the attribute, or nothing. `flags` is 0.
  virtual std::optional<std::string> get_attribute_text(Dicom_tag /*tag*/,
                                                        unsigned long /*value_index*/,
                                                        int /*flags*/) const {
    return std::nullopt;
  }
  // Non-zero when the image has a view code; `item` receives it.
  virtual int get_view_code(Code_sequence_item& /*item*/) const { return 0; }
  // The view modifiers of the view code, in their order.
  virtual std::vector<Code_sequence_item> get_view_modifiers() const { return {}; }

  // Plane geometry (see above).
  virtual int get_position(Vector& /*position*/) const { return 0; }
  virtual int get_orientation(Vector& /*row*/, Vector& /*column*/) const { return 0; }
  virtual int get_pixel_spacing(double (&spacing)[2]) const {
    spacing[0] = spacing[1] = 0.0;
    return 0;
  }
  virtual int get_frame_of_reference(std::string& /*uid*/) const { return 0; }
  virtual int get_slice_thickness(double& /*thickness*/) const { return 0; }
  virtual int get_image_type(std::vector<std::string>& values) const {
    values.clear();
    return 0;
  }
  virtual int is_localizer() const { return 0; }

  virtual int get_virtual_3d_positions(std::unique_ptr<float[]>& table, unsigned& count) const {
    table.reset();
    count = 0;
    return 0;
  }
};
