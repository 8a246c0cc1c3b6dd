// A view's measurements as a DICOM Measurement Report (Enhanced SR, template
// TID 1500) through DCMTK's structured-report templates: the image in the
// image library, then one measurement group for each distance, angle,
// region and circle statistics overlay, tracked by an identifier and a UID
// that stay the same from one export to the next. Each group holds the
// values the overlay's label shows, exactly as the overlay computed them
// (the decimal string as close as its 16 characters allow, the exact double
// beside it), with UCUM units, inferred from the overlay's outline (SCOORD)
// on the image, and a comment telling the spacing the value is based on.
#pragma once

#include <string>
#include <vector>

class DcmFileFormat;
struct View_scene;

struct Sr_export_options {
  std::string observer;  // the person observer: the user, when known
};

// Fills `file`. False with `error` when the image cannot be referred to or
// DCMTK refuses the report; `notes` tells what the report leaves out.
bool export_measurement_report(const View_scene& scene, const Sr_export_options& options,
                               DcmFileFormat& file, std::vector<std::string>& notes,
                               std::string& error);
