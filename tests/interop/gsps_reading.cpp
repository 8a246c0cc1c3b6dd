/*
 * Loads an image and a presentation state into DCMTK, attaches one to the other, and flattens the
 * state's graphic and text objects into plain records. The constructor must run its three steps in
 * order, since the image is attached to a state already read. objects() walks the layers afresh on
 * each call, and lines() formats what it returns.
 */
#include "tests/interop/gsps_reading.h"

#include <dcmtk/dcmpstat/dvpsgr.h>
#include <dcmtk/dcmpstat/dvpstx.h>
#include <gtest/gtest.h>

#include <sstream>

namespace {

const char* type_name(DVPSGraphicType type) {
  switch (type) {
    case DVPST_point:
      return "POINT";
    case DVPST_polyline:
      return "POLYLINE";
    case DVPST_interpolated:
      return "INTERPOLATED";
    case DVPST_circle:
      return "CIRCLE";
    case DVPST_ellipse:
      return "ELLIPSE";
  }
  return "?";
}

}  // namespace

Gsps_read_back::Gsps_read_back(DcmFileFormat& file, const std::string& image_path) {
  EXPECT_TRUE(image_m.loadFile(image_path.c_str()).good());
  EXPECT_TRUE(ps_m.read(*file.getDataset()).good());
  // OFFalse leaves ownership of the dataset with image_m, so the state must not outlive it.
  EXPECT_TRUE(ps_m.attachImage(image_m.getDataset(), OFFalse).good());
}

Gsps_read_back::~Gsps_read_back() { ps_m.detachImage(); }

std::vector<Gsps_object> Gsps_read_back::objects() {
  std::vector<Gsps_object> out;
  for (size_t layer = 0; layer < ps_m.getNumberOfGraphicLayers(); ++layer) {
    const std::string name = ps_m.getGraphicLayerName(layer);
    for (size_t i = 0; i < ps_m.getNumberOfGraphicObjects(layer); ++i) {
      DVPSGraphicObject* g = ps_m.getGraphicObject(layer, i);
      Gsps_object o{name, type_name(g->getGraphicType()), {}, ""};
      for (size_t p = 0; p < g->getNumberOfPoints(); ++p) {
        Float32 x = 0;
        Float32 y = 0;
        g->getPoint(p, x, y);
        o.points.insert(o.points.end(), {x, y});
      }
      out.push_back(o);
    }
    for (size_t i = 0; i < ps_m.getNumberOfTextObjects(layer); ++i) {
      DVPSTextObject* t = ps_m.getTextObject(layer, i);
      Gsps_object o{name, "text", {}, t->getText()};
      // A text without an anchor point keeps an empty list, so its line ends at "at".
      if (t->haveAnchorPoint())
        o.points = {static_cast<float>(t->getAnchorPoint_x()),
                    static_cast<float>(t->getAnchorPoint_y())};
      out.push_back(o);
    }
  }
  return out;
}

std::vector<std::string> Gsps_read_back::lines() {
  std::vector<std::string> out;
  for (const Gsps_object& o : objects()) {
    std::ostringstream line;
    line << o.layer << ": " << o.type;
    if (o.type == "text") line << " [" << o.text << "] at";
    // Testing i + 1 keeps an empty list from underflowing; {10, 12, 70, 40} prints " 10,12 70,40".
    for (std::size_t i = 0; i + 1 < o.points.size(); i += 2)
      line << " " << o.points[i] << "," << o.points[i + 1];
    out.push_back(line.str());
  }
  return out;
}
