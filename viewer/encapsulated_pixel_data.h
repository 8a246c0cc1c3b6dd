// A walk over every encapsulated Pixel Data element of a data set, nested
// ones (icon images) included, in the order DCMTK's chooseRepresentation
// decodes them, with what the item holding each says its frames are. The
// checks that must run before DCMTK decodes compressed pixel data share it.
#pragma once

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dctk.h>

#include <cstdint>
#include <span>

// What the item holding the pixel data says its frames are.
struct Frame_layout {
  Uint16 rows = 0;
  Uint16 columns = 0;
  Uint16 samples_per_pixel = 1;
  Uint16 bits_allocated = 0;
  Sint32 frames = 1;
};

Frame_layout frame_layout(DcmObject* holder);

// The bytes of a fragment; false when the object is no pixel item or its
// bytes cannot be read (an empty fragment gives an empty span).
bool fragment_bytes(DcmObject* object, std::span<const std::uint8_t>& data);

// Calls `check(sequence, transfer, layout)` for each encapsulated Pixel Data
// element, stopping at the first that answers false; true when none did.
template <class Check>
bool for_each_encapsulated_pixel_data(DcmItem* dataset, Check check) {
  if (dataset == nullptr) return true;
  DcmStack stack;
  stack.push(dataset);
  while (dataset->search(DCM_PixelData, stack, ESM_afterStackTop, OFTrue).good()) {
    DcmObject* object = stack.top();
    if (object == nullptr || object->ident() != EVR_PixelData) continue;
    auto* pixel_data = static_cast<DcmPixelData*>(object);
    E_TransferSyntax original = EXS_Unknown;
    const DcmRepresentationParameter* parameter = nullptr;
    pixel_data->getOriginalRepresentationKey(original, parameter);
    DcmPixelSequence* sequence = nullptr;
    if (pixel_data->getEncapsulatedRepresentation(original, parameter, sequence).bad() ||
        sequence == nullptr)
      continue;
    if (!check(sequence, original, frame_layout(stack.elem(1)))) return false;
  }
  return true;
}
