// Restores any record into a registered overlay class, lays it out,
// hit-tests and draws it, saves it, and checks that restoring the saved
// record into a fresh overlay saves the very same record again. The input's
// first byte chooses the class among the registered types (in the order of
// their names, modulo their number); the record follows. New overlay classes
// take part as soon as they register their type.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_log.h"
#include "fuzz/record_text.h"
#include "host/tagparse.h"
#include "overlay/overlay.h"
#include "overlay/overlay_registry.h"

namespace {

constexpr int record_id = 1;
constexpr int image_index = 0;
constexpr std::size_t max_pick_numbers = 8;

// One overlay on its own host: restore, lay out, optionally pick and draw,
// save. Returns the saved record (empty when the overlay saved nothing).
Pipe_overlay restore_and_save(const std::string& type, const Pipe_overlay& input,
                              const std::vector<int>& pick_numbers) {
  Fuzz_host host;
  host.store.add_record(image_index, record_id);
  Fuzz_display display;
  Tagparse config('<', '>', '.');
  std::unique_ptr<QK_Overlay> overlay = make_overlay(type, &host.view, &config);
  if (overlay == nullptr) return Pipe_overlay(record_id);

  overlay->set_pipe(&host.pipe);
  overlay->set_id(record_id);
  Pipe_overlay record = input;
  record.set_id(record_id);
  overlay->restore_state_ex(&record);
  overlay->set(&display, 0, 0, Fuzz_host::viewport_size, Fuzz_host::viewport_size);

  // Picks near the record's own coordinates (mapped to the device) and at
  // two fixed points; the picked overlay draws itself as the host would.
  std::vector<QK_Point> points{{0, 0},
                               {Fuzz_host::viewport_size / 2, Fuzz_host::viewport_size / 2}};
  for (std::size_t i = 0; i + 1 < pick_numbers.size(); i += 2) {
    QK_Point p(pick_numbers[i], pick_numbers[i + 1]);
    host.pipe.transform_point(p);
    points.push_back(p);
    points.push_back(QK_Point(saturating_add(p.x_m, 3), saturating_add(p.y_m, -2)));
  }
  for (const QK_Point& p : points) {
    if (overlay->pick(p.x_m, p.y_m) != 0) overlay->draw();
    overlay->deactivate();
  }
  overlay->set(&display, 0, 0, Fuzz_host::viewport_size, Fuzz_host::viewport_size);
  overlay->save_state();

  const Pipe_overlay* saved = host.store.get_record(image_index, record_id);
  return saved != nullptr ? *saved : Pipe_overlay(record_id);
}

[[noreturn]] void report_mismatch(const std::string& type, const Pipe_overlay& first,
                                  const Pipe_overlay& second) {
  std::fprintf(stderr, "overlay type %s: the restored record saves differently\n", type.c_str());
  std::fprintf(stderr, "--- first save\n%s--- second save\n%s", record_lines(first).c_str(),
               record_lines(second).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_silence_logging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> types = registered_overlay_types();
  if (size == 0 || types.empty()) return 0;
  const std::string& type = types[data[0] % types.size()];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const Pipe_overlay input = decode_record(text, record_id);
  const std::vector<int> numbers = record_numbers(input, max_pick_numbers);
  const Pipe_overlay first = restore_and_save(type, input, numbers);
  const Pipe_overlay second = restore_and_save(type, first, {});
  if (!same_record(first, second)) report_mismatch(type, first, second);
  return 0;
}
