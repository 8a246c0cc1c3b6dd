/*
 * Picks the badge bitmap for a rejected image from its style. Both constructors, one taking direct
 * values and one a tool configuration, end in set_reject_icon_style(), which records the style and
 * sets the bitmap path.
 */
#include "cad/reject_icon_overlay.h"

#include "cad/cad_bitmap_files.h"
#include "host/qk_log.h"
#include "host/tagparse.h"
#include "overlay/overlay_registry.h"

QK_REGISTER_OVERLAY("reject_icon", Reject_icon_overlay)

namespace {

Reject_icon_overlay_style config_style(const Tagparse* config) {
  // A missing configuration or "style" tag counts as 0, the undefined style. Other numbers are
  // cast unchecked, which the enumeration's fixed int type allows.
  const char* style = config != nullptr ? config->tag_value("style") : nullptr;
  return static_cast<Reject_icon_overlay_style>(style != nullptr ? str2int(style) : 0);
}

}  // namespace

Reject_icon_overlay::Reject_icon_overlay(Image_view* view, Reject_icon_overlay_style style,
                                         std::string text)
    : Icon_overlay(view, std::string(), std::move(text)) {
  set_reject_icon_style(style);
}

Reject_icon_overlay::Reject_icon_overlay(Image_view* view, Tagparse* config)
    : Icon_overlay(view, std::string(), std::string()) {
  config_m = config;
  const char* text = config != nullptr ? config->tag_value("text") : nullptr;
  if (text != nullptr) text_m = text;
  set_reject_icon_style(config_style(config));
}

void Reject_icon_overlay::set_reject_icon_style(Reject_icon_overlay_style style) {
  // Recorded even when no badge matches: after style 1, setting 7 makes the getter return 7 while
  // the badge for new rejections stays.
  reject_icon_style_m = style;
  switch (style) {
    case REJECT_ICON_NEW:
      bitmap_file_m = icon_file_path(app_m, "rejected_new_48.xpm");
      break;
    case REJECT_ICON_ANALYZED:
      bitmap_file_m = icon_file_path(app_m, "rejected_analyzed_48.xpm");
      break;
    case REJECT_ICON_UNDEFINED:
      qk_log(qk_log_level::warning, "Reject_icon_overlay::set_reject_icon_style",
             "Icon style is undefined, will not change bitmap file name for icon overlay.");
      break;
    default:
      break;
  }
}
