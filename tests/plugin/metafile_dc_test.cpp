// Recording contexts: what they record is a whole EMF with the frame it was
// made for and texts in full UTF-16; their world transform maps points both
// ways; handles are checked before they are used. And the framing checks
// of pictures that come from outside.
#include "plugin/metafile_dc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/emf_format.h"
#include "plugin/setup_device_context.h"

namespace {

// Records into metafile contexts, closes them and examines the result as raw bytes. bits_of asks
// for the size with a null buffer, then copies that many bytes; first_text walks the records in
// them. The tests compare header fields and text with what was recorded, map points through the
// world transform, and offer closed or foreign handles. The last test damages a good recording one
// way at a time and expects both check_emf and set_enh_metafile_bits to refuse it.
std::vector<std::uint8_t> bits_of(HENHMETAFILE metafile) {
  std::vector<std::uint8_t> bits(get_enh_metafile_bits(metafile, 0, nullptr));
  EXPECT_EQ(get_enh_metafile_bits(metafile, bits.size(), bits.data()), bits.size());
  return bits;
}

// The UTF-16 code units of the first EXTTEXTOUTW record.
std::u16string first_text(const std::vector<std::uint8_t>& bits) {
  // A record starts with its type and its size, four bytes each, which is why 8 bytes must remain.
  // The walk advances by the stored size, so it needs well-formed bits: a size of 0 would never
  // move on.
  for (std::size_t at = 0; at + 8 <= bits.size();) {
    const std::uint8_t* r = bits.data() + at;
    if (read_u32(r) == 84) {
      const std::uint32_t n = read_u32(r + 44);
      const std::uint32_t offset = read_u32(r + 48);
      std::u16string text;
      // Each unit is stored low byte first: AC 20 gives 0xAC | 0x20 << 8 = 0x20AC, the euro sign.
      for (std::uint32_t i = 0; i < n; ++i)
        text.push_back(static_cast<char16_t>(r[offset + 2 * i] | (r[offset + 2 * i + 1] << 8)));
      return text;
    }
    at += read_u32(r + 4);
  }
  return {};
}

TEST(Recording_dc, RecordsAWholeMetafileWithItsFrameAndFullTexts) {
  const RECT frame = frame_of_pixels(reference_dc(), 10, 20, 109, 219);
  HDC dc = create_enh_metafile(reference_dc(), &frame);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(is_recording_dc(dc), 1);
  dc->SelectPen(make_colorref(255, 255, 0), 0, Device_context::ps_solid);
  dc->SelectHollowBrush();
  dc->Rectangle(12, 22, 50, 60);
  dc->SelectFont(-12, 700, "DejaVu Sans");
  // Text outside the 8-bit code pages, and beyond the basic plane.
  dc->TextOut(15, 40,
              "Gr\xC3\xB6\xC3\x9F"
              "e \xE2\x82\xAC \xF0\x9F\x98\x80");
  const Enh_metafile_ptr metafile(close_enh_metafile(dc));
  ASSERT_NE(metafile, nullptr);
  // Closing ends the recording, so the same handle value no longer counts as one.
  EXPECT_EQ(is_recording_dc(dc), 0);

  const std::vector<std::uint8_t> bits = bits_of(metafile.get());
  std::string why;
  EXPECT_TRUE(check_emf(bits.data(), bits.size(), why)) << why;
  Emf_header header;
  ASSERT_TRUE(read_emf_header(bits.data(), bits.size(), header, why));
  EXPECT_EQ(header.frame.left, frame.left);
  EXPECT_EQ(header.frame.top, frame.top);
  EXPECT_EQ(header.frame.right, frame.right);
  EXPECT_EQ(header.frame.bottom, frame.bottom);
  EXPECT_EQ(header.device_cx, reference_dc()->GetDeviceCaps(Device_context::horzres));
  EXPECT_EQ(header.millimeters_cx, reference_dc()->GetDeviceCaps(Device_context::horzsize));
  // The last character lies beyond 16 bits and becomes a surrogate pair, so these 9 characters are
  // 10 code units. The literal passed to TextOut is split before the e because a hex escape would
  // take that letter as another digit.
  EXPECT_EQ(first_text(bits), u"Gr\u00F6\u00DFe \u20AC \U0001F600");
}

TEST(Recording_dc, TheWorldTransformMapsPointsBothWays) {
  const RECT frame = frame_of_pixels(reference_dc(), 0, 0, 99, 99);
  HDC dc = create_enh_metafile(nullptr, &frame);
  ASSERT_NE(dc, nullptr);
  // A quarter turn with zoom 2, then a shift: (x, y) -> (-2y + 100, 2x + 30).
  XFORM turn;
  turn.eM11 = 0.0F;
  turn.eM12 = 2.0F;
  turn.eM21 = -2.0F;
  turn.eM22 = 0.0F;
  turn.eDx = 100.0F;
  turn.eDy = 30.0F;
  ASSERT_EQ(dc->SetWorldTransform(turn), 1);
  QK_Point p[2] = {{10, 5}, {0, 0}};
  ASSERT_EQ(dc->LPtoDP(p, 2), 1);
  // For (10, 5): x = -2 * 5 + 100 = 90 and y = 2 * 10 + 30 = 50. DPtoLP below then works on these
  // results in place, which makes it a round trip.
  EXPECT_EQ(p[0], QK_Point(90, 50));
  EXPECT_EQ(p[1], QK_Point(100, 30));
  ASSERT_EQ(dc->DPtoLP(p, 2), 1);
  EXPECT_EQ(p[0], QK_Point(10, 5));
  EXPECT_EQ(p[1], QK_Point(0, 0));

  // A shift applied before the turn (left multiplication).
  XFORM shift;
  shift.eDx = 1.0F;
  // The order shows in the result: (0, 0) is shifted to (1, 0) and then turned to (100, 32). With
  // the shift applied last it would be (101, 30).
  ASSERT_EQ(dc->ModifyWorldTransform(shift, Device_context::mwt_leftmultiply), 1);
  QK_Point q{0, 0};
  dc->LPtoDP(&q, 1);
  EXPECT_EQ(q, QK_Point(100, 32));

  // A transform that maps everything onto a line cannot be inverted.
  XFORM flat;
  flat.eM22 = 0.0F;
  // Setting such a transform succeeds; only the way back fails, because the determinant 1 * 0 - 0
  // * 0 is zero.
  ASSERT_EQ(dc->SetWorldTransform(flat), 1);
  EXPECT_EQ(dc->DPtoLP(&q, 1), 0);
  delete_enh_metafile(close_enh_metafile(dc));
}

TEST(Recording_dc, HandlesThatAreNoOpenRecordingAreRefused) {
  const RECT frame{0, 0, 100, 100};
  HDC dc = create_enh_metafile(nullptr, &frame);
  const Enh_metafile_ptr closed(close_enh_metafile(dc));
  ASSERT_NE(closed, nullptr);
  EXPECT_EQ(close_enh_metafile(dc), nullptr) << "closed twice";
  EXPECT_EQ(close_enh_metafile(reference_dc()), nullptr);
  EXPECT_EQ(close_enh_metafile(nullptr), nullptr);
  const RECT dest{0, 0, 10, 10};
  // Playing needs an open recording as its target: a closed one and the reference context both
  // give 0, although the picture itself is good.
  EXPECT_EQ(play_enh_metafile(dc, closed.get(), &dest), 0);
  EXPECT_EQ(play_enh_metafile(reference_dc(), closed.get(), &dest), 0);
  EXPECT_EQ(create_enh_metafile(nullptr, nullptr), nullptr);
}

// A recorded picture to damage.
std::vector<std::uint8_t> sample_picture() {
  const RECT frame{0, 0, 1000, 1000};
  HDC dc = create_enh_metafile(nullptr, &frame);
  dc->MoveTo(1, 1);
  dc->LineTo(20, 20);
  const Enh_metafile_ptr metafile(close_enh_metafile(dc));
  return bits_of(metafile.get());
}

TEST(Emf_format, PicturesFromOutsideAreCheckedWhole) {
  const std::vector<std::uint8_t> good = sample_picture();
  std::string why;
  ASSERT_TRUE(check_emf(good.data(), good.size(), why)) << why;
  Emf_header header;
  ASSERT_TRUE(read_emf_header(good.data(), good.size(), header, why));
  // The header is itself the first record, so its size is the offset of the second one, whose type
  // and size the cases below overwrite.
  const std::size_t first_record = header.header_size;

  const auto with = [&](std::size_t offset, std::uint32_t value) {
    std::vector<std::uint8_t> bits = good;
    write_u32(bits.data() + offset, value);
    return bits;
  };
  std::vector<std::uint8_t> truncated = good;
  truncated.resize(good.size() - 4);
  // Drops the 20 bytes of the closing record, then corrects the byte and record counts, so that
  // the missing end is the only thing left to object to.
  std::vector<std::uint8_t> no_eof(good.begin(), good.end() - 20);
  write_u32(no_eof.data() + emf_header_n_bytes_offset, static_cast<std::uint32_t>(no_eof.size()));
  write_u32(no_eof.data() + emf_header_n_records_offset, header.n_records - 1);
  // Each record size breaks one rule: 10 is large enough but no multiple of 4, 4 is a multiple but
  // below 8, and 0xFFFFFFF0 is a multiple of 4 that would wrap round if added to a 32-bit offset.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bits;
  } cases[] = {
      {"truncated", truncated},
      {"shorter than a header", {good.begin(), good.begin() + 40}},
      {"no signature", with(40, 0)},
      {"another first record", with(0, 2)},
      {"a header larger than the picture", with(4, 1u << 30)},
      {"a byte count that is not the size", with(emf_header_n_bytes_offset, 1u << 20)},
      {"a record count that is not the records'", with(emf_header_n_records_offset, 99)},
      {"a record size not a multiple of 4", with(first_record + 4, 10)},
      {"a record size below 8", with(first_record + 4, 4)},
      {"a record size past the end", with(first_record + 4, 0xFFFFFFF0u)},
      {"a second header", with(first_record, 1)},
      {"no end-of-file record", no_eof},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(check_emf(c.bits.data(), c.bits.size(), why));
    EXPECT_EQ(set_enh_metafile_bits(c.bits.size(), c.bits.data()), nullptr);
  }
}

}  // namespace
