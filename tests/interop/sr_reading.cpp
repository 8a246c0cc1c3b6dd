/*
 * Walks the content tree of a structured report once, in document order, and flattens it into a
 * list of measurement groups. Nesting is not tracked: an item goes to the latest group, and a
 * derivation, outline or image to the latest number in it, so each container or number has to come
 * before what belongs to it. Items that come before the first group are ignored.
 */
#include "tests/interop/sr_reading.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmsr/dsrdoc.h>
#include <gtest/gtest.h>

std::vector<Sr_group> measurement_groups(DcmFileFormat& file) {
  DSRDocument doc;
  EXPECT_TRUE(doc.read(*file.getDataset()).good());
  std::vector<Sr_group> groups;
  DSRDocumentTree& tree = doc.getTree();
  // gotoRoot() gives 0 for an empty tree. Returning here keeps the loop below from asking for a
  // current item that does not exist.
  if (tree.gotoRoot() == 0) return groups;
  do {
    const DSRContentItem& item = tree.getCurrentContentItem();
    const DSRCodedEntryValue& name = item.getConceptName();
    const std::string code = name.getCodeValue().c_str();
    switch (item.getValueType()) {
      case DSRTypes::VT_Container:
        if (code == "125007") groups.emplace_back();  // Measurement Group
        break;
      case DSRTypes::VT_Text:
        if (groups.empty()) break;
        // Items are told apart by code value alone; the coding scheme is not compared.
        if (code == "112039") groups.back().tracking_id = item.getStringValue().c_str();
        if (code == "121106") groups.back().comments.push_back(item.getStringValue().c_str());
        break;
      case DSRTypes::VT_UIDRef:
        if (!groups.empty() && code == "112040")
          groups.back().tracking_uid = item.getStringValue().c_str();
        break;
      case DSRTypes::VT_Num: {
        if (groups.empty()) break;
        Sr_measurement m;
        m.name = name.getCodeMeaning().c_str();
        DSRNumericMeasurementValue number;
        item.getNumericValue(number);
        m.text = number.getNumericValue().c_str();
        Float64 fd = 0.0;
        // The value stays unset unless the item holds a floating-point representation, which keeps
        // an unknown measurement distinct from a measured 0.
        if (number.getFloatingPointRepresentation(fd).good()) m.value = fd;
        m.unit = number.getMeasurementUnit().getCodeValue().c_str();
        // Stored at once, so that the derivation, outline and image items that follow find this
        // measurement as the last one.
        groups.back().measurements.push_back(m);
        break;
      }
      case DSRTypes::VT_Code:
        if (!groups.empty() && !groups.back().measurements.empty() && code == "121401")
          groups.back().measurements.back().derivation =
              item.getCodeValue().getCodeMeaning().c_str();
        break;
      case DSRTypes::VT_SCoord: {
        if (groups.empty() || groups.back().measurements.empty()) break;
        Sr_measurement& m = groups.back().measurements.back();
        DSRSpatialCoordinatesValue s;
        item.getSpatialCoordinates(s);
        m.outline_types.push_back(DSRTypes::graphicTypeToEnumeratedValue(s.getGraphicType()));
        std::vector<double> points;
        const DSRGraphicDataList& data = s.getGraphicDataList();
        // DCMTK's graphic data list counts from 1, hence the start and the inclusive end. Each
        // point adds two numbers, column before row, so a circle gives four.
        for (size_t i = 1; i <= data.getNumberOfItems(); ++i) {
          points.push_back(data.getItem(i).Column);
          points.push_back(data.getItem(i).Row);
        }
        m.outlines.push_back(points);
        break;
      }
      case DSRTypes::VT_Image:
        // A later image item of the same measurement overwrites the earlier one.
        if (!groups.empty() && !groups.back().measurements.empty())
          groups.back().measurements.back().referenced_image =
              item.getImageReference().getSOPInstanceUID().c_str();
        break;
      default:
        break;
    }
  } while (tree.iterate() != 0);
  return groups;
}
