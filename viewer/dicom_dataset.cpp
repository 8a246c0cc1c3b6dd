/*
 * Looks up elements of a loaded DICOM file through DCMTK and turns single values into text, or
 * code sequence items into plain structs. The member functions get the data set from get_item,
 * then search it by tag. A missing file, element or sequence ends in zero, nullopt or an empty
 * list.
 */
#include "viewer/dicom_dataset.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <cstdio>
#include <cstdlib>

namespace {

DcmTagKey tag_key(Dicom_tag tag) {
  // The high 16 bits are the group and the low 16 the element, so 0x00080060 becomes (0008,0060).
  return {static_cast<Uint16>(tag >> 16), static_cast<Uint16>(tag & 0xffffu)};
}

std::string shortest_double_text(double value) {
  char buffer[64];
  // Seventeen significant digits are enough for any finite double, so the loop ends with an exact
  // text: 0.125 stops at precision 3. A NaN equals nothing and runs through all the passes.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  return buffer;
}

// In these types a backslash is ordinary text and not a value separator, so they must not be
// split.
bool is_whole_text_vr(DcmEVR vr) { return vr == EVR_ST || vr == EVR_LT || vr == EVR_UT; }

bool is_byte_data_vr(DcmEVR vr) {
  return vr == EVR_OB || vr == EVR_OW || vr == EVR_OF || vr == EVR_OD || vr == EVR_OL ||
         vr == EVR_OV || vr == EVR_UN || vr == EVR_ox || vr == EVR_px || vr == EVR_pixelSQ ||
         vr == EVR_SQ || vr == EVR_na || vr == EVR_UNKNOWN || vr == EVR_UNKNOWN2B ||
         vr == EVR_PixelData || vr == EVR_OverlayData || vr == EVR_lt;
}

Code_sequence_item code_item(DcmItem* item) {
  Code_sequence_item code;
  OFString text;
  if (item->findAndGetOFString(DCM_CodeValue, text).good()) code.code_value_m = text.c_str();
  if (item->findAndGetOFString(DCM_CodingSchemeDesignator, text).good())
    code.coding_scheme_designator_m = text.c_str();
  if (item->findAndGetOFString(DCM_CodeMeaning, text).good()) code.code_meaning_m = text.c_str();
  return code;
}

}  // namespace

Dicom_dataset::Dicom_dataset(std::unique_ptr<DcmFileFormat> file) : file_m(std::move(file)) {}
// Defined here because the header only forward-declares DcmFileFormat, and unique_ptr needs the
// complete type to delete it.
Dicom_dataset::~Dicom_dataset() = default;

// The pointer is borrowed: file_m keeps ownership, so it must not be deleted or outlive this
// object.
DcmItem* Dicom_dataset::get_item() const {
  return file_m != nullptr ? file_m->getDataset() : nullptr;
}

int Dicom_dataset::has_attribute(Dicom_tag tag, int* value_count) const {
  if (value_count != nullptr) *value_count = 0;
  DcmItem* item = get_item();
  DcmElement* element = nullptr;
  if (item == nullptr || item->findAndGetElement(tag_key(tag), element, OFFalse).bad() ||
      element == nullptr)
    return 0;
  if (value_count != nullptr) {
    // A sequence is counted by its items, since its value multiplicity does not tell how many it
    // holds. An empty element still counts as present, with zero values.
    if (element->ident() == EVR_SQ) {
      *value_count = static_cast<int>(static_cast<DcmSequenceOfItems*>(element)->card());
    } else {
      *value_count = static_cast<int>(element->getVM());
    }
  }
  return 1;
}

std::optional<std::string> Dicom_dataset::element_text_s(DcmItem* item, Dicom_tag tag,
                                                         unsigned long index) {
  DcmElement* element = nullptr;
  if (item == nullptr || item->findAndGetElement(tag_key(tag), element, OFFalse).bad() ||
      element == nullptr)
    return std::nullopt;
  const DcmEVR vr = element->ident();
  if (is_byte_data_vr(vr) || element->getLength() == 0) return std::nullopt;
  OFString text;
  if (is_whole_text_vr(vr)) {
    if (index != 0 || element->getOFStringArray(text).bad()) return std::nullopt;
    return std::string(text.c_str(), text.length());
  }
  if (index >= element->getVM()) return std::nullopt;
  const auto i = static_cast<unsigned long>(index);
  if (vr == EVR_FD) {
    Float64 value = 0.0;
    if (element->getFloat64(value, i).bad()) return std::nullopt;
    return shortest_double_text(value);
  }
  if (vr == EVR_FL) {
    Float32 value = 0.0F;
    if (element->getFloat32(value, i).bad()) return std::nullopt;
    // Widening comes first, so the digits are those the double needs: 0.1F gives
    // 0.10000000149011612.
    return shortest_double_text(static_cast<double>(value));
  }
  // OFTrue asks DCMTK to normalize the value, which strips its padding.
  if (element->getOFString(text, i, OFTrue).bad()) return std::nullopt;
  return std::string(text.c_str(), text.length());
}

std::optional<std::string> Dicom_dataset::get_text(Dicom_tag tag, unsigned long index) const {
  return element_text_s(get_item(), tag, index);
}

// On failure `item` is left untouched, so callers must check the result.
int Dicom_dataset::get_view_code(Code_sequence_item& item) const {
  DcmItem* data = get_item();
  DcmItem* view = nullptr;
  if (data == nullptr || data->findAndGetSequenceItem(DCM_ViewCodeSequence, view, 0).bad() ||
      view == nullptr)
    return 0;
  item = code_item(view);
  return 1;
}

// Modifiers are nested inside the first view item, not at the top level.
std::vector<Code_sequence_item> Dicom_dataset::get_view_modifiers() const {
  std::vector<Code_sequence_item> modifiers;
  DcmItem* data = get_item();
  DcmItem* view = nullptr;
  if (data == nullptr || data->findAndGetSequenceItem(DCM_ViewCodeSequence, view, 0).bad() ||
      view == nullptr)
    return modifiers;
  DcmSequenceOfItems* sequence = nullptr;
  if (view->findAndGetSequence(DCM_ViewModifierCodeSequence, sequence).bad() || sequence == nullptr)
    return modifiers;
  for (unsigned long i = 0; i < sequence->card(); ++i) {
    if (DcmItem* item = sequence->getItem(i)) modifiers.push_back(code_item(item));
  }
  return modifiers;
}
