/*
 * Opens a DICOM file, decides whether its pixel data can be shown, and decodes frames on request.
 * Dicom_file::open tests the path first, then load_locked parses the file and read_header fills
 * the facts, the frame count and the warnings. The data set is a cache: it can be dropped and is
 * read again from the path when needed, until take_dataset gives it away for good. The mutex
 * guards that cache and its flags, and load_locked and read_header expect the caller to hold it.
 * The helpers give a bare reason, to which the members add the path.
 */
#include "viewer/dicom_file.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dctk.h>

#include <cstdio>

#include "viewer/dicom_dataset.h"
#include "viewer/dicom_facts.h"
#include "viewer/dicom_frame_decoder.h"
#include "viewer/dicom_nesting.h"
#include "viewer/dicom_prefix.h"
#include "viewer/dicom_reader.h"
#include "viewer/dicom_series_facts.h"
#include "viewer/jpeg_pixel_check.h"
#include "viewer/rle_pixel_check.h"

namespace {

// Values up to this size are read with the header; larger ones (the pixel
// data) stay in the file until they are used.
constexpr Uint32 header_read_length = 4096;

bool is_jpeg_2000(E_TransferSyntax transfer) {
  return transfer == EXS_JPEG2000LosslessOnly || transfer == EXS_JPEG2000 ||
         transfer == EXS_JPEG2000MulticomponentLosslessOnly ||
         transfer == EXS_JPEG2000Multicomponent;
}

// The layout of the pixel data, checked against what the image module renders.
bool check_layout(DcmItem* ds, Dicom_image_facts& facts, std::string& why) {
  // The photometric interpretation must already be in `facts`, because is_colour is asked below.
  // The layout fields of `facts` are written only after every check has passed, so a refused image
  // leaves them as they were.
  if (!ds->tagExists(DCM_PixelData)) {
    why = "not an image: no Pixel Data (7FE0,0010)";
    return false;
  }
  Uint16 rows = 0;
  Uint16 columns = 0;
  if (ds->findAndGetUint16(DCM_Rows, rows).bad() ||
      ds->findAndGetUint16(DCM_Columns, columns).bad()) {
    why = "no Rows (0028,0010) or Columns (0028,0011)";
    return false;
  }
  Uint16 samples = 1;
  ds->findAndGetUint16(DCM_SamplesPerPixel, samples);
  Uint16 bits_allocated = 0;
  if (ds->findAndGetUint16(DCM_BitsAllocated, bits_allocated).bad()) {
    why = "no Bits Allocated (0028,0100)";
    return false;
  }
  Uint16 bits_stored = bits_allocated;
  ds->findAndGetUint16(DCM_BitsStored, bits_stored);
  Uint16 high_bit = static_cast<Uint16>(bits_stored - 1);
  ds->findAndGetUint16(DCM_HighBit, high_bit);
  Uint16 representation = 0;
  ds->findAndGetUint16(DCM_PixelRepresentation, representation);

  const bool colour = facts.is_colour();
  if (!colour && samples != 1) {
    why = "a grey image (\"" + facts.photometric_m + "\") with " + std::to_string(samples) +
          " samples per pixel";
    return false;
  }
  // Palette images count as colour but store an index per pixel instead of three samples, so they
  // are exempt from this test.
  if (colour && facts.photometric_m != "PALETTE COLOR" && samples != 3) {
    why = "colour image (Photometric Interpretation \"" + facts.photometric_m + "\") with " +
          std::to_string(samples) + " samples per pixel";
    return false;
  }
  if (bits_allocated != 1 && bits_allocated != 8 && bits_allocated != 16 && bits_allocated != 32) {
    why = "Bits Allocated " + std::to_string(bits_allocated) + " is not supported";
    return false;
  }
  // The stored bits must fit between bit 0 and the high bit. With 12 bits stored of 16, high bit
  // 11 passes because 11 + 1 is not below 12, while high bit 10 leaves room for only 11 bits and
  // is refused.
  if (bits_stored < 1 || bits_stored > bits_allocated || high_bit >= bits_allocated ||
      high_bit + 1 < bits_stored) {
    why = "inconsistent Bits Stored / High Bit";
    return false;
  }
  if (!Pixel_buffer::valid_size_s(columns, rows)) {
    why = "image size " + std::to_string(columns) + " x " + std::to_string(rows) +
          " is empty or too large";
    return false;
  }
  facts.rows_m = rows;
  facts.columns_m = columns;
  facts.samples_m = samples;
  facts.bits_allocated_m = bits_allocated;
  facts.bits_stored_m = bits_stored;
  facts.pixel_representation_m = representation;
  return true;
}

// Frames the Pixel Data holds, against Number of Frames: a count the data
// cannot hold is lowered to what it holds, with a warning.
bool count_frames(DcmItem* ds, Dicom_image_facts& facts, std::vector<std::string>& warnings,
                  std::string& why) {
  Sint32 declared = 1;
  // A missing or unreadable count means a single frame, and so does a count below 1.
  if (ds->findAndGetSint32(DCM_NumberOfFrames, declared).bad()) declared = 1;
  if (declared < 1) declared = 1;
  if (declared > max_dicom_frames) {
    why = "Number of Frames " + std::to_string(declared) + " is more than " +
          std::to_string(max_dicom_frames);
    return false;
  }
  DcmElement* element = nullptr;
  if (ds->findAndGetElement(DCM_PixelData, element).bad() || element == nullptr) {
    why = "no Pixel Data (7FE0,0010)";
    return false;
  }
  // A Pixel Data element stored under another value representation (OV, say)
  // is not pixel data DCMTK can read.
  auto* pixel_data = dynamic_cast<DcmPixelData*>(element);
  if (pixel_data == nullptr) {
    why = std::string("Pixel Data (7FE0,0010) has the value representation ") +
          DcmVR(element->getVR()).getVRName() + ", not OB or OW";
    return false;
  }
  long long held = declared;
  DcmPixelSequence* sequence = nullptr;
  E_TransferSyntax original = EXS_Unknown;
  const DcmRepresentationParameter* parameter = nullptr;
  // The original representation is the one the file was read with, so the count rests on the data
  // as stored.
  pixel_data->getOriginalRepresentationKey(original, parameter);
  // For encapsulated data this is only an upper bound, since a frame may be split over several
  // fragments. One frame in 4 fragments comes with 5 items, giving 4 held, and the declared 1
  // still wins below.
  if (DcmXfer(original).isEncapsulated() &&
      pixel_data->getEncapsulatedRepresentation(original, parameter, sequence).good() &&
      sequence != nullptr) {
    // The first item is the offset table; every frame needs a fragment.
    held = sequence->card() > 0 ? static_cast<long long>(sequence->card()) - 1 : 0;
  } else {
    // Subsampled YBR holds two samples a pixel (two lumas, one blue and one
    // red difference for every two pixels).
    const bool subsampled =
        facts.photometric_m == "YBR_FULL_422" || facts.photometric_m == "YBR_PARTIAL_422";
    const long long samples = facts.photometric_m == "PALETTE COLOR" ? 1
                              : subsampled                           ? 2
                                                                     : facts.samples_m;
    // The first factor is widened before multiplying, because rows times columns alone can exceed
    // an int.
    const long long pixels_per_frame =
        static_cast<long long>(facts.rows_m) * facts.columns_m * samples;
    // The size is counted in bits so that 1-bit images work too: 512 x 512 at 1 bit is 262144
    // bits, and 98304 bytes of data hold exactly 3 such frames. The division drops a padding byte
    // or a partial last frame, and a frame size of zero counts as none held.
    const long long bits_per_frame = pixels_per_frame * facts.bits_allocated_m;
    held =
        bits_per_frame > 0 ? static_cast<long long>(element->getLength()) * 8 / bits_per_frame : 0;
  }
  if (held < 1) {
    why = "Pixel Data (7FE0,0010) holds less than one frame of " + std::to_string(facts.columns_m) +
          " x " + std::to_string(facts.rows_m);
    return false;
  }
  // With 10 declared and 7 held, 7 frames are offered and a warning is added. More data than
  // declared passes silently.
  facts.frame_count_m = static_cast<int>(std::min<long long>(declared, held));
  if (held < declared)
    warnings.push_back("Number of Frames is " + std::to_string(declared) +
                       " but the Pixel Data holds " + std::to_string(held) + "; " +
                       std::to_string(held) + " shown");
  return true;
}

}  // namespace

std::shared_ptr<Dicom_file> Dicom_file::open(const std::string& path, Keep keep,
                                             std::string& error) {
  // The codecs have to be registered before DCMTK can decompress a frame.
  register_dicom_codecs();
  // The constructor is private, which rules out std::make_shared.
  std::shared_ptr<Dicom_file> file(new Dicom_file());
  file->path_m = path;
  if (!looks_like_dicom(path, error)) return nullptr;
  std::string why;
  // This has to come before the full parse: DCMTK recurses into nested sequences, so very deep
  // nesting could exhaust the stack there.
  if (!check_dicom_nesting(path, max_dicom_nesting, why)) {
    error = path + ": " + why;
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(file->lock_m);
  if (!file->load_locked(&error) || !file->read_header(error)) return nullptr;
  // From here on only the facts are in memory; the next call that needs attributes or pixels
  // parses the file again.
  if (keep == Keep::facts) file->dataset_m.reset();
  return file;
}

// Defined here because the header only declares Dicom_dataset, and destroying the unique_ptr needs
// the complete type.
Dicom_file::~Dicom_file() = default;

// Makes sure dataset_m is set, parsing the file only when it is not. Once the data set has been
// taken it is not read again. `error` may be null, as with_dataset passes it, so it is tested
// before each write.
bool Dicom_file::load_locked(std::string* error) const {
  if (dataset_m != nullptr) return true;
  if (taken_m) {
    if (error != nullptr) *error = path_m + ": the data set is no longer held";
    return false;
  }
  auto format = std::make_unique<DcmFileFormat>();
  // A data set without meta header is read too, its transfer syntax guessed.
  const OFCondition status = format->loadFile(path_m.c_str(), EXS_Unknown, EGL_noChange,
                                              header_read_length, ERM_autoDetect);
  if (status.bad()) {
    if (error != nullptr)
      *error = path_m + ": cannot read the DICOM data (" + status.text() +
               "); the file may be truncated";
    return false;
  }
  dataset_m = std::make_unique<Dicom_dataset>(std::move(format));
  return true;
}

bool Dicom_file::read_header(std::string& error) {
  DcmItem* ds = dataset_m->get_item();
  const E_TransferSyntax transfer = static_cast<DcmDataset*>(ds)->getOriginalXfer();
  // The order matters: check_layout needs the photometric interpretation read here, count_frames
  // needs the size and bit depth check_layout stores, and read_frame_facts gets facts_m once it is
  // filled in.
  read_dicom_facts(ds, facts_m);
  read_series_facts(ds, facts_m);
  std::string why;
  if (!check_layout(ds, facts_m, why) || !count_frames(ds, facts_m, warnings_m, why)) {
    error = path_m + ": " + why;
    return false;
  }
  // Refused while opening, so the user learns of it before any frame is asked for. The layout
  // checks come first, so their message wins when both apply.
  if (is_jpeg_2000(transfer)) {
    const DcmXfer xfer(transfer);
    error = path_m + ": compressed pixel data in transfer syntax \"" + xfer.getXferName() + "\" (" +
            xfer.getXferID() + ") cannot be decoded: the viewer has no JPEG 2000 decoder";
    return false;
  }
  frame_facts_m = read_frame_facts(ds, facts_m);
  return true;
}

const Dicom_image_facts& Dicom_file::frame_facts(int frame) const {
  // An index outside the list, or an empty list, falls back to the facts of the file. The
  // reference stays valid only as long as this object.
  if (frame >= 0 && static_cast<std::size_t>(frame) < frame_facts_m.size())
    return frame_facts_m[static_cast<std::size_t>(frame)];
  return facts_m;
}

bool Dicom_file::decode_frame(int frame, Pixel_buffer& pixels, std::string& error) const {
  std::lock_guard<std::mutex> guard(lock_m);
  // The limit is the lowered count from count_frames, not the number the file declares. Messages
  // count frames from 1.
  if (frame < 0 || frame >= facts_m.frame_count_m) {
    error = path_m + ": no frame " + std::to_string(frame + 1);
    return false;
  }
  if (!load_locked(&error)) return false;
  std::string why;
  auto* ds = static_cast<DcmDataset*>(dataset_m->get_item());
  const DcmXfer transfer(ds->getOriginalXfer());
  // DCMTK's JPEG decoder can stall on malformed marker segments and its RLE
  // decoder reads beyond a fragment on bad segment offsets: check them first.
  if (transfer.isEncapsulated() && !compressed_checked_m) {
    // The checks take the whole data set, not one frame, so a single pass serves the later frames
    // as well.
    const char* malformed = nullptr;
    if (!check_jpeg_pixel_data(ds, why))
      malformed = "JPEG";
    else if (!check_rle_pixel_data(ds, why))
      malformed = "RLE";
    if (malformed != nullptr) {
      error = path_m + ": compressed pixel data in transfer syntax \"" + transfer.getXferName() +
              "\" (" + transfer.getXferID() + ") cannot be decoded: malformed " + malformed +
              " data (" + why + ")";
      return false;
    }
    // Only a pass is remembered, and it outlives release(). After a failure the next call runs the
    // checks again.
    compressed_checked_m = true;
  }
  if (!decode_dicom_frame(dataset_m->get_item(), facts_m, frame, pixels, why)) {
    error = path_m + (facts_m.frame_count_m > 1 ? " frame " + std::to_string(frame + 1) : "") +
            ": " + why;
    return false;
  }
  return true;
}

// Only the cached data set goes; the facts, the warnings and the frame count stay usable.
void Dicom_file::release() const {
  std::lock_guard<std::mutex> guard(lock_m);
  if (!taken_m) dataset_m.reset();
}

std::unique_ptr<Dicom_dataset> Dicom_file::take_dataset() {
  std::lock_guard<std::mutex> guard(lock_m);
  // remove() detaches the element and passes its ownership to the caller, hence the delete; a null
  // result is harmless.
  if (dataset_m != nullptr) delete dataset_m->get_item()->remove(DCM_PixelData);
  // Set even when no data set was loaded, in which case the result is null. From now on
  // load_locked fails instead of reading the file again.
  taken_m = true;
  return std::move(dataset_m);
}
