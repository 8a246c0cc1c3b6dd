// The stored form of a picture: Base64 of RFC 4648, zlib compression when
// it pays, and the checks of a stored length before anything is allocated
// or inflated for it.
#include "plugin/picture_storage.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/base64.h"
#include "plugin/emf_format.h"

namespace {

// Runs bytes through Base64 and through the picture encoder, and back again. A Stored_picture is a
// text with a length, and decoding needs both: a positive length is the size after inflating,
// while 0 says that the text holds the bytes uncompressed. The last test pairs texts with lengths
// that do not belong to them and expects a refusal with a reason.
std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

TEST(Base64, EncodesTheVectorsOfTheStandard) {
  // Lengths 0 to 6 cover every padding twice or more. For "f", the bits 01100110 split into 011001
  // (Z) and 10 filled up to 100000 (g), then two padding signs.
  const struct {
    const char* plain;
    const char* encoded;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    const std::vector<std::uint8_t> plain = bytes_of(c.plain);
    EXPECT_EQ(base64_encode(plain.data(), plain.size()), c.encoded);
    EXPECT_EQ(base64_decode(c.encoded), plain);
  }
  // These bytes split into the six-bit values 62, 63, 62, 63, the two alphabet entries that are
  // neither letters nor digits.
  const std::vector<std::uint8_t> all{0xFB, 0xFF, 0xBF};
  EXPECT_EQ(base64_encode(all.data(), all.size()), "+/+/");
}

TEST(Base64, DecodingSkipsEverythingOutsideTheAlphabet) {
  // Line breaks (of any kind), blanks, padding in the middle and bytes of
  // 128 and above: groups span them.
  const std::vector<std::uint8_t> plain = bytes_of("foobar, and more");
  const std::string encoded = base64_encode(plain.data(), plain.size());
  ASSERT_EQ(encoded, "Zm9vYmFyLCBhbmQgbW9yZQ==");
  for (const char* text : {"Zm9vYmFy\r\nLCBhbmQg\r\nbW9yZQ==", "Zm9v YmFy\nLCBh bmQgbW9y\tZQ",
                           "Zm\x80\xff"
                           "9vYmFyLCBhbmQgbW9yZQ==\n",
                           "Z=m9vYmFyLCBhbmQgbW9yZQ"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(base64_decode(text), plain);
  }
  // A last group of k characters gives floor(6k / 8) bytes.
  EXPECT_EQ(base64_decode("Zg"), bytes_of("f"));
  EXPECT_EQ(base64_decode("Zm8"), bytes_of("fo"));
  // One character carries 6 bits, less than a byte, so nothing comes out; two carry 12 bits for
  // one byte, three carry 18 for two.
  EXPECT_TRUE(base64_decode("Z").empty());
}

std::vector<std::uint8_t> repetitive(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i % 7);
  return v;
}

TEST(Picture_storage, CompressesWhenThatIsShorterAndStoresTheBytesOtherwise) {
  const std::vector<std::uint8_t> compressible = repetitive(4000);
  const Stored_picture compressed = encode_picture(compressible);
  EXPECT_EQ(compressed.length, 4000);
  const std::vector<std::uint8_t> stream = base64_decode(compressed.text);
  EXPECT_LT(stream.size(), compressible.size());
  std::vector<std::uint8_t> inflated(4000);
  // Goes in as the room in the buffer and comes back as the number of bytes written.
  uLongf n = 4000;
  ASSERT_EQ(uncompress(inflated.data(), &n, stream.data(), stream.size()), Z_OK);
  EXPECT_EQ(inflated, compressible);

  // Three bytes never shrink under compression: stored as they are.
  const std::vector<std::uint8_t> tiny{1, 2, 3};
  // The zlib header and checksum alone take 6 bytes, twice the size of this input.
  const Stored_picture raw = encode_picture(tiny);
  EXPECT_EQ(raw.length, 0);
  EXPECT_EQ(raw.text, "AQID");

  const Stored_picture empty = encode_picture({});
  EXPECT_EQ(empty.text, "");
  EXPECT_EQ(empty.length, 0);

  for (const auto& bits : {compressible, tiny}) {
    const Stored_picture stored = encode_picture(bits);
    std::vector<std::uint8_t> back;
    std::string why;
    ASSERT_TRUE(decode_picture(stored.text, stored.length, back, why)) << why;
    EXPECT_EQ(back, bits);
  }
}

TEST(Picture_storage, StoredLengthsAreCheckedBeforeAnythingIsAllocatedForThem) {
  const std::vector<std::uint8_t> bits = repetitive(4000);
  const Stored_picture good = encode_picture(bits);
  // Deflate expands by roughly 1032 to 1 at best, so a stream of at most 100 bytes cannot yield
  // the 1000000 claimed below. That can be refused without inflating anything.
  const std::string stream_of_100 = encode_picture(repetitive(100)).text;
  const struct {
    const char* name;
    std::string text;
    int length;
  } cases[] = {
      {"negative", good.text, -1},
      {"the most negative", good.text, INT_MIN},
      {"beyond the largest picture", good.text, static_cast<int>(max_picture_bytes) + 1},
      {"the largest int", good.text, INT_MAX},
      {"more than the stream could hold", stream_of_100, 1000000},
      {"one byte short of the stream", good.text, 3999},
      {"one byte more than the stream", good.text, 4001},
      {"not a zlib stream", "AAECAwQFBgcICQoLDA0ODw==", 16},
      {"a stream cut off", good.text.substr(0, good.text.size() / 2), 4000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with one byte in it, so the check for emptiness proves that a failed decode clears
    // the output.
    std::vector<std::uint8_t> out{9};
    std::string why;
    EXPECT_FALSE(decode_picture(c.text, c.length, out, why));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
