// The codes a Measurement Report uses for what the overlays measure: the
// quantity and unit of an image's pixel values, the statistics drawn from
// them, which values each stored type's label shows, and the report's own
// coding scheme.
#pragma once

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmsr/dsrcodvl.h>

#include <string>

class DSRDocument;
class View_image;

// What a pixel value of the image is: attenuation in Hounsfield units for
// CT, MR signal intensity, or a pixel value; the unit from the image's
// Rescale Type where it names one; and a note of the rescale.
struct Pixel_quantity {
  DSRCodedEntryValue name;
  DSRCodedEntryValue unit;
  std::string note;
};
Pixel_quantity pixel_quantity(const View_image& image);

struct Statistic_codes {
  DSRCodedEntryValue minimum;
  DSRCodedEntryValue maximum;
  DSRCodedEntryValue mean;
  DSRCodedEntryValue deviation;
  DSRCodedEntryValue total;
  DSRCodedEntryValue pixel_count;  // a name of the report's own scheme
  DSRCodedEntryValue pixels;       // the unit of a count of pixels
};
const Statistic_codes& statistic_codes();

// The values the label of a region or circle of the stored type shows.
struct Shown_values {
  bool area = false;
  bool statistics = false;  // mean and deviation
  bool minimum_maximum = false;
  bool total_count = false;
};
Shown_values shown_values(const std::string& type);

// The procedure the report is about.
DSRCodedEntryValue imaging_procedure();

// Names the report's own coding scheme, which its pixel value and pixel
// count concepts belong to.
OFCondition add_private_coding_scheme(DSRDocument& doc);
