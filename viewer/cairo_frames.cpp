// The kept frame of Cairo_display: the retained list in groups, the base
// picture (panes under the retained list) and the shown picture (the base
// under the immediate list), each rastered again only where it changed.
#include <algorithm>
#include <climits>
#include <cstring>

#include "viewer/cairo_display.h"

namespace {

// Beyond this many separate rectangles a frame rasters their hull.
constexpr std::size_t max_damage_boxes = 24;
}  // namespace

// A pane's rectangle; panes may be put anywhere in the int range.
Cairo_display::Box Cairo_display::Pane_surface::box() const {
  const auto end = [](int from, int size) {
    return static_cast<int>(std::min<long long>(static_cast<long long>(from) + size, INT_MAX));
  };
  return {x, y, end(x, width), end(y, height)};
}

void Cairo_display::Damage::add(Box box) {
  if (box.empty()) return;
  // Merging every rectangle that meets or touches the new one keeps the
  // list disjoint, so no pixel is rastered twice.
  for (bool merged = true; merged;) {
    merged = false;
    for (auto it = boxes_m.begin(); it != boxes_m.end(); ++it) {
      if (it->x0 <= box.x1 && box.x0 <= it->x1 && it->y0 <= box.y1 && box.y0 <= it->y1) {
        box = {std::min(box.x0, it->x0), std::min(box.y0, it->y0), std::max(box.x1, it->x1),
               std::max(box.y1, it->y1)};
        boxes_m.erase(it);
        merged = true;
        break;
      }
    }
  }
  boxes_m.push_back(box);
  if (boxes_m.size() > max_damage_boxes) {
    Box hull = boxes_m.front();
    for (const Box& b : boxes_m)
      hull = {std::min(hull.x0, b.x0), std::min(hull.y0, b.y0), std::max(hull.x1, b.x1),
              std::max(hull.y1, b.y1)};
    boxes_m.assign(1, hull);
  }
}

const Cairo_display::Box& Cairo_display::box_of(const Item& item) {
  if (item.box) return *item.box;
  Box box = shape_box(item.pen, item.shape);
  Box limit = whole();
  if (item.pen.clip) {
    // Drawn relative to the clip's corner and within it.
    const QK_Rectangle& c = *item.pen.clip;
    const auto shift = [](int v, int by) {
      return static_cast<int>(
          std::clamp<long long>(static_cast<long long>(v) + by, -(1 << 29), 1 << 29));
    };
    box = {shift(box.x0, c.ul_m.x_m), shift(box.y0, c.ul_m.y_m), shift(box.x1, c.ul_m.x_m),
           shift(box.y1, c.ul_m.y_m)};
    limit = {std::max(limit.x0, c.ul_m.x_m), std::max(limit.y0, c.ul_m.y_m),
             std::min<int>(limit.x1, shift(c.lr_m.x_m, 1)),
             std::min<int>(limit.y1, shift(c.lr_m.y_m, 1))};
  }
  item.box = Box{std::max(box.x0, limit.x0), std::max(box.y0, limit.y0), std::min(box.x1, limit.x1),
                 std::min(box.y1, limit.y1)};
  return *item.box;
}

void Cairo_display::damage_base(const Box& box) { base_damage_m.add(box); }

void Cairo_display::damage_base(const std::vector<Item>& items) {
  for (const Item& item : items) damage_base(box_of(item));
}

Cairo_display::Box Cairo_display::hull_of(const std::vector<Item>& items) {
  Box hull;
  for (const Item& item : items) {
    const Box& b = box_of(item);
    if (b.empty()) continue;
    hull = hull.empty() ? b
                        : Box{std::min(hull.x0, b.x0), std::min(hull.y0, b.y0),
                              std::max(hull.x1, b.x1), std::max(hull.y1, b.y1)};
  }
  return hull;
}

void Cairo_display::add(bool retained, Shape shape) {
  Item item{pen_m, std::move(shape), std::nullopt, nullptr, 0};
  if (!retained) {
    immediate_m.push_back(std::move(item));
  } else if (group_key_m) {
    pending_m.push_back(std::move(item));
  } else {
    // Drawn last, over the base, by the next frame (paint_appended).
    loose_m.push_back(std::move(item));
  }
}

void Cairo_display::begin_frame() {
  // Whatever the new frame lays out as it was stays rastered as it is.
  immediate_m.clear();
  drop_loose_retained();
  for (auto& [key, group] : groups_m) group.stale = true;
  for (Pane_surface& pane : panes_m) pane.stale = true;
  stale_groups_m = true;
}

void Cairo_display::settle_frame() {
  if (!stale_groups_m) return;
  stale_groups_m = false;
  for (auto it = groups_m.begin(); it != groups_m.end();) {
    if (!it->second.stale) {
      ++it;
      continue;
    }
    damage_base(it->second.items);
    it = groups_m.erase(it);
  }
  for (auto it = panes_m.begin(); it != panes_m.end();) {
    if (!it->stale) {
      ++it;
      continue;
    }
    damage_base(it->box());
    cairo_surface_destroy(it->picture);
    it = panes_m.erase(it);
  }
}

std::size_t Cairo_display::retained_count() const {
  std::size_t n = loose_m.size();
  for (const auto& [key, group] : groups_m)
    if (!group.stale) n += group.items.size();
  return n;
}

void Cairo_display::begin_retained_group(std::uint64_t key) {
  group_key_m = key;
  pending_m.clear();
}

bool Cairo_display::nothing_above(std::uint64_t key, const Box& hull) {
  for (auto it = groups_m.upper_bound(key); it != groups_m.end(); ++it)
    if (hull.meets(it->second.box)) return false;
  for (const Item& item : loose_m)
    if (hull.meets(box_of(item))) return false;
  return true;
}

bool Cairo_display::forget_appended(std::uint64_t key) {
  const auto it = std::find(appended_m.begin(), appended_m.end(), key);
  if (it == appended_m.end()) return false;
  appended_m.erase(it);
  return true;
}

void Cairo_display::end_retained_group() {
  if (!group_key_m) return;
  const std::uint64_t key = *group_key_m;
  Group& group = groups_m[key];
  group_key_m.reset();
  group.stale = false;
  if (group.items == pending_m) {
    // Unchanged: the rastered pixels stay, and so do the known boxes.
    for (std::size_t i = 0; i < pending_m.size(); ++i) pending_m[i].box = group.items[i].box;
    return;
  }
  // Items appended this frame are not in the base picture yet.
  const bool painted = !forget_appended(key);
  if (painted) damage_base(group.items);
  group.items.swap(pending_m);
  group.box = hull_of(group.items);
  // A picture added where nothing above it reaches is drawn over the base
  // as it is, as a whole raster would draw it last there.
  if ((!painted || pending_m.empty()) && nothing_above(key, group.box)) {
    if (!group.items.empty()) appended_m.push_back(key);
    return;
  }
  damage_base(group.items);
}

void Cairo_display::drop_retained_group(std::uint64_t key) {
  const auto it = groups_m.find(key);
  if (it == groups_m.end()) return;
  if (!forget_appended(key)) damage_base(it->second.items);
  groups_m.erase(it);
}

void Cairo_display::drop_loose_retained() {
  // Only what a frame has drawn is in the base picture.
  for (std::size_t i = 0; i < loose_painted_m && i < loose_m.size(); ++i)
    damage_base(box_of(loose_m[i]));
  loose_m.clear();
  loose_painted_m = 0;
}

void Cairo_display::put_pane_image(int x, int y, int width, int height,
                                   std::vector<std::uint8_t> grey) {
  add_pane(x, y, width, height, std::move(grey), 1);
}

void Cairo_display::put_pane_picture(int x, int y, const ::Pane_picture& picture) {
  add_pane(x, y, picture.width, picture.height, picture.pixels, picture.channels);
}

void Cairo_display::add_pane(int x, int y, int width, int height, std::vector<std::uint8_t> pixels,
                             int channels) {
  if (width <= 0 || height <= 0 || width > max_surface_side || height > max_surface_side ||
      (channels != 1 && channels != 3) ||
      pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                          static_cast<std::size_t>(channels))
    return;
  pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                static_cast<std::size_t>(channels));
  const auto same_place = [&](const Pane_surface& p) {
    return p.x == x && p.y == y && p.width == width && p.height == height;
  };
  const auto it = std::find_if(panes_m.begin(), panes_m.end(), same_place);
  if (it != panes_m.end() && it->channels == channels && it->pixels == pixels) {
    it->stale = false;
    return;
  }
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_surface_flush(picture);
  unsigned char* data = cairo_image_surface_get_data(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  for (int row = 0; row < height; ++row) {
    auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
    const std::uint8_t* in = pixels.data() + static_cast<std::size_t>(row) *
                                                 static_cast<std::size_t>(width) *
                                                 static_cast<std::size_t>(channels);
    if (channels == 1) {
      for (int column = 0; column < width; ++column) {
        const std::uint32_t g = in[column];
        out[column] = 0xff000000u | (g << 16) | (g << 8) | g;
      }
    } else {
      for (int column = 0; column < width; ++column, in += 3)
        out[column] = 0xff000000u | (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) |
                      std::uint32_t{in[2]};
    }
  }
  cairo_surface_mark_dirty(picture);
  if (it != panes_m.end()) {
    cairo_surface_destroy(it->picture);
    *it = {x, y, width, height, channels, std::move(pixels), picture, false};
    damage_base(it->box());
  } else {
    panes_m.push_back({x, y, width, height, channels, std::move(pixels), picture, false});
    damage_base(panes_m.back().box());
  }
}

template <class F>
void Cairo_display::for_each_retained_in(const Box& box, F&& f) {
  for (const auto& [key, group] : groups_m) {
    if (!box.meets(group.box)) continue;
    for (const Item& item : group.items)
      if (box.meets(box_of(item))) f(item);
  }
  for (const Item& item : loose_m)
    if (box.meets(box_of(item))) f(item);
}

// A rectangle is rastered again on the scratch picture: its background
// clipped to it, then every item that reaches it drawn whole, as in a raster
// of the whole surface (Cairo draws curves and dashes slightly differently
// under a clip), and the rectangle alone is copied to `target`.
void Cairo_display::copy_from_scratch(cairo_surface_t* target, const Box& box) {
  cairo_t* cr = cairo_create(target);
  cairo_rectangle(cr, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
  cairo_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, scratch_m, 0.0, 0.0);
  cairo_paint(cr);
  cairo_destroy(cr);
}

template <class Background, class Items>
void Cairo_display::raster_rectangle(cairo_surface_t* target, const Box& box, bool retained,
                                     Background&& background, Items&& items) {
  cairo_t* cr = cairo_create(scratch_m);
  cairo_save(cr);
  cairo_rectangle(cr, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
  cairo_clip(cr);
  background(cr);
  cairo_restore(cr);
  {
    Painter painter(*this, cr, retained);
    items(painter);
  }
  cairo_destroy(cr);
  copy_from_scratch(target, box);
}

void Cairo_display::raster_base(const Box& box) {
  raster_rectangle(
      base_m, box, true,
      [&](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
        cairo_paint(cr);
        for (const Pane_surface& pane : panes_m) {
          if (!box.meets(pane.box())) continue;
          cairo_set_source_surface(cr, pane.picture, pane.x, pane.y);
          cairo_paint(cr);
        }
      },
      [&](Painter& painter) {
        for_each_retained_in(box, [&](const Item& item) { painter.paint(item); });
      });
}

void Cairo_display::raster_front(const Box& box) {
  raster_rectangle(
      surface_m, box, false,
      [&](cairo_t* cr) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, base_m, 0.0, 0.0);
        cairo_paint(cr);
      },
      [&](Painter& painter) {
        for (const Item& item : immediate_m)
          if (box.meets(box_of(item))) painter.paint(item);
      });
}

void Cairo_display::compare_immediate() {
  // Items at the same place in both lists that are equal keep their pixels;
  // from the first difference in length on, everything is compared away.
  const std::size_t common = std::min(shown_immediate_m.size(), immediate_m.size());
  std::size_t same_length_end = shown_immediate_m.size() == immediate_m.size() ? common : 0;
  if (same_length_end == 0 && shown_immediate_m.size() != immediate_m.size()) {
    while (same_length_end < common &&
           shown_immediate_m[same_length_end] == immediate_m[same_length_end])
      ++same_length_end;
  }
  for (std::size_t i = 0; i < same_length_end; ++i) {
    if (shown_immediate_m[i] == immediate_m[i]) {
      immediate_m[i].box = box_of(shown_immediate_m[i]);
      continue;
    }
    front_damage_m.add(box_of(shown_immediate_m[i]));
    front_damage_m.add(box_of(immediate_m[i]));
  }
  for (std::size_t i = same_length_end; i < shown_immediate_m.size(); ++i)
    front_damage_m.add(box_of(shown_immediate_m[i]));
  for (std::size_t i = same_length_end; i < immediate_m.size(); ++i)
    front_damage_m.add(box_of(immediate_m[i]));
}

void Cairo_display::paint_appended() {
  const auto reaches = [&](const Box& box) {
    return std::any_of(base_damage_m.boxes().begin(), base_damage_m.boxes().end(),
                       [&](const Box& b) { return b.meets(box); });
  };
  // An appended group, or a loose call not drawn yet (those come last of
  // all), that a rectangle to raster reaches is rastered there with the
  // rest, in order; the others are drawn over the base.
  loose_painted_m = std::min(loose_painted_m, loose_m.size());
  std::vector<char> loose_rastered(loose_m.size() - loose_painted_m, 0);
  for (bool grew = true; grew;) {
    grew = false;
    for (auto it = appended_m.begin(); it != appended_m.end();) {
      const auto group = groups_m.find(*it);
      if (group != groups_m.end() && !reaches(group->second.box)) {
        ++it;
        continue;
      }
      if (group != groups_m.end()) damage_base(group->second.items);
      it = appended_m.erase(it);
      grew = true;
    }
    for (std::size_t k = 0; k < loose_rastered.size(); ++k) {
      const Box& box = box_of(loose_m[loose_painted_m + k]);
      if (loose_rastered[k] != 0 || !reaches(box)) continue;
      damage_base(box);
      loose_rastered[k] = 1;
      grew = true;
    }
  }
  for (const Box& box : base_damage_m.boxes()) {
    raster_base(box);
    front_damage_m.add(box);
  }
  base_damage_m.clear();
  std::sort(appended_m.begin(), appended_m.end());
  cairo_t* cr = cairo_create(base_m);
  {
    Painter painter(*this, cr, true);
    for (const std::uint64_t key : appended_m)
      for (const Item& item : groups_m[key].items) {
        painter.paint(item);
        front_damage_m.add(box_of(item));
      }
    for (std::size_t k = 0; k < loose_rastered.size(); ++k) {
      if (loose_rastered[k] != 0) continue;
      const Item& item = loose_m[loose_painted_m + k];
      painter.paint(item);
      front_damage_m.add(box_of(item));
    }
  }
  cairo_destroy(cr);
  appended_m.clear();
  loose_painted_m = loose_m.size();
}

cairo_surface_t* Cairo_display::render() {
  settle_frame();
  if (base_whole_m) {
    base_damage_m.clear();
    appended_m.clear();
    raster_base(whole());
    loose_painted_m = loose_m.size();
    base_whole_m = false;
    front_whole_m = true;
  }
  paint_appended();
  if (front_whole_m) {
    front_damage_m.clear();
    raster_front(whole());
    front_whole_m = false;
  } else {
    compare_immediate();
    for (const Box& box : front_damage_m.boxes()) raster_front(box);
  }
  front_damage_m.clear();
  shown_immediate_m = immediate_m;
  cairo_surface_flush(surface_m);
  return surface_m;
}
