/*
 * Serves one frame of a shared file along two paths. Pixels are looked up in the frame cache under
 * the slice's own address, decoded on a miss and stored there. Attributes are fetched by handing
 * with_header a lambda that fills a local; the local starts out zero or empty, and that is what
 * the caller gets if the lambda is not run.
 */
#include "viewer/stack_slice.h"

#include "viewer/dicom_dataset.h"
#include "viewer/dicom_file.h"
#include "viewer/dicom_image.h"
#include "viewer/frame_cache.h"
#include "viewer/header_keeper.h"

// The facts are asked of file_m, since the parameter has been moved from by then. This relies on
// file_m being declared before facts_m in the class.
Stack_slice::Stack_slice(std::shared_ptr<const Dicom_file> file, int frame, Frame_cache* cache,
                         Header_keeper* headers)
    : file_m(std::move(file)),
      frame_m(frame),
      cache_m(cache),
      headers_m(headers),
      facts_m(file_m->frame_facts(frame)) {}

template <class Use>
void Stack_slice::with_header(Use use) const {
  // `use` runs first, whatever the frame count; the keeper hears only of single-frame files, and
  // only after with_dataset has returned true.
  if (file_m->with_dataset(use) && file_m->frame_count() == 1) headers_m->used(file_m.get());
}

std::string Stack_slice::describe() const {
  // Frames count from 0 inside and from 1 in the text.
  return file_m->path() +
         (file_m->frame_count() > 1 ? " frame " + std::to_string(frame_m + 1) : "");
}

std::shared_ptr<const Dicom_image> Stack_slice::decoded_if_held() const {
  return cache_m->find(this);
}

std::shared_ptr<const Dicom_image> Stack_slice::decoded(std::string& error) const {
  if (std::shared_ptr<const Dicom_image> held = cache_m->find(this)) return held;
  Pixel_buffer pixels;
  if (!file_m->decode_frame(frame_m, pixels, error)) return nullptr;
  // A file of a series lets its header go again; a multi-frame file keeps it.
  if (file_m->frame_count() == 1) file_m->release();
  auto image = std::make_shared<const Dicom_image>(std::move(pixels), facts_m);
  cache_m->put(this, image);
  return image;
}

int Stack_slice::has_attribute(Dicom_tag tag, int* value_count) const {
  int present = 0;
  if (value_count != nullptr) *value_count = 0;
  with_header(
      [&](const Dicom_dataset& dataset) { present = dataset.has_attribute(tag, value_count); });
  return present;
}

std::optional<std::string> Stack_slice::get_attribute_text(Dicom_tag tag, unsigned long value_index,
                                                           int /*flags*/) const {
  std::optional<std::string> text;
  with_header([&](const Dicom_dataset& dataset) { text = dataset.get_text(tag, value_index); });
  return text;
}

int Stack_slice::get_view_code(Code_sequence_item& item) const {
  int found = 0;
  with_header([&](const Dicom_dataset& dataset) { found = dataset.get_view_code(item); });
  return found;
}

std::vector<Code_sequence_item> Stack_slice::get_view_modifiers() const {
  std::vector<Code_sequence_item> modifiers;
  with_header([&](const Dicom_dataset& dataset) { modifiers = dataset.get_view_modifiers(); });
  return modifiers;
}
