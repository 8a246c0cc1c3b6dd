// One step of DCMTK's parser over a DICOM data set, without its recursion:
// the element headers are read by the same rules DCMTK's item reader
// applies (byte order, explicit or dictionary VR, the private creators seen
// so far, the length field's size), the element object is made by DCMTK's
// own factory, and every element that is not a sequence is read by DCMTK
// itself (pixel data with its fragments included, which cannot nest). Only
// the sequences are left to the caller, who walks their items with an
// explicit stack instead of DCMTK's recursive calls.
#pragma once

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcpcache.h>

class DcmInputStream;

// An item or data set being walked: the elements read so far (DCMTK's VR
// rules for implicit VR look at some of them) and its private creators.
class Dicom_item_probe : public DcmItem {
 public:
  using DcmItem::checkTransferSyntax;
  DcmPrivateTagCache& private_creators() { return private_creators_m; }

  // DCMTK's factory and implicit VR rules, which are not public.
  using DcmItem::checkAndUpdateVR;
  using DcmItem::newDicomElement;

 private:
  DcmPrivateTagCache private_creators_m;
};

enum class Element_step_kind {
  leaf,            // read whole and kept in the item
  sequence,        // only its header was read; its items follow in `content`
  pixel_sequence,  // encapsulated pixel data: its fragments follow in `content`
  too_long,        // a value longer than the data left (see read_item_element)
  item_end,        // an item delimitation item
  parser_stops,    // DCMTK would stop reading here (end of data or an error)
};

struct Element_step {
  Element_step_kind kind = Element_step_kind::parser_stops;
  DcmTagKey tag;
  Uint32 length = 0;                       // of a sequence; DCM_UndefinedLength or a count
  E_TransferSyntax content = EXS_Unknown;  // the transfer syntax of a sequence's items
};

// Reads the next element of `item` from `in` in transfer syntax `xfer`. When
// `data_end` is not negative (inflated data, whose values DCMTK reads into
// memory whatever their length) a value reaching beyond it is not read.
Element_step read_item_element(DcmInputStream& in, E_TransferSyntax xfer, Dicom_item_probe& item,
                               offile_off_t data_end = -1);

enum class Sequence_step_kind { item, sequence_end, parser_stops };

// Reads the next header inside a sequence: an item (with its length), the
// sequence delimitation item, or what makes DCMTK stop.
Sequence_step_kind read_sequence_header(DcmInputStream& in, E_TransferSyntax xfer, Uint32& length);

// True when DCMTK's parser options are the ones these steps follow.
bool dicom_parser_options_followed();
