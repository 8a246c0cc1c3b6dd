/*
 * Divides a picture into rows and columns of panes, each with its own drawing surface and a view
 * that draws on it. The views get the application and plugin registry passed in, and callers reach
 * them through `views()` in row order. Writing a PNG renders each pane and paints it at its place
 * in one picture.
 */
#include "viewer/view_grid.h"

#include <algorithm>

#include "viewer/atomic_file.h"
#include "viewer/plugin_pane_view.h"
#include "viewer/png_writer.h"

// Sizes are raised to at least one row, one column and one pixel per cell, so no cell is empty.
View_grid::View_grid(Application* app, int rows, int columns, int width, int height,
                     Plugin_registry* plugins)
    : rows_m(std::max(rows, 1)),
      columns_m(std::max(columns, 1)),
      width_m(std::max(width, columns_m)),
      height_m(std::max(height, rows_m)) {
  for (int r = 0; r < rows_m; ++r) {
    for (int c = 0; c < columns_m; ++c) {
      Cell cell;
      cell.x = c * width_m / columns_m;
      cell.y = r * height_m / rows_m;
      // Each cell ends where the next begins, so rounding leaves no gaps: 100 pixels in 3 columns
      // give widths 33, 33 and 34.
      cell.width = (c + 1) * width_m / columns_m - cell.x;
      cell.height = (r + 1) * height_m / rows_m - cell.y;
      cell.display = std::make_unique<Cairo_display>(cell.width, cell.height);
      cell.view = std::make_unique<Plugin_pane_view>(app, plugins);
      cell.view->set_display(cell.display.get());
      // The display lives on the heap, so the pointer given to the view stays valid when the cell
      // moves.
      cells_m.push_back(std::move(cell));
    }
  }
}

// Views go before their surfaces.
View_grid::~View_grid() {
  for (Cell& cell : cells_m) cell.view.reset();
}

std::vector<Viewer_view*> View_grid::views() {
  std::vector<Viewer_view*> views;
  for (Cell& cell : cells_m) views.push_back(cell.view.get());
  return views;
}

// `index` is not checked; it must be below the number of cells.
void View_grid::area(int index, int& x, int& y, int& width, int& height) const {
  const Cell& cell = cells_m[static_cast<std::size_t>(index)];
  x = cell.x;
  y = cell.y;
  width = cell.width;
  height = cell.height;
}

bool View_grid::write_png(const std::string& path, std::string& error) {
  return replace_file_atomically(
      path, [this](Output_stream& out, std::string& why) { return write_png(out, why); }, error);
}

bool View_grid::write_png(Output_stream& out, std::string& error) {
  // A single pane covers the whole picture and needs no composing.
  if (cells_m.size() == 1) return cells_m[0].display->write_png(out, error);
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_m, height_m);
  cairo_t* cr = cairo_create(picture);
  for (Cell& cell : cells_m) {
    cairo_set_source_surface(cr, cell.display->render(), cell.x, cell.y);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  // Cairo requires a flush before the pixels are read directly.
  cairo_surface_flush(picture);
  // The `::` reaches the free function, which the member overloads hide. The pixels belong to
  // `picture`, so it is destroyed only afterwards.
  const bool written = ::write_png(out, cairo_image_surface_get_data(picture), width_m, height_m,
                                   cairo_image_surface_get_stride(picture), error);
  cairo_surface_destroy(picture);
  return written;
}
