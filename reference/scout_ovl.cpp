/*
 * Shows a scanogram of the stack inside an image view, draws on it the lines where the slices
 * cross it, and turns clicks and drags into a change of scanogram or of the first image shown.
 * Choosing a scanogram builds its pipeline and then fills lines_m, which set() maps to device
 * pixels and draws. lines_m is indexed by stack image and holds scanogram pixels, while pointer
 * positions arrive in viewport coordinates and are shifted by window_origin. A press only records
 * a step in scout_step_m; the release carries it out.
 */
#include "reference/scout_ovl.h"

#include <algorithm>

#include "host/application.h"
#include "host/attribute_value.h"
#include "host/image_attributes.h"
#include "host/image_display.h"
#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/main_window.h"
#include "host/qk_assert.h"
#include "host/qk_log.h"
#include "host/stack.h"
#include "host/tagparse.h"
#include "host/view_container.h"
#include "info/fontsize.h"
#include "info/im_info_attribute.h"
#include "info/modality_section.h"
#include "overlay/display_level.h"
#include "overlay/drawing_sink.h"
#include "overlay/hit_test.h"
#include "overlay/shadowed_text.h"
#include "reference/plane_source.h"
#include "reference/reference_drawing.h"
#include "reference/shown_range.h"

namespace {

constexpr const char* where_constructor = "Scout_overlay::Scout_overlay";
// Made pipelines of scanograms are told apart from the view's own by id.
constexpr int scout_pipe_id_base = 1000000;
constexpr int min_text_size = 12;
// Starting limits for the search in jump_to_nearest_line: a line counts only if its
// dist2_line_point value is below the bound. The drag bound is a hundredth of the click bound, so
// a drag has to stay closer to a line.
constexpr double click_bound = 1e7;
constexpr double drag_bound = 100000.0;
constexpr const char* cross_color = "#ffffff";

void warn(std::string_view where, std::string_view text) {
  qk_log(qk_log_level::warning, where, text);
}

}  // namespace

Scout_overlay::Scout_overlay(Image_view* view, Tagparse* config, Stack* stack, int visible,
                             int fill)
    : QK_Overlay(view, config), fill_m(fill), stack_m(stack) {
  visible_m = visible;
  if (stack_m == nullptr) {
    qk_log(qk_log_level::error, where_constructor, "Stack not specified.");
    return;
  }
  // A stack without scanograms has nothing to show: there is no scanogram 0.
  if (stack_m->has_scanogram() > 0) scanogram_m = stack_m->scanogram(0);
  // The pipeline has to exist before calculate_lines runs, which leaves every line empty while
  // pipe_m is null.
  make_pipeline(false);
  // One slot per stack image, so a position in lines_m is a stack index. The max keeps a negative
  // count from turning into a huge unsigned size.
  lines_m.resize(static_cast<std::size_t>(std::max(0, stack_m->num_images())));
  calculate_lines();
  read_configuration();
}

Scout_overlay::~Scout_overlay() = default;

// pipe_m is a plain pointer to what pipeline_m holds. It is cleared before the old pipeline is
// released and set again only after init succeeds, so a non-null pipe_m stands for an initialised
// pipeline.
void Scout_overlay::make_pipeline(bool restore) {
  pipe_m = nullptr;
  pipeline_m.reset();
  if (scanogram_m == nullptr || im_view_m == nullptr) return;
  pipeline_m = im_view_m->create_pipeline(nullptr);
  if (pipeline_m == nullptr) return;
  // The id follows the scanogram index, so index 2 gets 1000002. is_valid_slice hands this id to
  // the stack provider, which makes it part of the validity test.
  if (pipeline_m->init(im_view_m->get_pipe_container(), scout_pipe_id_base + current_scout_m,
                       im_view_m, scanogram_m, 0) == 0) {
    pipeline_m.reset();
    return;
  }
  if (restore) pipeline_m->restore_state(0);
  pipe_m = pipeline_m.get();
}

// Walks from the view to the application's configuration; a missing link is logged and ends the
// walk with the label settings untouched. The overlay still draws its picture and lines in that
// case.
void Scout_overlay::read_configuration() {
  if (im_view_m == nullptr) {
    qk_log(qk_log_level::error, where_constructor, "Image view not specified.");
    return;
  }
  const Main_window* main_window = im_view_m->get_main_window();
  if (main_window == nullptr) {
    qk_log(qk_log_level::error, where_constructor, "Main window not specified.");
    return;
  }
  Application* app = main_window->get_application();
  if (app == nullptr) {
    qk_log(qk_log_level::error, where_constructor, "Application not specified.");
    return;
  }
  Tagparse* configuration = app->get_configuration();
  if (configuration == nullptr) {
    qk_log(qk_log_level::error, where_constructor, "Configuration not specified.");
    return;
  }
  const Modality_section choice = choose_modality_section(
      pipe_m, find_child_section(configuration, "Image_info"), where_constructor);
  if (!choice.has_switch || choice.section == nullptr) return;
  const Display_set* display_set = im_view_m->get_display_set();
  // A fixed level makes draw_orientation_labels compare against 0 instead of the global display
  // level.
  zero_level_m = display_set != nullptr && display_set->is_fixed_level() != 0 ? 1 : 0;
  Tagparse* orientation = find_child_section(choice.section, "Show_orientation");
  // A section with neither a value nor children is ignored, so orientation_config_m is not pointed
  // at an empty entry.
  if (orientation != nullptr &&
      (!orientation->get_value().empty() || !orientation->children().empty())) {
    orientation_config_m = orientation;
    orientation_level_m = str2int(tpdata2str(orientation, "Level", "5"));
  }
}

// An index outside the range is allowed, since new_scout_update brings it back.
void Scout_overlay::set_current_scout(int index) {
  current_scout_m = index;
  new_scout_update();
}

void Scout_overlay::new_scout_update() {
  if (stack_m == nullptr) return;
  const int count = stack_m->has_scanogram();
  if (count <= 0) {
    // Every scanogram is gone: nothing to show, no index to wrap to.
    current_scout_m = 0;
    // With the scanogram cleared first, make_pipeline only releases the old pipeline and builds no
    // new one.
    scanogram_m = nullptr;
    make_pipeline(false);
    std::fill(lines_m.begin(), lines_m.end(), std::nullopt);
    return;
  }
  // Stepping past either end wraps round: with three scanograms, index 3 becomes 0 and -1 becomes
  // 2.
  if (current_scout_m >= count) current_scout_m = 0;
  if (current_scout_m < 0) current_scout_m = count - 1;
  Pyramid* scanogram = stack_m->scanogram(current_scout_m);
  // The same scanogram keeps its pipeline and lines, so neither is rebuilt.
  if (scanogram == scanogram_m) return;
  scanogram_m = scanogram;
  // The new pipeline must come before the lines, whose validity depends on its id and image.
  // Unlike in the constructor, restore_state is called here.
  make_pipeline(true);
  calculate_lines();
}

bool Scout_overlay::get_scout_vectors(const Plane_reading& reading) const {
  constexpr const char* where = "Scout_overlay::get_scout_vectors";
  switch (reading.fault) {
    case Plane_fault::none:
    // Missing spacing still means that position and orientation were read, so this passes and
    // calculate_lines reports the pixel size itself.
    case Plane_fault::no_spacing:
      return true;
    case Plane_fault::no_image:
    case Plane_fault::no_position:
      warn(where, "No scanogram image position");
      return false;
    case Plane_fault::no_orientation:
      warn(where, "No scanogram image orientation");
      return false;
    case Plane_fault::unusable:
      return false;
  }
  return false;
}

void Scout_overlay::calculate_lines() {
  constexpr const char* where = "Scout_overlay::new_scout_update";
  // Cleared before any early return, so a scanogram that cannot be read does not keep the lines of
  // the previous one.
  std::fill(lines_m.begin(), lines_m.end(), std::nullopt);
  // Validity needs the pipeline (its id and its image); without one
  // nothing can be shown either.
  if (scanogram_m == nullptr || pipe_m == nullptr) return;
  const Plane_reading reading = read_image_plane(scanogram_m->get_full_image());
  if (!get_scout_vectors(reading)) {
    warn(where, "No image position or orientation");
    return;
  }
  if (!reading.ok()) {
    warn(where, "No pixel size");
    return;
  }
  for (std::size_t i = 0; i < lines_m.size(); ++i)
    lines_m[i] = calc_line(static_cast<int>(i), reading.plane);
}

// Takes the slice's plane from its geometry record, or from the full image's header if the record
// gives none, and cuts it with the scanogram. An empty result covers a missing slice, an
// unreadable plane, parallel planes and a cut that misses the scanogram.
std::optional<Scout_line> Scout_overlay::calc_line(int index, const Image_plane& scanogram) const {
  constexpr const char* where = "Scout_overlay::calc_line";
  if (stack_m == nullptr) return std::nullopt;
  const Pyramid* slice = stack_m->nth_image(index);
  if (slice == nullptr) return std::nullopt;
  std::optional<Image_plane> plane = read_record_plane(slice->get_geometry_record());
  if (!plane) {
    const Plane_reading reading = read_image_plane(slice->get_full_image());
    switch (reading.fault) {
      case Plane_fault::none:
        plane = reading.plane;
        break;
      case Plane_fault::no_image:
      case Plane_fault::unusable:
        return std::nullopt;
      case Plane_fault::no_position:
        warn(where, "No slice image position");
        return std::nullopt;
      case Plane_fault::no_orientation:
        warn(where, "No slice image orientation");
        return std::nullopt;
      case Plane_fault::no_spacing:
        warn(where, "No pixel size");
        return std::nullopt;
    }
  }
  // The one parallel tolerance of every reference line, and the cut clipped
  // to the scanogram in double: a slice nearly along the scanogram would
  // otherwise put its line millions of pixels away.
  const std::optional<Pixel_segment> cut = plane_cut(scanogram, *plane);
  if (!cut) return std::nullopt;
  // On a scanogram 512 pixels wide, a cut from (-40, 100) to (600, 100) becomes (0, 100) to (511,
  // 100), provided row 100 exists.
  const std::optional<Pixel_segment> shown = clip_to_image(*cut, scanogram.width, scanogram.height);
  if (!shown) return std::nullopt;
  // Validity is settled here together with the line, so set() can choose the line style without
  // asking the provider again.
  return Scout_line(QK_Line(to_pixel(shown->first), to_pixel(shown->second)),
                    is_valid_slice(index, slice));
}

int Scout_overlay::is_valid_slice(int index, const Pyramid* slice) const {
  if (slice == nullptr) return 0;
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m", 0);
  QK_REQUIRE_OR_RETURN(im_view_m->get_container() != nullptr, "container", 0);
  const IStack_provider* provider = im_view_m->get_stack_provider();
  QK_REQUIRE_OR_RETURN(provider != nullptr, "stack provider", 0);
  QK_REQUIRE_OR_RETURN(pipe_m != nullptr, "pipe_m", 0);
  // The provider's word comes first and makes a slice valid even if the UIDs differ or are
  // missing. Only without it are the frames of reference compared, and then both must be present
  // and equal.
  if (provider->is_scout_slice(index, pipe_m->get_id()) != 0) return 1;
  return same_frame_of_reference(frame_of_reference(pipe_image(pipe_m)), frame_of_reference(slice))
             ? 1
             : 0;
}

// The picture and lines are put out by set(), which leaves nothing to do here.
void Scout_overlay::draw() {}
void Scout_overlay::save_state(Pipe_overlay*) const {}
void Scout_overlay::restore_state(Pipe_overlay*) {}
int Scout_overlay::is_completely_created() const { return 0; }

// --- Layout and drawing ------------------------------------------------------

QK_Point Scout_overlay::window_origin() const {
  if (fill_m != 0) return {0, 0};
  // In an 800 x 600 viewport the window measures 150 pixels, which puts the origin at (649, 449).
  return {viewport_width_m - window_width_m - 1, viewport_height_m - window_height_m - 1};
}

// Gives the label in viewport coordinates, which button_press uses directly for its hit test;
// set() shifts it into the window. Sharing font and place keeps the clickable area on the drawn
// signs.
QK_String Scout_overlay::step_label(const std::string& text) const {
  QK_String label;
  label.text_m = text;
  label.font_m = QK_Font{
      "helvetica",
      std::max(min_text_size, get_fontsize("large", window_width_m * window_height_m, output_m)),
      0};
  label.position_m =
      QK_Point(viewport_width_m - window_width_m + 3, viewport_height_m - window_height_m + 3);
  return label;
}

// Collects the stack indices of the images on display. The display set's own list is preferred,
// each entry standing for a range of original indices; without a list the view's shown range is
// used. The set merges duplicates, so a slice shown twice gets one line. The caller must have
// checked im_view_m.
std::set<int> Scout_overlay::shown_indices() const {
  std::set<int> shown;
  std::vector<int> displayed;
  const Display_set* display_set = im_view_m->get_display_set();
  if (display_set != nullptr && display_set->fill_index_list(displayed) != 0) {
    for (int index : displayed) {
      if (index < 0) continue;
      unsigned low = 0;
      unsigned high = 0;
      im_view_m->get_original_min_max_index(static_cast<unsigned>(index), low, high);
      // The size test also ends the loop when high is the largest unsigned value, where i <= high
      // alone would hold forever.
      for (unsigned i = low; i <= high && i < lines_m.size(); ++i)
        shown.insert(static_cast<int>(i));
    }
    return shown;
  }
  const Shown_range range = shown_stack_range(*im_view_m);
  // No upper bound is applied here; set() skips indices beyond lines_m.
  for (int i = std::max(0, range.first); i <= range.last; ++i) shown.insert(i);
  return shown;
}

// Stores the layout, then draws in layers: picture, frame, scanogram counter, grey lines, lines of
// the shown slices, end numbers, orientation letters and cross. The window size is worked out
// before the first return because pick_test needs it even if nothing is drawn.
void Scout_overlay::set(Image_display* d, int x, int y, int width, int height) {
  store_layout(d, x, y, width, height);
  if (fill_m != 0) {
    window_width_m = width;
    window_height_m = height;
  } else {
    window_width_m = window_height_m = std::min(width, height) / 4;
  }
  if (d == nullptr || visible_m == 0 || pipe_m == nullptr || im_view_m == nullptr) return;
  // The picture is output two pixels smaller than the window each way, so a size of 2 or less
  // would leave it no area.
  if (fill_m == 0 && window_width_m <= 2) return;  // no room for the picture
  const QK_Point origin = window_origin();
  if (fill_m != 0) {
    d->reset_area(0, 0, 0, 0);
    pipe_m->set_output(d, 0, 0, window_width_m, window_height_m);
  } else {
    pipe_m->set_output(d, origin.x_m, origin.y_m, window_width_m - 2, window_height_m - 2);
  }
  pipe_m->flush(0, 0, 0);
  d->set_line_width(1);
  if (fill_m == 0) {
    // For a 150-pixel window in 800 x 600, the shadow frame spans (650, 450) to (799, 599). The
    // coloured one sits a pixel up and left, with its corner on window_origin.
    const QK_Rectangle frame(width - window_width_m, height - window_height_m, width - 1,
                             height - 1);
    d->set_color(overlay_color::shadow);
    d->add_rectangle(frame, 0);
    d->set_color(color_m);
    d->add_rectangle(QK_Rectangle(frame.ul_m - QK_Point(1, 1), frame.lr_m - QK_Point(1, 1)), 0);
  }
  // The clip is set after the last early return and lifted at the end, so no path through this
  // method leaves it in force.
  d->set_clip_rect(QK_Rectangle(origin, QK_Point(width - 1, height - 1)));
  // Everything from here on is placed in window coordinates.
  if (stack_m->has_scanogram() > 1) {
    QK_String label = step_label(" -  +  " + std::to_string(current_scout_m + 1) + "(" +
                                 std::to_string(stack_m->has_scanogram()) + ")");
    int ascent = 0;
    int descent = 0;
    int text_width = 0;
    d->get_string_extent(label, ascent, descent, text_width);
    // The label's position is the top of its text, so the ascent is added to reach the baseline.
    // With the origin at (649, 449) and an ascent of 12, (653, 453) becomes (3, 15).
    label.position_m += QK_Point(0, ascent) - origin - QK_Point(1, 1);
    draw_shadowed_text(Drawing_sink(*d, Draw_mode::retained), label, color_m, 0);
  }

  const std::size_t n = lines_m.size();
  d->set_color(reference_grey);
  draw_grey_pass(*d, n, window_width_m, window_height_m,
                 [&](std::size_t i) -> std::optional<QK_Line> {
                   if (!lines_m[i]) return std::nullopt;
                   return to_device(*pipe_m, lines_m[i]->get_line());
                 });
  d->set_color(color_m);
  d->set_line_style(0);
  invalid_drawn_m = false;
  // These lines come after the grey pass so that they lie on top of it.
  for (int i : shown_indices()) {
    if (static_cast<std::size_t>(i) >= n || !lines_m[i]) continue;
    const bool valid = lines_m[i]->is_valid() != 0;
    // Remembered for draw_cross_out, which therefore has to run after this loop.
    invalid_drawn_m = invalid_drawn_m || !valid;
    d->set_line_style(valid ? 0 : 2);
    d->add_line(to_device(*pipe_m, lines_m[i]->get_line()));
  }
  d->set_line_style(0);

  const int count = stack_m->num_images();
  if (count > 1) {
    const int size =
        std::max(min_text_size, get_fontsize("large", window_width_m * window_height_m, d));
    const auto last_index = static_cast<std::size_t>(count) - 1;
    if (n > 0 && lines_m[0])
      draw_slice_number(*d, to_device(*pipe_m, lines_m[0]->get_line()).first_m, "1", size, color_m,
                        1);
    // The image count is read afresh from the stack while lines_m keeps its own size, so the last
    // index is checked before use.
    if (last_index < n && lines_m[last_index])
      draw_slice_number(*d, to_device(*pipe_m, lines_m[last_index]->get_line()).first_m,
                        std::to_string(count), size, color_m, 1);
  }
  draw_orientation_labels(*d);
  draw_cross_out(*d);
  d->reset_clip();
}

void Scout_overlay::draw_orientation_labels(Image_display& d) {
  const int level = zero_level_m != 0 ? 0 : global_display_level.get_or(0);
  // With a configured level of 5 the letters stay hidden at display level 4 and appear at 5.
  if (orientation_config_m == nullptr || orientation_level_m > level) return;
  Attribute_value row_letters;
  Attribute_value column_letters;
  get_im_info_attribute(pipe_m, orientation_config_m, row_letters, 0);
  get_im_info_attribute(pipe_m, orientation_config_m, column_letters, 1);
  // If either value is not text, both are worked out from the pipeline instead, and a result of 0
  // leaves the picture without letters.
  if (row_letters.get_type() != Attribute_value::text_type ||
      column_letters.get_type() != Attribute_value::text_type) {
    if (calculate_orientation_strings(row_letters, column_letters, pipe_m) == 0) return;
  }
  std::string right;
  std::string bottom;
  // The letters are matched to the picture's present rotation before they are placed at the right
  // and bottom edges.
  rotation_adjust_orientation_strings(row_letters, column_letters, right, bottom, pipe_m);
  QK_String text;
  text.font_m = QK_Font{
      "helvetica",
      std::max(min_text_size, get_fontsize("large", window_width_m * window_height_m, &d)), 0};
  const int fs = text.font_m.size_m;
  // Black at the place, the colour one pixel up and left, each edge with
  // its own alignment mode.
  auto draw = [&](const std::string& letters, QK_Point at, int mode) {
    text.text_m = letters;
    text.position_m = at;
    d.set_color(overlay_color::shadow);
    d.add_string(text, 0);
    text.position_m -= QK_Point(1, 1);
    d.set_color(color_m);
    d.add_string(text, mode);
  };
  draw(right, QK_Point(window_width_m - fs, window_height_m / 2), 2);
  draw(bottom, QK_Point(window_width_m / 2, window_height_m - fs), 1);
}

// Crosses out the picture if a shown slice is not valid for this scanogram. Outside a collection
// the lines just drawn decide; in a collection the shown range is tested as well, which also
// catches invalid slices that have no line.
void Scout_overlay::draw_cross_out(Image_display& d) const {
  if (im_view_m->is_collection() == 0 && !invalid_drawn_m) return;
  bool cross = invalid_drawn_m;
  const Shown_range range = shown_stack_range(*im_view_m);
  const int last = std::min(range.last, stack_m->num_images() - 1);
  // The loop is skipped if an invalid line was drawn and stops at the first invalid slice. A
  // missing slice counts as invalid.
  for (int i = std::max(0, range.first); !cross && i <= last; ++i)
    cross = is_valid_slice(i, stack_m->nth_image(i)) == 0;
  if (!cross) return;
  const int ww = window_width_m;
  const int wh = window_height_m;
  d.set_color(cross_color);
  // Each diagonal is drawn twice, the second time a pixel lower, to make it thicker.
  d.add_line(QK_Line(0, 0, ww - 1, wh - 1));
  d.add_line(QK_Line(0, 1, ww - 2, wh - 1));
  d.add_line(QK_Line(ww - 1, 0, 0, wh - 1));
  d.add_line(QK_Line(ww - 1, 1, 1, wh - 1));
}

// --- Picking and pointer events ----------------------------------------------

int Scout_overlay::pick_test(int x, int y) {
  if (visible_m == 0 || output_m == nullptr) return 0;
  // Both bounds are exclusive: a 150-pixel window in a viewport 800 wide accepts x from 651 to
  // 799.
  return viewport_width_m - window_width_m < x && x < viewport_width_m &&
                 viewport_height_m - window_height_m < y && y < viewport_height_m
             ? 1
             : 0;
}

int Scout_overlay::pick(int x, int y) {
  if (pick_test(x, y) == 0) return 0;
  // Outside fill mode the press, drag and release handlers require this mark; a completed release
  // clears it.
  picked_m = 1;
  return 1;
}

int Scout_overlay::button_press(int x, int y, int button, int, unsigned int, void*) {
  QK_REQUIRE_OR_RETURN(fill_m != 0 || picked_m != 0, "picked_m", 0);
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m", 0);
  if (button != 1) return 0;
  // Cleared on each press of button 1, so a step left from an earlier press cannot be carried out
  // by this one's release.
  scout_step_m = 0;
  if (output_m == nullptr) return 1;
  // Only the signs are measured, without the counter that set() appends, so a click on the numbers
  // does not step.
  const QK_String label = step_label(" -  +");
  int ascent = 0;
  int descent = 0;
  int label_width = 0;
  output_m->get_string_extent(label, ascent, descent, label_width);
  const int lx = label.position_m.x_m;
  const int ly = label.position_m.y_m;
  // With the label at x = 653 and 30 wide, 653 to 667 steps back and 668 to 682 steps forward.
  if (x >= lx && x < lx + label_width && y > ly && y < ly + ascent + descent)
    scout_step_m = x < lx + label_width / 2 ? -1 : 1;
  return 1;
}

// Moves the view to the slice whose line lies nearest to the pointer, if one is within the bound.
// It uses pipe_m unchecked, so callers must test it first.
void Scout_overlay::jump_to_nearest_line(int x, int y, double bound) {
  const QK_Point origin = window_origin();
  // to_device gives window coordinates, so the pointer is shifted to match: with the origin at
  // (649, 449), (700, 500) becomes (51, 51).
  const int wx = x - origin.x_m;
  const int wy = y - origin.y_m;
  int nearest = -1;
  double best = bound;
  for (std::size_t i = 0; i < lines_m.size(); ++i) {
    if (!lines_m[i]) continue;
    const double d2 = dist2_line_point(to_device(*pipe_m, lines_m[i]->get_line()), wx, wy);
    // The strict comparison keeps the lower index when two lines are equally near.
    if (d2 < best) {
      best = d2;
      nearest = static_cast<int>(i);
    }
  }
  if (nearest < 0) return;
  // The line is a stack index; the view moves in display indices.
  const int displayed = im_view_m->get_displayed_index(nearest);
  // Staying on the same image schedules no update, which matters during a drag, where this runs on
  // each move.
  if (displayed == im_view_m->get_first_image()) return;
  im_view_m->set_first_image(displayed);
  im_view_m->schedule_update(0);
}

int Scout_overlay::button_release(int x, int y, int button, int, unsigned int, void*) {
  QK_REQUIRE_OR_RETURN(fill_m != 0 || picked_m != 0, "picked_m", 0);
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m", 0);
  if (button != 1) return 0;
  // The step chosen at the press is carried out wherever the button is released. new_scout_update
  // then wraps the index and rebuilds the pipeline and lines.
  if (scout_step_m != 0) {
    current_scout_m += scout_step_m;
    scout_step_m = 0;
    new_scout_update();
    picked_m = 0;
    im_view_m->deactivate_overlay(this);
    im_view_m->schedule_update(0);
    dirty();
    return 1;
  }
  // In fill mode a click can change the scanogram but does not move the view.
  if (fill_m != 0) return 1;
  if (pipe_m == nullptr) {
    qk_log(qk_log_level::error, "Scout_overlay::button_release", "Pipe not specified.");
    return 0;
  }
  dirty();
  picked_m = 0;
  im_view_m->deactivate_overlay(this);
  jump_to_nearest_line(x, y, click_bound);
  return 1;
}

int Scout_overlay::pointer_drag(int x, int y, int buttons, int, unsigned int, void*) {
  QK_REQUIRE_OR_RETURN(fill_m != 0 || picked_m != 0, "picked_m", 0);
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m", 0);
  if (fill_m != 0) return 1;
  // A drag that began on one of the step signs does not move the view; its step waits for the
  // release.
  if ((buttons & 1) == 0 || picked_m == 0 || scout_step_m != 0) return 0;
  if (pipe_m == nullptr) return 0;
  // picked_m stays set, so the view keeps following the pointer until the button is released.
  jump_to_nearest_line(x, y, drag_bound);
  return 1;
}
