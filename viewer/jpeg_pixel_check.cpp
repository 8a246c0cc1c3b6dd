#include "viewer/jpeg_pixel_check.h"

#include <optional>
#include <span>

#include "viewer/encapsulated_pixel_data.h"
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

// A frame whose size differs from Rows and Columns would be decoded into a
// buffer of their size: a few bytes could claim gigapixels.
bool frame_matches(const Jpeg_frame_size& frame, const Frame_layout& layout,
                   const std::string& name, std::string& why) {
  if (frame.rows == layout.rows && frame.columns == layout.columns) return true;
  why = name + ": the JPEG frame is " + std::to_string(frame.columns) + " x " +
        std::to_string(frame.rows) + " pixels where Columns x Rows say " +
        std::to_string(layout.columns) + " x " + std::to_string(layout.rows);
  return false;
}

// Item 0 is the basic offset table; the fragments follow it. The items are
// walked in order (getItem by index seeks from the start every time).
bool check_fragments(DcmPixelSequence* sequence, Jpeg_coding coding, const Frame_layout& layout,
                     std::string& why) {
  DcmObject* object = sequence->nextInContainer(nullptr);
  if (object == nullptr || (object = sequence->nextInContainer(object)) == nullptr) {
    why = "no JPEG data after the offset table";
    return false;
  }
  Sint32 frames = 0;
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
    Jpeg_frame_size frame;
    const bool frame_start = index == 1 || starts_with_soi(data);
    if (frame_start)
      fault = check_jpeg_header(data, coding, &frame);
    else if (coding == Jpeg_coding::itu_t81)
      fault = check_jpeg_continuation(data);
    if (fault != Jpeg_marker_fault::none) {
      why = name + ": " + jpeg_marker_fault_text(fault);
      return false;
    }
    if (frame_start) {
      if (!frame_matches(frame, layout, name, why)) return false;
      ++frames;
    }
  }
  if (frames < layout.frames) {
    why = "Number of Frames says " + std::to_string(layout.frames) +
          " where the pixel data holds " + std::to_string(frames);
    return false;
  }
  return true;
}

}  // namespace

bool check_jpeg_pixel_data(DcmItem* dataset, std::string& why) {
  return for_each_encapsulated_pixel_data(
      dataset,
      [&why](DcmPixelSequence* sequence, E_TransferSyntax transfer, const Frame_layout& layout) {
        const std::optional<Jpeg_coding> coding = jpeg_coding(transfer);
        return !coding || check_fragments(sequence, *coding, layout, why);
      });
}
