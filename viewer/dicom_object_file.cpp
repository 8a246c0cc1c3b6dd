/*
 * Loads through DCMTK behind two checks, the size limit and the nesting walk, which both run
 * before loadFile, so a refused file never reaches the recursive parser. A load that fails partway
 * still returns true, with the reason in `damage`.
 */
#include "viewer/dicom_object_file.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcstack.h>

#include <filesystem>
#include <system_error>

#include "viewer/dicom_nesting.h"
#include "viewer/dicom_reader.h"

namespace {

void drop_values_beyond(DcmItem& dataset, std::uintmax_t file_size) {
  DcmStack stack;
  // OFTrue makes the walk enter sequences and items, so nested leaves are checked too. clear()
  // empties an element but leaves it in place. In a 1000-byte file a length field of 1001 is
  // cleared, one of 1000 is kept.
  while (dataset.nextObject(stack, OFTrue).good()) {
    DcmObject* object = stack.top();
    if (object->isLeaf() && object->getLengthField() > file_size) object->clear();
  }
}

}  // namespace

bool load_dicom_object(const std::string& path, std::uintmax_t max_size, const std::string& what,
                       DcmFileFormat& file, std::string& damage, std::string& error) {
  damage.clear();
  std::error_code code;
  const auto size = std::filesystem::file_size(path, code);
  if (code) {
    error = path + ": cannot read the " + what + " (" + code.message() + ")";
    return false;
  }
  if (size > max_size) {
    error = path + ": the " + what + " is larger than " + std::to_string(max_size) + " bytes";
    return false;
  }
  register_dicom_codecs();  // and DCMTK's own logging quieted
  std::string why;
  if (!check_dicom_nesting(path, max_dicom_nesting, why)) {
    error = path + ": " + why;
    return false;
  }
  const OFCondition loaded = file.loadFile(path.c_str());
  if (loaded.bad()) {
    damage = loaded.text();
    if (DcmDataset* ds = file.getDataset()) drop_values_beyond(*ds, size);
  }
  return true;
}
