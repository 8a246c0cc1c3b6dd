#include "viewer/dicom_frame_decoder.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmimage/diregist.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

template <class T>
void value_range_of(const T* values, std::size_t count, long long& low, long long& high) {
  low = std::numeric_limits<long long>::max();
  high = std::numeric_limits<long long>::min();
  for (std::size_t i = 0; i < count; ++i) {
    low = std::min<long long>(low, values[i]);
    high = std::max<long long>(high, values[i]);
  }
}

// The storage type for stored values of the frame.
int grey_storage(const Dicom_image_facts& facts, long long low, long long high) {
  const bool is_signed = facts.pixel_representation_m != 0 || low < 0;
  if (facts.bits_stored_m <= 8 && !is_signed) return Pixel_storage::unsigned_8;
  if (low >= 0 && high <= 65535 && !(is_signed && high > 32767)) {
    return is_signed ? Pixel_storage::signed_16 : Pixel_storage::unsigned_16;
  }
  if (low >= -32768 && high <= 32767) return Pixel_storage::signed_16;
  return Pixel_buffer::signed_32;
}

// Unsigned 32-bit values beyond the signed range are held less 2^31.
constexpr long long unsigned_offset = 1ll << 31;

template <class T>
bool copy_grey(const T* values, const Dicom_image_facts& facts, int width, int height,
               Pixel_buffer& pixels, std::string& why) {
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  long long low = 0;
  long long high = 0;
  value_range_of(values, count, low, high);
  const int type = grey_storage(facts, low, high);
  const long long offset =
      type == Pixel_buffer::signed_32 && high > std::numeric_limits<std::int32_t>::max()
          ? unsigned_offset
          : 0;
  pixels = Pixel_buffer(width, height, type);
  pixels.set_value_offset(offset);
  if (pixels.empty()) {
    why = "image size " + std::to_string(width) + " x " + std::to_string(height) +
          " is empty or too large";
    return false;
  }
  switch (type) {
    case Pixel_storage::unsigned_8:
      std::transform(values, values + count, pixels.bytes(),
                     [](T v) { return static_cast<std::uint8_t>(v); });
      break;
    case Pixel_buffer::signed_32:
      std::transform(values, values + count, pixels.longs(), [offset](T v) {
        return static_cast<std::int32_t>(static_cast<long long>(v) - offset);
      });
      break;
    default:  // 16-bit, signed values in two's complement
      std::transform(values, values + count, pixels.words(), [](T v) {
        return static_cast<std::uint16_t>(static_cast<std::int32_t>(v) & 0xffff);
      });
      break;
  }
  return true;
}

bool decode_grey(DicomImage& image, const Dicom_image_facts& facts, Pixel_buffer& pixels,
                 std::string& why) {
  const DiPixel* inter = image.getInterData();
  const int width = static_cast<int>(image.getWidth());
  const int height = static_cast<int>(image.getHeight());
  if (inter == nullptr || inter->getData() == nullptr ||
      inter->getCount() < static_cast<unsigned long>(width) * static_cast<unsigned long>(height)) {
    why = "the pixel data of the frame cannot be read";
    return false;
  }
  const void* data = inter->getData();
  switch (inter->getRepresentation()) {
    case EPR_Uint8:
      return copy_grey(static_cast<const Uint8*>(data), facts, width, height, pixels, why);
    case EPR_Sint8:
      return copy_grey(static_cast<const Sint8*>(data), facts, width, height, pixels, why);
    case EPR_Uint16:
      return copy_grey(static_cast<const Uint16*>(data), facts, width, height, pixels, why);
    case EPR_Sint16:
      return copy_grey(static_cast<const Sint16*>(data), facts, width, height, pixels, why);
    case EPR_Uint32:
      return copy_grey(static_cast<const Uint32*>(data), facts, width, height, pixels, why);
    case EPR_Sint32:
      return copy_grey(static_cast<const Sint32*>(data), facts, width, height, pixels, why);
  }
  why = "the pixel data of the frame has an unknown representation";
  return false;
}

bool decode_colour(DicomImage& image, Pixel_buffer& pixels, std::string& why) {
  const int width = static_cast<int>(image.getWidth());
  const int height = static_cast<int>(image.getHeight());
  pixels = Pixel_buffer(width, height, Pixel_buffer::rgb_8);
  if (pixels.empty()) {
    why = "image size " + std::to_string(width) + " x " + std::to_string(height) +
          " is empty or too large";
    return false;
  }
  const std::size_t size = pixels.pixel_count() * 3;
  if (image.getOutputDataSize(8) != size ||
      image.getOutputData(pixels.bytes(), size, 8, 0, 0) == 0) {
    why = "the colour pixel data of the frame cannot be converted";
    return false;
  }
  return true;
}

}  // namespace

bool decode_dicom_frame(DcmItem* dataset, const Dicom_image_facts& facts, int frame,
                        Pixel_buffer& pixels, std::string& why) {
  auto* ds = static_cast<DcmDataset*>(dataset);
  const bool colour = facts.is_colour();
  unsigned long flags = CIF_UsePartialAccessToPixelData | CIF_NeverAccessEmbeddedOverlays;
  if (!colour) flags |= CIF_IgnoreModalityTransformation;
  DicomImage image(ds, ds->getOriginalXfer(), flags, static_cast<unsigned long>(frame), 1);
  if (image.getStatus() != EIS_Normal) {
    why = std::string("the pixel data cannot be decoded (") +
          DicomImage::getString(image.getStatus()) + ")";
    return false;
  }
  if (static_cast<int>(image.getWidth()) != facts.columns_m ||
      static_cast<int>(image.getHeight()) != facts.rows_m) {
    why = "the decoded frame is " + std::to_string(image.getWidth()) + " x " +
          std::to_string(image.getHeight()) + ", not the " + std::to_string(facts.columns_m) +
          " x " + std::to_string(facts.rows_m) + " of Rows and Columns";
    return false;
  }
  return image.isMonochrome() ? decode_grey(image, facts, pixels, why)
                              : decode_colour(image, pixels, why);
}
