// Reading DICOM files: any bytes either give an image whose pixels and
// attributes can all be read, or an error text; never a crash, an
// out-of-bounds read or an unbounded allocation.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/input_file.h"
#include "host/image_attributes.h"
#include "viewer/dicom_reader.h"

namespace {

// Attributes the overlays and the information text ask for.
constexpr Dicom_tag probed_tags[] = {
    make_dicom_tag(0x8, 0x60),    make_dicom_tag(0x10, 0x10),   make_dicom_tag(0x18, 0x1164),
    make_dicom_tag(0x18, 0x602c), make_dicom_tag(0x20, 0x32),   make_dicom_tag(0x20, 0x37),
    make_dicom_tag(0x20, 0x62),   make_dicom_tag(0x28, 0x30),   make_dicom_tag(0x28, 0x34),
    make_dicom_tag(0x28, 0x1050), make_dicom_tag(0x28, 0x1051), make_dicom_tag(0x7fe0, 0x10),
};
// Caps the text reads per attribute, so a large value count in the file cannot stretch a run.
constexpr unsigned long max_probed_values = 4;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // libFuzzer calls this function once, before the first input, so the codecs are registered a
  // single time.
  register_dicom_codecs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = fuzz_input_file(data, size);

  std::string error;
  const std::unique_ptr<Dicom_image> image = read_dicom_image(path, error);
  if (image == nullptr) {
    if (error.empty()) fuzz_fail("a failed read gave no reason");
    return 0;
  }

  // Every pixel is readable.
  Auto_bits_pointer bits;
  const Pixel_storage* storage = image->get_pixel_storage();
  if (storage == nullptr) fuzz_fail("an image without pixel storage");
  if (storage->get_bits(bits) != 0 && storage->get_width() > 0 && storage->get_height() > 0) {
    // The volatile pointer makes the compiler keep every load although the sum goes unused;
    // otherwise the loop could vanish, and any out-of-bounds read with it. The bound is the byte
    // size the image itself reports, so that figure is tested against the real buffer.
    const auto* bytes = static_cast<const volatile std::uint8_t*>(bits.bits);
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < image->get_byte_size(); ++i) sum ^= bytes[i];
    (void)sum;
  }
  int low = 0;
  int high = 0;
  image->pixels().value_range(low, high);
  // Equal bounds pass, as an image of one grey value has them.
  if (low > high) fuzz_fail("the value range is inverted");

  for (const Dicom_tag tag : probed_tags) {
    int count = 0;
    if (image->has_attribute(tag, &count) == 0) continue;
    // The index just past the last value is asked for as well: a count of 2 reads 0, 1 and 2, a
    // count of 10 reads 0 to 3 and then 10.
    for (unsigned long i = 0; i < max_probed_values && i < static_cast<unsigned long>(count); ++i)
      (void)image->get_attribute_text(tag, i, 0);
    (void)image->get_attribute_text(tag, static_cast<unsigned long>(count), 0);
  }
  Code_sequence_item item;
  (void)image->get_view_code(item);
  (void)image->get_view_modifiers();
  (void)image->get_photometric();
  (void)image->laterality_code();
  (void)image->get_bits_per_sample(16);
  return 0;
}
