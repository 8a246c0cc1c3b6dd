// Attribute tags: what an attribute expression names. A tag is either a
// model attribute (by name, answered by the pipeline container's attribute
// source) or a DICOM attribute (tag number, value representation and the
// index of the value wanted).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/image_attributes.h"

class Attribute_value;

class Attribute_tag {
 public:
  Attribute_tag() = default;  // names nothing

  static Attribute_tag model_s(std::string name);
  static Attribute_tag dicom_s(Dicom_tag tag, std::string vr, unsigned long value_index);

  // The model attribute of a registered (old-style) name, or nothing.
  static std::optional<Attribute_tag> get_attribute_tag(std::string_view name);

  bool is_model() const { return kind_m == Kind::model; }
  bool is_dicom() const { return kind_m == Kind::dicom; }
  const std::string& get_name() const { return name_m; }  // model attributes
  Dicom_tag get_dicom_tag() const { return dicom_tag_m; }
  const std::string& get_vr() const { return vr_m; }
  unsigned long get_value_index() const { return value_index_m; }

  bool operator==(const Attribute_tag& other) const = default;

 private:
  enum class Kind { none, model, dicom };
  Kind kind_m = Kind::none;
  std::string name_m;
  Dicom_tag dicom_tag_m = 0;
  std::string vr_m;
  unsigned long value_index_m = 0;
};

// A new-style model attribute name: two or more dot-separated words of
// letters, digits and '_' ("study.accession_number"), at most 128 bytes.
std::optional<Attribute_tag> get_new_style_attribute(std::string_view name);

// The DICOM attribute tag of group, element and value representation for
// value `value_index`.
Attribute_tag get_dicom_attribute_tag(unsigned group, unsigned element, std::string_view vr,
                                      unsigned long value_index);

// Reads a DICOM reference "[group,element,VR]": group and element as
// hexadecimal numbers of one to four digits when `hexadecimal` is non-zero,
// else as decimal numbers up to 65535; blanks allowed around each part; VR
// one of the standard two-letter value representations. 1 and `tag` set when the whole text is such
// a reference, else 0 and `tag` unchanged.
int parse_dicom_tag(std::string_view text, unsigned long value_index, int hexadecimal,
                    Attribute_tag& tag);

// The Attribute_value type a value representation's values take, or 0 for
// value representations without a text form (OB, SQ ...) and unknown ones.
int get_vr_value_type(std::string_view vr);

// Fills `value` from the image's DICOM attribute: the value at the tag's
// value index, typed by its value representation. 1 when a value was made;
// 0 (value unchanged) for a missing image or attribute, an index beyond the
// attribute's values, or a text that is no valid value of its type.
int get_attribute_value(const Image* image, const Attribute_tag& tag, Attribute_value& value);
