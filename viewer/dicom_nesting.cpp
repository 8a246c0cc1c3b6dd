#include "viewer/dicom_nesting.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcistrmf.h>
#include <dcmtk/dcmdata/dctk.h>

#include <cstring>
#include <memory>
#include <vector>

#include "viewer/dicom_element_step.h"

namespace {

constexpr offile_off_t preamble_size = 128;
constexpr offile_off_t prefix_size = 4;
constexpr offile_off_t group_length_element_size = 12;
constexpr offile_off_t skip_step = 1 << 20;

// Skips `length` bytes; false when the data ends first.
bool skip_bytes(DcmInputStream& in, Uint32 length) {
  offile_off_t left = length;
  while (left > 0) {
    const offile_off_t step = left < skip_step ? left : skip_step;
    if (in.skip(step) != step) return false;
    left -= step;
  }
  return true;
}

enum class Frame_kind { item, sequence, pixel_sequence };

struct Frame {
  Frame_kind kind = Frame_kind::item;
  E_TransferSyntax xfer = EXS_Unknown;
  offile_off_t start = 0;  // the first byte of the value
  Uint32 length = DCM_UndefinedLength;
  std::unique_ptr<Dicom_item_probe> item;  // items and the data set

  bool complete(offile_off_t position) const {
    return length != DCM_UndefinedLength && position - start >= static_cast<offile_off_t>(length);
  }
};

enum class Walk_result { passed, too_deep, past_end };

// The data set from the stream's position on, as DcmItem::readUntilTag and
// DcmSequenceOfItems::read read it, with their recursion unrolled. When the
// end of the data is known (inflated data, whose values DCMTK reads into
// memory whatever their length), an element longer than the data left is
// refused.
class Structure_walk {
 public:
  Structure_walk(DcmInputStream& in, int max_depth, offile_off_t data_end)
      : in_m(in), max_depth_m(max_depth), size_m(data_end) {}

  Walk_result run(E_TransferSyntax xfer) {
    push(Frame_kind::item, xfer, DCM_UndefinedLength);
    while (true) {
      Frame& top = frames_m.back();
      if (top.complete(in_m.tell())) {
        frames_m.pop_back();
        continue;
      }
      const Step step = top.kind == Frame_kind::item ? element(top) : item(top);
      if (step != Step::go_on)
        return step == Step::stop ? Walk_result::passed : Walk_result::past_end;
      if (static_cast<int>(frames_m.size()) - 1 > max_depth_m) return Walk_result::too_deep;
    }
  }

 private:
  enum class Step { go_on, stop, past_end };

  void push(Frame_kind kind, E_TransferSyntax xfer, Uint32 length) {
    Frame frame;
    frame.kind = kind;
    frame.xfer = xfer;
    frame.start = in_m.tell();
    frame.length = length;
    if (kind == Frame_kind::item) frame.item = std::make_unique<Dicom_item_probe>();
    frames_m.push_back(std::move(frame));
  }

  bool fits(Uint32 length) const {
    return size_m < 0 || static_cast<offile_off_t>(length) <= size_m - in_m.tell();
  }

  // The next element of an item or of the data set.
  Step element(Frame& top) {
    const Element_step step = read_item_element(in_m, top.xfer, *top.item, size_m);
    switch (step.kind) {
      case Element_step_kind::leaf:
        return Step::go_on;
      case Element_step_kind::sequence:
        push(Frame_kind::sequence, step.content, step.length);
        return Step::go_on;
      case Element_step_kind::pixel_sequence:
        push(Frame_kind::pixel_sequence, step.content, step.length);
        return Step::go_on;
      case Element_step_kind::too_long:
        return Step::past_end;
      case Element_step_kind::item_end:
        // An item delimiter ends the data set itself: DCMTK reads no further.
        if (frames_m.size() == 1) return Step::stop;
        frames_m.pop_back();
        return Step::go_on;
      case Element_step_kind::parser_stops:
        break;
    }
    return Step::stop;
  }

  // The next item (or fragment) of a sequence.
  Step item(Frame& top) {
    Uint32 length = 0;
    switch (read_sequence_header(in_m, top.xfer, length)) {
      case Sequence_step_kind::item:
        if (top.kind == Frame_kind::sequence) {
          push(Frame_kind::item, top.xfer, length);
          return Step::go_on;
        }
        if (length == DCM_UndefinedLength) return Step::stop;
        if (!fits(length)) return Step::past_end;
        return skip_bytes(in_m, length) ? Step::go_on : Step::stop;
      case Sequence_step_kind::sequence_end:
        frames_m.pop_back();
        return Step::go_on;
      case Sequence_step_kind::parser_stops:
        break;
    }
    return Step::stop;
  }

  DcmInputStream& in_m;
  int max_depth_m;
  offile_off_t size_m;
  std::vector<Frame> frames_m;
};

// DcmMetaInfo::nextTagIsMeta: the next two bytes name group 0002 in either
// byte order.
bool next_tag_is_meta(DcmInputStream& in) {
  unsigned char bytes[2] = {};
  in.mark();
  const offile_off_t got = in.read(bytes, 2);
  in.putback();
  return got == 2 &&
         ((bytes[0] == 0x02 && bytes[1] == 0x00) || (bytes[0] == 0x00 && bytes[1] == 0x02));
}

enum class Meta_result { read, stopped, holds_sequence };

// The preamble and file meta information as DcmMetaInfo::read takes them;
// leaves the stream at the data set. No sequence may appear in the meta
// information, which holds none in any real file.
Meta_result read_meta(DcmInputStream& in, Dicom_item_probe& meta) {
  char head[preamble_size + prefix_size] = {};
  in.mark();
  const offile_off_t got = in.read(head, sizeof head);
  if (got != static_cast<offile_off_t>(sizeof head) ||
      std::memcmp(head + preamble_size, "DICM", prefix_size) != 0)
    in.putback();
  const E_TransferSyntax xfer = meta.checkTransferSyntax(in);
  const offile_off_t start = in.tell();
  if (in.avail() < group_length_element_size) return Meta_result::stopped;
  if (!next_tag_is_meta(in)) return Meta_result::read;  // no meta information

  auto next = [&]() {
    const Element_step step = read_item_element(in, xfer, meta);
    switch (step.kind) {
      case Element_step_kind::leaf:
        return Meta_result::read;
      case Element_step_kind::sequence:
      case Element_step_kind::pixel_sequence:
        return Meta_result::holds_sequence;
      default:
        return Meta_result::stopped;
    }
  };
  // The first element, when it is the group length, says where the meta
  // information ends; otherwise it runs while the elements are of group 0002.
  if (const Meta_result first = next(); first != Meta_result::read) return first;
  Uint32 length = DCM_UndefinedLength;
  DcmElement* group_length = nullptr;
  if (!dcmIgnoreFileMetaInformationGroupLength.get() &&
      meta.findAndGetElement(DCM_FileMetaInformationGroupLength, group_length).good() &&
      group_length->getLength() > 0) {
    Uint32 value = 0;
    if (group_length->getUint32(value).bad()) return Meta_result::stopped;
    length = value + static_cast<Uint32>(in.tell() - start);
  }
  while (!in.eos() &&
         (length != DCM_UndefinedLength ? in.tell() - start < static_cast<offile_off_t>(length)
                                        : next_tag_is_meta(in))) {
    if (const Meta_result r = next(); r != Meta_result::read) return r;
  }
  return Meta_result::read;
}

// DcmFileFormat::lookForXfer, then DcmDataset::read's guess when the meta
// information names none DCMTK knows.
E_TransferSyntax data_set_transfer(Dicom_item_probe& meta, DcmInputStream& in) {
  E_TransferSyntax xfer = EXS_Unknown;
  DcmStack stack;
  if (!meta.isEmpty() && meta.search(DCM_TransferSyntaxUID, stack).good() &&
      stack.top()->ident() == EVR_UI) {
    char* uid = nullptr;
    if (static_cast<DcmUniqueIdentifier*>(stack.top())->getString(uid).good())
      xfer = DcmXfer(uid).getXfer();
  }
  const bool plain = xfer == EXS_Unknown || xfer == EXS_LittleEndianImplicit ||
                     xfer == EXS_LittleEndianExplicit || xfer == EXS_BigEndianExplicit ||
                     xfer == EXS_BigEndianImplicit;
  if (xfer == EXS_Unknown || (dcmAutoDetectDatasetXfer.get() && plain))
    xfer = meta.checkTransferSyntax(in);
  return xfer;
}

// The number of bytes the data set from `offset` on inflates to, or -1
// beyond the bound.
offile_off_t inflated_size(const std::string& path, offile_off_t offset,
                           E_StreamCompression compression) {
  DcmInputFileStream in(path.c_str(), offset);
  if (!in.good() || in.installCompressionFilter(compression).bad()) return 0;
  const offile_off_t start = in.tell();
  while (!in.eos() && in.good()) {
    if (in.skip(skip_step) == 0) break;
    if (in.tell() - start > static_cast<offile_off_t>(max_inflated_dicom_size)) return -1;
  }
  return in.tell() - start;
}

std::string too_large_text() {
  return "the deflated data set inflates to more than " +
         std::to_string(max_inflated_dicom_size >> 20) + " MB";
}

}  // namespace

bool check_dicom_nesting(const std::string& path, int max_depth, std::string& why) {
  if (!dicom_parser_options_followed()) {
    why = "DCMTK's parser is set to recover from errors, which the nesting check cannot follow";
    return false;
  }
  DcmInputFileStream in(path.c_str());
  if (!in.good()) return true;  // DCMTK reports it
  Dicom_item_probe meta;
  switch (read_meta(in, meta)) {
    case Meta_result::stopped:
      return true;
    case Meta_result::holds_sequence:
      why = "the file meta information holds a sequence";
      return false;
    case Meta_result::read:
      break;
  }
  const E_TransferSyntax xfer = data_set_transfer(meta, in);
  const E_StreamCompression compression = DcmXfer(xfer).getStreamCompression();
  if (compression == ESC_unsupported) return true;
  offile_off_t data_end = -1;
  if (compression != ESC_none) {
    const offile_off_t size = inflated_size(path, in.tell(), compression);
    if (size < 0) {
      why = too_large_text();
      return false;
    }
    if (in.installCompressionFilter(compression).bad()) return true;
    data_end = in.tell() + size;
  }
  switch (Structure_walk(in, max_depth, data_end).run(xfer)) {
    case Walk_result::passed:
      return true;
    case Walk_result::too_deep:
      why = "sequences are nested more than " + std::to_string(max_depth) + " deep";
      return false;
    case Walk_result::past_end:
      why = "an element of the deflated data set is longer than the data that follows it";
      return false;
  }
  return true;
}
