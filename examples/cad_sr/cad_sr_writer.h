// Writes Mammography CAD SR documents (SOP Class 1.2.840.10008.5.1.4.1.1.88.50)
// with DCMTK's structured-report module: the document root of a CAD report,
// its processing summary, one individual impression per single-image
// finding (kind, rendering intent, algorithm name and version, certainty,
// centre and outline on an image of the library) and the image library.
// The example document of examples/ and the files of the reader's tests
// are made with it; UIDs, dates and times are fixed, so the same
// description always gives the same file.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct Cad_sr_code {
  std::string value;
  std::string scheme;
  std::string meaning;
};

// One spatial coordinate item: "Center" or "Outline" (or any other concept_name
// meaning of the DCM scheme given with `concept_value`), a graphic type
// ("POINT", "MULTIPOINT", "POLYLINE", "CIRCLE", "ELLIPSE") and column/row
// pairs in image pixels (0.0\0.0 is the upper-left corner of the image).
struct Cad_sr_graphic {
  Cad_sr_code concept_name{"111010", "DCM", "Center"};
  std::string graphic_type = "POINT";
  std::vector<float> data;
  std::string image_uid;  // "": the document's image
};

struct Cad_sr_finding_plan {
  Cad_sr_code kind;
  int rendering_intent = 0;  // 0 required, 1 optional, 2 not for presentation
  std::string algorithm = "liboverlay example detector";
  std::string version = "1.0";
  std::optional<double> certainty;  // percent
  std::vector<Cad_sr_graphic> graphics;
};

struct Cad_sr_document_plan {
  std::string manufacturer = "liboverlay-example-cad";
  // The image the findings lie on (its SOP Class, Instance and Study).
  std::string image_class_uid = "1.2.840.10008.5.1.4.1.1.1.2";
  std::string image_instance_uid;
  std::string study_uid;
  std::string image_series_uid;
  std::string patient_name = "Synthetic^Phantom";
  std::string patient_id = "PHANTOM-0001";
  std::string laterality = "L";
  std::string series_uid = "2.25.301234567890123456789012345678901240";
  std::string instance_uid = "2.25.301234567890123456789012345678901241";
  std::vector<Cad_sr_finding_plan> findings;
};

// The codes of the findings' kinds and the rendering intents.
namespace cad_sr_codes {
inline const Cad_sr_code mass{"4147007", "SCT", "Mass"};
inline const Cad_sr_code calcification_cluster{"129769006", "SCT", "Calcification Cluster"};
inline const Cad_sr_code individual_calcification{"129770007", "SCT", "Individual Calcification"};
inline const Cad_sr_code center{"111010", "DCM", "Center"};
inline const Cad_sr_code outline{"111041", "DCM", "Outline"};
}  // namespace cad_sr_codes

// The example: four findings on the built-in synthetic mammogram.
Cad_sr_document_plan example_cad_sr();

// False with `error` naming the file when it cannot be made.
bool write_cad_sr(const Cad_sr_document_plan& plan, const std::string& path, std::string& error);
