/*
 * Keeps one record per view and image index, holding the information overlay and, when configured,
 * the icon bar that goes with it. Laying out a pane creates the record on first use, rebuilds it
 * when the view presents another pipeline for that index, and then places the overlay. A state
 * change only sends a message named after the surface. Keys and records hold plain pointers to
 * views and pipelines, so a view has to be dropped with forget_view before it is destroyed.
 */
#include "viewer/viewer_info.h"

#include <filesystem>

#include "host/application.h"
#include "host/message_router.h"
#include "host/tagparse.h"
#include "info/bitmap_bar.h"
#include "info/dynamics_message.h"
#include "info/im_info_overlay.h"
#include "info/modality_section.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_view.h"

// The overlay is given a plain pointer to the bar, so it is declared after the bar and destroyed
// before it.
struct Viewer_info_display::Image_info {
  Image_pipeline* pipe = nullptr;
  std::unique_ptr<Bitmap_bar> bar;
  std::unique_ptr<Im_info_overlay> overlay;
};

Viewer_info_display::Viewer_info_display(Application* app, Tagparse* configuration)
    : app_m(app),
      configuration_m(configuration),
      image_info_m(find_child_section(configuration, "Image_info")),
      has_bar_m(find_child_section(configuration, "bitmap_bar") != nullptr) {
  set_fontsize(this);
}

Viewer_info_display::~Viewer_info_display() = default;

const Tagparse* Viewer_info_display::get_config_section(const std::string& name) const {
  return find_child_section(configuration_m, name);
}

void Viewer_info_display::forget_view(Viewer_view& view) {
  // erase returns the next valid iterator; advancing one that has just been erased would be
  // undefined.
  for (auto it = images_m.begin(); it != images_m.end();)
    it = it->first.first == &view ? images_m.erase(it) : std::next(it);
}

Im_info_overlay* Viewer_info_display::get_overlay(const Viewer_view& view, int image_index) const {
  const auto it = images_m.find({&view, image_index});
  return it != images_m.end() ? it->second->overlay.get() : nullptr;
}

Bitmap_bar* Viewer_info_display::get_bar(const Viewer_view& view, int image_index) const {
  const auto it = images_m.find({&view, image_index});
  return it != images_m.end() ? it->second->bar.get() : nullptr;
}

void Viewer_info_display::layout_pane(Viewer_view& view, Image_display* surface,
                                      const View_pane& pane) {
  if (image_info_m == nullptr || pane.image_index_m < 0) return;
  Image_pipeline* pipe = view.get_pipeline(pane.image_index_m);
  if (pipe == nullptr) return;
  std::unique_ptr<Image_info>& info = images_m[{&view, pane.image_index_m}];
  // The overlay was built for one pipeline, so a different pipeline address replaces the whole
  // record, bar included.
  if (info == nullptr || info->pipe != pipe) {
    info = std::make_unique<Image_info>();
    info->pipe = pipe;
    if (has_bar_m) {
      info->bar = std::make_unique<Bitmap_bar>(&view, pane.image_index_m, configuration_m);
      info->bar->create();
    }
    info->overlay =
        std::make_unique<Im_info_overlay>(&view, pipe, image_info_m, info->bar.get(), 0);
  }
  info->overlay->set(surface, pane.x_m, pane.y_m, pane.width_m, pane.height_m);
}

void Viewer_info_display::view_state_changed(Viewer_view& /*view*/, Image_display* surface) {
  Message_router* router = app_m != nullptr ? app_m->get_message_router() : nullptr;
  if (router == nullptr || surface == nullptr || images_m.empty()) return;
  Message message(dynamics_message_name(surface));
  router->send(&message);
}

void resolve_icon_folder(Tagparse& configuration, const std::string& configuration_file) {
  const auto resolve = [&](Tagparse* folder) {
    if (folder == nullptr || folder->get_value().empty()) return;
    const std::filesystem::path path(folder->get_value());
    if (path.is_absolute()) return;
    // With "conf/app.cfg", the folder "icons" becomes "conf/icons". That is still relative, so a
    // second call would give "conf/conf/icons": resolve a configuration once.
    folder->set_value((std::filesystem::path(configuration_file).parent_path() / path).string());
  };
  resolve(find_child_section(find_child_section(&configuration, "bitmap_bar"), "folder"));
  resolve(configuration.find_tag("overlay.icon_folder"));  // the CAD pictures
}
