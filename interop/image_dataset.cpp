/*
 * Builds a DCMTK data set that stands for a viewed image, reading the header through View_image.
 * make_image_dataset takes the UIDs from image_identity and stops if a needed one is empty, then
 * copies the listed tags as text, sets Rows and Columns from the identity, adds the view code and
 * converts the texts to UTF-8. Pixels come last, when asked for, and put_pixels rewrites the pixel
 * description to match the decoded buffer instead of the copied header. A failure can leave the
 * data set partly filled, so the result must be checked before it is used.
 */
#include "interop/image_dataset.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "viewer/dicom_file.h"
#include "viewer/dicom_image.h"
#include "viewer/stack_slice.h"
#include "viewer/view_image.h"

namespace {

// The attributes the references, the image library and the presentation
// state take from the image: patient, study, series, frame of reference,
// equipment, image, plane, pixel description, spacing, rescale and window.
const DcmTagKey copied_tags[] = {
    DCM_SpecificCharacterSet,
    DCM_ImageType,
    DCM_SOPClassUID,
    DCM_SOPInstanceUID,
    DCM_StudyDate,
    DCM_SeriesDate,
    DCM_AcquisitionDate,
    DCM_ContentDate,
    DCM_StudyTime,
    DCM_SeriesTime,
    DCM_AcquisitionTime,
    DCM_ContentTime,
    DCM_AccessionNumber,
    DCM_Modality,
    DCM_PresentationIntentType,
    DCM_Manufacturer,
    DCM_InstitutionName,
    DCM_ReferringPhysicianName,
    DCM_StudyDescription,
    DCM_SeriesDescription,
    DCM_ManufacturerModelName,
    DCM_PatientName,
    DCM_PatientID,
    DCM_IssuerOfPatientID,
    DCM_PatientBirthDate,
    DCM_PatientSex,
    DCM_PatientAge,
    DCM_BodyPartExamined,
    DCM_SliceThickness,
    DCM_EstimatedRadiographicMagnificationFactor,
    DCM_ImagerPixelSpacing,
    DCM_ViewPosition,
    DCM_StudyInstanceUID,
    DCM_SeriesInstanceUID,
    DCM_StudyID,
    DCM_SeriesNumber,
    DCM_InstanceNumber,
    DCM_PatientOrientation,
    DCM_ImagePositionPatient,
    DCM_ImageOrientationPatient,
    DCM_FrameOfReferenceUID,
    DCM_Laterality,
    DCM_ImageLaterality,
    DCM_PositionReferenceIndicator,
    DCM_SamplesPerPixel,
    DCM_PhotometricInterpretation,
    DCM_Rows,
    DCM_Columns,
    DCM_PixelSpacing,
    DCM_PixelAspectRatio,
    DCM_BitsAllocated,
    DCM_BitsStored,
    DCM_HighBit,
    DCM_PixelRepresentation,
    DCM_WindowCenter,
    DCM_WindowWidth,
    DCM_RescaleIntercept,
    DCM_RescaleSlope,
    DCM_RescaleType,
    DCM_WindowCenterWidthExplanation,
    DCM_VOILUTFunction,
};

Dicom_tag dicom_tag(const DcmTagKey& key) {
  return make_dicom_tag(key.getGroup(), key.getElement());
}

// Every value of the attribute joined by '\', or nothing when absent.
std::optional<std::string> attribute_text(const View_image& image, const DcmTagKey& key) {
  int count = 0;
  if (image.has_attribute(dicom_tag(key), &count) == 0) return std::nullopt;
  std::string text;
  // An attribute that is present with a count of 0 is still asked for once, at index 0. Three
  // values A, B and C come out as A\B\C, the form in which DCMTK takes a multi-valued string.
  for (int i = 0; i < std::max(count, 1); ++i) {
    const std::optional<std::string> value =
        image.get_attribute_text(dicom_tag(key), static_cast<unsigned long>(i), 0);
    // The first value that cannot be read ends the text, and the values before it are kept. If
    // that is value 0, the result is an empty string and not nullopt, so the attribute counts as
    // present but empty.
    if (!value) break;
    if (i > 0) text += '\\';
    text += *value;
  }
  return text;
}

void put_code_item(DcmItem& item, const Code_sequence_item& code) {
  item.putAndInsertString(DCM_CodeValue, code.code_value_m.c_str());
  item.putAndInsertString(DCM_CodingSchemeDesignator, code.coding_scheme_designator_m.c_str());
  item.putAndInsertString(DCM_CodeMeaning, code.code_meaning_m.c_str());
}

// The View Code Sequence with its modifiers (the image library describes
// mammograms by them).
void put_view_code(const View_image& image, DcmItem& dataset) {
  Code_sequence_item code;
  if (image.get_view_code(code) == 0) return;
  DcmItem* item = nullptr;
  if (dataset.findOrCreateSequenceItem(DCM_ViewCodeSequence, item).bad() || item == nullptr) return;
  put_code_item(*item, code);
  for (const Code_sequence_item& modifier : image.get_view_modifiers()) {
    DcmItem* m = nullptr;
    // Item number -2 makes DCMTK append a new item, so each modifier gets its own. The default of
    // 0 would put every modifier into the first item, each overwriting the one before.
    if (item->findOrCreateSequenceItem(DCM_ViewModifierCodeSequence, m, -2).good() && m != nullptr)
      put_code_item(*m, modifier);
  }
}

bool put_pixels(const View_image& image, DcmItem& dataset, std::string& error) {
  std::shared_ptr<const Dicom_image> decoded = image.decoded(error);
  // No message is set here, since decoded() was handed `error` to fill.
  if (decoded == nullptr) return false;
  const Pixel_buffer& pixels = decoded->pixels();
  const int type = pixels.get_data_type();
  if (type != Pixel_storage::unsigned_8 && type != Pixel_storage::unsigned_16 &&
      type != Pixel_storage::signed_16) {
    error = image.describe() + ": only grey images of 8 or 16 bits have a presentation state here";
    return false;
  }
  const int allocated = type == Pixel_storage::unsigned_8 ? 8 : 16;
  // Bits Stored must lie within 1 to the allocated bits. A header value of 12 is kept for a 16-bit
  // buffer and gives High Bit 11; a value of 0, or 12 with an 8-bit buffer, falls back to the full
  // width.
  int stored = image.facts().bits_stored_m;
  if (stored <= 0 || stored > allocated) stored = allocated;
  dataset.putAndInsertUint16(DCM_Rows, static_cast<Uint16>(pixels.get_height()));
  dataset.putAndInsertUint16(DCM_Columns, static_cast<Uint16>(pixels.get_width()));
  dataset.putAndInsertUint16(DCM_SamplesPerPixel, 1);
  dataset.putAndInsertUint16(DCM_BitsAllocated, static_cast<Uint16>(allocated));
  dataset.putAndInsertUint16(DCM_BitsStored, static_cast<Uint16>(stored));
  dataset.putAndInsertUint16(DCM_HighBit, static_cast<Uint16>(stored - 1));
  dataset.putAndInsertUint16(DCM_PixelRepresentation, type == Pixel_storage::signed_16 ? 1 : 0);
  // Rows times Columns of the buffer describe a single frame, so a frame count already in the data
  // set would contradict the pixels written below.
  dataset.findAndDeleteElement(DCM_NumberOfFrames);
  const unsigned long count = static_cast<unsigned long>(pixels.pixel_count());
  // The count is in pixels, not bytes, for both calls. Signed pixels go through the unsigned
  // 16-bit call as bit patterns; the Pixel Representation of 1 set above tells a reader to take
  // them as signed.
  const OFCondition put =
      allocated == 8 ? dataset.putAndInsertUint8Array(DCM_PixelData, pixels.bytes(), count)
                     : dataset.putAndInsertUint16Array(DCM_PixelData, pixels.words(), count);
  if (put.bad()) {
    error = image.describe() + ": the pixels cannot be taken (" + put.text() + ")";
    return false;
  }
  return true;
}

}  // namespace

Image_identity image_identity(const View_image& image) {
  Image_identity id;
  // An absent UID becomes an empty string, which is what make_image_dataset tests for.
  id.sop_class_uid = attribute_text(image, DCM_SOPClassUID).value_or("");
  id.sop_instance_uid = attribute_text(image, DCM_SOPInstanceUID).value_or("");
  id.study_instance_uid = attribute_text(image, DCM_StudyInstanceUID).value_or("");
  id.series_instance_uid = attribute_text(image, DCM_SeriesInstanceUID).value_or("");
  // Only a slice of a file with several frames gets a frame number. The slice counts from 0 and
  // DICOM from 1, so the first frame gives 1, and 0 stays free to mean that no frame needs naming.
  if (const auto* slice = dynamic_cast<const Stack_slice*>(&image);
      slice != nullptr && slice->file().frame_count() > 1)
    id.frame_number = slice->frame() + 1;
  id.columns = image.facts().columns_m;
  id.rows = image.facts().rows_m;
  return id;
}

bool make_image_dataset(const View_image& image, bool with_pixels, DcmDataset& dataset,
                        std::string& error) {
  const Image_identity id = image_identity(image);
  if (id.sop_class_uid.empty() || id.sop_instance_uid.empty() || id.study_instance_uid.empty()) {
    error = image.describe() +
            ": the image has no SOP Class, SOP Instance or Study Instance UID to refer to";
    return false;
  }
  // Absent attributes are skipped, so they do not appear as empty elements. Specific Character Set
  // is among the tags copied, and the conversion below depends on it to know how the other texts
  // are encoded.
  for (const DcmTagKey& key : copied_tags)
    if (const std::optional<std::string> text = attribute_text(image, key))
      dataset.putAndInsertString(key, text->c_str());
  // Rows and columns of the frame (the facts hold them for every kind of file).
  dataset.putAndInsertUint16(DCM_Rows, static_cast<Uint16>(id.rows));
  dataset.putAndInsertUint16(DCM_Columns, static_cast<Uint16>(id.columns));
  put_view_code(image, dataset);
  // This has to follow every step that adds text, the view code included, or those texts would
  // stay in the image's own character set.
  if (const OFCondition converted = dataset.convertToUTF8(); converted.bad()) {
    error = image.describe() + ": its texts cannot be given in UTF-8 (" + converted.text() + ")";
    return false;
  }
  return !with_pixels || put_pixels(image, dataset, error);
}
