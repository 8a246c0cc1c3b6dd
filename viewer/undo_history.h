// The host's undo and redo of overlay changes, image by image. The view
// closes a step each time the library announces a change
// ("image_dirty_msg"): the step holds the records of the image that changed,
// as they were before and after, and only those records (so a step costs
// what changed, not the whole image). Undoing a step gives the image's
// records as they were before it, redoing it those after it; a new step
// forgets what could be redone. Each image keeps its newest `steps_per_image`
// steps; older ones are let go.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "host/pipe_overlay.h"

class Undo_history {
 public:
  // One image's records by id.
  using Records = std::map<int, Pipe_overlay>;
  static constexpr std::size_t default_steps_per_image = 256;

  explicit Undo_history(std::size_t steps_per_image = default_steps_per_image);

  // The image's records as they stand now: the base of its next step. Its
  // steps are forgotten.
  void reset(int image, Records records);
  // Forgets every image.
  void clear() { images_m.clear(); }

  // Closes a step when `now` differs from the image's base (an image never
  // reset has no records as its base); false when nothing changed.
  bool close_step(int image, const Records& now);
  // The same for the records `ids` only, each as `now` gives it (null: none),
  // so that a change costs what it touched; the others keep their base.
  bool close_step(int image, const std::vector<int>& ids,
                  const std::function<const Pipe_overlay*(int id)>& now);
  // The image's records before its newest step (after the step undone last,
  // for redo), which become its base; null when there is no such step.
  const Records* undo(int image);
  const Records* redo(int image);

  // The images that have a base or steps.
  std::vector<int> images() const;
  std::size_t undo_count(int image) const;
  std::size_t redo_count(int image) const;
  std::size_t steps_per_image() const { return steps_per_image_m; }

  // Same ids and the same entries, keys in the same order, byte for byte.
  static bool same_record(const Pipe_overlay& a, const Pipe_overlay& b);

 private:
  // One record of a step: absent before (made) or after (removed).
  struct Change {
    int id = 0;
    std::optional<Pipe_overlay> before;
    std::optional<Pipe_overlay> after;
  };
  using Step = std::vector<Change>;
  struct Image_history {
    Records base;
    std::deque<Step> undo;
    std::deque<Step> redo;
  };

  // Undo (`back`) or redo: the step's side put into the base, the step
  // moved to the other list.
  const Records* take(int image, bool back);
  // Puts one side of the step into the base (`after` false: the befores).
  static void apply(Records& base, const Step& step, bool after);

  std::size_t steps_per_image_m;
  std::map<int, Image_history> images_m;
};
