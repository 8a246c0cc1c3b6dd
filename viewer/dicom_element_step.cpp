/*
 * Turns the bytes at the current stream position into one step of a data set walk: a value read
 * and kept, a sequence to descend into, an item end, or a stop. read_item_element parses the
 * header, lets DCMTK's factory pick the element class, and reads the value only when there is
 * nothing to descend into. Private creators and elements kept in the item decide how later tags
 * are typed, so the elements of one item have to be read in stream order with the same probe. A
 * step starts out as parser_stops, so an early return ends the walk.
 */
#include "viewer/dicom_element_step.h"

#include <dcmtk/dcmdata/dcistrma.h>
#include <dcmtk/dcmdata/dcswap.h>
#include <dcmtk/dcmdata/dctk.h>

#include <cstring>

namespace {

struct Element_header {
  DcmTag tag;
  Uint32 length = 0;
};

// The bytes are read raw and swapped in place when the stream's order differs from the host's. A
// short read may already have moved the stream, so callers give up instead of retrying.
bool read_u16(DcmInputStream& in, E_ByteOrder order, Uint16& value) {
  if (in.read(&value, 2) != 2) return false;
  swapIfNecessary(gLocalByteOrder, order, &value, 2, 2);
  return true;
}

bool read_u32(DcmInputStream& in, E_ByteOrder order, Uint32& value) {
  if (in.read(&value, 4) != 4) return false;
  swapIfNecessary(gLocalByteOrder, order, &value, 4, 4);
  return true;
}

// DcmItem::readTagAndLength without its diagnostics. The checks of an
// element's length against its item's are left out: they only make DCMTK
// stop, and a walk that goes on further than DCMTK does is harmless.
bool read_element_header(DcmInputStream& in, E_TransferSyntax xfer,
                         const DcmPrivateTagCache& creators, Element_header& header) {
  const DcmXfer syntax(xfer);
  const E_ByteOrder order = syntax.getByteOrder();
  if (in.eos() || order == EBO_unknown) return false;
  if (in.avail() < static_cast<offile_off_t>(syntax.isExplicitVR() ? 6 : 4)) return false;
  Uint16 group = 0;
  Uint16 element = 0;
  if (!read_u16(in, order, group) || !read_u16(in, order, element)) return false;
  DcmTag tag(group, element);
  // The constructor's VR comes from the data dictionary. In explicit VR the two letters in the
  // stream replace it below, except for item and delimitation tags (EVR_na), which have no VR
  // field.
  DcmEVR evr = tag.getEVR();
  Uint32 header_read = 4;
  if (syntax.isExplicitVR() && evr != EVR_na) {
    char name[3] = {};
    if (in.read(name, 2) != 2) return false;
    DcmVR vr(name);
    // DCMTK's own repair of a VR some writers use for pixel data.
    if (!vr.isStandard() && tag == DCM_PixelData && std::strncmp(name, "OX", 2) == 0)
      vr.setVR(EVR_OW);
    tag.setVR(vr);
    evr = vr.getEVR();
    header_read += 2;
  }
  const bool is_private = (group & 1) != 0;
  // Private data elements start at 0x1000; lower numbers reserve blocks for a creator, as
  // (0029,0010) does for (0029,1000) to (0029,10FF). The private dictionary is searched by
  // creator, so in implicit VR the lookup has to be repeated once the creator is set.
  if (is_private && element >= 0x1000) {
    if (const char* creator = creators.findPrivateCreator(tag)) {
      tag.setPrivateCreator(creator);
      if (syntax.isImplicitVR()) {
        tag.lookupVRinDictionary();
        evr = tag.getEVR();
      }
    }
  }
  // What remains of the header must be available before the length is read. An explicit US header
  // has 8 bytes, 6 of them read, so 2 remain; an OB header has 12, so 6 remain; an implicit header
  // has 8 with 4 read, so 4 remain.
  if (in.avail() < static_cast<offile_off_t>(syntax.sizeofTagHeader(evr) - header_read))
    return false;
  Uint32 length = 0;
  if (syntax.isImplicitVR() || evr == EVR_na) {
    if (!read_u32(in, order, length)) return false;
  } else if (DcmVR(evr).usesExtendedLengthEncoding()) {
    Uint16 reserved = 0;
    if (!read_u16(in, order, reserved) || !read_u32(in, order, length)) return false;
  } else {
    Uint16 short_length = 0;
    if (!read_u16(in, order, short_length)) return false;
    length = short_length;
  }
  if (is_private && dcmReadImplPrivAttribMaxLengthAsSQ.get() && length == DCM_UndefinedLength) {
    tag.setVR(EVR_SQ);
    tag.setPrivateCreator("");
  }
  header.tag = tag;
  header.length = length;
  return true;
}

bool is_unknown_vr(DcmEVR evr) {
  return evr == EVR_UN || evr == EVR_UNKNOWN || evr == EVR_UNKNOWN2B;
}

}  // namespace

bool dicom_parser_options_followed() {
  // These change how DCMTK recovers from errors, which the steps do not follow.
  return !dcmIgnoreParsingErrors.get() && !dcmReplaceWrongDelimitationItem.get() &&
         !dcmAcceptUnexpectedImplicitEncoding.get() && !dcmPreferVRFromDataDictionary.get() &&
         !dcmPreferLengthFieldSizeFromDataDictionary.get();
}

Element_step read_item_element(DcmInputStream& in, E_TransferSyntax xfer, Dicom_item_probe& item,
                               offile_off_t data_end) {
  Element_step step;
  Element_header header;
  if (!read_element_header(in, xfer, item.private_creators(), header)) return step;
  if (DcmXfer(xfer).isImplicitVR()) item.checkAndUpdateVR(item, header.tag);
  step.tag = header.tag;

  // What the factory makes of a UN element of undefined length: a sequence
  // whose items are read in implicit VR little endian.
  const bool unknown_vr = is_unknown_vr(header.tag.getEVR());
  DcmElement* element = nullptr;
  OFBool read_as_un = OFFalse;
  const OFCondition made = Dicom_item_probe::newDicomElement(element, header.tag, header.length,
                                                             &item.private_creators(), read_as_un);
  // The factory signals an item delimitation with a condition that also counts as bad, so this
  // test has to come before the general one.
  if (made == EC_ItemEnd) {
    step.kind = Element_step_kind::item_end;
    return step;
  }
  if (made.bad() || element == nullptr) return step;

  const E_TransferSyntax value_xfer = read_as_un ? EXS_LittleEndianImplicit : xfer;
  // The object was needed only to learn its class. The stream now stands just behind the header,
  // where the caller starts on the items.
  if (element->ident() == EVR_SQ) {
    delete element;
    step.kind = Element_step_kind::sequence;
    step.length = header.length;
    const bool cp246 =
        unknown_vr && header.length == DCM_UndefinedLength && dcmEnableCP246Support.get();
    step.content = cp246 ? EXS_LittleEndianImplicit : value_xfer;
    return step;
  }
  // Encapsulated pixel data: a sequence of fragments, walked by the caller
  // so that no fragment is read whole.
  if (element->ident() == EVR_PixelData && header.length == DCM_UndefinedLength) {
    delete element;
    step.kind = Element_step_kind::pixel_sequence;
    step.length = header.length;
    step.content = value_xfer;
    return step;
  }
  // Undefined length is a marker, not a count, so it is left out of the comparison. With data_end
  // 900 and the stream at 200, a length of 701 is too long and 700 still fits.
  if (data_end >= 0 && header.length != DCM_UndefinedLength &&
      static_cast<offile_off_t>(header.length) > data_end - in.tell()) {
    delete element;
    step.kind = Element_step_kind::too_long;
    return step;
  }
  // DcmItem::readSubElement for everything that is not a sequence.
  element->transferInit();
  const OFCondition read = element->read(in, value_xfer, EGL_noChange, DCM_MaxReadLength);
  // Ownership is settled before the read result is looked at: the item owns an element it accepts,
  // and a refused one is deleted here. Replacing is off, so a repeated tag is refused and the
  // first stays, yet the step is still a leaf because its value was consumed.
  if (item.insert(element, OFFalse, OFTrue).bad()) {
    delete element;
  } else if (read.good()) {
    // A creator has to be in the cache before the next header is parsed, or the private elements
    // of its block would not find it.
    item.private_creators().updateCache(element);
  }
  if (read.bad()) return step;
  step.kind = Element_step_kind::leaf;
  return step;
}

Sequence_step_kind read_sequence_header(DcmInputStream& in, E_TransferSyntax xfer, Uint32& length) {
  // DcmSequenceOfItems::readTagAndLength and makeSubObject.
  const E_ByteOrder order = DcmXfer(xfer).getByteOrder();
  // Headers at this level have no VR field even in explicit VR, hence the fixed 8 bytes: 2 for the
  // group, 2 for the element and 4 for the length.
  if (in.eos() || order == EBO_unknown || in.avail() < 8) return Sequence_step_kind::parser_stops;
  Uint16 group = 0;
  Uint16 element = 0;
  if (!read_u16(in, order, group) || !read_u16(in, order, element) || !read_u32(in, order, length))
    return Sequence_step_kind::parser_stops;
  const DcmTag tag(group, element);
  if (tag.getEVR() != EVR_na) return Sequence_step_kind::parser_stops;
  if (tag.getXTag() == DCM_Item) return Sequence_step_kind::item;
  if (tag.getXTag() == DCM_SequenceDelimitationItem) return Sequence_step_kind::sequence_end;
  return Sequence_step_kind::parser_stops;
}
