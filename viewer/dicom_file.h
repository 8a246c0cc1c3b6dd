// One DICOM file opened for its images: the header is read once (the pixel
// data stays in the file until a frame is decoded), its layout checked, the
// facts of the file and of each frame kept, and frames decoded one at a time
// on demand. Every image DCMTK's image module renders is accepted: grey
// images of 1 to 32 bits, signed or not, and colour images (RGB, YBR_FULL,
// YBR_FULL_422, palette colour, planar or interleaved), uncompressed, in a
// compressed transfer syntax DCMTK decodes (JPEG, JPEG-LS, RLE), deflated,
// or without a file meta header. JPEG 2000 is refused.
//
// Grey frames keep their stored values (rescale is the pipeline's); colour
// frames are converted to 8-bit red, green and blue as displayed.
//
// Thread-safe: decoding and the header data set go through the file's lock.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "viewer/dicom_image_facts.h"
#include "viewer/pixel_buffer.h"

class Dicom_dataset;
class DcmItem;

// Frames a file may say it holds; more is refused.
inline constexpr int max_dicom_frames = 100000;

class Dicom_file {
 public:
  // How much of the file open() keeps: everything but the pixel data (a
  // file that is shown, or a multi-frame file), or only the facts (a file
  // of a series, whose header is read again when its attributes or pixels
  // are asked for).
  enum class Keep { header, facts };

  // Null with `error` naming the file and the reason.
  static std::shared_ptr<Dicom_file> open(const std::string& path, Keep keep, std::string& error);
  Dicom_file(const Dicom_file&) = delete;
  Dicom_file& operator=(const Dicom_file&) = delete;
  ~Dicom_file();

  const std::string& path() const { return path_m; }
  // The file's facts (those of the first frame) and the frames it holds.
  const Dicom_image_facts& facts() const { return facts_m; }
  int frame_count() const { return facts_m.frame_count_m; }
  // Facts of one frame: the file's, with the frame's own plane geometry when
  // the file gives geometry per frame.
  const Dicom_image_facts& frame_facts(int frame) const;
  // Problems that left the file usable (frames missing from the pixel data).
  const std::vector<std::string>& warnings() const { return warnings_m; }

  // Decodes one frame; false with `error` naming the file, frame and reason.
  bool decode_frame(int frame, Pixel_buffer& pixels, std::string& error) const;

  // Runs `use(const Dicom_dataset&)` on the header under the file's lock,
  // reading the header again when it was let go; false when it cannot be read.
  template <class Use>
  bool with_dataset(Use use) const {
    std::lock_guard<std::mutex> guard(lock_m);
    if (!load_locked(nullptr)) return false;
    use(*dataset_m);
    return true;
  }
  // Takes the header data set over (without its pixel data); the file cannot
  // decode or answer attributes afterwards.
  std::unique_ptr<Dicom_dataset> take_dataset();
  // Lets the header go (it is read again when needed).
  void release() const;

 private:
  Dicom_file() = default;
  bool load_locked(std::string* error) const;
  bool read_header(std::string& error);

  std::string path_m;
  Dicom_image_facts facts_m;
  std::vector<Dicom_image_facts> frame_facts_m;  // empty: every frame has the file's facts
  std::vector<std::string> warnings_m;
  mutable std::mutex lock_m;
  mutable std::unique_ptr<Dicom_dataset> dataset_m;
  mutable bool compressed_checked_m = false;  // the JPEG and RLE structure checks passed
  bool taken_m = false;
};
