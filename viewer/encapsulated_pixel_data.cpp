/*
 * Reads the frame geometry an item states beside its pixel data, and gives access to a fragment's
 * bytes without copying them.
 */
#include "viewer/encapsulated_pixel_data.h"

Frame_layout frame_layout(DcmObject* holder) {
  Frame_layout layout;
  if (holder == nullptr || (holder->ident() != EVR_item && holder->ident() != EVR_dataset))
    return layout;
  auto* item = static_cast<DcmItem*>(holder);
  item->findAndGetUint16(DCM_Rows, layout.rows);
  item->findAndGetUint16(DCM_Columns, layout.columns);
  item->findAndGetUint16(DCM_SamplesPerPixel, layout.samples_per_pixel);
  item->findAndGetUint16(DCM_BitsAllocated, layout.bits_allocated);
  // A missing count, or one below 1 such as 0 or -3, becomes a single frame.
  if (item->findAndGetSint32(DCM_NumberOfFrames, layout.frames).bad() || layout.frames < 1)
    layout.frames = 1;
  return layout;
}

bool fragment_bytes(DcmObject* object, std::span<const std::uint8_t>& data) {
  if (object->ident() != EVR_pixelItem) return false;
  auto* item = static_cast<DcmPixelItem*>(object);
  data = {};
  // Tested before the read, because an empty value may yield a null pointer, which below means
  // failure.
  if (item->getLength() == 0) return true;
  Uint8* bytes = nullptr;
  if (item->getUint8Array(bytes).bad() || bytes == nullptr) return false;
  // The span points into the pixel item's own storage, so it must not outlive that item.
  data = std::span<const std::uint8_t>(bytes, item->getLength());
  return true;
}
