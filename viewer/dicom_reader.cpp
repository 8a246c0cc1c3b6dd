/*
 * Sets up DCMTK's codecs for the whole process and turns the first frame of a file into a
 * Dicom_image. Dicom_file does the opening and decoding; the pixels, facts and data set are then
 * moved into the image.
 */
#include "viewer/dicom_reader.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmdata/dcrleerg.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpeg/djencode.h>
#include <dcmtk/dcmjpls/djdecode.h>
#include <dcmtk/dcmjpls/djencode.h>
#include <dcmtk/oflog/oflog.h>

#include "viewer/dicom_dataset.h"
#include "viewer/dicom_file.h"

namespace {

// Unregisters the codecs when the process ends.
struct Codec_registration {
  Codec_registration() {
    // Messages below fatal are dropped for the whole process, not just for this viewer's calls.
    OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
    DJDecoderRegistration::registerCodecs();
    DJEncoderRegistration::registerCodecs();
    DJLSDecoderRegistration::registerCodecs();
    DJLSEncoderRegistration::registerCodecs();
    DcmRLEDecoderRegistration::registerCodecs();
    DcmRLEEncoderRegistration::registerCodecs();
  }
  ~Codec_registration() {
    DJDecoderRegistration::cleanup();
    DJEncoderRegistration::cleanup();
    DJLSDecoderRegistration::cleanup();
    DJLSEncoderRegistration::cleanup();
    DcmRLEDecoderRegistration::cleanup();
    DcmRLEEncoderRegistration::cleanup();
  }
};

}  // namespace

void register_dicom_codecs() {
  // A function-local static is built on the first call, once even when threads race, so every
  // caller may call this freely.
  static Codec_registration registration;
  (void)registration;
}

std::unique_ptr<Dicom_image> read_dicom_image(const std::string& path, std::string& error) {
  std::shared_ptr<Dicom_file> file = Dicom_file::open(path, Dicom_file::Keep::header, error);
  if (file == nullptr) return nullptr;
  Pixel_buffer pixels;
  if (!file->decode_frame(0, pixels, error)) return nullptr;
  Dicom_image_facts facts = file->frame_facts(0);
  // Taken last, since this hands the data set over from the file that the decode and the facts
  // come from.
  std::unique_ptr<Dicom_dataset> dataset = file->take_dataset();
  return std::make_unique<Dicom_image>(std::move(pixels), std::move(facts), std::move(dataset));
}
