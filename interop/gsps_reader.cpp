/*
 * Walks the sequences of a DICOM data set with DCMTK and gathers into Gsps_contents what applies
 * to one image. read_gsps_file loads the file and hands its data set to read_gsps, which checks
 * the class and the references first, then converts the texts to UTF-8 in place, and after that
 * reads the display settings and the annotations. Gsps_walk and display() both ask applies()
 * whether an item concerns the image. What cannot be used becomes a message in the contents,
 * whereas a false return carries an error and means that nothing is to be imported.
 */
#include "interop/gsps_reader.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <cmath>

#include "viewer/dicom_object_file.h"
#include "viewer/text_encoding.h"

namespace {

// read_gsps compares the whole UID, so presentation states of other classes, such as the colour
// ones, are refused.
constexpr const char* gsps_class = "1.2.840.10008.5.1.4.1.1.11.1";

std::string text_of(DcmItem& item, const DcmTagKey& key) {
  OFString value;
  // An absent element and an empty one both give an empty string, so callers need one test only.
  if (item.findAndGetOFString(key, value).bad()) return {};
  return value.c_str();
}

// The items of a sequence of `item` (none when absent or of another kind).
std::vector<DcmItem*> items_of(DcmItem& item, const DcmTagKey& key) {
  // The pointers belong to the data set and hold only as long as it does.
  std::vector<DcmItem*> items;
  DcmSequenceOfItems* sequence = nullptr;
  if (item.findAndGetSequence(key, sequence).bad() || sequence == nullptr) return items;
  for (unsigned long i = 0; i < sequence->card(); ++i)
    if (DcmItem* it = sequence->getItem(i)) items.push_back(it);
  return items;
}

// Whether a Referenced Image Sequence item names the image (and its frame).
bool names_image(DcmItem& reference, const Image_identity& image) {
  if (text_of(reference, DCM_ReferencedSOPInstanceUID) != image.sop_instance_uid) return false;
  DcmElement* frames = nullptr;
  // The frame matters only when both sides give one: an image without a frame number, or a
  // reference that lists no frames, matches by its UID alone.
  if (image.frame_number <= 0 ||
      reference.findAndGetElement(DCM_ReferencedFrameNumber, frames).bad() || frames == nullptr ||
      frames->getVM() == 0)
    return true;
  for (unsigned long i = 0; i < frames->getVM(); ++i) {
    Sint32 frame = 0;
    if (reference.findAndGetSint32(DCM_ReferencedFrameNumber, frame, i).good() &&
        frame == image.frame_number)
      return true;
  }
  return false;
}

// An item without a Referenced Image Sequence applies to every image of the
// presentation state; one with it, to those it names.
bool applies(DcmItem& item, const Image_identity& image) {
  DcmSequenceOfItems* sequence = nullptr;
  // A sequence that is present but has no items is not the same as an absent one: it names no
  // image, so the item applies to none.
  if (item.findAndGetSequence(DCM_ReferencedImageSequence, sequence).bad() || sequence == nullptr)
    return true;
  for (DcmItem* reference : items_of(item, DCM_ReferencedImageSequence))
    if (names_image(*reference, image)) return true;
  return false;
}

// UTF-8 text as Windows-1252, a character without a byte there as '?'.
std::string windows1252_of(const std::string& utf8, bool& replaced) {
  std::string out;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    // The lead byte tells how many bytes the character takes: 0xc3 gives 2, 0xe2 gives 3. This way
    // a character that cannot be shown yields one '?' and not one for each byte.
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
    length = std::min(length, utf8.size() - at);
    std::string one;
    std::string why;
    if (utf8_to_windows1252(std::string_view(utf8).substr(at, length), one, why)) {
      out += one;
    } else {
      out += '?';
      replaced = true;
    }
    at += length;
  }
  return out;
}

// Looks at a pair, so the caller must have made sure that i + 1 lies within the array.
bool finite_position(const Float32* data, unsigned long i) {
  return std::isfinite(data[i]) && std::isfinite(data[i + 1]);
}

// Goes through the annotation items once and keeps the counters used in the messages. It holds
// references only, so the image and the contents must outlive it.
class Gsps_walk {
 public:
  Gsps_walk(const Image_identity& image, Gsps_contents& contents)
      : image_m(image), out_m(contents) {}

  void annotations(DcmItem& dataset, bool texts_readable) {
    int item_number = 0;
    for (DcmItem* item : items_of(dataset, DCM_GraphicAnnotationSequence)) {
      // Counted before applies() is asked, as the objects below are counted for other images too,
      // so that the numbers give the place in the file.
      ++item_number;
      const std::string layer = text_of(*item, DCM_GraphicLayer);
      const bool here = applies(*item, image_m);
      for (DcmItem* object : items_of(*item, DCM_GraphicObjectSequence)) {
        ++graphic_number_m;
        if (here)
          graphic(*object, layer, item_number);
        else
          ++other_image_m;
      }
      for (DcmItem* object : items_of(*item, DCM_TextObjectSequence)) {
        ++text_number_m;
        if (!here) {
          ++other_image_m;
        } else if (!texts_readable) {
          note("text object " + std::to_string(text_number_m) +
               ": its character set cannot be read; left out");
        } else {
          text(*object, layer, item_number);
        }
      }
    }
    // One total for all of them, since a state for a long series would otherwise give a message
    // for each object.
    if (other_image_m > 0)
      note(std::to_string(other_image_m) +
           " graphic or text object(s) belong to other images of the presentation state; left "
           "out");
  }

 private:
  bool room() {
    // Graphics and texts share one limit, and objects left out for other reasons do not count
    // towards it.
    if (out_m.graphics.size() + out_m.texts.size() < max_gsps_objects) return true;
    if (!full_noted_m)
      note("more than " + std::to_string(max_gsps_objects) + " objects; the rest left out");
    full_noted_m = true;
    return false;
  }

  void note(std::string text) { out_m.messages.push_back(std::move(text)); }

  void graphic(DcmItem& object, const std::string& layer, int item) {
    if (!room()) return;
    Gsps_graphic g;
    g.number = graphic_number_m;
    g.item = item;
    g.layer = layer;
    g.type = text_of(object, DCM_GraphicType);
    g.filled = text_of(object, DCM_GraphicFilled) == "Y";
    const std::string what = "graphic object " + std::to_string(g.number) + " (" +
                             (g.type.empty() ? "no type" : g.type) + ")";
    const std::string units = text_of(object, DCM_GraphicAnnotationUnits);
    if (units != "PIXEL") {
      note(what + ": in " + (units.empty() ? "no" : units) + " units, not image pixels; left out");
      return;
    }
    Uint16 dimensions = 2;
    if (object.findAndGetUint16(DCM_GraphicDimensions, dimensions).good() && dimensions != 2) {
      note(what + ": of " + std::to_string(dimensions) + " dimensions; left out");
      return;
    }
    const Float32* data = nullptr;
    unsigned long count = 0;
    if (object.findAndGetFloat32Array(DCM_GraphicData, data, &count).bad() || data == nullptr ||
        count < 2) {
      note(what + ": without graphic data; left out");
      return;
    }
    Uint16 stated = 0;
    // count is in values, not points: 7 values hold 3 points, and the odd last value is passed
    // over by the loop below.
    if (object.findAndGetUint16(DCM_NumberOfGraphicPoints, stated).good() && stated != count / 2)
      note(what + ": holds " + std::to_string(count / 2) + " points, not the " +
           std::to_string(stated) + " it states; the points it holds are read");
    if (count / 2 > max_gsps_points) {
      note(what + ": more than " + std::to_string(max_gsps_points) + " points; left out");
      return;
    }
    for (unsigned long i = 0; i + 1 < count; i += 2) {
      // One bad point drops the whole object, as the rest would form another shape, and figures
      // need finite positions to become pixels.
      if (!finite_position(data, i)) {
        note(what + ": a point that is no number; left out");
        return;
      }
      g.points.push_back({data[i], data[i + 1]});
    }
    out_m.graphics.push_back(std::move(g));
  }

  void text(DcmItem& object, const std::string& layer, int item) {
    if (!room()) return;
    Gsps_text t;
    t.number = text_number_m;
    t.item = item;
    t.layer = layer;
    const std::string what = "text object " + std::to_string(t.number);
    OFString value;
    // A failed call leaves the value empty, and such a text is left out further down.
    object.findAndGetOFStringArray(DCM_UnformattedTextValue, value);
    bool replaced = false;
    t.text = windows1252_of(value.c_str(), replaced);
    if (replaced) note(what + ": characters Windows-1252 has no form for are shown as ?");
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < t.text.size(); ++i) {
      // The limit is on UTF-8 bytes while the text is held in Windows-1252, where each character
      // is one byte, so each is converted to learn its size. With 600 letters of two bytes each
      // the 513th brings the sum to 1026, and resize keeps the 512 before it.
      bytes += windows1252_to_utf8(std::string_view(t.text).substr(i, 1)).size();
      if (bytes > max_gsps_text) {
        t.text.resize(i);
        note(what + ": longer than " + std::to_string(max_gsps_text) + " bytes; cut");
        break;
      }
    }
    const Float32* data = nullptr;
    unsigned long count = 0;
    // The anchor point wins over the bounding box, and either must be in image pixels with two
    // finite values.
    if (text_of(object, DCM_AnchorPointAnnotationUnits) == "PIXEL" &&
        object.findAndGetFloat32Array(DCM_AnchorPoint, data, &count).good() && count >= 2 &&
        finite_position(data, 0)) {
      t.anchor = Gsps_position{data[0], data[1]};
    } else if (text_of(object, DCM_BoundingBoxAnnotationUnits) == "PIXEL" &&
               object.findAndGetFloat32Array(DCM_BoundingBoxTopLeftHandCorner, data, &count)
                   .good() &&
               count >= 2 && finite_position(data, 0)) {
      t.anchor = Gsps_position{data[0], data[1]};
    } else {
      note(what + ": no anchor or bounding box in image pixels; left out");
      return;
    }
    if (t.text.empty()) {
      note(what + ": without text; left out");
      return;
    }
    out_m.texts.push_back(std::move(t));
  }

  const Image_identity& image_m;
  Gsps_contents& out_m;
  int graphic_number_m = 0;
  int text_number_m = 0;
  int other_image_m = 0;
  bool full_noted_m = false;
};

// The images the presentation state refers to, and whether `image` is one.
bool refers_to(DcmItem& dataset, const Image_identity& image, std::string& named) {
  bool found = false;
  for (DcmItem* series : items_of(dataset, DCM_ReferencedSeriesSequence))
    for (DcmItem* reference : items_of(*series, DCM_ReferencedImageSequence)) {
      // No early end here, since the names are gathered for the error message that read_gsps gives
      // when none matches.
      if (names_image(*reference, image)) found = true;
      if (named.size() < 200)
        named += (named.empty() ? "" : ", ") + text_of(*reference, DCM_ReferencedSOPInstanceUID);
    }
  return found;
}

void display(DcmItem& dataset, const Image_identity& image, Gsps_contents& out) {
  for (DcmItem* item : items_of(dataset, DCM_DisplayedAreaSelectionSequence)) {
    if (!applies(*item, image)) continue;
    Sint32 v[4] = {0, 0, 0, 0};
    const bool all =
        item->findAndGetSint32(DCM_DisplayedAreaTopLeftHandCorner, v[0], 0).good() &&
        item->findAndGetSint32(DCM_DisplayedAreaTopLeftHandCorner, v[1], 1).good() &&
        item->findAndGetSint32(DCM_DisplayedAreaBottomRightHandCorner, v[2], 0).good() &&
        item->findAndGetSint32(DCM_DisplayedAreaBottomRightHandCorner, v[3], 1).good();
    if (all)
      out.area = Gsps_area{v[0], v[1], v[2], v[3]};
    else
      out.messages.push_back("the displayed area is incomplete; the view shows the whole image");
    // Only the first item that applies counts; later ones are not looked at.
    break;
  }
  Uint16 rotation = 0;
  if (dataset.findAndGetUint16(DCM_ImageRotation, rotation).good()) out.rotation = rotation;
  out.flip = text_of(dataset, DCM_ImageHorizontalFlip) == "Y";
  for (DcmItem* item : items_of(dataset, DCM_SoftcopyVOILUTSequence)) {
    if (!applies(*item, image)) continue;
    Float64 center = 0.0;
    Float64 width = 0.0;
    // Both values are set together or not at all. An item that holds a lookup table instead of a
    // window lacks them and ends in the message.
    if (item->findAndGetFloat64(DCM_WindowCenter, center).good() &&
        item->findAndGetFloat64(DCM_WindowWidth, width).good() && std::isfinite(center) &&
        std::isfinite(width) && width >= 1.0) {
      out.window_center = center;
      out.window_width = width;
    } else {
      out.messages.push_back(
          "the VOI of the presentation state is no window; the image keeps its own");
    }
    break;
  }
}

// What a presentation state may hold that no overlay shows.
void note_unshown(DcmItem& dataset, Gsps_contents& out) {
  if (dataset.tagExists(DCM_ShutterShape))
    out.messages.push_back("its display shutter is not shown");
  if (dataset.tagExists(DcmTagKey(0x6000, 0x3000)))
    out.messages.push_back("its overlay planes are not shown");
  if (dataset.tagExists(DcmTagKey(0x0070, 0x0209)))
    out.messages.push_back("its compound graphics have no overlay type; left out");
}

}  // namespace

bool read_gsps(DcmItem& dataset, const Image_identity& image, Gsps_contents& contents,
               std::string& error) {
  contents = Gsps_contents{};
  const std::string sop_class = text_of(dataset, DCM_SOPClassUID);
  if (sop_class != gsps_class) {
    error = sop_class.empty()
                ? "no DICOM object with a SOP Class"
                : "not a Grayscale Softcopy Presentation State (SOP Class " + sop_class + ")";
    return false;
  }
  contents.sop_instance_uid = text_of(dataset, DCM_SOPInstanceUID);
  std::string named;
  // Comes before the settings and objects are read, so that a state for other images gives an
  // error and not a list of messages.
  if (!refers_to(dataset, image, named)) {
    error = "the presentation state refers to " +
            (named.empty() ? std::string("no image") : "the image(s) " + named) +
            ", not to this view's image " + image.sop_instance_uid + "; nothing imported";
    return false;
  }
  // Must be fetched before the conversion, which rewrites this element of the data set along with
  // the texts.
  const std::string charset = text_of(dataset, DCM_SpecificCharacterSet);
  // A failure here costs only the texts: the graphics and display settings are still read.
  const bool texts_readable = dataset.convertToUTF8().good();
  if (!texts_readable)
    contents.messages.push_back("texts in the character set \"" + charset + "\" cannot be read");
  display(dataset, image, contents);
  Gsps_walk(image, contents).annotations(dataset, texts_readable);
  note_unshown(dataset, contents);
  return true;
}

bool read_gsps_file(const std::string& path, const Image_identity& image, Gsps_contents& contents,
                    std::string& error) {
  DcmFileFormat file;
  std::string damage;
  // damage may be set although loading succeeds; it is then reported with the contents or added to
  // the error.
  if (!load_dicom_object(path, max_gsps_file_size, "presentation state", file, damage, error))
    return false;
  DcmDataset* dataset = file.getDataset();
  if (dataset == nullptr || !read_gsps(*dataset, image, contents, error)) {
    error = path + ": " + (dataset == nullptr ? "no data set" : error) +
            (damage.empty() ? "" : " (" + damage + ")");
    return false;
  }
  // Put in front of the other messages, because it explains why objects may be missing.
  if (!damage.empty())
    contents.messages.insert(contents.messages.begin(),
                             path + " is damaged or cut short (" + damage +
                                 "); what was read before the damage is imported");
  return true;
}
