/*
 * Builds a curve of bin heights from value counts, paints it over a base line and stores it as a
 * list of points. create() fills bins_m, and render() serves both immediate and retained drawing,
 * lifting each bin above position_m by subtracting it from y. save_state() converts device points
 * to image coordinates and restore_state() converts them back, so a stored curve is rebuilt under
 * the pipeline's current transform.
 */
#include "measure/histogram.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "host/image_pipeline.h"
#include "host/pipe_overlay.h"
#include "host/qk_log.h"
#include "measure/pixel_stats.h"
#include "overlay/drawing_sink.h"
#include "overlay/overlay.h"
#include "overlay/record_frame.h"
#include "overlay/record_keys.h"
#include "overlay/shadowed_line.h"

namespace {

// The bin index as the integer conversion gives it, kept within what the
// warning can print.
long long index_text_value(double i) {
  // Just under 2^63, so the cast below stays defined. A NaN would pass through the clamp and is
  // caught first.
  constexpr double limit = 9.0e18;
  if (std::isnan(i)) return 0;
  return static_cast<long long>(std::clamp(i, -limit, limit));
}

int saturate(long long v) {
  return static_cast<int>(
      std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Leading blanks, a sign and digits, saturating; false without digits.
bool read_int_prefix(std::string_view& text, int& value) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t digits = i;
  long long v = 0;
  // The cap keeps v * 10 from overflowing however many digits follow, yet lies beyond int, so
  // saturate() still recognises an overlong number: 99999999999 ends as 2147483647.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    v = std::min<long long>(v * 10 + (text[i] - '0'), 1LL << 32);
  if (i == digits) return false;
  value = saturate(negative ? -v : v);
  text.remove_prefix(i);
  return true;
}

QK_Point image_point(const Image_pipeline& pipe, int x, int y) {
  QK_Point p(x, y);
  pipe.invert_point(p);
  return p;
}

}  // namespace

void append_point_text(std::string& text, const QK_Point& p) {
  text.append(int_text(p.x_m));
  text.push_back(':');
  text.append(int_text(p.y_m));
}

bool read_point_token(std::string_view token, QK_Point& p) {
  if (!read_int_prefix(token, p.x_m)) return false;
  if (token.empty() || token.front() != ':') return false;
  token.remove_prefix(1);
  return read_int_prefix(token, p.y_m);
}

Histogram::~Histogram() = default;

int Histogram::create(const Value_counts& counts, double max, double min, int width, int height) {
  static constexpr std::string_view where = "Histogram::create";
  if (width <= 0 || height <= 0) {
    qk_log(qk_log_level::warning, where, "Invalid histogram range.");
    return 0;
  }
  if (counts.empty()) {
    qk_log(qk_log_level::warning, where, "No pixel values input for histogram.");
    return 0;
  }
  if (min > max) {
    qk_log(qk_log_level::warning, where, "wrong min, max value.");
    return 0;
  }

  // Consecutive values share a bin (k of them); the bins they can reach
  // are centred in the width.
  const double range = max - min + 1.0;
  // For example, min 0, max 999 and width 300 give a range of 1000, k = 4, 250 used bins and an
  // offset of 25. A range of 100 keeps k = 1, with an offset of 100.
  const double k = std::max(1.0, std::trunc(std::ceil(range / width)));
  const double used = std::trunc(std::ceil(range / k));
  const int offset = static_cast<int>((width - used) / 2);

  std::vector<std::uint64_t> sums(static_cast<std::size_t>(width), 0);
  counts.for_each([&](double value, std::uint64_t count) {
    // With the first of those examples, value 999 floors to 249 and lands in bin 274.
    const double i = std::trunc(std::floor((value - min) * (1.0 / k)) + offset);
    // Values outside the range are counted in an edge bin, not dropped. A NaN index fails both
    // comparisons and ends in bin 0.
    std::size_t bin = 0;
    if (i > width - 1) {
      qk_logf(qk_log_level::warning, where, "histogram index out of range max is %dindex is %lld",
              width - 1, index_text_value(i));
      bin = static_cast<std::size_t>(width - 1);
    } else if (i >= 0) {
      bin = static_cast<std::size_t>(i);
    } else {
      qk_logf(qk_log_level::warning, where, "histogram index out of range min is 0index is %lld",
              index_text_value(i));
    }
    sums[bin] += count;
  });

  const std::uint64_t peak = *std::max_element(sums.begin(), sums.end());
  // Nothing in the object changes before this line, so every early return leaves the previous
  // curve intact.
  bins_m.assign(static_cast<std::size_t>(width), 0);
  if (peak == 0) {
    for (std::size_t i = 0; i < sums.size(); ++i)
      qk_log(qk_log_level::warning, where, "Empty histogram");
  } else {
    // The factor first, as the curve has always been scaled: the peak bin
    // itself may come out one below height - 1.
    const double scale = (height - 1.0) / static_cast<double>(peak);
    // With height 50 and peak 200 the factor is 0.245, so a bin of 100 becomes 24.
    for (std::size_t i = 0; i < sums.size(); ++i)
      bins_m[i] = static_cast<int>(std::trunc(static_cast<double>(sums[i]) * scale));
  }
  width_m = width;
  height_m = height;
  return 1;
}

void Histogram::render(const Drawing_sink& sink, const std::string& colour) const {
  const int x = position_m.x_m;
  const int y = position_m.y_m;
  sink.set_color(overlay_color::shadow);
  sink.set_line_width(1);
  sink.line(QK_Line(x, y + 1, x + width_m, y + 1));
  sink.set_color(colour);
  sink.line(QK_Line(x, y, x + width_m, y));
  // Written as i + 1 < size() because size() - 1 would wrap around on an empty curve; n bins give
  // n - 1 segments.
  for (std::size_t i = 0; i + 1 < bins_m.size(); ++i) {
    const int xi = x + static_cast<int>(i);
    const QK_Line segment(xi, y - bins_m[i], xi + 1, y - bins_m[i + 1]);
    // The shadow goes first so that the coloured segment lies on top of it.
    sink.set_color(overlay_color::shadow);
    sink.set_line_width(1);
    sink.line(shadow_line(segment));
    sink.set_color(colour);
    sink.line(segment);
  }
}

void Histogram::draw(Image_display* surface, int, const std::string& colour) const {
  if (surface == nullptr) return;
  render(Drawing_sink(*surface, Draw_mode::immediate), colour);
}

void Histogram::set(Image_display* surface, int, const std::string& colour) const {
  if (surface == nullptr) return;
  render(Drawing_sink(*surface, Draw_mode::retained), colour);
}

void Histogram::save_state(Pipe_overlay* record, const Image_pipeline* pipe) const {
  static constexpr std::string_view where = "Histogram::save_state";
  if (!record_present(record, where, "Pipe overlay is NULL. Histogram state not saved.")) return;
  if (pipe == nullptr) {
    qk_log(qk_log_level::error, where, "Image pipeline is NULL. Histogram state not saved.");
    return;
  }
  record->add_non_significant_tag("histogram");
  const int x = position_m.x_m;
  const int y = position_m.y_m;
  const QK_Point start = image_point(*pipe, x, y);
  // Widened before adding, because position plus width could overflow an int.
  const QK_Point end = image_point(*pipe, saturate(static_cast<long long>(x) + width_m), y);
  record->put_value("sx", int_text(start.x_m));
  record->put_value("ex", int_text(end.x_m));
  record->put_value("sy", int_text(start.y_m));
  record->put_value("ey", int_text(end.y_m));

  std::string curve;
  // The list opens with the left end of the base line, which restore_state() skips, then holds one
  // point per bin. At device position 10:100, bins 0 and 5 give 10:100, 10:100 and 11:95 before
  // conversion to image coordinates.
  append_point_text(curve, start);
  for (std::size_t i = 0; i < bins_m.size(); ++i) {
    curve.push_back(';');
    append_point_text(curve, image_point(*pipe, saturate(static_cast<long long>(x) + i),
                                         saturate(static_cast<long long>(y) - bins_m[i])));
  }
  record->put_value("histogram", curve);
}

void Histogram::restore_state(Pipe_overlay* record, const Image_pipeline* pipe) {
  static constexpr std::string_view where = "Histogram::restore_state";
  if (!record_present(record, where, "Pipe overlay is NULL. Histogram not restored")) return;
  if (pipe == nullptr) {
    qk_log(qk_log_level::error, where, "Image_pipeline is NULL. Histogram not restored");
    return;
  }
  // The current position, in image coordinates, stands in for whichever of sx and sy is not read;
  // if neither is, position_m is left untouched.
  QK_Point start = position_m;
  pipe->invert_point(start);
  const bool has_x = read_optional_int_key(*record, "sx", start.x_m);
  const bool has_y = read_optional_int_key(*record, "sy", start.y_m);
  if (has_x || has_y) {
    pipe->transform_point(start);
    position_m = start;
  }

  bins_m.clear();
  const char* curve = record->get_value("histogram");
  if (curve == nullptr) return;
  bool first = true;
  QK_Point point = start;  // a token that does not parse repeats the previous point
  for_each_point_token(curve, [&](std::string_view token) {
    if (first) {
      first = false;
      return;
    }
    read_point_token(token, point);
    // Only a copy is transformed; point keeps the values as read, for a later token that parses
    // only in part.
    QK_Point device = point;
    pipe->transform_point(device);
    bins_m.push_back(saturate(static_cast<long long>(position_m.y_m) - device.y_m));
  });
}
