// The reference lines of one view of the reference host: its 3D crosshair,
// its localizer overlay (laid out on the view's first tile, following the
// image shown there) and its scout window, with the events the view hands
// them. The view owns one and calls it from its repaint and its routing.
//
// The localizer lines of every view of a run share one frame of reference
// registry in the library; a source's repaint asks the other views for one,
// so a host repaints each view that asked until none asks (the script
// runner does). All of them run on one thread, as the host guide asks.
#pragma once

#include <memory>
#include <string>
#include <vector>

class Crosshair_overlay;
class Image_display;
class Image_pipeline;
class Localizer_overlay;
class QK_Overlay;
class Scout_overlay;
class Viewer_view;
struct Script_command;

enum class Scout_mode { off, corner, fill };

class View_reference {
 public:
  explicit View_reference(Viewer_view& view);
  View_reference(const View_reference&) = delete;
  View_reference& operator=(const View_reference&) = delete;
  ~View_reference();

  Crosshair_overlay* crosshair() const { return crosshair_m.get(); }
  Localizer_overlay* localizer() const { return localizer_m.get(); }
  Scout_overlay* scout() const { return scout_m.get(); }

  // Takes part in the localizer lines (or leaves them).
  void show_localizer(bool on);
  // This view becomes the source of the localizer lines.
  void make_source();
  void set_navigation(bool on);
  void set_scout(Scout_mode mode);

  // The view's stack is about to be replaced / has been: nothing may keep
  // its images or pipelines.
  void stack_changing();
  void stack_changed();

  // In the view's repaint, after its images' overlays: the localizer lines
  // on the first tile, then the scout window and the crosshair over the
  // whole view (view coordinates).
  void layout(Image_display* display, int width, int height);
  // Events in view coordinates. offer_press gives the overlay that took the
  // press (it becomes the view's active overlay), or null.
  QK_Overlay* offer_press(int x, int y, int button, const QK_Overlay* skip);
  int offer_double_click(int x, int y, int button);
  bool owns(const QK_Overlay* overlay) const;

 private:
  Viewer_view& view_m;
  std::unique_ptr<Crosshair_overlay> crosshair_m;
  std::unique_ptr<Localizer_overlay> localizer_m;
  std::unique_ptr<Scout_overlay> scout_m;
  Scout_mode scout_mode_m = Scout_mode::off;
  int navigation_m = 1;
};

// The reference-line commands of a script: `localizer on|off|source`,
// `navigation on|off` and `scout corner|fill|off`. False (with `error`)
// for another command; `localizer on` and `off` reach every view of the
// run, the others the current one.
bool run_reference_command(const std::vector<Viewer_view*>& views, Viewer_view& current,
                           const Script_command& command, std::string& error);
