/*
 * Stacks the text lines of one block inside a region, downwards from the top edge or upwards from
 * the bottom one. The constructor builds the block's own lines from the configuration; further
 * lines can be borrowed from another block, which keeps ownership of them. Drawing and measuring
 * share one layout routine, so a measured height agrees with what is drawn. That routine handles
 * the block's own lines first and then the borrowed ones, handing the free edge from line to line.
 */
#include "info/info_block.h"

#include <algorithm>
#include <climits>

#include "host/image_display.h"
#include "host/image_view.h"
#include "host/qk_log.h"
#include "host/tagparse.h"
#include "host/view_container.h"
#include "info/im_info_overlay.h"
#include "info/info_element.h"
#include "info/modality_section.h"
#include "overlay/display_level.h"
#include "overlay/drawing_sink.h"
#include "overlay/shadowed_text.h"

namespace {

constexpr int default_min_font_size = 12;
constexpr int text_margin = 2;  // left and right lines keep this off the region's edge

// The layout area of a line: the region is a quarter of the pane.
int line_area(int width, int height) {
  // 4LL makes the whole product 64 bits wide. A region of 640 by 480 stands for a pane of 1228800
  // pixels, and anything beyond int is capped.
  const long long area = 4LL * width * height;
  return area > INT_MAX ? INT_MAX : static_cast<int>(area);
}

}  // namespace

// Without a section the block stays usable but has no lines of its own, so it takes no height
// unless it borrows some.
Info_block::Info_block(Im_info_overlay* owner, Image_view* view, Image_pipeline* pipe,
                       Tagparse* section, int top)
    : owner_m(owner), view_m(view), pipe_m(pipe), top_m(top) {
  if (section == nullptr) {
    qk_log(qk_log_level::warning, "Info_block::Info_block", "No element definitions found");
    return;
  }
  if (const Tagparse* grey = find_child_section(section, "Grey_level"))
    grey_m = grey_color_text(str2int(grey->get_value()));
  // Any other text keeps the alignment the member started with.
  if (const Tagparse* alignment = find_child_section(section, "Alignment")) {
    if (alignment->get_value() == "center") alignment_m = CENTER;
    if (alignment->get_value() == "right") alignment_m = RIGHT;
  }
  const Display_set* display_set = view_m != nullptr ? view_m->get_display_set() : nullptr;
  const int min_font_size =
      display_set != nullptr ? display_set->get_default_font_size() : default_min_font_size;
  Tagparse* elements = find_child_section(section, "Elements");
  // Elements are numbered from 1 without gaps; the first missing number ends the list.
  for (int n = 1; elements != nullptr; ++n) {
    Tagparse* element = find_child_section(elements, std::to_string(n));
    if (element == nullptr) break;
    elements_m.push_back(std::make_unique<Info_element>(this, pipe_m, element, min_font_size));
  }
}

Info_block::~Info_block() = default;

// With a fixed level the result is 0 whatever the global level says, so elements above level 0
// stay hidden.
int Info_block::get_display_level() const {
  const Display_set* display_set = view_m != nullptr ? view_m->get_display_set() : nullptr;
  if (display_set != nullptr && display_set->is_fixed_level() != 0) return 0;
  return global_display_level.get_or(Shared_display_level::max_level);
}

// The block's own grey wins over the owner's colour, and white serves when there is neither.
std::string Info_block::get_color() const {
  if (grey_m) return *grey_m;
  return owner_m != nullptr ? owner_m->get_color() : std::string("#ffffff");
}

Application* Info_block::get_application() const {
  return view_m != nullptr ? view_m->get_application() : nullptr;
}

// Centred blocks stay centred.
void Info_block::flip_lr_alignment() {
  if (alignment_m == LEFT)
    alignment_m = RIGHT;
  else if (alignment_m == RIGHT)
    alignment_m = LEFT;
}

void Info_block::flip_ud_alignment() { top_m = top_m != 0 ? 0 : 1; }

// Appends the other block's own lines, not those it has borrowed itself. The pointers are not
// owned: clear_dynamic_elements must run before the other block is destroyed, and before a new
// loan that should replace this one.
void Info_block::update_dynamic_elements(const Info_block* other) {
  if (other == nullptr) return;
  for (const auto& element : other->elements_m) borrowed_m.push_back(element.get());
}

void Info_block::clear_dynamic_elements() { borrowed_m.clear(); }

// `edge` is where the next line may start. A top block with ascent 12 and descent 3 has a gap of
// 5: edge 5, baseline 17, next edge 25. At the bottom of a region 100 high it goes 94, 91, 74.
void Info_block::internal_set(const std::vector<Info_element*>& list, Image_display* surface,
                              int width, int height, bool dynamic_only, bool measure_only,
                              std::optional<int>& edge) {
  const int level = get_display_level();
  const int area = line_area(width, height);
  const int x =
      alignment_m == LEFT ? text_margin : (alignment_m == CENTER ? width / 2 : width - text_margin);
  for (Info_element* element : list) {
    int ascent = 0;
    int descent = 0;
    int text_width = 0;
    const QK_String& line = element->get_string(area, surface, ascent, descent, text_width);
    // An empty sync group line takes no space, whereas other empty lines are still laid out.
    if (element->is_sync_group() != 0 && line.text_m.empty()) continue;
    if (element->get_level() > level) continue;
    const int gap = (ascent + descent) / 3;
    // Set by the first line that passes the level check, so it stays empty when nothing is
    // visible.
    if (!edge) edge = top_m != 0 ? gap : height - gap - 1;
    const int baseline = top_m != 0 ? *edge + ascent : *edge - descent;
    // One pass draws the dynamic lines and another the remaining ones. Both must walk through all
    // visible lines and move the edge, or the two kinds would overlap.
    const bool drawn = dynamic_only ? element->is_dynamic() != 0 : element->is_dynamic() == 0;
    if (!measure_only && drawn) {
      // Positioned on a copy, because `line` refers to the element's own string.
      QK_String placed = line;
      placed.position_m = QK_Point(x, baseline);
      draw_shadowed_text(
          Drawing_sink(*surface, dynamic_only ? Draw_mode::immediate : Draw_mode::retained), placed,
          element->get_color(), alignment_m);
    }
    edge = top_m != 0 ? baseline + gap + descent : baseline - gap - ascent;
  }
}

int Info_block::set(Image_display* surface, int x, int y, int width, int height, int dynamic_only,
                    int measure_only) {
  if (surface == nullptr) {
    qk_log(qk_log_level::error, "Info_block::set",
           measure_only != 0 ? "Output is null, cannot calculate height"
                             : "Output is not accessible.");
    return 0;
  }
  // No line fits a region without room (a corner the icon bar fills).
  if (width <= 0 || height <= 0) return 0;
  if (measure_only == 0) surface->set_clip_rect(QK_Rectangle(x, y, x + width - 1, y + height - 1));
  std::vector<Info_element*> own;
  own.reserve(elements_m.size());
  for (const auto& element : elements_m) own.push_back(element.get());
  // Shared by both calls below, so borrowed lines continue where the block's own lines end.
  std::optional<int> edge;
  internal_set(own, surface, width, height, dynamic_only != 0, measure_only != 0, edge);
  internal_set(borrowed_m, surface, width, height, dynamic_only != 0, measure_only != 0, edge);
  if (measure_only == 0) surface->reset_clip();
  if (!edge) return 0;
  // The height used, counted from the block's edge: with the numbers at internal_set, 25 at the
  // top and 100 - 74 = 26 at the bottom.
  return top_m != 0 ? *edge : height - *edge;
}

int Info_block::get_height(Image_display* surface, int x, int y, int width, int height) {
  // Measuring counts dynamic and other lines alike, so the value passed for dynamic_only has no
  // effect on the height.
  return set(surface, x, y, width, height, 1, 1);
}
