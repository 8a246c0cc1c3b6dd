// The views of one picture, tiled rows x columns, each drawing on a Cairo
// surface of its own (so that each may live on a thread of its own); the
// picture is their composition.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "viewer/cairo_display.h"
#include "viewer/viewer_view.h"

class Application;
class Output_stream;

class Plugin_registry;

class View_grid {
 public:
  // `plugins` (may be null) are offered by every view and must outlive it.
  View_grid(Application* app, int rows, int columns, int width, int height,
            Plugin_registry* plugins = nullptr);
  View_grid(const View_grid&) = delete;
  View_grid& operator=(const View_grid&) = delete;
  ~View_grid();

  int size() const { return static_cast<int>(cells_m.size()); }
  int rows() const { return rows_m; }
  int columns() const { return columns_m; }
  Viewer_view& view(int index) { return *cells_m[static_cast<std::size_t>(index)].view; }
  Cairo_display& display(int index) { return *cells_m[static_cast<std::size_t>(index)].display; }
  std::vector<Viewer_view*> views();
  // The view's place in the picture.
  void area(int index, int& x, int& y, int& width, int& height) const;

  // Renders every view and writes the picture (atomically, like one view's).
  bool write_png(const std::string& path, std::string& error);
  // The same into an output file (see output_files.h).
  bool write_png(Output_stream& out, std::string& error);

 private:
  struct Cell {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::unique_ptr<Cairo_display> display;
    std::unique_ptr<Viewer_view> view;
  };
  int rows_m;
  int columns_m;
  int width_m;
  int height_m;
  std::vector<Cell> cells_m;
};
