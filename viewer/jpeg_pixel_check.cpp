#include "viewer/jpeg_pixel_check.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dctk.h>

#include <optional>
#include <span>

#include "viewer/jpeg_marker_check.h"

namespace {

std::optional<Jpeg_coding> jpeg_coding(E_TransferSyntax transfer) {
  if (transfer >= EXS_JPEGProcess1 && transfer <= EXS_JPEGProcess14SV1) return Jpeg_coding::itu_t81;
  if (transfer == EXS_JPEGLSLossless || transfer == EXS_JPEGLSLossy) return Jpeg_coding::jpeg_ls;
  return std::nullopt;
}

bool starts_with_soi(std::span<const std::uint8_t> data) {
  return data.size() >= 2 && data[0] == 0xFF && data[1] == 0xD8;
}

bool fragment_bytes(DcmObject* object, std::span<const std::uint8_t>& data) {
  if (object->ident() != EVR_pixelItem) return false;
  auto* item = static_cast<DcmPixelItem*>(object);
  if (item->getLength() == 0) return true;
  Uint8* bytes = nullptr;
  if (item->getUint8Array(bytes).bad() || bytes == nullptr) return false;
  data = std::span<const std::uint8_t>(bytes, item->getLength());
  return true;
}

// Item 0 is the basic offset table; the fragments follow it. The items are
// walked in order (getItem by index seeks from the start every time).
bool check_fragments(DcmPixelSequence* sequence, Jpeg_coding coding, std::string& why) {
  DcmObject* object = sequence->nextInContainer(nullptr);
  if (object == nullptr || (object = sequence->nextInContainer(object)) == nullptr) {
    why = "no JPEG data after the offset table";
    return false;
  }
  for (unsigned long index = 1; object != nullptr;
       object = sequence->nextInContainer(object), ++index) {
    const std::string name = "fragment " + std::to_string(index);
    std::span<const std::uint8_t> data;
    if (!fragment_bytes(object, data)) {
      why = name + " cannot be read";
      return false;
    }
    // DCMTK walks the header of whichever fragment it takes to start a frame;
    // its JPEG-LS decoder reads the others only as scan data.
    Jpeg_marker_fault fault = Jpeg_marker_fault::none;
    if (index == 1 || starts_with_soi(data))
      fault = check_jpeg_header(data, coding);
    else if (coding == Jpeg_coding::itu_t81)
      fault = check_jpeg_continuation(data);
    if (fault != Jpeg_marker_fault::none) {
      why = name + ": " + jpeg_marker_fault_text(fault);
      return false;
    }
  }
  return true;
}

}  // namespace

bool check_jpeg_pixel_data(DcmItem* dataset, std::string& why) {
  if (dataset == nullptr) return true;
  // The same search DCMTK's chooseRepresentation makes.
  DcmStack stack;
  stack.push(dataset);
  while (dataset->search(DCM_PixelData, stack, ESM_afterStackTop, OFTrue).good()) {
    DcmObject* object = stack.top();
    if (object == nullptr || object->ident() != EVR_PixelData) continue;
    auto* pixel_data = static_cast<DcmPixelData*>(object);
    E_TransferSyntax original = EXS_Unknown;
    const DcmRepresentationParameter* parameter = nullptr;
    pixel_data->getOriginalRepresentationKey(original, parameter);
    const std::optional<Jpeg_coding> coding = jpeg_coding(original);
    DcmPixelSequence* sequence = nullptr;
    if (!coding || pixel_data->getEncapsulatedRepresentation(original, parameter, sequence).bad() ||
        sequence == nullptr)
      continue;
    if (!check_fragments(sequence, *coding, why)) return false;
  }
  return true;
}
