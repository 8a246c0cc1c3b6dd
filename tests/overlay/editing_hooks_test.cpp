// The hook contract of the editing helpers, checked by the compiler: every
// shape built on them has the hooks of the steps it uses, and a shape that
// lacks one is not taken (so an overlay that uses the step fails to build).
#include "overlay/editing_hooks.h"

#include "annotation/arrow_overlay.h"
#include "annotation/circle_overlay.h"
#include "annotation/ellipse_overlay.h"
#include "annotation/line_overlay.h"
#include "annotation/point_overlay.h"
#include "annotation/polyline_overlay.h"
#include "measure/distance_overlay.h"
#include "measure/stat_circ_overlay.h"

namespace {

static_assert(Two_click_shape<Line_overlay> && Two_end_shape<Line_overlay>);
static_assert(Two_click_shape<Arrow_overlay> && Two_end_shape<Arrow_overlay>);
static_assert(Two_click_shape<Circle_overlay>);
static_assert(Two_click_shape<Ellipse_overlay>);
static_assert(Two_click_shape<Stat_circ_overlay>);
static_assert(Rubber_band_shape<Polyline_overlay>);
static_assert(Editable_shape<Point_overlay>);

// Sketches of shapes, each adding hooks to the one before. They sit in a
// namespace, so their friend is named in full.
class Shape_sketch {
 public:
  enum Drag_state { NOTHING, PART };

 private:
  friend struct ::Editing_hooks;
  static constexpr int complete_state = 2;
  int create_state_m = 0;
  Drag_state drag_state_m = NOTHING;
  int grab(int, int) { return 1; }
  void move_dragged(int, int) {}
};

class Rubber_band_sketch : public Shape_sketch {
  friend struct ::Editing_hooks;
  void follow_pointer(int, int) {}
};

class Without_second_click : public Rubber_band_sketch {
  friend struct ::Editing_hooks;
  void place_first(int, int) {}
};

class Two_click_sketch : public Without_second_click {
  friend struct ::Editing_hooks;
  static constexpr Drag_state completion_drag = PART;
  void place_second(int, int) {}
};

static_assert(Editable_shape<Shape_sketch> && !Rubber_band_shape<Shape_sketch>);
static_assert(Rubber_band_shape<Rubber_band_sketch> && !Two_click_shape<Rubber_band_sketch>);
static_assert(!Two_click_shape<Without_second_click>);
static_assert(Two_click_shape<Two_click_sketch>);

// Hooks the helpers may not reach are no hooks.
class Without_the_friend {
 public:
  enum Drag_state { NOTHING, PART };

 private:
  static constexpr int complete_state = 2;
  int create_state_m = 0;
  Drag_state drag_state_m = NOTHING;
  int grab(int, int) { return 1; }
  void move_dragged(int, int) {}
};
static_assert(!Editable_shape<Without_the_friend>);

}  // namespace
