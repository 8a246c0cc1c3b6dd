// Writes the seed files of fuzz_dicom_load: small images in each storage
// type and transfer syntax the reader supports, with the attributes the
// overlays read, and the structures that nest as DCMTK reads them (big
// endian, deflated, UN of undefined length, private sequences) with the
// refused ones kept as regression_* files. Usage: make_dicom_seeds <directory>
#include <cstdio>
#include <string>

#include "tests/viewer/crafted_dicom.h"
#include "viewer/dicom_writer.h"

namespace {

// Pixel values vary along both axes. At 6 by 5 the signed ramp runs from -360 at (0, 4) to 200 at
// (5, 0), so signed seeds hold negative samples; the other ramp reaches 5 * 9 + 4 = 49, which fits
// 8 bits.
Pixel_buffer ramp(int width, int height, int data_type) {
  Pixel_buffer pixels(width, height, data_type);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels.set_value(x, y, data_type == Pixel_storage::signed_16 ? x * 40 - y * 90 : x * 9 + y);
  return pixels;
}

// Reports a failure on stderr and returns false instead of stopping, so that main can go on to the
// remaining seeds.
bool write(const std::string& directory, const std::string& name, Dicom_file_contents contents) {
  std::string error;
  if (write_dicom_file(contents, directory + "/" + name, error)) return true;
  std::fprintf(stderr, "%s\n", error.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_dicom_seeds <directory>\n");
    return 2;
  }
  const std::string directory = argv[1];
  // Each text is in DICOM form, where a backslash separates values: the C++ literal "0.5\\0.5" is
  // one backslash and two values.
  const std::vector<Dicom_attribute> attributes = {
      {make_dicom_tag(0x8, 0x60), "MG"},
      {make_dicom_tag(0x10, 0x10), "DOE^JANE"},
      {make_dicom_tag(0x18, 0x1164), "0.1\\0.1"},
      {make_dicom_tag(0x20, 0x32), "-12.5\\40\\3"},
      {make_dicom_tag(0x20, 0x37), "1\\0\\0\\0\\1\\0"},
      {make_dicom_tag(0x20, 0x62), "L"},
      {make_dicom_tag(0x28, 0x30), "0.5\\0.5"},
      {make_dicom_tag(0x28, 0x1050), "40"},
      {make_dicom_tag(0x28, 0x1051), "400"},
  };
  bool ok = true;
  // Holds just what differs between these seeds; the 6 by 5 size and the attribute list are the
  // same for each row.
  struct Seed {
    const char* name;
    int data_type;
    int bits_stored;
    const char* photometric;
    Dicom_transfer transfer;
  };
  const Seed seeds[] = {
      {"u8_explicit.dcm", Pixel_storage::unsigned_8, 0, "MONOCHROME2",
       Dicom_transfer::explicit_little},
      {"u16_implicit.dcm", Pixel_storage::unsigned_16, 12, "MONOCHROME1",
       Dicom_transfer::implicit_little},
      {"s16_explicit.dcm", Pixel_storage::signed_16, 0, "MONOCHROME2",
       Dicom_transfer::explicit_little},
      {"u16_rle.dcm", Pixel_storage::unsigned_16, 0, "MONOCHROME2", Dicom_transfer::rle},
      {"u8_jpeg_lossless.dcm", Pixel_storage::unsigned_8, 0, "MONOCHROME2",
       Dicom_transfer::jpeg_lossless},
      {"u16_jpeg_ls.dcm", Pixel_storage::unsigned_16, 0, "MONOCHROME2",
       Dicom_transfer::jpeg_ls_lossless},
  };
  for (const Seed& seed : seeds) {
    Dicom_file_contents contents;
    contents.pixels = ramp(6, 5, seed.data_type);
    contents.bits_stored_m = seed.bits_stored;
    contents.photometric_m = seed.photometric;
    contents.attributes_m = attributes;
    contents.transfer_m = seed.transfer;
    // The call stands left of && so that it still runs after an earlier failure. With the operands
    // swapped, one failed seed would skip the rest.
    ok = write(directory, seed.name, contents) && ok;
  }
  Dicom_file_contents ultrasound;
  ultrasound.pixels = ramp(8, 4, Pixel_storage::unsigned_8);
  ultrasound.attributes_m = {{make_dicom_tag(0x8, 0x60), "US"}};
  // The 7 and 3 at the end equal the last column and row of the 8 by 4 ramp above.
  ultrasound.ultrasound_region_m = Ultrasound_region_spec{0.01, 0.02, 3, 3, 0, 0, 7, 3};
  ok = write(directory, "us_region.dcm", ultrasound) && ok;

  // Runs one crafted writer with the full path and an error text. It captures by reference because
  // it reads `directory` and clears `ok`; a failure is printed and the next seed is still tried.
  const auto crafted = [&](const char* name, auto&& make) {
    std::string error;
    if (make(directory + "/" + name, error)) return;
    std::fprintf(stderr, "%s\n", error.c_str());
    ok = false;
  };
  // The lambdas fix the arguments that vary from seed to seed, which leaves `crafted` a callable
  // of path and error text.
  crafted("big_endian_nested.dcm", [](const std::string& p, std::string& e) {
    return write_nested_dicom(p, 2, EXS_BigEndianExplicit, EET_UndefinedLength, e);
  });
  crafted("implicit_nested.dcm", [](const std::string& p, std::string& e) {
    return write_nested_dicom(p, 2, EXS_LittleEndianImplicit, EET_ExplicitLength, e);
  });
  crafted("deflated_nested.dcm", [](const std::string& p, std::string& e) {
    return write_nested_dicom(p, 2, EXS_DeflatedLittleEndianExplicit, EET_UndefinedLength, e);
  });
  crafted("un_undefined_length.dcm", [](const std::string& p, std::string& e) {
    return write_deep_un_dicom(p, 3, false, true, e);
  });
  // Differs from the seed before it in the third argument alone, which is true here.
  crafted("un_undefined_length_big_endian.dcm", [](const std::string& p, std::string& e) {
    return write_deep_un_dicom(p, 3, true, true, e);
  });
  crafted("private_sequence_implicit.dcm",
          [](const std::string& p, std::string& e) { return write_private_nested_dicom(p, 2, e); });
  // The same call as for un_undefined_length.dcm, with 200 in place of 3.
  crafted("regression_un_nested_200.dcm", [](const std::string& p, std::string& e) {
    return write_deep_un_dicom(p, 200, false, true, e);
  });
  crafted("regression_meta_sequence.dcm",
          [](const std::string& p, std::string& e) { return write_meta_sequence_dicom(p, 2, e); });
  // 0x7FFFFFF0 is 2147483632, which is 15 below the largest signed 32-bit number.
  crafted("regression_deflated_overlong.dcm", [](const std::string& p, std::string& e) {
    return write_deflated_overlong_dicom(p, 0x7FFFFFF0u, e);
  });
  // By its name the frame is 5 by 6, or 30 pixels, while the size passed on is 32261 by 1536, or
  // 49552896 pixels.
  crafted("regression_jpeg_frame_5x6_as_32261x1536.dcm", [](const std::string& p, std::string& e) {
    return write_jpeg_size_mismatch_dicom(p, 32261, 1536, e);
  });
  // 1 means that at least one seed failed, though others may have been written; wrong usage gives
  // 2 above.
  return ok ? 0 : 1;
}
