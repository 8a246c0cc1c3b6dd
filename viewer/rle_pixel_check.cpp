#include "viewer/rle_pixel_check.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dctk.h>

#include <cstdint>

namespace {

constexpr std::uint32_t header_size = 64;
constexpr std::uint32_t max_segments = 15;

std::uint32_t le32(const Uint8* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// What is wrong with one fragment's header, or "".
std::string check_fragment(const Uint8* data, std::uint32_t length, std::uint32_t segments) {
  if (length < header_size) return "shorter than the 64-byte RLE header";
  const std::uint32_t count = le32(data);
  if (count != segments)
    return "holds " + std::to_string(count) + " segments where the layout needs " +
           std::to_string(segments);
  std::uint32_t previous = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t offset = le32(data + 4 + 4 * i);
    if ((i == 0 && offset != header_size) || (i > 0 && offset <= previous) || offset >= length)
      return "segment " + std::to_string(i + 1) + " starts at " + std::to_string(offset) +
             ", outside the fragment's " + std::to_string(length) + " bytes or before the one " +
             "ahead of it";
    previous = offset;
  }
  return {};
}

}  // namespace

bool check_rle_pixel_data(DcmItem* dataset, int samples_per_pixel, int bits_allocated,
                          std::string& why) {
  DcmElement* element = nullptr;
  if (dataset->findAndGetElement(DCM_PixelData, element).bad() || element == nullptr) return true;
  auto* pixel_data = dynamic_cast<DcmPixelData*>(element);
  if (pixel_data == nullptr) return true;
  E_TransferSyntax original = EXS_Unknown;
  const DcmRepresentationParameter* parameter = nullptr;
  pixel_data->getOriginalRepresentationKey(original, parameter);
  if (original != EXS_RLELossless) return true;
  DcmPixelSequence* sequence = nullptr;
  if (pixel_data->getEncapsulatedRepresentation(original, parameter, sequence).bad() ||
      sequence == nullptr)
    return true;
  const int bytes = (bits_allocated + 7) / 8;
  const auto segments = static_cast<std::uint32_t>(samples_per_pixel * bytes);
  if (segments < 1 || segments > max_segments) {
    why = std::to_string(samples_per_pixel) + " samples of " + std::to_string(bits_allocated) +
          " bits need more RLE segments than the 15 a frame may hold";
    return false;
  }
  // Item 0 is the offset table.
  unsigned long index = 0;
  for (DcmObject* object = sequence->nextInContainer(nullptr); object != nullptr;
       object = sequence->nextInContainer(object), ++index) {
    if (index == 0) continue;
    auto* item = dynamic_cast<DcmPixelItem*>(object);
    Uint8* data = nullptr;
    if (item == nullptr || item->getUint8Array(data).bad() ||
        (data == nullptr && item->getLength() != 0)) {
      why = "fragment " + std::to_string(index) + " cannot be read";
      return false;
    }
    const std::string fault = check_fragment(data, item->getLength(), segments);
    if (!fault.empty()) {
      why = "fragment " + std::to_string(index) + " " + fault;
      return false;
    }
  }
  return true;
}
