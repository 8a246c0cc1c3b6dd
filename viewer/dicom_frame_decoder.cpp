/*
 * Decodes one frame into a Pixel_buffer along one of two routes. decode_dicom_frame first offers
 * the frame to decode_native_grey, which copies uncompressed single-frame grey data straight from
 * the element; what that declines goes through DCMTK's DicomImage. Its result is copied by
 * decode_grey as stored values, or converted by decode_colour to 8-bit colour. A failure on either
 * route leaves its reason in `why`, for the caller to complete with the file name.
 */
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
  // The limits start at the opposite extremes so that the first value replaces both. Working in
  // long long lets signed and unsigned 32-bit values share the comparison.
  low = std::numeric_limits<long long>::max();
  high = std::numeric_limits<long long>::min();
  for (std::size_t i = 0; i < count; ++i) {
    low = std::min<long long>(low, values[i]);
    high = std::max<long long>(high, values[i]);
  }
}

// The storage type for stored values of the frame.
int grey_storage(const Dicom_image_facts& facts, long long low, long long high) {
  // A negative value makes the frame signed whatever the header says, since an unsigned type could
  // not hold it.
  const bool is_signed = facts.pixel_representation_m != 0 || low < 0;
  if (facts.bits_stored_m <= 8 && !is_signed) return Pixel_storage::unsigned_8;
  // Unsigned data reaching 40000 fits unsigned_16. The same maximum in data declared signed
  // exceeds 32767, so it fails here and in the next test and ends up in signed_32.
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
  // An offset is needed only when a value does not fit a signed 32-bit integer. A maximum of
  // 3000000000 is then held as 852516352 and a stored 0 as -2147483648; the buffer keeps the
  // offset beside the pixels.
  const long long offset =
      type == Pixel_buffer::signed_32 && high > std::numeric_limits<std::int32_t>::max()
          ? unsigned_offset
          : 0;
  // No initial fill is asked for, because the copy below writes every pixel.
  pixels = Pixel_buffer(width, height, type, Pixel_buffer::Fill::none);
  pixels.set_value_offset(offset);
  if (pixels.empty()) {
    why = "image size " + std::to_string(width) + " x " + std::to_string(height) +
          " is empty or too large";
    return false;
  }
  // Only signed_32 can have an offset, so a range is recorded for each frame held without one.
  // Those values all fit an int, which makes the casts exact.
  if (type != Pixel_buffer::signed_32 || offset == 0)
    pixels.set_value_range(static_cast<int>(low - offset), static_cast<int>(high - offset));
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
      // A value of -2 is written as the word 65534, which gives -2 again when read as signed_16.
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
  // copy_grey reads width times height values without further checks, so a shorter buffer has to
  // be refused here.
  if (inter == nullptr || inter->getData() == nullptr ||
      inter->getCount() < static_cast<unsigned long>(width) * static_cast<unsigned long>(height)) {
    why = "the pixel data of the frame cannot be read";
    return false;
  }
  const void* data = inter->getData();
  // DCMTK picks the integer type of its intermediate pixels itself, so the template is chosen by
  // what it reports and not by Bits Allocated.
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
  pixels = Pixel_buffer(width, height, Pixel_buffer::rgb_8, Pixel_buffer::Fill::none);
  if (pixels.empty()) {
    why = "image size " + std::to_string(width) + " x " + std::to_string(height) +
          " is empty or too large";
    return false;
  }
  // Three bytes per pixel. DCMTK's own size must agree exactly, or the rows would not line up with
  // the buffer.
  const std::size_t size = pixels.pixel_count() * 3;
  // The frame index is 0 because the DicomImage was made for the one requested frame. The last 0
  // asks for interleaved samples, red, green and blue together for each pixel.
  if (image.getOutputDataSize(8) != size ||
      image.getOutputData(pixels.bytes(), size, 8, 0, 0) == 0) {
    why = "the colour pixel data of the frame cannot be converted";
    return false;
  }
  return true;
}

// Unsigned values in the low bits: masked, copied and ranged in one pass
// the compiler turns into vector instructions.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("tree-vectorize")))
#endif
void copy_low_bits(const Uint16* raw, std::size_t count, unsigned mask, std::uint16_t* out,
                   int& low, int& high) {
  // Mask, limits and values all stay 16 bits wide, which lets more of them share a vector
  // register. With mask 0x0fff a raw 0xf123 becomes 0x0123.
  const auto m = static_cast<std::uint16_t>(mask);
  std::uint16_t lo = 0xffff;
  std::uint16_t hi = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t v = raw[i] & m;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    out[i] = v;
  }
  low = lo;
  high = hi;
}

// Stored values of uncompressed grey data of 8 or 16 bits, read straight
// from the element DCMTK holds in the host's byte order, with the bits
// outside Bits Stored removed and the range found in the same pass.
template <class Raw>
void copy_stored(const Raw* raw, std::size_t count, int shift, unsigned mask, bool is_signed,
                 Pixel_buffer& pixels) {
  // Without a shift or a sign, masking is all that is left to do, so the vectorised loop can take
  // over. The size test is made at compile time because that loop accepts only 16-bit input.
  if constexpr (sizeof(Raw) == 2) {
    if (shift == 0 && !is_signed) {
      int low = 0;
      int high = 0;
      copy_low_bits(raw, count, mask, pixels.words(), low, high);
      pixels.set_value_range(low, high);
      return;
    }
  }
  // The sign bit is the highest stored bit, not the highest of the word. With 12 bits stored the
  // mask is 0xfff and the sign bit 0x800: a stored 0xfff becomes 4095 - 4095 - 1 = -1, and 0x800
  // becomes -2048.
  const unsigned sign_bit = (mask + 1u) >> 1;
  const auto value_of = [&](Raw r) {
    const unsigned stored = (static_cast<unsigned>(r) >> shift) & mask;
    return is_signed && (stored & sign_bit) != 0
               ? static_cast<int>(stored) - static_cast<int>(mask) - 1
               : static_cast<int>(stored);
  };
  // The first value seeds the range, so `count` must be at least 1; the caller returns before this
  // for an empty buffer.
  int low = value_of(raw[0]);
  int high = low;
  // The buffer's type decides the output width. Signed 8-bit input has a signed_16 buffer, so it
  // takes the 16-bit branch.
  if (pixels.get_data_type() == Pixel_storage::unsigned_8) {
    std::uint8_t* out = pixels.bytes();
    for (std::size_t i = 0; i < count; ++i) {
      const int v = value_of(raw[i]);
      low = std::min(low, v);
      high = std::max(high, v);
      out[i] = static_cast<std::uint8_t>(v);
    }
  } else {
    std::uint16_t* out = pixels.words();
    for (std::size_t i = 0; i < count; ++i) {
      const int v = value_of(raw[i]);
      low = std::min(low, v);
      high = std::max(high, v);
      out[i] = static_cast<std::uint16_t>(v & 0xffff);
    }
  }
  pixels.set_value_range(low, high);
}

// `not_taken` is no error: the frame goes on to DicomImage. `failed` is final, with the reason in
// `why`.
enum class Fast_path { done, not_taken, failed };

Fast_path decode_native_grey(DcmDataset* ds, const Dicom_image_facts& facts, int frame,
                             Pixel_buffer& pixels, std::string& why) {
  const int bits = facts.bits_allocated_m;
  // Reading the element as an array brings in all of its pixel data, so this route is limited to
  // files with one frame. Bit depths other than 8 and 16 are left to DicomImage.
  if (facts.is_colour() || DcmXfer(ds->getOriginalXfer()).isEncapsulated() ||
      (bits != 8 && bits != 16) || facts.frame_count_m != 1 || frame != 0)
    return Fast_path::not_taken;
  Uint16 high_bit = static_cast<Uint16>(facts.bits_stored_m - 1);
  ds->findAndGetUint16(DCM_HighBit, high_bit);
  // The number of unused bits below the value: 12 stored bits with high bit 15 give a shift of 4,
  // and with high bit 11 a shift of 0. A negative result means the fields disagree, and the route
  // is declined.
  const int shift = high_bit + 1 - facts.bits_stored_m;
  if (shift < 0 || facts.bits_stored_m < 1 || facts.bits_stored_m > bits)
    return Fast_path::not_taken;
  const std::size_t count = static_cast<std::size_t>(facts.rows_m) * facts.columns_m;
  const Uint8* bytes = nullptr;
  const Uint16* words = nullptr;
  unsigned long held = 0;
  const OFCondition status = bits == 8 ? ds->findAndGetUint8Array(DCM_PixelData, bytes, &held)
                                       : ds->findAndGetUint16Array(DCM_PixelData, words, &held);
  // An element that cannot be read this way is not reported here, since DicomImage may still
  // manage it or give its own reason.
  if (status.bad() || (bytes == nullptr && words == nullptr)) return Fast_path::not_taken;
  // `held` counts array entries, one per pixel, not bytes. Too few would make the copy read past
  // the end; surplus entries, such as padding, are ignored.
  if (held < count) {
    why = "Pixel Data holds " + std::to_string(held) + " samples, " + std::to_string(count) +
          " are needed";
    return Fast_path::failed;
  }
  const bool is_signed = facts.pixel_representation_m != 0;
  // Signed 8-bit values are widened to 16 bits; unsigned ones keep their width.
  const int type = is_signed   ? Pixel_storage::signed_16
                   : bits == 8 ? Pixel_storage::unsigned_8
                               : Pixel_storage::unsigned_16;
  pixels = Pixel_buffer(facts.columns_m, facts.rows_m, type, Pixel_buffer::Fill::none);
  if (pixels.empty()) return Fast_path::not_taken;
  // 8 stored bits give 0xff and 12 give 0x0fff.
  const unsigned mask = facts.bits_stored_m >= 16 ? 0xffffu : (1u << facts.bits_stored_m) - 1u;
  if (bytes != nullptr)
    copy_stored(bytes, count, shift, mask, is_signed, pixels);
  else
    copy_stored(words, count, shift, mask, is_signed, pixels);
  return Fast_path::done;
}

}  // namespace

bool decode_dicom_frame(DcmItem* dataset, const Dicom_image_facts& facts, int frame,
                        Pixel_buffer& pixels, std::string& why) {
  // The cast is unchecked, so `dataset` has to be a whole DcmDataset and not an item from a
  // sequence.
  auto* ds = static_cast<DcmDataset*>(dataset);
  switch (decode_native_grey(ds, facts, frame, pixels, why)) {
    case Fast_path::done:
      return true;
    case Fast_path::failed:
      return false;
    case Fast_path::not_taken:
      break;
  }
  const bool colour = facts.is_colour();
  // Partial access lets DCMTK load only the part of the pixel data the frame needs. For grey
  // images the modality transformation is switched off, so that the values come out as stored and
  // the rescale is not applied twice.
  unsigned long flags = CIF_UsePartialAccessToPixelData | CIF_NeverAccessEmbeddedOverlays;
  if (!colour) flags |= CIF_IgnoreModalityTransformation;
  DicomImage image(ds, ds->getOriginalXfer(), flags, static_cast<unsigned long>(frame), 1);
  if (image.getStatus() != EIS_Normal) {
    why = std::string("the pixel data cannot be decoded (") +
          DicomImage::getString(image.getStatus()) + ")";
    return false;
  }
  // A compressed stream carries its own size, which may differ from the header's. The rest of the
  // program goes by the facts, so a mismatch is refused.
  if (static_cast<int>(image.getWidth()) != facts.columns_m ||
      static_cast<int>(image.getHeight()) != facts.rows_m) {
    why = "the decoded frame is " + std::to_string(image.getWidth()) + " x " +
          std::to_string(image.getHeight()) + ", not the " + std::to_string(facts.columns_m) +
          " x " + std::to_string(facts.rows_m) + " of Rows and Columns";
    return false;
  }
  // The choice follows what DicomImage made of the data, because that decides which of its output
  // calls is usable.
  return image.isMonochrome() ? decode_grey(image, facts, pixels, why)
                              : decode_colour(image, pixels, why);
}
