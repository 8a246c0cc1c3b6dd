#include "viewer/dicom_reader.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmdata/dcrleerg.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpeg/djencode.h>
#include <dcmtk/dcmjpls/djdecode.h>
#include <dcmtk/dcmjpls/djencode.h>
#include <dcmtk/oflog/oflog.h>

#include <cstring>
#include <fstream>
#include <mutex>

#include "viewer/dicom_dataset.h"
#include "viewer/dicom_facts.h"
#include "viewer/dicom_nesting.h"
#include "viewer/jpeg_pixel_check.h"

namespace {

constexpr std::size_t preamble_size = 128;

// Unregisters the codecs when the process ends.
struct Codec_registration {
  Codec_registration() {
    OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
    DJDecoderRegistration::registerCodecs();
    DJEncoderRegistration::registerCodecs();
    DJLSDecoderRegistration::registerCodecs();
    DJLSEncoderRegistration::registerCodecs();
    DcmRLEDecoderRegistration::registerCodecs();
    DcmRLEEncoderRegistration::registerCodecs();
  }
  ~Codec_registration() {
    DJDecoderRegistration::cleanup();
    DJEncoderRegistration::cleanup();
    DJLSDecoderRegistration::cleanup();
    DJLSEncoderRegistration::cleanup();
    DcmRLEDecoderRegistration::cleanup();
    DcmRLEEncoderRegistration::cleanup();
  }
};

bool has_dicom_prefix(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open file";
    return false;
  }
  char head[preamble_size + 4] = {};
  in.read(head, sizeof head);
  if (in.gcount() != static_cast<std::streamsize>(sizeof head) ||
      std::memcmp(head + preamble_size, "DICM", 4) != 0) {
    error = path + ": not a DICOM file (no \"DICM\" prefix after the 128-byte preamble)";
    return false;
  }
  return true;
}

struct Pixel_layout {
  Uint16 rows = 0;
  Uint16 columns = 0;
  Uint16 samples = 1;
  Uint16 bits_allocated = 0;
  Uint16 bits_stored = 0;
  Uint16 high_bit = 0;
  Uint16 representation = 0;
  std::string photometric;
};

bool read_layout(DcmItem* ds, Pixel_layout& layout, std::string& why) {
  if (ds->findAndGetUint16(DCM_Rows, layout.rows).bad() ||
      ds->findAndGetUint16(DCM_Columns, layout.columns).bad()) {
    why = "no Rows (0028,0010) or Columns (0028,0011)";
    return false;
  }
  ds->findAndGetUint16(DCM_SamplesPerPixel, layout.samples);
  OFString photometric;
  ds->findAndGetOFString(DCM_PhotometricInterpretation, photometric);
  layout.photometric = photometric.c_str();
  if (ds->findAndGetUint16(DCM_BitsAllocated, layout.bits_allocated).bad()) {
    why = "no Bits Allocated (0028,0100)";
    return false;
  }
  if (ds->findAndGetUint16(DCM_BitsStored, layout.bits_stored).bad())
    layout.bits_stored = layout.bits_allocated;
  if (ds->findAndGetUint16(DCM_HighBit, layout.high_bit).bad())
    layout.high_bit = static_cast<Uint16>(layout.bits_stored - 1);
  ds->findAndGetUint16(DCM_PixelRepresentation, layout.representation);

  if (layout.samples != 1 ||
      (layout.photometric != "MONOCHROME1" && layout.photometric != "MONOCHROME2")) {
    why = "colour images are not supported (Photometric Interpretation \"" + layout.photometric +
          "\", " + std::to_string(layout.samples) + " samples per pixel)";
    return false;
  }
  if (layout.bits_allocated != 8 && layout.bits_allocated != 16) {
    why = "Bits Allocated " + std::to_string(layout.bits_allocated) + " is not supported";
    return false;
  }
  if (layout.bits_stored < 1 || layout.bits_stored > layout.bits_allocated ||
      layout.high_bit >= layout.bits_allocated || layout.high_bit + 1 < layout.bits_stored) {
    why = "inconsistent Bits Stored / High Bit";
    return false;
  }
  if (!Pixel_buffer::valid_size_s(layout.columns, layout.rows)) {
    why = "image size " + std::to_string(layout.columns) + " x " + std::to_string(layout.rows) +
          " is empty or too large";
    return false;
  }
  return true;
}

int storage_type(const Pixel_layout& layout) {
  if (layout.representation != 0) return Pixel_storage::signed_16;
  return layout.bits_allocated == 8 ? Pixel_storage::unsigned_8 : Pixel_storage::unsigned_16;
}

// Decodes the first frame into `pixels`; the raw samples come as bytes or
// words in the host's byte order.
bool decode_frame(DcmItem* ds, const Pixel_layout& layout, Pixel_buffer& pixels, std::string& why) {
  const std::size_t count = static_cast<std::size_t>(layout.rows) * layout.columns;
  const Uint8* bytes = nullptr;
  const Uint16* words = nullptr;
  unsigned long available = 0;
  OFCondition status = layout.bits_allocated == 8
                           ? ds->findAndGetUint8Array(DCM_PixelData, bytes, &available)
                           : ds->findAndGetUint16Array(DCM_PixelData, words, &available);
  if (status.bad() || (bytes == nullptr && words == nullptr)) {
    why = "no readable Pixel Data (7FE0,0010)";
    return false;
  }
  if (available < count) {
    why = "Pixel Data holds " + std::to_string(available) + " samples, " + std::to_string(count) +
          " are needed";
    return false;
  }
  pixels = Pixel_buffer(layout.columns, layout.rows, storage_type(layout));
  const int shift = layout.high_bit + 1 - layout.bits_stored;
  const unsigned mask = (1u << layout.bits_stored) - 1u;
  const unsigned sign_bit = 1u << (layout.bits_stored - 1);
  const bool is_signed = layout.representation != 0;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned raw = bytes != nullptr ? bytes[i] : words[i];
    const unsigned stored = (raw >> shift) & mask;
    int value = static_cast<int>(stored);
    if (is_signed && (stored & sign_bit) != 0) value -= static_cast<int>(mask) + 1;
    pixels.set_value(static_cast<int>(i % layout.columns), static_cast<int>(i / layout.columns),
                     value);
  }
  return true;
}

}  // namespace

void register_dicom_codecs() {
  static Codec_registration registration;
  (void)registration;
}

std::unique_ptr<Dicom_image> read_dicom_image(const std::string& path, std::string& error) {
  register_dicom_codecs();
  if (!has_dicom_prefix(path, error)) return nullptr;
  std::string why;
  if (!check_dicom_nesting(path, max_dicom_nesting, why)) {
    error = path + ": " + why;
    return nullptr;
  }

  auto file = std::make_unique<DcmFileFormat>();
  OFCondition status =
      file->loadFile(path.c_str(), EXS_Unknown, EGL_noChange, DCM_MaxReadLength, ERM_fileOnly);
  if (status.good()) status = file->loadAllDataIntoMemory();
  if (status.bad()) {
    error =
        path + ": cannot read the DICOM data (" + status.text() + "); the file may be truncated";
    return nullptr;
  }
  DcmDataset* ds = file->getDataset();
  Pixel_layout layout;
  if (!read_layout(ds, layout, why)) {
    error = path + ": " + why;
    return nullptr;
  }
  const DcmXfer transfer(ds->getOriginalXfer());
  if (transfer.isEncapsulated()) {
    const std::string undecodable = path + ": compressed pixel data in transfer syntax \"" +
                                    transfer.getXferName() + "\" (" + transfer.getXferID() +
                                    ") cannot be decoded";
    // DCMTK's JPEG decoder can stall on malformed marker segments: check them first.
    if (!check_jpeg_pixel_data(ds, why)) {
      error = undecodable + ": malformed JPEG data (" + why + ")";
      return nullptr;
    }
    if (ds->chooseRepresentation(EXS_LittleEndianExplicit, nullptr).bad() ||
        !ds->canWriteXfer(EXS_LittleEndianExplicit)) {
      error = undecodable;
      return nullptr;
    }
  }
  Pixel_buffer pixels;
  if (!decode_frame(ds, layout, pixels, why)) {
    error = path + ": " + why;
    return nullptr;
  }
  // The pixels now live in the buffer; keep only the other attributes.
  delete ds->remove(DCM_PixelData);

  Dicom_image_facts facts;
  read_dicom_facts(ds, facts);
  facts.bits_allocated_m = layout.bits_allocated;
  facts.bits_stored_m = layout.bits_stored;
  auto dataset = std::make_unique<Dicom_dataset>(std::move(file));
  return std::make_unique<Dicom_image>(std::move(pixels), std::move(facts), std::move(dataset));
}
