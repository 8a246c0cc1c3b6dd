// Reading back a presentation state with DCMTK's own presentation-state
// module over the image it refers to, for checking what the exporter wrote.
#pragma once

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmpstat/dvpstat.h>

#include <string>
#include <vector>

struct Gsps_object {
  std::string layer;
  std::string type;           // POLYLINE, CIRCLE, ..., or "text"
  std::vector<float> points;  // column, row pairs; a text's anchor
  std::string text;
};

class Gsps_read_back {
 public:
  Gsps_read_back(DcmFileFormat& file, const std::string& image_path);
  Gsps_read_back(const Gsps_read_back&) = delete;
  Gsps_read_back& operator=(const Gsps_read_back&) = delete;
  ~Gsps_read_back();

  DVPresentationState& ps() { return ps_m; }
  // Layer by layer, the graphic objects and then the texts of each.
  std::vector<Gsps_object> objects();
  // "LAYER: TYPE x,y x,y" and "LAYER: text [..] at x,y" lines.
  std::vector<std::string> lines();

 private:
  DcmFileFormat image_m;
  DVPresentationState ps_m;
};
