// The image a Structured Report or presentation state refers to, as DCMTK's
// writers take it: a data set holding the image's patient, study, series,
// frame of reference, equipment and image attributes, copied from its header
// through the viewer's attribute access, optionally with its decoded grey
// pixels (the presentation-state module needs an image to attach).
#pragma once

#include <string>

class DcmDataset;
class View_image;

// What identifies the image in references.
struct Image_identity {
  std::string sop_class_uid;
  std::string sop_instance_uid;
  std::string study_instance_uid;
  std::string series_instance_uid;
  int frame_number = 0;  // 1-based frame of a multi-frame file; 0 for a single frame
  int columns = 0;
  int rows = 0;
};

Image_identity image_identity(const View_image& image);

// Fills `dataset` (which should be empty), its texts converted to UTF-8.
// False with `error` when the image lacks what any reference needs (SOP
// Class and Instance UID, Study Instance UID), when its texts are in a
// character set that cannot be converted or, with pixels, when they cannot
// be decoded or are not grey values of 8 or 16 bits.
bool make_image_dataset(const View_image& image, bool with_pixels, DcmDataset& dataset,
                        std::string& error);
