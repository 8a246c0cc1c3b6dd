/*
 * Lays out configured text blocks, an icon bar, rulers and orientation labels in a viewport, and
 * redraws the changing lines on request. create builds the blocks from the section chosen for the
 * image, set stores the surface and viewport and draws everything, and update_info_blocks places
 * the blocks from that stored state for full and dynamic passes alike. Two router messages reach
 * the object through static handlers with the overlay as context. level_lock_m guards the blocks
 * and the stored layout, but the router calls that unsubscribe are made without holding it.
 */
#include "info/im_info_overlay.h"

#include <algorithm>
#include <charconv>

#include "host/application.h"
#include "host/image_display.h"
#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/message_router.h"
#include "host/qk_assert.h"
#include "host/qk_log.h"
#include "host/tagparse.h"
#include "info/caliper_ruler.h"
#include "info/dynamics_message.h"
#include "info/info_block.h"
#include "info/info_element.h"
#include "info/modality_section.h"
#include "overlay/display_level.h"
#include "overlay/display_level_message.h"

namespace {

constexpr int message_priority = 1;
constexpr int message_domain = 0;
constexpr int default_grey = 255;
constexpr int default_display_level = 10;

Message_router* router_of(Application* app) {
  return app != nullptr ? app->get_message_router() : nullptr;
}

// A whole decimal number (blanks around it allowed), or nothing.
std::optional<int> read_number(const char* text) {
  if (text == nullptr) return std::nullopt;
  std::string_view view(text);
  const std::size_t begin = view.find_first_not_of(" \t");
  const std::size_t end = view.find_last_not_of(" \t");
  // Blank text must leave here, because substr throws when its start is npos.
  if (begin == std::string_view::npos) return std::nullopt;
  view = view.substr(begin, end - begin + 1);
  int value = 0;
  const auto [ptr, ec] = std::from_chars(view.data(), view.data() + view.size(), value);
  // The number must use up the whole text: " 40 " gives 40, while "40px", "+40" and a value beyond
  // the int range give nothing.
  if (ec != std::errc() || ptr != view.data() + view.size()) return std::nullopt;
  return value;
}

// A display level from configuration: outside 0..10 gives 10.
int configured_level(int value) {
  // A value out of range is not moved to the nearer end: -3 gives 10, just as 12 does.
  return value < Shared_display_level::min_level || value > Shared_display_level::max_level
             ? default_display_level
             : value;
}

// The block of `name` in the modality section, or null.
std::unique_ptr<Info_block> make_block(Im_info_overlay* owner, Image_view* view,
                                       Image_pipeline* pipe, Tagparse* section,
                                       std::string_view name, int top) {
  Tagparse* block = find_child_section(section, name);
  if (block == nullptr) return nullptr;
  return std::make_unique<Info_block>(owner, view, pipe, block, top);
}

// An axilla block exists only when its first line is configured.
std::unique_ptr<Info_block> make_axilla_block(Im_info_overlay* owner, Image_view* view,
                                              Image_pipeline* pipe, Tagparse* section,
                                              std::string_view name) {
  Tagparse* block = find_child_section(section, name);
  if (find_child_section(find_child_section(block, "Elements"), "1") == nullptr) return nullptr;
  return std::make_unique<Info_block>(owner, view, pipe, block, 0);
}

}  // namespace

// The pipeline must be stored before create, which chooses the modality section by it. The
// dynamic-update message is not subscribed here, since its name depends on the surface that the
// first set brings.
Im_info_overlay::Im_info_overlay(Image_view* view, Image_pipeline* pipe, Tagparse* config,
                                 Bitmap_bar* bar, int config_copy)
    : QK_Overlay(view, config), bitmap_bar_m(bar), config_copy_m(config_copy) {
  pipe_m = pipe;
  visible_m = 1;
  if (Message_router* router = router_of(app_m))
    router->subscribe(display_level_message_name, &Im_info_overlay::s_set_display_level, this,
                      message_priority, message_domain);
  create();
}

// Both subscriptions carry this object as a raw pointer, so they must end while the lock and the
// blocks still exist.
Im_info_overlay::~Im_info_overlay() { unsubscribe_all(); }

void Im_info_overlay::unsubscribe_all() {
  Message_router* router = router_of(app_m);
  if (router == nullptr) {
    qk_log(qk_log_level::error, "Im_info_overlay::~Im_info_overlay", "Application not found.");
    return;
  }
  router->unsubscribe(display_level_message_name, &Im_info_overlay::s_set_display_level, this);
  // Not under the lock: unsubscribing waits for deliveries running on other
  // threads, and those wait for the lock.
  const std::string dynamics = get_dynamics_message();
  if (!dynamics.empty()) router->unsubscribe(dynamics, &Im_info_overlay::s_update_dynamics, this);
}

int Im_info_overlay::pick(int /*x*/, int /*y*/) { return 0; }

// Returns a copy made under the lock, because subscribe_dynamics may replace the name on another
// thread.
std::string Im_info_overlay::get_dynamics_message() const {
  std::lock_guard<std::recursive_mutex> guard(level_lock_m);
  return dynamics_message_m;
}

// Reaches the four corner blocks only; NONE gives null, and the axilla blocks cannot be had this
// way.
const Info_block* Im_info_overlay::get_block(DYNAMIC_IB_POSITION corner) const {
  return block_at(corner);
}

Info_block* Im_info_overlay::block_at(int corner) const {
  switch (corner) {
    case UPPER_LEFT:
      return ul_block_m.get();
    case UPPER_RIGHT:
      return ur_block_m.get();
    case LOWER_LEFT:
      return ll_block_m.get();
    case LOWER_RIGHT:
      return lr_block_m.get();
    default:
      return nullptr;
  }
}

void Im_info_overlay::release_blocks() {
  // The axilla targets point into the blocks released here.
  opposite_target_m = nullptr;
  diagonal_target_m = nullptr;
  ul_block_m.reset();
  ur_block_m.reset();
  ll_block_m.reset();
  lr_block_m.reset();
  opposite_axilla_block_m.reset();
  diagonal_axilla_block_m.reset();
}

// Expects the blocks to be empty: both early returns leave the block pointers as they are, so
// update_config releases them first.
void Im_info_overlay::create() {
  constexpr std::string_view where = "Im_info_overlay::create";
  const std::optional<int> grey =
      read_number(config_m != nullptr ? config_m->tag_value("Grey_level") : nullptr);
  // This colour stands when one of the returns below is taken. A Grey_level of 300 gives 255 here,
  // but its low byte, 44, once the function runs to its end.
  color_m = grey_color_text(grey && *grey >= 0 && *grey <= 255 ? *grey : default_grey);

  const Modality_section choice = choose_modality_section(pipe_m, config_m, where);
  if (!choice.has_switch) return;
  Tagparse* section = choice.section;
  if (section == nullptr) {
    qk_log(qk_log_level::warning, where, "No modality information found.");
    return;
  }

  const Tagparse* reapply = find_child_section(section, "Reapply_default_display_level");
  const int reapply_level = reapply != nullptr ? str2int(reapply->get_value()) : 0;
  const char* default_level = section->tag_value("Default_display_level");
  // The level is shared beyond this overlay, so an existing one normally wins. With a level of 7
  // in force and a configured default of 3, the 7 stays unless Reapply_default_display_level is
  // non-zero. An unreadable default changes nothing then, but gives 10 when no level exists yet.
  if (!global_display_level.exists()) {
    const std::optional<int> level = read_number(default_level);
    global_display_level.create_if_absent(level ? configured_level(*level) : default_display_level);
  } else if (reapply_level != 0 && default_level != nullptr) {
    if (const std::optional<int> level = read_number(default_level))
      global_display_level.set(configured_level(*level));
  }

  // The last argument tells a block whether it belongs to an upper corner (1) or a lower one (0).
  ul_block_m = make_block(this, im_view_m, pipe_m, section, "UL", 1);
  ur_block_m = make_block(this, im_view_m, pipe_m, section, "UR", 1);
  ll_block_m = make_block(this, im_view_m, pipe_m, section, "LL", 0);
  lr_block_m = make_block(this, im_view_m, pipe_m, section, "LR", 0);
  opposite_axilla_block_m = make_axilla_block(this, im_view_m, pipe_m, section, "OPPOSITE_AXILLA");
  diagonal_axilla_block_m = make_axilla_block(this, im_view_m, pipe_m, section, "DIAGONAL_AXILLA");

  // Flips work on the finished blocks, so all four must be made first. With both flips set, the
  // block configured as UL moves to the upper right and then ends in the lower right corner.
  int flip_lr = 0;
  int flip_ud = 0;
  get_flip_info(flip_lr, flip_ud, section);
  if (flip_lr != 0) flip_blocks_lr();
  if (flip_ud != 0) flip_blocks_ud();
  read_placement_config(section);

  // With a modality switch the overlay's grey is any number, by its low byte.
  if (grey) color_m = grey_color_text(*grey);
}

// Holds the lock throughout, so a dynamic update on another thread cannot meet half-replaced
// blocks. Nothing is drawn here; the new blocks appear in full at the next set.
void Im_info_overlay::update_config(Tagparse* config, int config_copy) {
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m");
  std::lock_guard<std::recursive_mutex> guard(level_lock_m);
  config_m = config;
  config_copy_m = config_copy;
  release_blocks();
  // Must come before create, whose exists() test decides whether the new section's default level
  // is taken up.
  global_display_level.drop();
  create();
}

// Left and right blocks are later given the same x and the full width, so swapping the pointers
// alone would not move text sideways; each block's alignment has to be mirrored as well.
void Im_info_overlay::flip_blocks_lr() {
  std::swap(ul_block_m, ur_block_m);
  std::swap(ll_block_m, lr_block_m);
  for (Info_block* block : {ul_block_m.get(), ur_block_m.get(), ll_block_m.get(), lr_block_m.get()})
    if (block != nullptr) block->flip_lr_alignment();
}

// Here the swap does move a block to the other half, since y follows the corner, and the alignment
// is turned to match the new edge.
void Im_info_overlay::flip_blocks_ud() {
  std::swap(ul_block_m, ll_block_m);
  std::swap(ur_block_m, lr_block_m);
  for (Info_block* block : {ul_block_m.get(), ur_block_m.get(), ll_block_m.get(), lr_block_m.get()})
    if (block != nullptr) block->flip_ud_alignment();
}

void Im_info_overlay::subscribe_dynamics(Image_display* surface) {
  std::string old_name;
  std::string new_name;
  {
    std::lock_guard<std::recursive_mutex> guard(level_lock_m);
    // A repeated layout on the same surface ends here and keeps its subscription, so the router is
    // troubled only when the surface changes.
    if (surface == output_m) return;
    old_name = dynamics_message_m;
    new_name = surface != nullptr ? dynamics_message_name(surface) : std::string();
    dynamics_message_m = new_name;
    output_m = surface;
    surface_thread_m = std::this_thread::get_id();
  }
  // Outside the lock, as in the destructor: a delivery of the old message
  // on another thread may be waiting for it.
  Message_router* router = router_of(app_m);
  if (router == nullptr) return;
  // Uses the copied name, because dynamics_message_m already holds the new one. A null surface
  // leaves the new name empty, so the overlay only gives up its old subscription.
  if (!old_name.empty()) router->unsubscribe(old_name, &Im_info_overlay::s_update_dynamics, this);
  if (!new_name.empty())
    router->subscribe(new_name, &Im_info_overlay::s_update_dynamics, this, message_priority,
                      message_domain);
}

void Im_info_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  if (im_view_m != nullptr && im_view_m->is_hiding_image_info() != 0) return;
  // Must stay ahead of the lock below: the mutex is re-entrant, so a lock already held here would
  // still be held during the router calls.
  subscribe_dynamics(surface);
  std::lock_guard<std::recursive_mutex> guard(level_lock_m);
  update_axilla_blocks();
  // Set again because subscribe_dynamics returns early for an unchanged surface, although this
  // layout may run on a different thread.
  surface_thread_m = std::this_thread::get_id();
  viewport_x_m = x;
  viewport_y_m = y;
  viewport_width_m = width;
  viewport_height_m = height;
  // Leaves before the pending flag is taken, so a waiting dynamic update survives until a layout
  // that has a surface.
  if (output_m == nullptr) return;
  int band_width = 0;
  int band_height = 0;
  // Rulers come before the labels, because the widths of their bands are the insets that keep the
  // labels clear of them. The leading 1 asks for drawing; get_size_info passes 0 to measure only.
  set_calipers(1, width, height, band_width, band_height);
  output_m->set_line_width(1);
  int right_margin = 0;
  int bottom_margin = 0;
  set_orientation_strings(1, output_m, width, height, right_margin, bottom_margin, band_width,
                          band_height);
  update_info_blocks(0);
  // A dynamic update that came on another thread is drawn here, on ours.
  if (dynamics_pending_m.exchange(false)) update_info_blocks(1);
}

// Both passes compute the same geometry, bar included, so that dynamic lines land where the full
// layout put them.
void Im_info_overlay::update_info_blocks(int dynamic_only) {
  std::lock_guard<std::recursive_mutex> guard(level_lock_m);
  if (output_m == nullptr) return;
  const int x = viewport_x_m;
  const int y = viewport_y_m;
  const int width = std::max(viewport_width_m, 0);
  const int height = std::max(viewport_height_m, 0);
  const int half = height / 2;
  Bitmap_bar::POSITION corner = Bitmap_bar::NONE;
  Bitmap_bar::ALIGNMENT alignment = Bitmap_bar::EDGE;
  int bar_height = 0;
  get_bitmap_bar_properties(corner, alignment, bar_height, width, height, 0);
  // A bar taller than half the pane gets half the pane, never more.
  bar_height = std::clamp(bar_height, 0, half);
  const int block_height = half - bar_height;
  const bool full = dynamic_only == 0;

  // The loop counts through the enum values 0 to 3 and compares them with the bar's corner, so
  // Bitmap_bar::POSITION has to number the corners in the same way.
  for (int c = UPPER_LEFT; c <= LOWER_RIGHT; ++c) {
    Info_block* block = block_at(c);
    const bool top = c == UPPER_LEFT || c == UPPER_RIGHT;
    if (c != corner) {
      if (block != nullptr)
        block->set(output_m, x, top ? y : y + half, width, half, dynamic_only, 0);
      continue;
    }
    int bar_y = 0;
    // At the edge the bar takes the outer strip and the text the rest. With y 0, height 600 and a
    // bar of 40, an upper block starts at 40 and is 260 high; a lower block covers 300 to 560 and
    // its bar starts at 560.
    if (alignment == Bitmap_bar::EDGE) {
      bar_y = top ? y : y + height - bar_height;
      if (block != nullptr)
        block->set(output_m, x, top ? y + bar_height : y + half, width, block_height, dynamic_only,
                   0);
    } else {
      // Otherwise the bar sits against the inner end of the text, so the block must be laid out
      // first to learn its used height. With height 600, a bar of 40 and 100 used in a lower
      // corner, the bar starts at 460 and the text at 500.
      int used = block != nullptr ? block->set(output_m, x, top ? y : y + half + bar_height, width,
                                               block_height, dynamic_only, 0)
                                  : 0;
      used = std::clamp(used, 0, block_height);
      bar_y = top ? y + used : y + height - used - bar_height;
    }
    // A dynamic pass leaves the bar as the last full layout drew it.
    if (full && bitmap_bar_m != nullptr)
      bitmap_bar_m->display(output_m, x, bar_y, width, bar_height);
  }
}

void Im_info_overlay::get_size_info(Image_display* surface, int x, int y, int width, int height,
                                    int& top, int& bottom, int& left, int& right) {
  top = bottom = left = right = 0;
  // Measuring updates the lines' cached texts, which a dynamic update on
  // another thread may be drawing: the lock keeps the two apart.
  std::lock_guard<std::recursive_mutex> guard(level_lock_m);
  update_axilla_blocks();
  Bitmap_bar::POSITION corner = Bitmap_bar::NONE;
  Bitmap_bar::ALIGNMENT alignment = Bitmap_bar::EDGE;
  int bar_height = 0;
  get_bitmap_bar_properties(corner, alignment, bar_height, width, height, 1);
  const int half = std::max(height, 0) / 2;
  // The bar counts towards its own corner only: with 60 of text plus a bar of 40 at the upper left
  // and 80 of text at the upper right, the top margin is 100.
  auto corner_height = [&](int c) {
    Info_block* block = block_at(c);
    const int lines =
        block != nullptr && surface != nullptr ? block->get_height(surface, x, y, width, half) : 0;
    return lines + (corner == c ? bar_height : 0);
  };
  top = std::max(corner_height(UPPER_LEFT), corner_height(UPPER_RIGHT));
  bottom = std::max(corner_height(LOWER_LEFT), corner_height(LOWER_RIGHT));

  int band_width = 0;
  int band_height = 0;
  const bool rulers = caliper_sides_m != 0 && caliper_level_shown() != 0;
  // Rulers share the margin with the text instead of adding to it, hence the maximum: a band of 20
  // within a top margin of 100 changes nothing.
  if (rulers) {
    set_calipers(0, width, height, band_width, band_height);
    if ((caliper_sides_m & caliper_side::left) != 0) left = std::max(left, band_width);
    if ((caliper_sides_m & caliper_side::right) != 0) right = std::max(right, band_width);
    if ((caliper_sides_m & caliper_side::top) != 0) top = std::max(top, band_height);
    if ((caliper_sides_m & caliper_side::bottom) != 0) bottom = std::max(bottom, band_height);
  }
  int label_right = 0;
  int label_bottom = 0;
  set_orientation_strings(0, surface, width, height, label_right, label_bottom,
                          rulers ? band_width : 0, rulers ? band_height : 0);
  right = std::max(right, label_right);
  bottom = std::max(bottom, label_bottom);
}

void Im_info_overlay::s_set_display_level(Message* message, void* context) {
  auto* overlay = static_cast<Im_info_overlay*>(context);
  if (overlay == nullptr) return;
  // The lock is handed over and not taken here, together with the view the level applies to.
  apply_display_level_message(message, overlay->level_lock_m, overlay->im_view_m);
}

void Im_info_overlay::s_update_dynamics(Message* /*message*/, void* context) {
  auto* overlay = static_cast<Im_info_overlay*>(context);
  if (overlay == nullptr || overlay->pipe_m == nullptr) return;
  Image_view* view = overlay->pipe_m->get_view();
  if (view == nullptr) return;
  // During cine playback the update is dropped, not kept as pending, unless the view allows
  // updates then.
  if ((view->cine_loop_running() != 0 || view->cine_bounce_running() != 0) &&
      view->allows_update_during_cine() == 0)
    return;
  // Hidden information text stays hidden, dynamic lines included.
  if (view->is_hiding_image_info() != 0) return;
  std::lock_guard<std::recursive_mutex> guard(overlay->level_lock_m);
  if (overlay->output_m == nullptr) return;
  // Drawing belongs to the thread of the last layout. From another thread only the flag is set and
  // the view is asked for an update; the next set draws the dynamic lines and clears the flag.
  if (overlay->surface_thread_m != std::this_thread::get_id()) {
    overlay->dynamics_pending_m = true;
    view->schedule_update(0);
    return;
  }
  std::string horizontal;
  std::string vertical;
  overlay->get_orientation_strings(horizontal, vertical, 1);
  // Draws into the viewport stored by the last set, as the message brings no geometry of its own.
  overlay->update_info_blocks(1);
}
