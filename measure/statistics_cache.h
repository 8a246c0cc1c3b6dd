// The pixel statistics of a region or circle as a cached result of what
// they are computed from: the outline mapped into the pixel grid of the
// image, the image's pixels, the rescale and whether the values are counted
// (for a histogram). A repaint, a window/level change, a pan or a zoom
// changes none of these, so it finds the statistics computed; a change of
// the outline, the image or the rescale computes them once.
//
// The work space of a computation (spans, scan lists, the counting table
// and the value counts) is shared by the computations of one thread, so an
// overlay holds only its results: the statistics and, for a histogram, the
// curve last made from the counts.
#pragma once

#include <optional>
#include <vector>

#include "host/qk_types.h"
#include "measure/histogram.h"
#include "measure/pixel_stats.h"

enum class Statistics_outline { polygon, disc };

enum class Statistics_status { ok, not_enough_edges, odd_intersections };

struct Statistics_inputs {
  Statistics_outline outline = Statistics_outline::polygon;
  // In the grid: the polygon's edges, or one line from the disc's centre to
  // its rim point.
  std::vector<QK_Line> edges;
  Pixel_grid grid;
  Rescale rescale;
  bool count_values = false;
  bool operator==(const Statistics_inputs& o) const;
};

class Statistics_cache {
 public:
  // The statistics for `inputs`, computed only when they differ from the
  // inputs of the last call.
  Statistics_status get(const Statistics_inputs& inputs, Pixel_stats& stats);

  // As Histogram::create(counts, max, min, width, height) on `histogram`
  // with the value counts of the last get() (which counted them): the
  // curve made for the same statistics and size is kept and given again.
  int make_histogram(Histogram& histogram, double max, double min, int width, int height);

 private:
  void compute();

  std::optional<Statistics_inputs> inputs_m;
  Statistics_status status_m = Statistics_status::ok;
  Pixel_stats stats_m;
  // The thread's computation that left its value counts in the shared
  // table: they are this cache's while no other computation followed.
  std::uint64_t computation_m = 0;
  struct Curve {
    double max;
    double min;
    int width;
    int height;
    int valid;
    Histogram histogram;
  };
  std::optional<Curve> curve_m;
};
