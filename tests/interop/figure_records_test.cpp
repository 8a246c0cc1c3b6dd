// The stored records of the carried types, both ways: a record made of a
// figure restores, in the overlay of its type, into the overlay that stores
// that record's keys unchanged and so the same figure again; a record the
// DICOM objects cannot carry says why.
#include "interop/figure_records.h"

#include <gtest/gtest.h>

#include "measure/base_area_overlay.h"
#include "tests/interop/interop_fixture.h"
#include "viewer/record_store.h"

namespace {

struct Figure_case {
  const char* name;
  Figure figure;
};

// Builds a figure from its type, kind and points. Label and precision are optional and stay unset
// when left out, which describe() shows as a difference from a figure that has them.
Figure figure(const char* type, Figure_kind kind, std::vector<QK_Point> points,
              std::string text = "", std::optional<QK_Point> label = std::nullopt,
              std::optional<int> precision = std::nullopt) {
  Figure f;
  f.type = type;
  f.kind = kind;
  f.points = std::move(points);
  f.text = std::move(text);
  f.label = label;
  f.precision = precision;
  return f;
}

// Writes a figure as one line of text, so that two figures can be compared as a whole and a
// failure shows both in readable form. Parts that are unset add nothing to the line.
std::string describe(const Figure& f) {
  std::string text = f.type + ":";
  for (const QK_Point& p : f.points)
    text += " " + std::to_string(p.x_m) + "," + std::to_string(p.y_m);
  text += " [" + f.text + "]";
  if (f.label)
    text += " label " + std::to_string(f.label->x_m) + "," + std::to_string(f.label->y_m);
  if (f.precision) text += " precision " + std::to_string(*f.precision);
  return text;
}

// A figure goes through record_of_figure() into the store, from there into an overlay, back into
// the store by save_records(), and through figure_of_record() into a figure again. A loss at one
// of these steps shows up either in the comparison of keys or in that of the figures.
TEST(Figure_records, EachCarriedTypeRestoresIntoAnOverlayThatStoresTheSameFigure) {
  const QK_Point label(60, 20);
  // Regions list each vertex once, without repeating the first at the end. Measurements have an
  // empty text, because their result is computed by the overlay and not given by the figure.
  const Figure_case cases[] = {
      {"line", figure("annotation_line", Figure_kind::line, {{10, 12}, {50, 30}})},
      {"arrow", figure("annotation_arrow", Figure_kind::arrow, {{70, 60}, {30, 20}})},
      {"circle", figure("annotation_circle", Figure_kind::circle, {{40, 40}, {52, 40}})},
      {"ellipse", figure("annotation_ellipse", Figure_kind::ellipse, {{40, 40}, {60, 50}})},
      {"polyline",
       figure("annotation_polyline", Figure_kind::polyline, {{5, 5}, {20, 30}, {40, 10}})},
      {"point", figure("annotation_point", Figure_kind::point, {{33, 44}})},
      {"text of two lines", figure("annotation_text", Figure_kind::text, {{20, 70}}, "ab\nc\xB0")},
      {"mark", figure("annotation_mark", Figure_kind::text, {{20, 70}}, "mark")},
      {"distance",
       figure("measure_distance", Figure_kind::distance, {{10, 10}, {40, 50}}, "", label, 2)},
      {"angle", figure("measure_angle", Figure_kind::angle,
                       {{10, 10}, {40, 10}, {10, 60}, {50, 80}}, "", label)},
      {"area", figure("measure_area", Figure_kind::region, {{10, 10}, {30, 10}, {30, 40}, {10, 40}},
                      "", label, 1)},
      {"statistics area",
       figure("measure_stat_area", Figure_kind::region, {{10, 10}, {30, 10}, {20, 40}}, "", label)},
      {"NM area", figure("measure_nm_stat_area", Figure_kind::region,
                         {{10, 10}, {30, 10}, {20, 40}}, "", label)},
      {"histogram area",
       figure("measure_hist_area", Figure_kind::region, {{10, 10}, {30, 10}, {20, 40}}, "", label)},
      {"statistics circle",
       figure("measure_stat_circ", Figure_kind::stat_circle, {{40, 40}, {50, 40}}, "", label)},
      {"NM circle",
       figure("measure_nm_stat_circ", Figure_kind::stat_circle, {{40, 40}, {50, 40}}, "", label)},
  };
  for (const Figure_case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new view for each case, so that image 0 holds just the one record and the one overlay.
    Interop_view v(flat_image(100, 100, {{make_dicom_tag(0x0028, 0x0030), "0.5\\0.5"}}));
    Record_store& store = v.view().get_record_store();
    const Pipe_overlay made = record_of_figure(c.figure);
    Pipe_overlay& record = store.create_record(0, store.allocate_id(0));
    // The keys are copied into a record of the store, since restore_records() builds its overlays
    // from the store's records and not from the free-standing one.
    for (const auto& [key, value] : made.entries()) record.put_value(key, value);
    ASSERT_EQ(v.view().restore_records(0), 1);
    v.view().update();
    std::vector<QK_Overlay*> overlays;
    v.view().get_overlays(0, overlays);
    // The cast succeeds for the area types and gives null for the others, which skip this check;
    // at(0) throws if no overlay was made.
    if (const auto* region = dynamic_cast<const Base_area_overlay*>(overlays.at(0))) {
      // One edge a vertex, the last one closing the polygon.
      const std::vector<QK_Line>& edges = region->edges();
      // The rectangle of four points has to give four edges, the last one from (10, 40) back to
      // (10, 10). A vertex lost or doubled at the closing would change this count.
      ASSERT_EQ(edges.size(), c.figure.points.size());
      EXPECT_EQ(edges.back().second_m, edges.front().first_m);
    }
    v.view().save_records();
    const std::vector<const Pipe_overlay*> stored = store.get_records(0);
    // Still one record: saving must replace the one the overlay was restored from, not add a
    // second beside it.
    ASSERT_EQ(stored.size(), 1u);
    // The overlay stores every key the figure's record gave it, in its own form.
    for (const auto& [key, value] : made.entries()) {
      // A missing key gives a null pointer, which is turned into a text before the comparison
      // because a null pointer must not be made into a string.
      const char* kept = stored[0]->get_value(key);
      EXPECT_EQ(kept != nullptr ? kept : "(absent)", value) << key;
    }
    Figure back;
    std::string why;
    ASSERT_TRUE(figure_of_record(*stored[0], back, why)) << why;
    // The text of a measurement now holds a result the figure did not have, so it is set back
    // before comparing. An annotation's text is its content and is compared as it came back.
    back.text = is_measurement(back.kind) ? c.figure.text : back.text;  // the result, recomputed
    EXPECT_EQ(describe(back), describe(c.figure));
  }
}

TEST(Figure_records, RecordsTheObjectsCannotCarrySayWhy) {
  struct Case {
    const char* name;
    std::vector<State_dictionary::Entry> entries;
    const char* why;
  };
  // The line has three of its four coordinates, so the reason must name the missing one and not
  // merely call the record incomplete.
  const Case cases[] = {
      {"no type", {{"sx", "1"}}, "no \"type\""},
      {"a view tool's type", {{"type", "calibration"}}, "\"calibration\" has no DICOM form"},
      {"a line without its last key",
       {{"type", "annotation_line"}, {"sx", "1"}, {"sy", "2"}, {"ex", "3"}},
       "no \"ey\""},
      {"a polyline without nodes", {{"type", "annotation_polyline"}}, "no \"nodes\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pipe_overlay record;
    for (const auto& [key, value] : c.entries) record.put_value(key, value);
    Figure f;
    std::string why;
    EXPECT_FALSE(figure_of_record(record, f, why));
    // The expected text is looked for as a part of the reason, which leaves room for other wording
    // around it.
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

TEST(Figure_records, EachLayerNamesOneTypeAndFitsAGraphicLayerName) {
  for (const char* type :
       {"annotation_line", "annotation_arrow", "annotation_circle", "annotation_ellipse",
        "annotation_polyline", "annotation_point", "annotation_text", "annotation_mark",
        "measure_distance", "measure_angle", "measure_area", "measure_stat_area",
        "measure_nm_stat_area", "measure_hist_area", "measure_stat_circ", "measure_nm_stat_circ",
        "measure_hist_circ"}) {
    SCOPED_TRACE(type);
    const Figure_type* t = figure_type_of(type);
    ASSERT_NE(t, nullptr);
    // Looking up the layer must lead back to the very same entry. If two types shared a layer, one
    // of them would get the other's entry here and an import could not tell them apart.
    EXPECT_EQ(figure_type_of_layer(t->layer), t);
    const std::string layer = t->layer;
    EXPECT_LE(layer.size(), 16u);  // a CS value
    // The limits are those of DICOM's CS values: at most 16 characters, of upper case letters,
    // digits, underscore and space.
    EXPECT_EQ(layer.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_ "), std::string::npos);
  }
}

}  // namespace
