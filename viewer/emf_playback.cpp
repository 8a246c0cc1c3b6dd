#include "viewer/emf_playback.h"

#include <emf2svg.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "host/qk_log.h"
#include "plugin/enh_metafile.h"
#include "viewer/emf_player_input.h"
#include "viewer/svg_strokes.h"

struct Emf_playback::Layer {
  RsvgHandle* handle = nullptr;  // owned
  cairo_matrix_t matrix;         // the SVG's user space -> surface pixels
  double width = 0.0;
  double height = 0.0;
  std::string svg;
};

namespace {

constexpr const char* where = "Emf_playback::make";
// Pictures played into pictures: the library nests them one deep.
constexpr int max_nesting = 4;
// The largest layer a picture is drawn on (a surface is no larger).
constexpr double max_layer_side = 16384.0;

// A placement cairo can use: finite and invertible.
bool usable(const cairo_matrix_t& m) {
  cairo_matrix_t inverse = m;
  return std::isfinite(m.xx) && std::isfinite(m.yx) && std::isfinite(m.xy) && std::isfinite(m.yy) &&
         std::isfinite(m.x0) && std::isfinite(m.y0) &&
         cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS;
}

void warn(const std::string& why) { qk_log(qk_log_level::warning, where, why); }

// The player and the SVG library with the font libraries below it keep
// caches of their own; panes on threads of their own take turns with them.
std::mutex& player_lock() {
  static std::mutex lock;
  return lock;
}

// Device pixels of a picture -> the coordinates `dest` is given in, so
// that the picture's frame covers `dest` (both with inclusive corners).
cairo_matrix_t frame_to_dest(const Emf_player_input& in, const RECT& dest) {
  const double sx = (dest.right - dest.left) / (in.frame_right - in.frame_left);
  const double sy = (dest.bottom - dest.top) / (in.frame_bottom - in.frame_top);
  cairo_matrix_t m;
  cairo_matrix_init(&m, sx, 0.0, 0.0, sy, dest.left - in.frame_left * sx,
                    dest.top - in.frame_top * sy);
  return m;
}

cairo_matrix_t matrix_of(const XFORM& x) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy);
  return m;
}

// libemf2svg's SVG of the prepared picture, or "" (under player_lock).
std::string svg_of(std::vector<std::uint8_t>& bits) {
  generatorOptions options{};
  char no_namespace[] = "";
  options.nameSpace = no_namespace;
  options.svgDelimiter = true;
  options.emfplus = false;
  char* out = nullptr;
  std::size_t length = 0;
  const int ok =
      emf2svg(reinterpret_cast<char*>(bits.data()), bits.size(), &out, &length, &options);
  std::string svg = ok != 0 && out != nullptr ? std::string(out, length) : std::string();
  std::free(out);
  return svg;
}

}  // namespace

Emf_playback::~Emf_playback() {
  std::lock_guard<std::mutex> guard(player_lock());
  for (Layer& layer : layers_m)
    if (layer.handle != nullptr) g_object_unref(layer.handle);
}

namespace {

struct Builder {
  std::vector<Emf_playback::Layer>& layers;

  // `outer`: the coordinates of `dest` -> surface pixels.
  void add(const Enh_metafile& picture, const RECT& dest, const cairo_matrix_t& outer, int depth) {
    Emf_player_input input;
    std::string why;
    if (!prepare_player_input(picture.bits.data(), picture.bits.size(), input, why)) {
      warn("The picture cannot be played: " + why + ".");
      return;
    }
    if (dest.right <= dest.left || dest.bottom <= dest.top) return;
    const cairo_matrix_t frame = frame_to_dest(input, dest);
    cairo_matrix_t device_to_surface;
    cairo_matrix_multiply(&device_to_surface, &frame, &outer);
    // The player shifts the drawing by the bounds it was given.
    cairo_matrix_t shift;
    cairo_matrix_init_translate(&shift, input.bounds_left, input.bounds_top);
    Emf_playback::Layer layer;
    cairo_matrix_multiply(&layer.matrix, &shift, &device_to_surface);
    if (!usable(layer.matrix)) {
      warn("The picture cannot be placed: its frame or transform maps it onto nothing.");
      return;
    }
    const std::string svg = svg_of(input.bits);
    if (svg.empty()) {
      warn("The metafile player cannot convert the picture.");
      return;
    }
    layer.svg = correct_svg_for_surface(svg, layer.matrix);
    GError* error = nullptr;
    layer.handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(layer.svg.data()),
                                             layer.svg.size(), &error);
    if (layer.handle == nullptr) {
      warn(std::string("The picture's drawing cannot be read: ") +
           (error != nullptr ? error->message : "unknown reason") + ".");
      if (error != nullptr) g_error_free(error);
      return;
    }
    if (!rsvg_handle_get_intrinsic_size_in_pixels(layer.handle, &layer.width, &layer.height)) {
      layer.width = input.bounds_width;
      layer.height = input.bounds_height;
    }
    layers.push_back(std::move(layer));
    if (depth >= max_nesting) return;
    for (const Placed_picture& placed : picture.placed) {
      if (placed.picture == nullptr) continue;
      // Played in the logical coordinates of this picture's context.
      const cairo_matrix_t world = matrix_of(placed.world);
      cairo_matrix_t placed_outer;
      cairo_matrix_multiply(&placed_outer, &world, &device_to_surface);
      add(*placed.picture, placed.dest, placed_outer, depth + 1);
    }
  }
};

}  // namespace

std::shared_ptr<const Emf_playback> Emf_playback::make(HENHMETAFILE metafile, const RECT& dest) {
  if (metafile == nullptr) return nullptr;
  std::shared_ptr<Emf_playback> playback(new Emf_playback);
  std::lock_guard<std::mutex> guard(player_lock());
  cairo_matrix_t identity;
  cairo_matrix_init_identity(&identity);
  Builder{playback->layers_m}.add(*metafile, dest, identity, 0);
  if (playback->layers_m.empty()) return nullptr;
  return playback;
}

void Emf_playback::paint(cairo_t* cr) const {
  // Drawn on a layer of its own over the part of the surface the clip
  // lets through: whatever goes wrong in a stored picture stays there, and
  // never puts the surface's context (and every later item) in error.
  double x1 = 0.0;
  double y1 = 0.0;
  double x2 = 0.0;
  double y2 = 0.0;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  const double left = std::floor(x1);
  const double top = std::floor(y1);
  const double width = std::ceil(x2) - left;
  const double height = std::ceil(y2) - top;
  if (!(width >= 1.0 && height >= 1.0 && width <= max_layer_side && height <= max_layer_side))
    return;
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width),
                                                       static_cast<int>(height));
  cairo_t* layer_cr = cairo_create(target);
  cairo_translate(layer_cr, -left, -top);
  {
    std::lock_guard<std::mutex> guard(player_lock());
    for (const Layer& layer : layers_m) {
      cairo_save(layer_cr);
      cairo_transform(layer_cr, &layer.matrix);
      const RsvgRectangle viewport{0.0, 0.0, layer.width, layer.height};
      GError* error = nullptr;
      if (!rsvg_handle_render_document(layer.handle, layer_cr, &viewport, &error) &&
          error != nullptr)
        g_error_free(error);
      cairo_restore(layer_cr);
    }
  }
  const bool drawn = cairo_status(layer_cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(layer_cr);
  if (drawn) {
    cairo_surface_flush(target);
    cairo_save(cr);
    cairo_set_source_surface(cr, target, left, top);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  cairo_surface_destroy(target);
}

std::vector<std::string> Emf_playback::documents() const {
  std::vector<std::string> svgs;
  for (const Layer& layer : layers_m) svgs.push_back(layer.svg);
  return svgs;
}
