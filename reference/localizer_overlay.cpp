/*
 * Draws, on the images of the other views, the lines where a source view's slices cut them, and
 * brings those views to the slice nearest the source's crosshair. set_active() picks the source.
 * update() then records the stack, shown range and crosshair in the source, while a target finds
 * its source by frame of reference, takes over that state and fills lines_m, which set() later
 * draws. A target compares itself with what the source has recorded, so the source has to be
 * updated first. When a stack is withdrawn, release_stack() drops the lines and image pointers,
 * and a later update() fetches them again.
 */
#include "reference/localizer_overlay.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "host/image_attributes.h"
#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/qk_assert.h"
#include "host/qk_log.h"
#include "info/fontsize.h"
#include "reference/crosshair.h"
#include "reference/plane_source.h"
#include "reference/reference_drawing.h"
#include "reference/shown_range.h"

// Starting at 0, this makes update() and set() do no line work until cmd_show_all_overlays_s()
// stores another value.
Localizer_display_state Localizer_overlay::shown_m = 0;
// Plain pointers without ownership: the constructor adds an overlay and the destructor takes it
// out, both under the lock, so an entry does not outlive its object.
std::vector<Localizer_overlay*> Localizer_overlay::all_instances_m;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The views handled in one pass over the overlays (one repaint each).
using View_set = std::unordered_set<const Image_view*>;

// A view's crosshair position in display indices, or none.
Crosshair_position crosshair_of(const Image_view& view) {
  // Stays at index -1, meaning no position, when the view has no crosshair overlay.
  Crosshair_position cp;
  if (Crosshair_overlay* crosshair = view.get_crosshair_overlay()) crosshair->get_position(cp);
  return cp;
}

}  // namespace

// Recursive because locked methods call one another: update() can reach release_stack(), which
// locks again on the same thread. As a static local it is built on first use, whichever source
// file asks first.
std::recursive_mutex& Localizer_overlay::instances_lock_s() {
  static std::recursive_mutex lock;
  return lock;
}

Localizer_overlay::Localizer_overlay(Image_view* view, Stack* /*stack*/, int displayed,
                                     Localizer_crosshair_state state)
    : QK_Overlay(view, nullptr), crosshair_state_m(state) {
  visible_m = displayed;
  lines_m.reserve(64);
  Lock guard(instances_lock_s());
  all_instances_m.push_back(this);
}

// The stack is given back before the overlay leaves the list, all under one lock, so no other
// locked pass meets a half-dismantled overlay. releasing_m keeps release_stack() from scheduling a
// repaint should the provider call it meanwhile.
Localizer_overlay::~Localizer_overlay() {
  Lock guard(instances_lock_s());
  if (stack_provider_m != nullptr && ref_stack_m != nullptr) {
    releasing_m = 1;
    stack_provider_m->release(this);
    releasing_m = 0;
  }
  ref_stack_m = nullptr;
  ref_images_m.clear();
  std::erase(all_instances_m, this);
}

int Localizer_overlay::pick_test(int, int) { return 0; }
// Empty because the drawing happens in set(), which is handed the surface and the rectangle it
// needs.
void Localizer_overlay::draw() {}
void Localizer_overlay::save_state(Pipe_overlay*) const {}
void Localizer_overlay::restore_state(Pipe_overlay*) {}
int Localizer_overlay::is_completely_created() const { return 0; }

int Localizer_overlay::is_displayed() const {
  Lock guard(instances_lock_s());
  return visible_m;
}

int Localizer_overlay::is_active() const {
  Lock guard(instances_lock_s());
  return active_m;
}

void Localizer_overlay::set_crosshair_navigation_state(Localizer_crosshair_state state) {
  Lock guard(instances_lock_s());
  crosshair_state_m = state;
}

// --- Frame of reference, show and hide -------------------------------------

std::string Localizer_overlay::get_frame_of_reference() const {
  return frame_of_reference(pipe_image(pipe_m));
}

bool Localizer_overlay::shares_frame_of_reference(const Localizer_overlay& other) const {
  return same_frame_of_reference(get_frame_of_reference(), other.get_frame_of_reference());
}

void Localizer_overlay::schedule_view_update() {
  if (im_view_m != nullptr) im_view_m->schedule_update(5);
}

// Acts on a hidden overlay only, so repeated calls cost no extra repaint; hide() mirrors this.
void Localizer_overlay::show() {
  if (visible_m != 0) return;
  visible_m = 1;
  schedule_view_update();
}

void Localizer_overlay::hide() {
  if (visible_m != 1) return;
  visible_m = 0;
  schedule_view_update();
}

void Localizer_overlay::hide_all_overlays() {
  // This overlay is hidden even without a frame of reference, which it
  // shares with nobody.
  hide();
  for (Localizer_overlay* other : all_instances_m) {
    if (other != this && shares_frame_of_reference(*other)) other->hide();
  }
}

// --- Source and targets ------------------------------------------------------

void Localizer_overlay::set_active(int update_others) {
  Lock guard(instances_lock_s());
  if (update_others != 0) {
    bool shown_any = false;
    for (Localizer_overlay* other : all_instances_m) {
      // Overlays of this same view are passed over: set_inactive() on one of them would switch off
      // the crosshair this view is about to use as the source.
      if (other->im_view_m == im_view_m) continue;
      if (shares_frame_of_reference(*other)) {
        other->show();
        shown_any = true;
      } else {
        other->hide();
      }
      // Done for overlays of other frames of reference too, so after this loop no overlay of
      // another view is still a source.
      other->set_inactive();
    }
    if (im_view_m != nullptr) {
      // The source's crosshair is shown only if some other view shares the frame of reference;
      // otherwise there is nothing for it to point into.
      if (Crosshair_overlay* crosshair = im_view_m->get_crosshair_overlay())
        crosshair->set_displayed(shown_any ? 1 : 0);
    }
    schedule_view_update();
  }
  // A target becoming the source puts its crosshair on the first mark the
  // old source's crosshair left on this view's image.
  Crosshair_overlay* crosshair =
      im_view_m != nullptr ? im_view_m->get_crosshair_overlay() : nullptr;
  // target_m is set by update_target() and cleared by update_source(), so the marks in lines_m are
  // this view's own. Requiring active_m == 0 leaves the crosshair where it is when the source is
  // activated a second time.
  if (target_m != 0 && crosshair != nullptr && pipe_m != nullptr && active_m == 0) {
    Crosshair_position cp;
    // The marks are pixels of the image in pipe_m, so they may be given to the crosshair only
    // while it lies on that same image of the view.
    if (crosshair->get_position(cp) != 0 && cp.index_m >= 0 &&
        cp.index_m == im_view_m->get_pipe_index(pipe_m)) {
      for (const std::optional<Localizer_line>& line : lines_m) {
        QK_Point dot;
        if (line && line->get_dot(dot) != 0) {
          crosshair->set_position(Crosshair_position(cp.index_m, dot));
          break;
        }
      }
    }
  }
  // The source draws no lines on itself: with visible_m at 0, set() returns before drawing.
  hide();
  active_m = 1;
}

// The crosshair is switched off along with the source role; the repaint is scheduled only if it
// was visible before.
void Localizer_overlay::set_inactive() {
  Lock guard(instances_lock_s());
  active_m = 0;
  if (im_view_m == nullptr) return;
  Crosshair_overlay* crosshair = im_view_m->get_crosshair_overlay();
  if (crosshair != nullptr && crosshair->is_visible() != 0) {
    crosshair->set_displayed(0);
    schedule_view_update();
  }
}

Localizer_overlay* Localizer_overlay::find_any_active() {
  Lock guard(instances_lock_s());
  // Gives the first match in order of construction. update_target() calls this while its own
  // active_m is 0, so it cannot find itself.
  for (Localizer_overlay* other : all_instances_m) {
    if (other->active_m != 0 && shares_frame_of_reference(*other)) return other;
  }
  return nullptr;
}

void Localizer_overlay::update(int update_others) {
  // Held for the whole update, since a target reads the fields of its source directly.
  Lock guard(instances_lock_s());
  if (shown_m == 0) return;
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m");
  if (active_m != 0) {
    update_source(update_others);
  } else {
    update_target();
  }
}

void Localizer_overlay::update_source(int update_others) {
  target_m = 0;
  const Shown_range range = shown_stack_range(*im_view_m);
  const Crosshair_position displayed_cp = crosshair_of(*im_view_m);
  // The view reports the crosshair in display indices, while crosshair_m and the lines use stack
  // indices. Both forms are kept: this one is stored and compared, displayed_cp goes to
  // update_other_views().
  const Crosshair_position cp = to_stack_index(*im_view_m, displayed_cp);
  const unsigned n_images = static_cast<unsigned>(std::max(0, im_view_m->get_original_n_images()));
  const bool changed = !(cp == crosshair_m);
  // Nothing is done when stack, range, image count and crosshair are all as recorded. The count is
  // compared as well as the pointer, so a stack that grew from 20 to 21 images in place is
  // noticed.
  if (im_view_m->get_stack_unsafe() == ref_stack_m && ref_stack_m != nullptr &&
      range.first == ref_first_m && range.last == ref_last_m && n_images == ref_n_images_m &&
      !changed)
    return;
  // Scrolling from slices 3..3 to 4..4 in an unchanged stack skips this reload and just records
  // the new range.
  if (im_view_m->get_stack_unsafe() != ref_stack_m || ref_stack_m == nullptr ||
      n_images != ref_n_images_m)
    set_reference_stack(get_stack_provider());
  set_ref_image_range(range.first, range.last);
  crosshair_m = cp;
  ref_n_images_m = n_images;
  if (update_others != 0) update_other_views(displayed_cp);
}

void Localizer_overlay::update_target() {
  Localizer_overlay* source = find_any_active();
  // Without a source there is nothing to cut with, so the whole frame of reference is hidden, not
  // this overlay alone.
  if (source == nullptr || source->im_view_m == nullptr) {
    hide_all_overlays();
    return;
  }
  // An image that is off screen keeps its old lines. The recorded state is left alone too, so the
  // first update after it becomes visible sees the difference and catches up.
  if (pipe_m != nullptr && im_view_m->is_pipe_visible(im_view_m->get_pipe_index(pipe_m)) == 0)
    return;
  target_m = 1;

  const Image_view& source_view = *source->im_view_m;
  const unsigned n_images = static_cast<unsigned>(std::max(0, source_view.get_original_n_images()));
  // release_stack() sets ref_stack_m to null, so a withdrawn stack counts as changed and is
  // fetched again.
  const bool same_stack = source_view.get_stack_unsafe() == ref_stack_m && ref_stack_m != nullptr &&
                          n_images == ref_n_images_m;
  // Compares the image as well as the pipeline, because a pipeline may be given another image
  // while the overlay stays the same.
  const bool same_image = lines_pipe_m == pipe_m && lines_image_m == pipe_image(pipe_m);
  if (same_stack && same_image && source->ref_first_m == ref_first_m &&
      source->ref_last_m == ref_last_m && source->crosshair_m == crosshair_m)
    return;

  if (!same_stack) set_reference_stack(source->get_stack_provider());
  const Shown_range range = shown_stack_range(source_view);
  set_ref_image_range(range.first, range.last);

  if (same_stack && same_image) {
    // Walking the source moves the highlight only; a moved crosshair
    // changes the marks of its old and its new slice.
    if (!(source->crosshair_m == crosshair_m)) {
      const Crosshair_position old_cp = crosshair_m;
      recalculate_line(old_cp.index_m, source->crosshair_m);
      if (source->crosshair_m.index_m != old_cp.index_m)
        recalculate_line(source->crosshair_m.index_m, source->crosshair_m);
    }
  } else {
    calculate_localizer_lines(source->crosshair_m);
  }
  ref_n_images_m = n_images;
  crosshair_m = source->crosshair_m;
}

// --- The reference stack -----------------------------------------------------

IStack_provider* Localizer_overlay::get_stack_provider() const {
  return im_view_m != nullptr ? im_view_m->get_stack_provider() : nullptr;
}

// Gives the old stack back, then asks the provider for the new one and notes its full images. A
// null provider leaves the present stack in place. If the provider has no stack to give, the lines
// and images stay empty, as release_stack() left them.
void Localizer_overlay::set_reference_stack(IStack_provider* provider) {
  if (provider == nullptr) {
    qk_log(qk_log_level::error, "Localizer_overlay::set_reference_stack",
           "IStack_Provider is NULL");
    return;
  }
  // Tells release_stack() that this is an exchange, so it schedules no repaint for the moment
  // without lines.
  releasing_m = 1;
  release_stack(ref_stack_m);
  releasing_m = 0;
  ref_stack_m = provider->get_stack(this);
  stack_provider_m = provider;
  if (ref_stack_m == nullptr) return;
  const int count = std::max(0, ref_stack_m->num_images());
  // Filled with nulls first, so an image without a pyramid keeps its slot: with the second of
  // three missing, the third is still at index 2, in step with lines_m.
  ref_images_m.assign(static_cast<std::size_t>(count), nullptr);
  for (int i = 0; i < count; ++i) {
    if (const Pyramid* pyramid = ref_stack_m->nth_image(i))
      ref_images_m[static_cast<std::size_t>(i)] = pyramid->get_full_image();
  }
}

void Localizer_overlay::release_stack(Stack* stack) {
  Lock guard(instances_lock_s());
  // A stack other than the one held is refused, so a late call for an old stack cannot wipe the
  // lines of its successor.
  QK_REQUIRE_OR_RETURN(stack == ref_stack_m, "ref_stack_m");
  ref_stack_m = nullptr;
  // The range 0..0 is not empty in itself, but with no lines left the highlight loop in
  // draw_lines() has nothing to run over.
  ref_first_m = ref_last_m = 0;
  lines_m.clear();
  // The images belong to the withdrawn stack: none is kept past it.
  ref_images_m.clear();
  // Clearing these keys makes same_image false for a pipeline that is set, so the next target
  // update computes all lines anew.
  lines_image_m = nullptr;
  lines_pipe_m = nullptr;
  if (stack_provider_m != nullptr && stack != nullptr) stack_provider_m->release(this);
  // Called from outside an exchange, the view is repainted so that the lines of the withdrawn
  // stack disappear.
  if (releasing_m == 0) schedule_view_update();
}

void Localizer_overlay::set_ref_image_range(int first, int last) {
  ref_first_m = first;
  ref_last_m = last;
}

// --- Lines -------------------------------------------------------------------

namespace {

// The plane of this overlay's image, with the messages of a failure.
std::optional<Image_plane> target_plane(const Image* image) {
  constexpr const char* where = "Localizer_overlay::calculate_localizer_lines";
  // A fault gives an empty result, and calculate_localizer_lines() then leaves the view without
  // lines.
  const Plane_reading reading = read_image_plane(image);
  switch (reading.fault) {
    case Plane_fault::none:
      return reading.plane;
    case Plane_fault::no_position:
      qk_log(qk_log_level::warning, "Localizer_overlay::get_vectors",
             "No scanogram image position");
      qk_log(qk_log_level::warning, where, "No image position or orientation for ref image");
      return std::nullopt;
    case Plane_fault::no_orientation:
      qk_log(qk_log_level::warning, "Localizer_overlay::get_vectors",
             "No scanogram image orientation");
      qk_log(qk_log_level::warning, where, "No image position or orientation for ref image");
      return std::nullopt;
    case Plane_fault::unusable:
      qk_log(qk_log_level::warning, where, "No image position or orientation for ref image");
      return std::nullopt;
    case Plane_fault::no_spacing:
    case Plane_fault::no_image:
      qk_log(qk_log_level::warning, where, "No pixel size for ref image");
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Localizer_line> Localizer_overlay::calculate_line(
    const Image_plane& target, const Image* slice, const Crosshair_position* cp) const {
  const Plane_reading reading = read_image_plane(slice);
  // A slice without a usable plane yields no line, as does one whose plane has no cut with the
  // target or whose cut misses the image. The caller stores the empty result in that slice's
  // place.
  if (!reading.ok()) return std::nullopt;
  const Image_plane& s = reading.plane;
  const std::optional<Pixel_segment> cut = plane_cut(target, s);
  if (!cut) return std::nullopt;
  // Clipped in double to the image: a cut far outside it (planes close to
  // parallel put it millions of pixels away) never reaches integers.
  const std::optional<Pixel_segment> shown = clip_to_image(*cut, target.width, target.height);
  if (!shown) return std::nullopt;
  const QK_Line line(to_pixel(shown->first), to_pixel(shown->second));
  // The crosshair must lie on the slice's own pixels: on a slice 512 wide, x may be 0 to 511.
  // Outside that range the line is still returned, without a mark.
  if (cp != nullptr && cp->point_m.x_m >= 0 && cp->point_m.y_m >= 0 && cp->point_m.x_m < s.width &&
      cp->point_m.y_m < s.height) {
    const std::optional<Pixel_point> dot = slice_point_on_cut(
        target, s, {static_cast<double>(cp->point_m.x_m), static_cast<double>(cp->point_m.y_m)});
    // Tests the rounded position, since to_pixel() stores whole pixels and a mark just inside the
    // edge could round to a pixel outside the image.
    if (dot && rounds_inside(*dot, target.width, target.height))
      return Localizer_line(line, to_pixel(*dot), 1);
  }
  return Localizer_line(line, 1);
}

void Localizer_overlay::calculate_localizer_lines(const Crosshair_position& cp) {
  if (pipe_m == nullptr) {
    qk_log(qk_log_level::error, "Localizer_overlay::calculate_localizer_lines",
           "Pipe not specified.");
    return;
  }
  const Image* image = pipe_image(pipe_m);
  if (image == nullptr || ref_stack_m == nullptr) return;
  lines_m.clear();
  // Cleared before the plane is read: if reading fails, the keys stay null and the next update
  // tries again instead of taking the empty result as current.
  lines_image_m = nullptr;
  lines_pipe_m = nullptr;
  const std::optional<Image_plane> target = target_plane(image);
  if (!target) return;
  lines_plane_m = *target;
  lines_image_m = image;
  lines_pipe_m = pipe_m;
  ++full_calculations_m;
  lines_m.reserve(ref_images_m.size());
  for (std::size_t i = 0; i < ref_images_m.size(); ++i) {
    const bool at_crosshair = cp.index_m >= 0 && static_cast<std::size_t>(cp.index_m) == i;
    // Pushes an entry for each reference image, even an empty one, so that position i in lines_m
    // is slice i of the stack. The crosshair is passed for its own slice alone.
    lines_m.push_back(calculate_line(lines_plane_m, ref_images_m[i], at_crosshair ? &cp : nullptr));
  }
}

void Localizer_overlay::recalculate_line(int index, const Crosshair_position& cp) {
  // Covers -1 for no crosshair as well as an index past the lines, for instance after a full
  // calculation that failed and left lines_m empty.
  if (index < 0 || static_cast<std::size_t>(index) >= lines_m.size() ||
      static_cast<std::size_t>(index) >= ref_images_m.size())
    return;
  ++line_recalculations_m;
  const auto i = static_cast<std::size_t>(index);
  // Reuses the target plane of the last full calculation, so it may be called only while this
  // overlay's image is unchanged; update_target() checks that through same_image.
  lines_m[i] = calculate_line(lines_plane_m, ref_images_m[i], cp.index_m == index ? &cp : nullptr);
}

// --- Crosshair navigation ----------------------------------------------------

std::optional<Vector> Localizer_overlay::calculate_crosshair_coordinates(
    const Crosshair_position& cp) const {
  constexpr const char* where = "Localizer_overlay::calculate_crosshair_coordinates";
  if (im_view_m == nullptr || cp.index_m < 0) return std::nullopt;
  // The index goes straight to the view's pipelines, which is why this method takes display
  // indices and not those of crosshair_m.
  const Image* image = pipe_image(im_view_m->get_displayed_pipe(cp.index_m));
  if (image == nullptr) return std::nullopt;
  if (cp.point_m.x_m < 0 || cp.point_m.y_m < 0 || cp.point_m.x_m >= image->get_width() ||
      cp.point_m.y_m >= image->get_height())
    return std::nullopt;
  double spacing[2] = {0.0, 0.0};
  // Written as a negated comparison so that a spacing that is not a number is refused along with
  // zero and negative ones.
  if (image->get_pixel_spacing(spacing) == 0 || !(spacing[0] > 0.0) || !(spacing[1] > 0.0)) {
    qk_log(qk_log_level::error, where, "Couldn't calculate pixel size");
    return std::nullopt;
  }
  Image_plane plane;
  plane.row_spacing = spacing[0];
  plane.column_spacing = spacing[1];
  if (image->get_orientation(plane.row, plane.column) == 0) {
    qk_log(qk_log_level::error, where, "Couldn't get image orientation.");
    return std::nullopt;
  }
  if (image->get_position(plane.position) == 0) {
    qk_log(qk_log_level::error, where, "Couldn't get image position");
    return std::nullopt;
  }
  return pixel_to_patient(
      plane, {static_cast<double>(cp.point_m.x_m), static_cast<double>(cp.point_m.y_m)});
}

void Localizer_overlay::update_other_views(const Crosshair_position& displayed_cp) {
  // Stays empty when navigation is off or the crosshair has no image or usable coordinates. The
  // other views are then repainted but not moved.
  std::optional<Vector> point;
  if (crosshair_state_m == localizer_crosshair_navigation && displayed_cp.index_m >= 0)
    point = calculate_crosshair_coordinates(displayed_cp);

  View_set handled(64);
  // The source's own view counts as handled from the start, so it is neither moved by its own
  // crosshair nor repainted here.
  handled.insert(im_view_m);
  bool moved = false;
  // By position: a host may make or drop overlays while it is told.
  for (std::size_t i = 0; i < all_instances_m.size(); ++i) {
    Localizer_overlay* other = all_instances_m[i];
    if (handled.count(other->im_view_m) != 0) continue;
    Image_view* view = other->im_view_m;
    if (view == nullptr) {
      qk_log(qk_log_level::error, "Localizer_overlay::update_other_views",
             "Failed to get current image_view");
      continue;
    }
    if (!shares_frame_of_reference(*other)) continue;
    if (point) {
      const int first = view->get_first_image();
      int index = first;
      // Failure is logged and the view keeps its first image; it is still repainted below.
      if (view->get_index_of_nearest_slice(&*point, index) == 0) {
        qk_log(qk_log_level::error, "Localizer_overlay::update_other_views",
               "Couldn't get the index of the nearest slice");
      } else if (index != first) {
        view->set_first_image(index);
        moved = true;
      }
    }
    other->schedule_view_update();
    handled.insert(view);
    if (moved) view->notify_first_image_changed();
  }
  if (!moved) return;
  for (Localizer_overlay* other : all_instances_m) {
    if (other->im_view_m != im_view_m && other->visible_m == 0 && shares_frame_of_reference(*other))
      other->show();
  }
}

int Localizer_overlay::crosshair_xy_changed() {
  Lock guard(instances_lock_s());
  if (im_view_m == nullptr) {
    qk_log(qk_log_level::warning, "Localizer_overlay::crosshair_xy_changed",
           "No image view in Localizer overlay.");
    return 0;
  }
  const Crosshair_position cp = crosshair_of(*im_view_m);
  // Compares the point alone, not the image index: the same pixel on another slice gives 0.
  // Nothing is stored here, so the answer stays 1 until update() records the new position.
  return cp.point_m.x_m != crosshair_m.point_m.x_m || cp.point_m.y_m != crosshair_m.point_m.y_m ? 1
                                                                                                : 0;
}

// --- Library-wide display ----------------------------------------------------

void Localizer_overlay::cmd_show_all_overlays_s(const Localizer_display_state& state) {
  Lock guard(instances_lock_s());
  shown_m = state;
  update_all_views_s();
}

Localizer_display_state Localizer_overlay::is_shown_s() {
  Lock guard(instances_lock_s());
  return shown_m;
}

void Localizer_overlay::update_all_views_s() {
  Lock guard(instances_lock_s());
  View_set handled(64);
  for (Localizer_overlay* overlay : all_instances_m) {
    // insert() reports false for a view already in the set, so a view with several overlays is
    // scheduled once.
    if (overlay->im_view_m == nullptr || !handled.insert(overlay->im_view_m).second) continue;
    overlay->im_view_m->schedule_update(5);
  }
}

// --- Drawing -----------------------------------------------------------------

namespace {

constexpr double tick_factor = 0.7;
constexpr int min_label_size = 12;

}  // namespace

void Localizer_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  Lock guard(instances_lock_s());
  // Stored before any of the returns below, so the layout is current even when nothing is drawn.
  store_layout(surface, x, y, width, height);
  // A range such as 0..-1 means that the source shows no slice. Hiding clears visible_m, so the
  // test below returns.
  if (ref_first_m > ref_last_m) hide();
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m");
  // Lines are also left out while the view runs a cine loop or bounce.
  if (surface == nullptr || visible_m == 0 || shown_m == 0 || im_view_m->cine_loop_running() != 0 ||
      im_view_m->cine_bounce_running() != 0)
    return;
  if (pipe_m == nullptr) {
    qk_log(qk_log_level::error, "Localizer_overlay::set", "Pipe not specified.");
    return;
  }
  draw_lines(*surface, x, y, width, height);
}

void Localizer_overlay::draw_lines(Image_display& d, int x, int y, int width, int height) {
  // The corners are inclusive: a width of 512 at x = 0 clips to 0..511.
  d.set_clip_rect(QK_Rectangle(x, y, x + width - 1, y + height - 1));
  d.set_color(reference_grey);
  d.set_line_width(1);

  const std::size_t n = lines_m.size();
  // Drawn first so that the highlighted lines and their ticks end up on top of the grey ones.
  draw_grey_pass(d, n, width, height, [&](std::size_t i) -> std::optional<QK_Line> {
    if (!lines_m[i]) return std::nullopt;
    return to_device(*pipe_m, lines_m[i]->get_line());
  });

  // Highlight pass: the lines of the slices the source view shows, each
  // with the crosshair's tick across it.
  d.set_color(color_m);
  d.set_line_style(0);
  const int small_size = get_fontsize("small", width * height, &d);
  const int first = std::max(0, ref_first_m);
  // The range may reach past the computed lines: with 20 lines and a range of 18..25 the last is
  // 19. With no lines it becomes -1 and the loop does not run, which is why signed numbers are
  // used.
  const long long last = std::min<long long>(ref_last_m, static_cast<long long>(n) - 1);
  for (long long i = first; i <= last; ++i) {
    const std::optional<Localizer_line>& entry = lines_m[static_cast<std::size_t>(i)];
    if (!entry) continue;
    const QK_Line line = to_device(*pipe_m, entry->get_line());
    QK_Point dot;
    if (entry->get_dot(dot) != 0) {
      pipe_m->transform_point(dot);
      // (a, b) is the line's direction turned by a right angle. A line from (10,20) to (110,20)
      // gives a = 0, b = 100 and length 100; with a font size of 10, f is 0.07 and the offset
      // (0,7), so the tick reaches 7 pixels to either side of the mark.
      const double a = static_cast<double>(line.first_m.y_m) - line.second_m.y_m;
      const double b = static_cast<double>(line.second_m.x_m) - line.first_m.x_m;
      const double length = std::sqrt(a * a + b * b);
      // A line drawn as a single point has no direction to put a tick across.
      if (length > 0.0) {
        const double f = tick_factor * small_size / length;
        const QK_Point offset(static_cast<int>(std::lround(f * a)),
                              static_cast<int>(std::lround(f * b)));
        d.set_line_width(2);
        d.set_color(overlay_color::shadow);
        // The shadow lies one pixel right and down and is drawn first, so that the coloured tick
        // covers it where they overlap.
        d.add_line(QK_Line(dot + offset + QK_Point(1, 1), dot - offset + QK_Point(1, 1)));
        d.set_color(color_m);
        d.add_line(QK_Line(dot + offset, dot - offset));
        d.set_line_width(1);
      }
    }
    d.add_line(line);
  }

  // The first and the last slice are numbered where their lines begin; a
  // slice without a line gets no number, which would label nothing.
  const int count = ref_stack_m != nullptr ? ref_stack_m->num_images() : 0;
  // A single slice gets no number, as the first and last labels would fall on the same line.
  if (count > 1) {
    const int size = std::max(min_label_size, get_fontsize("medium", width * height, &d));
    const auto last_index = static_cast<std::size_t>(count) - 1;
    if (n > 0 && lines_m[0])
      draw_slice_number(d, to_device(*pipe_m, lines_m[0]->get_line()).first_m, "1", size, color_m,
                        1);
    // The count comes from the stack and the lines from the last calculation, so the index is
    // checked against n. With 20 images, entry 19 is labelled 20.
    if (last_index < n && lines_m[last_index])
      draw_slice_number(d, to_device(*pipe_m, lines_m[last_index]->get_line()).first_m,
                        std::to_string(count), size, color_m, 1);
  }
  // Lifts the clip set above, so that later drawing on this surface is not confined to this view's
  // rectangle.
  d.reset_clip();
  d.set_line_width(2);
}
