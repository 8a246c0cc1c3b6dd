// One image of a stack read from a file: a frame of a multi-frame file or a
// single-frame file of a series. Its facts are read with the header; its
// pixels are decoded when first needed and kept in the stack's bounded
// cache; its attributes come from the file's header, read again when the
// file let it go.
#pragma once

#include <memory>
#include <string>

#include "viewer/view_image.h"

class Dicom_file;
class Frame_cache;
class Header_keeper;

class Stack_slice : public View_image {
 public:
  // `cache` and `headers` must outlive the slice.
  Stack_slice(std::shared_ptr<const Dicom_file> file, int frame, Frame_cache* cache,
              Header_keeper* headers);

  const Dicom_image_facts& facts() const override { return facts_m; }
  std::shared_ptr<const Dicom_image> decoded(std::string& error) const override;
  std::shared_ptr<const Dicom_image> decoded_if_held() const override;
  std::string describe() const override;

  // Image: attributes of the file's header.
  int has_attribute(Dicom_tag tag, int* value_count) const override;
  std::optional<std::string> get_attribute_text(Dicom_tag tag, unsigned long value_index,
                                                int flags) const override;
  int get_view_code(Code_sequence_item& item) const override;
  std::vector<Code_sequence_item> get_view_modifiers() const override;

  const Dicom_file& file() const { return *file_m; }
  int frame() const { return frame_m; }

 private:
  std::shared_ptr<const Dicom_file> file_m;
  int frame_m;
  // Runs `use` on the file's header and tells the keeper.
  template <class Use>
  void with_header(Use use) const;

  Frame_cache* cache_m;
  Header_keeper* headers_m;
  Dicom_image_facts facts_m;
};
