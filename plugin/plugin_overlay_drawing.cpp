// Plugin_overlay: layout, drawing and the plug-in's own picture.
#include <algorithm>

#include "host/image_attributes.h"
#include "host/image_display.h"
#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/qk_assert.h"
#include "host/qk_log.h"
#include "plugin/metafile_dc.h"
#include "plugin/plugin_overlay.h"
#include "plugin/plugin_overlay_container.h"
#include "plugin/plugin_overlay_forward.h"
#include "plugin/setup_device_context.h"

namespace {

void log_error(const char* method, const char* message) {
  qk_log(qk_log_level::error, std::string("Plugin_overlay::") + method, message);
}

}  // namespace

// The order counts: visibility and layout come first, then the container's clip region, because
// the pending press and the drawing below both call the plug-in, which may ask for that region.
void Plugin_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m");
  visible_m =
      im_view_m->is_showing_annotations() != 0 && im_view_m->is_showing_overlay_plugins() != 0 ? 1
                                                                                               : 0;
  // An overlay of another user is hidden when annotations by others are switched off, even if both
  // switches above are on.
  if (im_view_m->is_showing_annotations_by_others() == 0 && im_view_m->get_user() != user_m)
    visible_m = 0;
  store_layout(surface, x, y, width, height);
  if (container_m) container_m->set_clip_region(x, y, x + width - 1, y + height - 1);

  // Delivered by a layout with a surface (there is a drawing context).
  if (pending_press_m != nullptr && plugin_m && surface != nullptr) {
    // Moved out of the member before the call, so a layout triggered by the plug-in meanwhile
    // finds nothing pending and the press isn't delivered twice.
    const std::unique_ptr<Press_record> press = std::move(pending_press_m);
    forward(Plugin_call::button_down, [&](IOverlayPlugin* p, IOverlayView* v, VARIANT_BOOL* a) {
      // The press was kept relative to the viewport: one at 5 in a viewport that starts at 200
      // reaches the plug-in as 205.
      return p->OnButtonDown(v, press->button, press->flags, press->x + x, press->y + y, a);
    });
  }
  if (pipe_m == nullptr) {
    log_error("set", "Pipe not specified.");
    return;
  }
  // A picked overlay is left out of the retained drawing; draw() paints it in immediate mode.
  if (surface != nullptr && visible_m != 0 && picked_m == 0) render_picture(true);
}

void Plugin_overlay::draw() {
  if (pipe_m == nullptr) {
    log_error("draw", "Pipe not specified.");
    return;
  }
  if (visible_m != 0 && output_m != nullptr) {
    render_picture(false);
  } else if (picked_m != 0) {
    // An overlay that can't be shown must not stay picked.
    deactivate();
  }
}

// Uses output_m unchecked, so callers must have a surface first. A live plug-in takes precedence;
// the stored picture is played when there is none.
void Plugin_overlay::render_picture(bool retained) {
  Image_display* surface = output_m;
  const QK_Rectangle clip = viewport_clip_rect();
  surface->set_clip_rect(clip);
  {
    // The inner block ends this context before the clip is reset. The context owns the closed
    // metafile, so the picture has to reach the surface inside the block.
    Setup_device_context context(this);
    if (plugin_m && container_m) {
      const Com_ptr<IOverlayPlugin> plugin = plugin_m;
      // The outcome doesn't stop the drawing: what the plug-in recorded before failing is still
      // closed and shown.
      plugin_succeeded(Plugin_call::draw, plugin->Draw(view_if()));
    } else if (metafile_m != nullptr) {
      draw_metafile();
    }
    // A metafile can be played once its recording is closed, so this comes before either use. It
    // gives null if no context could be opened.
    HENHMETAFILE picture = context.close_metafile();
    if (picture != nullptr) {
      const RECT dest{clip.ul_m.x_m, clip.ul_m.y_m, clip.lr_m.x_m, clip.lr_m.y_m};
      if (retained) {
        surface->add_enh_metafile(picture, &dest);
      } else {
        surface->draw_enh_metafile(picture, &dest);
      }
    }
  }
  surface->reset_clip();
}

HDC Plugin_overlay::create_metafile_dc() {
  if (output_m == nullptr) {
    log_error("create_metafile_dc", "Failed to get image display.");
    return nullptr;
  }
  if (pipe_m == nullptr) {
    log_error("create_metafile_dc", "Pipe not specified.");
    return nullptr;
  }
  const IPipe_image* image = pipe_m->get_pipe_image();
  if (image == nullptr) {
    log_error("create_metafile_dc", "Failed to get image from pipe.");
    return nullptr;
  }
  HDC reference = output_m->get_dc();
  if (reference == nullptr) {
    log_error("create_metafile_dc", "Failed to get device context for reference.");
    return nullptr;
  }
  // The picture covers the image in image pixels; it is recorded for the
  // screen, like every picture, with no world transform.
  const RECT frame = frame_of_pixels(reference, 0, 0, image->get_width(), image->get_height());
  HDC dc = create_enh_metafile(nullptr, &frame);
  // Remembered so that commit_metafile_dc can tell this context from any other handle a plug-in
  // may pass.
  if (dc != nullptr) picture_dcs_m.push_back(dc);
  return dc;
}

// Returns true once the handle is recognised and closed; trouble in reading the picture afterwards
// is logged by set_metafile and doesn't change the answer.
bool Plugin_overlay::commit_metafile_dc(HDC dc) {
  const auto it = std::find(picture_dcs_m.begin(), picture_dcs_m.end(), dc);
  if (dc == nullptr || it == picture_dcs_m.end()) return false;
  // Taken off the list before closing, so a second commit of the same handle is refused instead of
  // closing it twice.
  picture_dcs_m.erase(it);
  const Enh_metafile_ptr picture(close_enh_metafile(dc));
  // set_metafile copies the bits, so the metafile itself can be released when this function
  // returns.
  set_metafile(picture.get());
  return true;
}

void Plugin_overlay::set_metafile(HENHMETAFILE metafile) {
  if (metafile == nullptr) {
    log_error("set_metafile", "No metafile supplied.");
    return;
  }
  // With no buffer the call reports the size needed; the second call below copies and must return
  // that same size.
  const std::size_t n = get_enh_metafile_bits(metafile, 0, nullptr);
  if (n == 0) {
    log_error("set_metafile", "Failed to get metafile buffer size.");
    return;
  }
  std::vector<std::uint8_t> bits(n);
  if (get_enh_metafile_bits(metafile, n, bits.data()) != n) {
    log_error("set_metafile", "Failed to get metafile bits.");
    bits_m.clear();
    return;
  }
  // Replaced only after a complete read. metafile_m is left alone: it is built from the stored
  // record in restore_state, and a live plug-in draws itself.
  bits_m = std::move(bits);
  // The stored picture goes stale unless the next save encodes this one,
  // and the host learns of the change now.
  picture_changed_m = true;
  dirty();
}

void Plugin_overlay::draw_metafile() {
  if (metafile_m == nullptr) {
    log_error("draw_metafile", "No EMF available.");
    return;
  }
  if (pipe_m == nullptr) {
    log_error("draw_metafile", "Pipe not specified.");
    return;
  }
  const IPipe_image* image = pipe_m->get_pipe_image();
  if (image == nullptr) {
    log_error("draw_metafile", "Failed to get image from pipe.");
    return;
  }
  // This is the context Setup_device_context announced. It is null if the recording couldn't be
  // set up.
  HDC dc = container_m ? container_m->get_dc() : nullptr;
  if (dc == nullptr) {
    log_error("draw_metafile", "Failed to get device context for drawing.");
    return;
  }
  // The target is the full image in image pixels, because the context's world transform already
  // carries them to the window.
  const RECT dest{0, 0, image->get_width(), image->get_height()};
  play_enh_metafile(dc, metafile_m.get(), &dest);
}
