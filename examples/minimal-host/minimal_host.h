// The smallest host of liboverlay: one view with one pipeline, a record
// store, an application with a message bus, and a surface that writes down
// every drawing call. Each class overrides only what its overlays need; every
// other operation keeps the interface's default, which reports "absent".
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/application.h"
#include "host/image_display.h"
#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/message_router.h"
#include "host/pipe_overlay.h"
#include "overlay/overlay.h"

// Localisation and configuration stay absent (texts as they are, no keys).
class Minimal_application : public Application {
 public:
  Message_router* get_message_router() override { return &router_m; }

 private:
  Message_router router_m;
};

// Image pixels are shown `zoom` times enlarged from the pane's corner; the
// image has a pixel spacing of `spacing` mm.
class Minimal_pipeline : public Image_pipeline {
 public:
  Minimal_pipeline(int zoom, double spacing);

  void transform_point(QK_Point& point) const override;
  void invert_point(QK_Point& point) const override;
  int get_pixel_size(double& x, double& y) const override;
  void get_pixel_spacing_info(Pixel_spacing_info& info) const override;
  double get_zoom() const override { return zoom_m; }

 private:
  int zoom_m;
  double spacing_m;
};

// The stored records of the view's one image, by overlay id.
class Minimal_store : public IPipe_overlay {
 public:
  Pipe_overlay* get_record(int image_index, int id) override;
  void record_changed(int image_index, int id) override;
  // The host makes the record when it makes the overlay; saving updates it.
  void create_record(int id) { records_m.emplace(id, Pipe_overlay(static_cast<unsigned>(id))); }
  void remove_record(int id) { records_m.erase(id); }
  const std::map<int, Pipe_overlay>& records() const { return records_m; }

 private:
  std::map<int, Pipe_overlay> records_m;
};

// Writes down every call as a line of text ("add_line 200,200 600,200").
class Printing_surface : public Image_display {
 public:
  Printing_surface(int width, int height) : width_m(width), height_m(height) {}

  void refresh() override { calls_m.push_back("refresh"); }
  void get_size(int& width, int& height) override;
  void draw_line(const QK_Line& line) override { calls_m.push_back("draw_line " + text(line)); }
  void add_line(const QK_Line& line) override { calls_m.push_back("add_line " + text(line)); }
  void draw_rectangle(const QK_Rectangle& rect, int filled) override;
  void add_rectangle(const QK_Rectangle& rect, int filled) override;
  void draw_string(const QK_String& string, int mode, int option) override;
  void add_string(const QK_String& string, int mode, int option) override;
  // Metrics of a fixed-width font: ascent 3/4 and descent 1/4 of the size,
  // each byte half the size wide.
  void get_string_extent(const QK_String& string, int& ascent, int& descent, int& width) override;
  void set_color(const std::string& color) override { calls_m.push_back("set_color " + color); }
  void set_line_width(int width) override;
  void set_line_style(int style) override;
  void set_clip_rect(const QK_Rectangle& rect) override;
  void reset_clip() override { calls_m.push_back("reset_clip"); }

  // The calls since the last take.
  std::vector<std::string> take_calls() { return std::exchange(calls_m, {}); }

 private:
  static std::string text(const QK_Point& point);
  static std::string text(const QK_Line& line);
  static std::string text(const QK_Rectangle& rect);
  static std::string text(const QK_String& string);

  int width_m;
  int height_m;
  std::vector<std::string> calls_m;
};

// The view: owns its overlays, routes events to the active one, lays them out
// and saves them. Overlays that remove themselves are disposed of after the
// event that asked for it.
class Minimal_view : public Image_view {
 public:
  Minimal_view(Minimal_application& app, Minimal_pipeline& pipe, Minimal_store& store);

  // Takes a new overlay (made from the registry): gives it the pipeline, an
  // id and a record, and makes it the active overlay.
  QK_Overlay* add(std::unique_ptr<QK_Overlay> overlay);
  // Makes the overlay of a stored record (the registry knows its type) and
  // restores it from the record.
  QK_Overlay* restore(int id, const Pipe_overlay& record);
  // Events in device pixels of the pane. A press goes to the active overlay;
  // when it is not taken, to the newest overlay that picks it.
  void press(int x, int y);
  void move(int x, int y);
  void drag(int x, int y);
  void release(int x, int y);
  void type(const std::string& text);
  // Lays every overlay out on the surface, then draws the active one.
  void layout(Image_display& surface, int width, int height);
  void save_all() const;
  std::size_t overlay_count() const { return overlays_m.size(); }

  Application* get_application() const override { return &app_m; }
  Image_pipeline* get_current_pipe() const override { return &pipe_m; }
  Image_pipeline* get_displayed_pipe(int index) const override;
  int get_pipe_index(const Image_pipeline* pipe) const override;
  IPipe_overlay* get_pipe_overlay_save_if() override { return &store_m; }
  void set_active_overlay(QK_Overlay* overlay) override { active_m = overlay; }
  void deactivate_overlay(QK_Overlay* overlay) override;
  void remove_overlay(QK_Overlay* overlay) override;

 private:
  void dispose_removed();

  Minimal_application& app_m;
  Minimal_pipeline& pipe_m;
  Minimal_store& store_m;
  std::vector<std::unique_ptr<QK_Overlay>> overlays_m;
  std::vector<QK_Overlay*> removed_m;
  QK_Overlay* active_m = nullptr;
  int next_id_m = 1;
};
