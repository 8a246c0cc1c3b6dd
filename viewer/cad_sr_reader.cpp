/*
 * Reads a Mammography CAD SR into a list of findings for one image, each with its marker, outline,
 * type and detail text. read_cad_sr loads and parses the file, then an Sr_walk indexes the content
 * tree and descends it from the root, handing down intent, algorithm and version. Each finding met
 * on the way gathers its child items, and its graphics then decide whether it is kept. Problems
 * with single findings become messages and reading goes on; only a file that cannot be used at all
 * gives an error and false.
 */
#include "viewer/cad_sr_reader.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmsr/dsrcodtn.h>
#include <dcmtk/dcmsr/dsrdoc.h>
#include <dcmtk/dcmsr/dsrimgtn.h>
#include <dcmtk/dcmsr/dsrnumtn.h>
#include <dcmtk/dcmsr/dsrreftn.h>
#include <dcmtk/dcmsr/dsrscotn.h>
#include <dcmtk/dcmsr/dsrtextn.h>

#include <cmath>
#include <map>
#include <optional>

#include "cad/cad_bitmap_files.h"
#include "viewer/dicom_object_file.h"

namespace {

// Deeper content trees are not followed (real CAD reports nest a few levels).
constexpr int max_depth = 32;

using Node = DSRDocumentTreeNode;

// A cursor placed on the node only looks at its neighbours; the tree is
// never changed through it.
const Node* first_child(const Node& node) {
  // The cursor is a temporary, but the node returned belongs to the document tree and stays valid
  // as long as that does. Null means there is no child.
  return DSRDocumentTreeNodeCursor(const_cast<Node*>(&node)).getChildNode();
}
const Node* next_sibling(const Node& node) {
  return DSRDocumentTreeNodeCursor(const_cast<Node*>(&node)).getNextNode();
}

bool is_concept(const Node& node, const char* value) {
  const DSRCodedEntryValue& name = node.getConceptName();
  // The scheme is compared too, because a code value has a meaning only within its scheme.
  return name.getCodeValue() == value && name.getCodingSchemeDesignator() == "DCM";
}

// DICOM text as the library's Windows-1252 bytes: UTF-8 (ISO_IR 192) is
// decoded, characters beyond Latin-1 become '?'; other repertoires are
// taken byte for byte.
std::string library_text(const OFString& text, bool utf8) {
  std::string out;
  if (!utf8) return std::string(text.c_str(), text.length());
  for (std::size_t i = 0; i < text.length();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte tells the length of the sequence. For C3 A9 it is 2: the mask 1F leaves 3, and
    // (3 << 6) | 29 hex gives E9, which is written as one byte.
    std::size_t length = lead < 0x80    ? 1
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC0 ? 2
                                        : 1;
    // A sequence cut off by the end of the text is shortened, so the loop below stays inside the
    // string.
    if (i + length > text.length()) length = text.length() - i;
    unsigned code = length == 1 ? lead : lead & (0xFFU >> (length + 1));
    for (std::size_t k = 1; k < length; ++k)
      code = (code << 6U) | (static_cast<unsigned char>(text[i + k]) & 0x3FU);
    // 80 to 9F are control codes in Unicode but mostly printable characters in Windows-1252, so
    // copying the byte would show a different character.
    out += code < 0x100 && !(code >= 0x80 && code < 0xA0) ? static_cast<char>(code) : '?';
    i += length;
  }
  return out;
}

// What the walk carries down: the intent, algorithm and version given on
// an enclosing item.
struct Context {
  // Unset means no enclosing item gave an intent, which differs from one that was given but is
  // unknown; read_finding maps both to UNKNOWN in the end.
  std::optional<Mammo_cad_overlay_rendering_intent> intent;
  std::string algorithm;
  std::string version;
};

// A code outside the three known ones yields UNKNOWN, and modify stores that over an intent
// inherited from above.
Mammo_cad_overlay_rendering_intent intent_of(const DSRCodedEntryValue& code) {
  if (code.getCodingSchemeDesignator() != "DCM") return MAMMO_CAD_RENDERING_UNKNOWN;
  if (code.getCodeValue() == "111150") return MAMMO_CAD_RENDERING_REQUIRED;
  if (code.getCodeValue() == "111151") return MAMMO_CAD_RENDERING_OPTIONAL;
  if (code.getCodeValue() == "111152") return MAMMO_CAD_NOT_FOR_RENDERING;
  return MAMMO_CAD_RENDERING_UNKNOWN;
}

struct Graphic {
  std::string concept_meaning;
  bool is_centre = false;
  std::string type;
  // Column and row alternate, as cad_outline expects.
  std::vector<float> data;
  // Empty when the item names no image that could be found.
  std::string image_uid;
};

// Collects findings from one document tree. index must run before walk, since references between
// items are resolved through the table it fills. The object keeps a reference to the result and
// pointers into the tree, so both must outlive it.
class Sr_walk {
 public:
  Sr_walk(std::string image_uid, bool utf8, Cad_sr_contents& out)
      : image_uid_m(std::move(image_uid)), utf8_m(utf8), out_m(out) {}

  void index(const Node& root) {
    // An explicit stack replaces recursion, so a very deep tree cannot exhaust the call stack.
    // Nodes below the depth limit of walk are indexed as well, as a reference may point there.
    std::vector<const Node*> stack{&root};
    while (!stack.empty()) {
      const Node* node = stack.back();
      stack.pop_back();
      nodes_m[node->getNodeID()] = node;
      for (const Node* c = first_child(*node); c != nullptr; c = next_sibling(*c))
        stack.push_back(c);
    }
  }

  // The context is passed by value: what one branch changes reaches its descendants but not its
  // siblings. The root has depth 0, so levels 0 to 32 are read.
  void walk(const Node& node, Context context, int depth) {
    if (depth > max_depth) {
      note_once(deep_noted_m, "the content tree nests deeper than " + std::to_string(max_depth) +
                                  " levels; the rest is not read");
      return;
    }
    // Runs before the loop so that a modifier applies to all children, even to those that stand
    // before it.
    modify(node, context);
    for (const Node* c = first_child(node); c != nullptr; c = next_sibling(*c)) {
      // The value type is checked because read_finding casts the node to a code node without a
      // further test. A finding is not walked further; its direct children are handled there.
      if (c->getValueType() == DSRTypes::VT_Code && is_concept(*c, "111059")) {
        read_finding(*c, context);
      } else if (first_child(*c) != nullptr) {
        walk(*c, context, depth + 1);
      }
    }
  }

 private:
  void note_once(bool& noted, const std::string& message) {
    if (!noted) out_m.messages.push_back(message);
    noted = true;
  }
  std::string text(const OFString& value) const { return library_text(value, utf8_m); }

  // The intent, algorithm and version among a node's modifiers.
  void modify(const Node& node, Context& context) const {
    // Fields without a modifier here keep their inherited value: under algorithm A version 1, an
    // item that gives only version 2 yields A version 2. Of several modifiers of one kind, the
    // last counts.
    for (const Node* c = first_child(node); c != nullptr; c = next_sibling(*c)) {
      if (const auto* code = dynamic_cast<const DSRCodeTreeNode*>(c);
          code && is_concept(*c, "111056"))
        context.intent = intent_of(*code);
      if (const auto* t = dynamic_cast<const DSRTextTreeNode*>(c)) {
        if (is_concept(*c, "111001")) context.algorithm = text(t->getValue());
        if (is_concept(*c, "111003")) context.version = text(t->getValue());
      }
    }
  }

  // The SOP Instance UID of the image a coordinate item is selected from.
  std::string image_of(const Node& scoord) const {
    for (const Node* c = first_child(scoord); c != nullptr; c = next_sibling(*c)) {
      const Node* target = c;
      if (const auto* ref = dynamic_cast<const DSRByReferenceTreeNode*>(c)) {
        const auto it = nodes_m.find(ref->getReferencedNodeID());
        // An unknown reference gives null; the cast below then gives null too, and the search goes
        // on with the next child.
        target = it != nodes_m.end() ? it->second : nullptr;
      }
      if (const auto* image = dynamic_cast<const DSRImageTreeNode*>(target))
        return image->getSOPInstanceUID().c_str();
    }
    return {};
  }

  std::string item_text(const Node& node) const {
    // Makes one line for the details, such as "Size: 12 mm" for a number with its unit. Kinds of
    // item without a case here show their type name in parentheses.
    std::string line = text(node.getConceptName().getCodeMeaning()) + ": ";
    if (const auto* code = dynamic_cast<const DSRCodeTreeNode*>(&node))
      return line + text(code->getCodeMeaning());
    if (const auto* t = dynamic_cast<const DSRTextTreeNode*>(&node))
      return line + text(t->getValue());
    if (const auto* num = dynamic_cast<const DSRNumTreeNode*>(&node))
      return line + num->getNumericValue().c_str() + " " +
             text(num->getMeasurementUnit().getCodeValue());
    return line + "(" + DSRTypes::valueTypeToReadableName(node.getValueType()) + ")";
  }

  void read_finding(const Node& node, Context context) {
    const auto& code = static_cast<const DSRCodeTreeNode&>(node);
    Cad_sr_finding f;
    // Counted before the limit is tested, so the total includes the findings that are dropped and
    // the numbers in messages follow document order.
    f.number = ++out_m.findings_in_document;
    f.kind_text = text(code.getCodeMeaning());
    f.type = cad_finding_type(code.getCodeValue().c_str(), code.getCodingSchemeDesignator().c_str(),
                              f.kind_text);
    const std::string name = "finding " + std::to_string(f.number) + " (" + f.kind_text + ")";
    if (out_m.findings.size() >= max_cad_sr_findings) {
      note_once(many_noted_m, "more than " + std::to_string(max_cad_sr_findings) +
                                  " findings: the rest are not shown");
      return;
    }
    // The finding's own modifiers take precedence over the inherited ones; the context is a copy,
    // so the next finding does not see them.
    modify(node, context);
    std::vector<std::string> details{"Finding: " + f.kind_text + " (" +
                                     code.getCodeValue().c_str() + ", " +
                                     code.getCodingSchemeDesignator().c_str() + ")"};
    std::vector<Graphic> graphics;
    for (const Node* c = first_child(node); c != nullptr; c = next_sibling(*c)) {
      // These were already read by modify and reach the finding as fields of their own.
      if (is_concept(*c, "111056") || is_concept(*c, "111001") || is_concept(*c, "111003"))
        continue;
      if (const auto* scoord = dynamic_cast<const DSRSCoordTreeNode*>(c)) {
        Graphic g{text(c->getConceptName().getCodeMeaning()),
                  is_concept(*c, "111010"),
                  DSRTypes::graphicTypeToEnumeratedValue(scoord->getGraphicType()),
                  {},
                  image_of(*c)};
        const DSRGraphicDataList& list =
            const_cast<DSRSCoordTreeNode*>(scoord)->getGraphicDataList();
        // One point beyond the limit is copied on purpose: cad_outline then sees too many and
        // refuses the item, where a cut at the limit would pass for a complete shape. Longer lists
        // cost no more memory than that.
        const std::size_t n = std::min(list.getNumberOfItems(), max_cad_graphic_points + 1);
        // Items of a DCMTK list are numbered from 1.
        for (std::size_t i = 1; i <= n; ++i) {
          g.data.push_back(list.getItem(i).Column);
          g.data.push_back(list.getItem(i).Row);
        }
        graphics.push_back(std::move(g));
      } else if (c->getValueType() == DSRTypes::VT_SCoord3D) {
        out_m.messages.push_back(name + ": 3-D coordinates (SCOORD3D) are not shown");
        details.push_back(item_text(*c) + " not shown");
      } else if (const auto* num = dynamic_cast<const DSRNumTreeNode*>(c);
                 num && is_concept(*c, "111012")) {
        // Text that is not a number gives 0. The clamp keeps lround and the cast to int in range,
        // and 87.5 becomes 88; the details line shows the value as written in the file.
        const double certainty = std::atof(num->getNumericValue().c_str());
        if (std::isfinite(certainty))
          f.value = static_cast<int>(std::lround(std::clamp(certainty, -1e6, 1e6)));
        details.push_back("Certainty of Finding: " + std::string(num->getNumericValue().c_str()) +
                          " %");
      } else {
        details.push_back(item_text(*c));
      }
    }
    f.intent = context.intent.value_or(MAMMO_CAD_RENDERING_UNKNOWN);
    f.algorithm = context.algorithm;
    f.version = context.version;
    // Without a place on the image the finding is dropped here, after place_graphics has left a
    // message; its number stays used.
    if (!place_graphics(f, graphics, name, details)) return;
    details.push_back("CAD SR " + out_m.sop_instance_uid + ", finding " + std::to_string(f.number));
    for (const std::string& line : details) f.details += (f.details.empty() ? "" : "\n") + line;
    out_m.findings.push_back(std::move(f));
  }

  // The marker and the outline from the graphic data on the image shown.
  bool place_graphics(Cad_sr_finding& f, const std::vector<Graphic>& graphics,
                      const std::string& name, std::vector<std::string>& details) {
    bool has_centre = false;
    std::string elsewhere;
    for (const Graphic& g : graphics) {
      // An empty image_uid_m switches this test off, and graphics of all images are taken.
      // Otherwise an item that names no image is skipped too.
      if (!image_uid_m.empty() && g.image_uid != image_uid_m) {
        elsewhere = g.image_uid.empty() ? "no image" : "image " + g.image_uid;
        continue;
      }
      std::string why;
      std::string note;
      std::optional<Cad_outline> outline = cad_outline(g.type, g.data, why, note);
      if (!outline) {
        out_m.messages.push_back(name + ": its " + g.concept_meaning + " is a " + why +
                                 "; not shown");
        details.push_back(g.concept_meaning + " " + g.type + " not shown: " + why);
        continue;
      }
      if (!note.empty()) details.push_back(g.concept_meaning + ": " + note);
      // Only the first Center that is a single point becomes the marker. A further one, or one
      // with several points, is treated as an outline below.
      if (g.is_centre && !has_centre && outline->points.size() == 1) {
        f.origin = outline->points.front();
        has_centre = true;
      } else if (f.outline.empty()) {
        // The first usable outline is kept; later ones are only mentioned in the details.
        f.outline = std::move(*outline);
      } else {
        details.push_back(g.concept_meaning + " " + g.type + " not shown: one outline a finding");
      }
    }
    // A marker or an outline alone is enough. With neither, a graphic on another image explains
    // the loss better than missing data, so it is reported first.
    if (!has_centre && f.outline.empty()) {
      if (!elsewhere.empty()) {
        out_m.messages.push_back(name + " lies on another image (" + elsewhere +
                                 "), not on the one shown; not shown");
      } else {
        out_m.messages.push_back(
            name +
            (graphics.empty() ? " has no graphic data" : " has no graphic data this viewer shows") +
            "; not shown");
      }
      return false;
    }
    if (!has_centre) {
      // The marker needs a position even without a Center. An outline exists at this point, as the
      // test above returned otherwise.
      f.origin = f.outline.middle();
      details.push_back("Marker at the middle of the outline: the finding has no Center");
    }
    return true;
  }

  std::string image_uid_m;
  bool utf8_m;
  Cad_sr_contents& out_m;
  // Nodes by their id, for by-reference items; the nodes belong to the document.
  std::map<std::size_t, const Node*> nodes_m;
  bool deep_noted_m = false;
  bool many_noted_m = false;
};

// part must be in lower case, as only text is converted.
bool lower_contains(std::string text, const char* part) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text.find(part) != std::string::npos;
}

}  // namespace

Mammo_cad_icon_overlay_type cad_finding_type(const std::string& value, const std::string& scheme,
                                             const std::string& meaning) {
  struct Known {
    const char* value;
    const char* scheme;
    Mammo_cad_icon_overlay_type type;
  };
  static constexpr Known known[] = {
      {"4147007", "SCT", MAMMO_CAD_DENSITY},
      {"M-03010", "SRT", MAMMO_CAD_DENSITY},
      {"129770007", "SCT", MAMMO_CAD_CALCIFICATION},
      {"F-01776", "SRT", MAMMO_CAD_CALCIFICATION},
      {"129769006", "SCT", MAMMO_CAD_CALCIFICATION_CLUSTER},
      {"F-01775", "SRT", MAMMO_CAD_CALCIFICATION_CLUSTER},
  };
  // An exact code decides first; the meaning is searched only for codes not in the table. There
  // "calcif" is tested before "density", so "calcified density" counts as a calcification.
  for (const Known& k : known)
    if (value == k.value && scheme == k.scheme) return k.type;
  if (lower_contains(meaning, "calcif")) {
    return lower_contains(meaning, "cluster") ? MAMMO_CAD_CALCIFICATION_CLUSTER
                                              : MAMMO_CAD_CALCIFICATION;
  }
  if (lower_contains(meaning, "mass") || lower_contains(meaning, "density"))
    return MAMMO_CAD_DENSITY;
  return MAMMO_CAD_UNDEFINED;
}

// Makes a name from the manufacturer's text by replacing other characters with an underscore. A
// dot stays only after a character that is not a dot, so the name has no leading dot and no two in
// a row: "a..b" becomes "a._b". If the result is still not valid, the name is empty.
std::string cad_library_of_manufacturer(const std::string& manufacturer) {
  std::string name;
  for (const char c : manufacturer.substr(0, max_cad_library_name)) {
    const bool plain = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' ||
                       (c == '.' && !name.empty() && name.back() != '.');
    name += plain ? c : '_';
  }
  return is_valid_cad_library_name(name) ? name : std::string();
}

bool read_cad_sr(const std::string& path, const std::string& image_uid, Cad_sr_contents& contents,
                 std::string& error) {
  // Clears what an earlier call left, so after a failure the caller does not see old findings.
  contents = Cad_sr_contents{};
  DcmFileFormat file;
  std::string damage;
  if (!load_dicom_object(path, max_cad_sr_file_size, "CAD SR", file, damage, error)) return false;
  DcmDataset* ds = file.getDataset();
  OFString sop_class;
  if (ds == nullptr || ds->findAndGetOFString(DCM_SOPClassUID, sop_class).bad()) {
    error = path + ": not a DICOM file" + (damage.empty() ? "" : " (" + damage + ")");
    return false;
  }
  if (sop_class != mammography_cad_sr_class) {
    error = path + ": not a Mammography CAD SR (SOP Class " + sop_class.c_str() + ")";
    return false;
  }
  // Loading can succeed with damage noted; what could be read is still used and the caller is
  // told.
  if (!damage.empty())
    contents.messages.push_back(path + " is damaged or cut short (" + damage +
                                "); the findings read before the damage are shown");
  DSRDocument doc;
  // These flags make the parser tolerate unknown or disallowed relationships and skip invalid
  // items, so one bad item does not cost the whole report.
  const size_t flags = DSRTypes::RF_acceptUnknownRelationshipType |
                       DSRTypes::RF_ignoreRelationshipConstraints |
                       DSRTypes::RF_ignoreContentItemErrors | DSRTypes::RF_skipInvalidContentItems;
  const OFCondition read = doc.read(*ds, flags);
  DSRDocumentTreeNodeCursor cursor;
  // The presence of a root node decides, not the read status: a failed read that left a tree is
  // still walked, with a message.
  if (!doc.getTree().getCursorToRootNode(cursor) || cursor.getNode() == nullptr) {
    error = path + ": the CAD SR has no content (" + read.text() + ")";
    return false;
  }
  if (read.bad())
    contents.messages.push_back(path + ": " + read.text() + "; reading what it holds");
  OFString value;
  OFString charset;
  // The attribute can hold several values, so all are fetched as one string and searched.
  ds->findAndGetOFStringArray(DCM_SpecificCharacterSet, charset);
  const bool utf8 = charset.find("ISO_IR 192") != OFString_npos;
  if (ds->findAndGetOFString(DCM_Manufacturer, value).good())
    contents.manufacturer = library_text(value, utf8);
  contents.library = cad_library_of_manufacturer(contents.manufacturer);
  if (ds->findAndGetOFString(DCM_SOPInstanceUID, value).good())
    contents.sop_instance_uid = value.c_str();

  // The walk stores pointers into doc, which is declared earlier and so is destroyed later.
  Sr_walk walk(image_uid, utf8, contents);
  walk.index(*cursor.getNode());
  walk.walk(*cursor.getNode(), Context{}, 0);
  // Not an error: the call still succeeds, with an empty list.
  if (contents.findings_in_document == 0)
    contents.messages.push_back(path + ": no single-image findings");
  return true;
}
