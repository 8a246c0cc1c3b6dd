// Reading Mammography CAD SR files: any bytes either give findings or an
// error text, never a crash, an out-of-bounds read or an unbounded
// allocation. Each finding read becomes the overlay the host makes of it,
// is laid out, hovered, switched and stored, and the stored record restores
// into a finding that stores the very same record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "cad/cad_bitmap_files.h"
#include "cad/mammo_cad_overlay.h"
#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_log.h"
#include "fuzz/input_file.h"
#include "fuzz/record_text.h"
#include "host/pipe_overlay.h"
#include "viewer/cad_sr_reader.h"
#include "viewer/recording_display.h"

namespace {

// The image of the seeds' findings.
constexpr const char* image_uid = "2.25.301234567890123456789012345678901236";

void check_finding(const Cad_sr_finding& f, const std::string& library) {
  const Cad_outline& o = f.outline;
  if (o.points.size() > max_cad_graphic_points || o.lines.size() > max_cad_graphic_points * 2)
    fuzz_fail("an outline beyond the bound");
  Fuzz_host host;
  host.store.add_record(0, 1);
  Recording_display display(Fuzz_host::viewport_size, Fuzz_host::viewport_size);
  Mammo_cad_overlay finding(
      &host.view, f.type, f.intent, MAMMO_CAD_DETAIL_ICON, library, f.algorithm, f.version, f.value,
      f.origin.x_m, f.origin.y_m, o.lines.empty() ? nullptr : &o.lines,
      o.points.empty() ? nullptr : &o.points, o.has_ellipse ? &o.centre : nullptr,
      o.has_ellipse ? &o.xradius : nullptr, o.has_ellipse ? &o.yradius : nullptr);
  finding.set_details(f.details);
  finding.set_pipe(&host.pipe);
  finding.set_id(1);
  for (int round = 0; round < 2; ++round) {
    finding.set(&display, 0, 0, Fuzz_host::viewport_size, Fuzz_host::viewport_size);
    if (const std::optional<CRect> rect = finding.hit_rect()) {
      const CPoint middle((rect->left / 2) + (rect->right / 2),
                          (rect->top / 2) + (rect->bottom / 2));
      CRect area;
      std::string text;
      finding.get_mouse_tooltip_text(middle, area, text);
      finding.double_click(middle.x, middle.y, 1, 0, 0, nullptr);
    }
  }
  Pipe_overlay first(1);
  finding.save_state_ex(&first);
  Mammo_cad_overlay restored(&host.view, &first, &host.pipe, 1);
  Pipe_overlay second(1);
  restored.save_state_ex(&second);
  if (!same_record(first, second)) {
    std::fprintf(stderr, "--- first\n%s--- second\n%s", record_lines(first).c_str(),
                 record_lines(second).c_str());
    fuzz_fail("a restored finding stores differently");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_silence_logging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = fuzz_input_file(data, size);

  Cad_sr_contents contents;
  std::string error;
  if (!read_cad_sr(path, image_uid, contents, error)) {
    if (error.empty()) fuzz_fail("a failed read gave no reason");
    return 0;
  }
  if (contents.findings.size() > max_cad_sr_findings) fuzz_fail("more findings than the bound");
  if (!contents.library.empty() && !is_valid_cad_library_name(contents.library))
    fuzz_fail("a library name that is no plain name");
  for (const Cad_sr_finding& f : contents.findings) check_finding(f, contents.library);
  return 0;
}
