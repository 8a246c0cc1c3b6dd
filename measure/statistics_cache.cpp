#include "measure/statistics_cache.h"

#include "measure/disc_spans.h"
#include "measure/polygon_spans.h"

namespace {

// What a computation works in, one for every overlay of the thread.
struct Statistics_work {
  Polygon_scanner scanner;
  Pixel_span_list spans;
  Pixel_stats_engine engine;
  Value_counts counts;
};

Statistics_work& thread_work() {
  thread_local Statistics_work work;
  return work;
}

// The same pixels: a content the host names, in the same place. Without a
// name the pixels may have changed in place, so nothing is the same.
bool same_grid(const Pixel_grid& a, const Pixel_grid& b) {
  return a.content_id != 0 && a.content_id == b.content_id && a.bits == b.bits &&
         a.width == b.width && a.height == b.height && a.data_type == b.data_type &&
         a.bits_stored == b.bits_stored;
}

}  // namespace

bool Statistics_inputs::operator==(const Statistics_inputs& o) const {
  return outline == o.outline && edges == o.edges && same_grid(grid, o.grid) &&
         rescale.slope == o.rescale.slope && rescale.intercept == o.rescale.intercept &&
         count_values == o.count_values;
}

void Statistics_cache::compute() {
  Statistics_work& work = thread_work();
  const Statistics_inputs& in = *inputs_m;
  status_m = Statistics_status::ok;
  stats_m = {};
  curve_m.reset();
  if (in.outline == Statistics_outline::disc) {
    const QK_Line& d = in.edges.front();
    disc_spans(disc_through(d.first_m, d.second_m), in.grid.width, in.grid.height, work.spans);
  } else {
    switch (work.scanner.scan(in.edges, in.grid.width, in.grid.height, work.spans)) {
      case Polygon_scan_result::not_enough_edges:
        status_m = Statistics_status::not_enough_edges;
        return;
      case Polygon_scan_result::odd_intersections:
        status_m = Statistics_status::odd_intersections;
        return;
      case Polygon_scan_result::ok:
        break;
    }
  }
  stats_m = work.engine.compute(in.grid, work.spans, in.rescale,
                                in.count_values ? &work.counts : nullptr);
  computation_m = pixel_stats_computations();
}

Statistics_status Statistics_cache::get(const Statistics_inputs& inputs, Pixel_stats& stats) {
  if (!inputs_m || !(*inputs_m == inputs)) {
    inputs_m = inputs;
    compute();
  }
  stats = stats_m;
  return status_m;
}

int Statistics_cache::make_histogram(Histogram& histogram, double max, double min, int width,
                                     int height) {
  if (curve_m && curve_m->max == max && curve_m->min == min && curve_m->width == width &&
      curve_m->height == height) {
    // A failed creation left the curve as it was; a made one is made again.
    if (curve_m->valid != 0) {
      const QK_Point position = histogram.position();
      histogram = curve_m->histogram;
      histogram.set_position(position);
    }
    return curve_m->valid;
  }
  // The counts are needed again: computed anew when another computation
  // has used the shared table since.
  if (!inputs_m || !inputs_m->count_values)
    return histogram.create(Value_counts{}, max, min, width, height);
  if (computation_m != pixel_stats_computations()) compute();
  const int valid = histogram.create(thread_work().counts, max, min, width, height);
  curve_m = Curve{max, min, width, height, valid, histogram};
  return valid;
}
