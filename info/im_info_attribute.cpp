/*
 * Evaluates a section's own text as an attribute expression and translates the outcome. The first
 * character picks the source: view state tokens, the pipeline's entry in its container, or the
 * DICOM image. Each source writes straight into the caller's value, which then passes through the
 * section's children. Only a state token can make the result non-zero.
 */
#include "info/im_info_attribute.h"

#include <string>

#include "host/attribute_tag.h"
#include "host/attribute_value.h"
#include "host/image_pipeline.h"
#include "host/model_attributes.h"
#include "host/tagparse.h"
#include "info/image_description.h"
#include "info/image_state_tokens.h"

namespace {

void evaluate_model_attribute(const Image_pipeline& pipe, const std::string& name,
                              Attribute_value& value) {
  std::optional<Attribute_tag> tag = Attribute_tag::get_attribute_tag(name);
  // A name the first lookup does not know gets a second chance as a new-style attribute; if both
  // fail, the value stays as it was.
  if (!tag) tag = get_new_style_attribute(name);
  const IImage_pipe_container* container = pipe.get_image_pipe_container();
  if (container == nullptr) return;
  const IImage_pipe_entry* entry = container->get_entry(&pipe);
  if (entry == nullptr) return;
  const IAttribute_source* source = entry->get_attribute_source(pipe.get_image_index());
  if (source != nullptr && tag) source->get_attribute(*tag, value);
}

void evaluate_dicom_reference(const Image_pipeline& pipe, const std::string& reference,
                              unsigned long value_index, Attribute_value& value) {
  Attribute_tag tag;
  if (parse_dicom_tag(reference, value_index, 1, tag) == 0) return;
  if (const Image* image = get_dicom_image(pipe)) get_attribute_value(image, tag, value);
}

// Each child in order may translate the current text; later children see
// the translated text, so translations chain. One pass over the children,
// so a cycle of translations ends with the last child.
void apply_mappings(const Tagparse& section, Attribute_value& value) {
  for (const auto& child : section.children()) {
    if (!value.is_text()) return;
    const char* from = child->tag_value("Tag");
    const char* to = child->tag_value("Data");
    // With children A to B and then B to C, the text A ends as C; in the reverse order it ends as
    // B.
    if (from != nullptr && to != nullptr && value.get_string() == from) value = to;
  }
}

}  // namespace

int get_im_info_attribute(Image_pipeline* pipe, Tagparse* section, Attribute_value& value,
                          unsigned long value_index) {
  if (pipe == nullptr || section == nullptr) return 0;
  const std::string& expression = section->get_value();
  int result = 0;
  if (expression.starts_with('%'))
    result = evaluate_image_state_token(*pipe, expression, value);
  else if (expression.starts_with('$'))
    evaluate_model_attribute(*pipe, expression.substr(1), value);
  else
    evaluate_dicom_reference(*pipe, expression, value_index, value);
  // This also runs when the lookup found nothing, so a text the caller left in the value can be
  // translated too.
  apply_mappings(*section, value);
  return result;
}
