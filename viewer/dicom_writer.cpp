/*
 * Builds a Secondary Capture data set in memory and saves it in the chosen transfer syntax. The
 * identifiers and pixels go in first, then the caller's attributes, then the optional ultrasound
 * region and view code; the first failing step ends the building. Compressed syntaxes need their
 * pixel data encoded before the save, while the others are converted by DCMTK as it writes.
 */
#include "viewer/dicom_writer.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcrlerp.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmjpeg/djrplol.h>
#include <dcmtk/dcmjpls/djrparam.h>

#include "viewer/dicom_reader.h"

namespace {

constexpr const char* secondary_capture_class = "1.2.840.10008.5.1.4.1.1.7";

E_TransferSyntax transfer_syntax(Dicom_transfer transfer) {
  switch (transfer) {
    case Dicom_transfer::implicit_little:
      return EXS_LittleEndianImplicit;
    case Dicom_transfer::jpeg_lossless:
      return EXS_JPEGProcess14SV1;
    case Dicom_transfer::jpeg_ls_lossless:
      return EXS_JPEGLSLossless;
    case Dicom_transfer::rle:
      return EXS_RLELossless;
    case Dicom_transfer::big_endian:
      return EXS_BigEndianExplicit;
    case Dicom_transfer::deflated:
      return EXS_DeflatedLittleEndianExplicit;
    case Dicom_transfer::explicit_little:
      // Explicit little endian leaves the switch and shares the final return, which also gives a
      // value outside the enumeration a valid syntax.
      break;
  }
  return EXS_LittleEndianExplicit;
}

DcmTagKey tag_key(Dicom_tag tag) {
  // The group is in the upper 16 bits and the element in the lower: 0x00540220 becomes
  // (0054,0220).
  return {static_cast<Uint16>(tag >> 16), static_cast<Uint16>(tag & 0xffffu)};
}

OFCondition put_ultrasound_region(DcmDataset* ds, const Ultrasound_region_spec& region) {
  DcmItem* item = nullptr;
  // Creates the sequence and its first item when they are absent. The data set owns the item, so
  // it is not deleted here.
  OFCondition status = ds->findOrCreateSequenceItem(DCM_SequenceOfUltrasoundRegions, item, 0);
  if (status.bad()) return status;
  item->putAndInsertUint16(DCM_PhysicalUnitsXDirection, static_cast<Uint16>(region.units_x_m));
  item->putAndInsertUint16(DCM_PhysicalUnitsYDirection, static_cast<Uint16>(region.units_y_m));
  item->putAndInsertFloat64(DCM_PhysicalDeltaX, region.delta_x_m);
  item->putAndInsertFloat64(DCM_PhysicalDeltaY, region.delta_y_m);
  item->putAndInsertUint32(DCM_RegionLocationMinX0, static_cast<Uint32>(region.min_x_m));
  item->putAndInsertUint32(DCM_RegionLocationMinY0, static_cast<Uint32>(region.min_y_m));
  item->putAndInsertUint32(DCM_RegionLocationMaxX1, static_cast<Uint32>(region.max_x_m));
  return item->putAndInsertUint32(DCM_RegionLocationMaxY1, static_cast<Uint32>(region.max_y_m));
}

OFCondition put_view_code(DcmDataset* ds, const Code_sequence_item& code) {
  DcmItem* item = nullptr;
  OFCondition status = ds->findOrCreateSequenceItem(DCM_ViewCodeSequence, item, 0);
  if (status.bad()) return status;
  item->putAndInsertString(DCM_CodeValue, code.code_value_m.c_str());
  item->putAndInsertString(DCM_CodingSchemeDesignator, code.coding_scheme_designator_m.c_str());
  return item->putAndInsertString(DCM_CodeMeaning, code.code_meaning_m.c_str());
}

OFCondition put_pixels(DcmDataset* ds, const Dicom_file_contents& contents) {
  const Pixel_buffer& pixels = contents.pixels;
  const bool eight_bit = pixels.get_data_type() == Pixel_storage::unsigned_8;
  const Uint16 allocated = eight_bit ? 8 : 16;
  // Zero, a negative number or more bits than are allocated falls back to all allocated bits: 12
  // in a 16-bit buffer stays 12, while 12 in an 8-bit one becomes 8.
  const Uint16 stored = contents.bits_stored_m > 0 && contents.bits_stored_m <= allocated
                            ? contents.bits_stored_m
                            : allocated;
  ds->putAndInsertUint16(DCM_Rows, static_cast<Uint16>(pixels.get_height()));
  ds->putAndInsertUint16(DCM_Columns, static_cast<Uint16>(pixels.get_width()));
  ds->putAndInsertUint16(DCM_SamplesPerPixel, 1);
  ds->putAndInsertString(DCM_PhotometricInterpretation, contents.photometric_m.c_str());
  ds->putAndInsertUint16(DCM_BitsAllocated, allocated);
  ds->putAndInsertUint16(DCM_BitsStored, stored);
  ds->putAndInsertUint16(DCM_HighBit, static_cast<Uint16>(stored - 1));
  ds->putAndInsertUint16(DCM_PixelRepresentation,
                         pixels.get_data_type() == Pixel_storage::signed_16 ? 1 : 0);
  // Pointers only, so no frame is copied yet; `contents` outlives this list. The first frame sets
  // the size and type that all the others have to match, because the file has a single Rows,
  // Columns and Bits Allocated.
  std::vector<const Pixel_buffer*> frames = {&pixels};
  for (const Pixel_buffer& frame : contents.more_frames_m) {
    if (frame.get_width() != pixels.get_width() || frame.get_height() != pixels.get_height() ||
        frame.get_data_type() != pixels.get_data_type())
      return EC_IllegalParameter;
    frames.push_back(&frame);
  }
  if (frames.size() > 1)
    ds->putAndInsertString(DCM_NumberOfFrames, std::to_string(frames.size()).c_str());
  std::vector<Uint8> bytes;
  // Signed values keep their two's complement form; the stored bits above
  // Bits Stored are masked off as the standard asks.
  std::vector<Uint16> words;
  // For 12 stored bits the mask is 0x0FFF, so a signed -1 (0xFFFF) is written as 0x0FFF. The shift
  // is done on an unsigned int, so 16 stored bits give 0xFFFF without overflow.
  const Uint16 mask = static_cast<Uint16>((1u << stored) - 1u);
  // Frames are appended without gaps, in order, since Pixel Data holds them as one run: two frames
  // of 16 pixels become 32 entries.
  for (const Pixel_buffer* frame : frames) {
    Auto_bits_pointer bits;
    if (frame->get_bits(bits) == 0) return EC_IllegalParameter;
    if (eight_bit) {
      const auto* source = static_cast<const Uint8*>(bits.bits);
      bytes.insert(bytes.end(), source, source + frame->pixel_count());
    } else {
      const auto* source = static_cast<const Uint16*>(bits.bits);
      for (std::size_t i = 0; i < frame->pixel_count(); ++i) words.push_back(source[i] & mask);
    }
  }
  // DCMTK copies the array into the element, so the local vectors may go when this returns.
  if (eight_bit) return ds->putAndInsertUint8Array(DCM_PixelData, bytes.data(), bytes.size());
  return ds->putAndInsertUint16Array(DCM_PixelData, words.data(), words.size());
}

}  // namespace

bool write_dicom_file(const Dicom_file_contents& contents, const std::string& path,
                      std::string& error) {
  // The encoders have to be registered before chooseRepresentation can compress anything.
  register_dicom_codecs();
  if (contents.pixels.empty()) {
    error = path + ": no pixels to write";
    return false;
  }
  DcmFileFormat file;
  DcmDataset* ds = file.getDataset();
  // A generated UID has at most 64 characters plus the terminator, so it fits.
  char uid[100];
  ds->putAndInsertString(DCM_SOPClassUID, secondary_capture_class);
  ds->putAndInsertString(DCM_SOPInstanceUID,
                         dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT));
  OFCondition status = put_pixels(ds, contents);
  // putAndInsertString replaces an existing element by default, so an attribute given here
  // overrides what was set above, such as the SOP Class UID or the photometric interpretation.
  for (const Dicom_attribute& attribute : contents.attributes_m) {
    if (status.bad()) break;
    status = ds->putAndInsertString(tag_key(attribute.tag_m), attribute.value_m.c_str());
  }
  if (status.good() && contents.ultrasound_region_m)
    status = put_ultrasound_region(ds, *contents.ultrasound_region_m);
  if (status.good() && contents.view_code_m) status = put_view_code(ds, *contents.view_code_m);
  if (status.bad()) {
    error = path + ": cannot build the data set (" + status.text() + ")";
    return false;
  }

  const E_TransferSyntax transfer = transfer_syntax(contents.transfer_m);
  // Only the JPEG, JPEG-LS and RLE syntaxes are encapsulated. Big endian and deflated skip this
  // block and are handled by saveFile.
  if (DcmXfer(transfer).isEncapsulated()) {
    const DJ_RPLossless jpeg_parameters;
    // OFTrue selects the lossless process, so the deviation of 2 has no effect.
    const DJLSRepresentationParameter jpeg_ls_parameters(2, OFTrue);
    const DcmRLERepresentationParameter rle_parameters;
    // RLE is the starting choice and the two JPEG kinds replace it. `parameters` points at one of
    // the locals above, which is why they are all declared in this block.
    const DcmRepresentationParameter* parameters = &rle_parameters;
    if (contents.transfer_m == Dicom_transfer::jpeg_lossless) parameters = &jpeg_parameters;
    if (contents.transfer_m == Dicom_transfer::jpeg_ls_lossless) parameters = &jpeg_ls_parameters;
    // chooseRepresentation does the compression; canWriteXfer then confirms that the whole data
    // set can be written in that syntax, so a failure is reported before a file is created.
    if (ds->chooseRepresentation(transfer, parameters).bad() || !ds->canWriteXfer(transfer)) {
      error = path + ": cannot encode the pixel data in " + DcmXfer(transfer).getXferName();
      return false;
    }
  }
  // EWM_dataset leaves out the preamble and meta header, so a reader has to work out the transfer
  // syntax from the first element. Otherwise a new meta header names it. Sequences are written
  // with undefined length and group lengths are recalculated.
  status = file.saveFile(path.c_str(), transfer, EET_UndefinedLength, EGL_recalcGL, EPD_noChange, 0,
                         0, contents.without_meta_m ? EWM_dataset : EWM_createNewMeta);
  if (status.bad()) {
    error = path + ": cannot write the file (" + status.text() + ")";
    return false;
  }
  return true;
}
