/*
 * Finds the configuration section for the modality of the current image. The switch expression is
 * evaluated against the pipeline, its text is used as the name of a child section, and "default"
 * stands in both for a missing value and for a missing section. The child lookup serves each of
 * these steps and is also used on its own by Info_element.
 */
#include "info/modality_section.h"

#include "host/attribute_value.h"
#include "host/qk_log.h"
#include "host/tagparse.h"
#include "info/im_info_attribute.h"

namespace {

constexpr std::string_view switch_name = "Modality_switch";
constexpr std::string_view default_name = "default";

// The first value the switch gives: its own expression, then its numbered
// alternatives "1", "2", ... until one is missing.
Attribute_value evaluate_switch(Image_pipeline* pipe, Tagparse* modality_switch) {
  Attribute_value value;
  if (!modality_switch->get_value().empty()) {
    get_im_info_attribute(pipe, modality_switch, value, 0);
  }
  for (int n = 1; !value.is_set(); ++n) {
    Tagparse* alternative = find_child_section(modality_switch, std::to_string(n));
    if (alternative == nullptr) break;
    get_im_info_attribute(pipe, alternative, value, 0);
  }
  return value;
}

}  // namespace

Tagparse* find_child_section(Tagparse* parent, std::string_view name) {
  // Accepting null lets callers chain lookups without checking the parent first. Of several
  // children with the same name the first wins.
  if (parent == nullptr) return nullptr;
  for (const auto& child : parent->children()) {
    if (child->get_name() == name) return child.get();
  }
  return nullptr;
}

Modality_section choose_modality_section(Image_pipeline* pipe, Tagparse* parent,
                                         std::string_view where) {
  Modality_section choice;
  Tagparse* modality_switch = find_child_section(parent, switch_name);
  if (modality_switch == nullptr) {
    qk_log(qk_log_level::warning, where, "No modality switch definition found");
    return choice;
  }
  choice.has_switch = true;

  const Attribute_value value = evaluate_switch(pipe, modality_switch);
  if (value.is_set()) choice.modality = value.get_string();
  // Also catches a value that is set but whose text is empty.
  if (choice.modality.empty()) {
    qk_log(qk_log_level::notice, where, "No modality info in file, using \"default\"");
    choice.modality = default_name;
  }

  choice.section = find_child_section(parent, choice.modality);
  // For "MR" with only "CT" and "default" sections, the notice is logged and the "default" section
  // is chosen, while choice.modality stays "MR".
  if (choice.section == nullptr && choice.modality != default_name) {
    qk_log(qk_log_level::notice, where,
           "No specific data for modality " + choice.modality + ", using default");
  }
  if (choice.section == nullptr) choice.section = find_child_section(parent, default_name);
  return choice;
}
