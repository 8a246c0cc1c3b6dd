// Files nested deep enough to exhaust DCMTK's recursive parser, in every way
// DCMTK reads nesting, are refused before it parses them; the same
// structures at a sound depth still read.
#include "viewer/dicom_nesting.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/viewer/crafted_dicom.h"
#include "tests/viewer/viewer_test_support.h"
#include "viewer/dicom_reader.h"

namespace {

const std::string too_deep = ": sequences are nested more than 64 deep";

struct Nesting_case {
  const char* name;
  // Writes the file with the given number of levels (a sequence and its item each).
  std::function<bool(const std::string&, int, std::string&)> write;
};

std::function<bool(const std::string&, int, std::string&)> nested(E_TransferSyntax transfer,
                                                                  E_EncodingType encoding) {
  return [=](const std::string& path, int levels, std::string& error) {
    return write_nested_dicom(path, levels, transfer, encoding, error);
  };
}

std::function<bool(const std::string&, int, std::string&)> deep_un(bool big_endian) {
  return [=](const std::string& path, int levels, std::string& error) {
    return write_deep_un_dicom(path, levels, big_endian, true, error);
  };
}

// 20 levels read, 40 (80 sequences and items open at once) are refused.
TEST(Dicom_nesting, EveryEncodingOfNestingIsCountedAsDcmtkReadsIt) {
  const Nesting_case cases[] = {
      {"explicit, defined lengths", nested(EXS_LittleEndianExplicit, EET_ExplicitLength)},
      {"explicit, delimited", nested(EXS_LittleEndianExplicit, EET_UndefinedLength)},
      {"implicit, defined lengths", nested(EXS_LittleEndianImplicit, EET_ExplicitLength)},
      {"big endian, delimited", nested(EXS_BigEndianExplicit, EET_UndefinedLength)},
      // The data set is walked once inflated.
      {"deflated, delimited", nested(EXS_DeflatedLittleEndianExplicit, EET_UndefinedLength)},
      // A UN element of undefined length holds a sequence in implicit VR
      // little endian, whatever the file's transfer syntax.
      {"UN of undefined length", deep_un(false)},
      {"UN of undefined length in big endian", deep_un(true)},
      // Only the private creator makes this element a sequence.
      {"private sequence, implicit", write_private_nested_dicom},
  };
  Temp_dir dir;
  for (const Nesting_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const std::string shallow = dir.file("shallow.dcm");
    ASSERT_TRUE(c.write(shallow, 20, error)) << error;
    EXPECT_NE(read_dicom_image(shallow, error), nullptr) << error;
    const std::string deep = dir.file("deep.dcm");
    ASSERT_TRUE(c.write(deep, 40, error)) << error;
    error.clear();
    EXPECT_EQ(read_dicom_image(deep, error), nullptr);
    EXPECT_EQ(error, deep + too_deep);
  }
}

// The depths that got past the check as it was: the deepest overflowed the
// stack inside DCMTK (a 169 KB file ending at its innermost item).
TEST(Dicom_nesting, DeepUnknownVrFilesAreRefused) {
  struct Case {
    int levels;
    bool delimited;
  };
  Temp_dir dir;
  for (const Case c : {Case{200, true}, Case{3000, true}, Case{10000, false}}) {
    SCOPED_TRACE(c.levels);
    const std::string path = dir.file("deep-un.dcm");
    std::string error;
    ASSERT_TRUE(write_deep_un_dicom(path, c.levels, false, c.delimited, error)) << error;
    EXPECT_EQ(read_dicom_image(path, error), nullptr);
    EXPECT_EQ(error, path + too_deep);
  }
}

TEST(Dicom_nesting, StructuresDcmtkWouldMisreadAreRefusedWithTheReason) {
  Temp_dir dir;
  std::string error;
  const std::string meta = dir.file("meta.dcm");
  ASSERT_TRUE(write_meta_sequence_dicom(meta, 3, error)) << error;
  EXPECT_EQ(read_dicom_image(meta, error), nullptr);
  EXPECT_EQ(error, meta + ": the file meta information holds a sequence");

  // DCMTK reads a deflated value into memory whatever length it claims.
  const std::string overlong = dir.file("overlong.dcm");
  ASSERT_TRUE(write_deflated_overlong_dicom(overlong, 0x7FFFFFF0u, error)) << error;
  EXPECT_EQ(read_dicom_image(overlong, error), nullptr);
  EXPECT_EQ(error, overlong +
                       ": an element of the deflated data set is longer than the data that "
                       "follows it");
}

TEST(Dicom_nesting, ADeflatedImageReadsLikeThePlainOne) {
  Temp_dir dir;
  std::string error;
  const std::string plain = dir.file("plain.dcm");
  const std::string deflated = dir.file("deflated.dcm");
  ASSERT_TRUE(write_nested_dicom(plain, 2, EXS_LittleEndianExplicit, EET_ExplicitLength, error));
  ASSERT_TRUE(
      write_nested_dicom(deflated, 2, EXS_DeflatedLittleEndianExplicit, EET_ExplicitLength, error));
  const auto a = read_dicom_image(plain, error);
  ASSERT_NE(a, nullptr) << error;
  const auto b = read_dicom_image(deflated, error);
  ASSERT_NE(b, nullptr) << error;
  ASSERT_EQ(b->get_width(), a->get_width());
  ASSERT_EQ(b->get_height(), a->get_height());
  for (int y = 0; y < a->get_height(); ++y)
    for (int x = 0; x < a->get_width(); ++x)
      EXPECT_EQ(b->pixels().value(x, y), a->pixels().value(x, y)) << x << "," << y;
}

}  // namespace
