// The attributes of a DICOM file held in memory (the pixel data is taken
// out once decoded), answered by tag and value index as text.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/image_attributes.h"

class DcmFileFormat;
class DcmItem;

class Dicom_dataset {
 public:
  explicit Dicom_dataset(std::unique_ptr<DcmFileFormat> file);
  Dicom_dataset(const Dicom_dataset&) = delete;
  Dicom_dataset& operator=(const Dicom_dataset&) = delete;
  ~Dicom_dataset();

  // Non-zero when the element is present at the top level; `value_count`
  // receives its number of values (items for a sequence).
  int has_attribute(Dicom_tag tag, int* value_count) const;
  // Value `index` as text: string values without padding, binary numbers in
  // decimal (floating-point in the shortest form that reads back the same),
  // ST/LT/UT whole as value 0. Nothing for sequences and byte data.
  std::optional<std::string> get_text(Dicom_tag tag, unsigned long index) const;

  // The View Code Sequence item and its modifiers.
  int get_view_code(Code_sequence_item& item) const;
  std::vector<Code_sequence_item> get_view_modifiers() const;

  // The data set itself, for the reader.
  DcmItem* get_item() const;

  // The text form of one value of an element (shared with the reader).
  static std::optional<std::string> element_text_s(DcmItem* item, Dicom_tag tag,
                                                   unsigned long index);

 private:
  std::unique_ptr<DcmFileFormat> file_m;
};
