// The information text of the reference host: for every image a view
// shows, an information overlay and a status icon bar, laid out over its
// pane after the pane's overlays at each repaint, and the pane's dynamic
// lines redrawn through the surface's dynamic-update message after every
// repaint and window/level change.
//
// The configuration is the application's: its "Image_info" section and its
// "bitmap_bar" element (see info/im_info_overlay.h, info/bitmap_bar_config.h).
// Without an "Image_info" section nothing is shown; without a "bitmap_bar"
// there are no icons.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "info/fontsize.h"
#include "viewer/pane_layer.h"

class Application;
class Bitmap_bar;
class Im_info_overlay;
class Image_pipeline;
class Tagparse;

class Viewer_info_display : public Pane_layer, private IImage_info_provider {
 public:
  // Neither is owned; both must outlive the display.
  Viewer_info_display(Application* app, Tagparse* configuration);
  ~Viewer_info_display() override;
  Viewer_info_display(const Viewer_info_display&) = delete;
  Viewer_info_display& operator=(const Viewer_info_display&) = delete;

  void layout_pane(Viewer_view& view, Image_display* surface, const View_pane& pane) override;
  void view_state_changed(Viewer_view& view, Image_display* surface) override;
  // Drops the view's overlays and bars: the view gets new ones at its next
  // repaint.
  void forget_view(Viewer_view& view) override;
  // The overlay and the bar of a view's image laid out before, or null.
  Im_info_overlay* get_overlay(const Viewer_view& view, int image_index) const;
  Bitmap_bar* get_bar(const Viewer_view& view, int image_index) const;

 private:
  const Tagparse* get_config_section(const std::string& name) const override;

  struct Image_info;
  Application* app_m;
  Tagparse* configuration_m;
  Tagparse* image_info_m;
  bool has_bar_m;
  // By view and image index: one display may serve several views.
  std::map<std::pair<const Viewer_view*, int>, std::unique_ptr<Image_info>> images_m;
};

// Makes the relative icon folders of the configuration ("bitmap_bar.folder",
// and "overlay.icon_folder" of the CAD pictures) relative to the folder of
// the configuration file it came from.
void resolve_icon_folder(Tagparse& configuration, const std::string& configuration_file);
