#include "apps/overlay_viewer/render.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "host/application.h"
#include "viewer/cad_findings.h"
#include "viewer/dicom_image.h"
#include "viewer/dicom_reader.h"
#include "viewer/dicom_writer.h"
#include "viewer/interaction_script.h"
#include "viewer/output_files.h"
#include "viewer/plugin_registry.h"
#include "viewer/script_runner.h"
#include "viewer/series_scan.h"
#include "viewer/synthetic_mammogram.h"
#include "viewer/temporary_files.h"
#include "viewer/view_grid.h"
#include "viewer/view_records.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_info.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_stack.h"
#include "viewer/viewer_view.h"

namespace {

// Swallows what a quiet run does not print.
class Null_buffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

void warn(const std::string& text) { std::cerr << "overlay-viewer: warning: " << text << "\n"; }

// The stacks of the command line's sources, in order.
bool load_stacks(const Viewer_options& options, std::vector<std::shared_ptr<Viewer_stack>>& stacks,
                 std::string& error) {
  for (const Image_source& source : options.sources) {
    Series_scan scan;
    if (source.kind == Image_source::Kind::series) {
      if (!scan_series_folder(source.paths[0], scan, error)) return false;
    } else if (source.paths.size() == 1) {
      std::unique_ptr<Viewer_stack> stack = Viewer_stack::from_file(source.paths[0], error);
      if (stack == nullptr) return false;
      scan.problems = stack->warnings();
      scan.stacks.push_back(std::move(stack));
    } else {
      // Files named one by one must all be images.
      if (!stack_of_files(source.paths, scan, error)) return false;
      for (const std::string& problem : scan.problems)
        if (problem.ends_with("; left out")) {
          error = problem.substr(0, problem.size() - 10);
          return false;
        }
    }
    for (const std::string& problem : scan.problems) warn(problem);
    for (auto& stack : scan.stacks) stacks.push_back(std::move(stack));
  }
  return true;
}

// The built-in image, written as a DICOM file and read back as any other.
std::shared_ptr<Viewer_stack> synthetic_stack(const Temporary_directory& work,
                                              const Builtin_view& view, std::ostream& out,
                                              std::string& error) {
  const std::string file = work.path() + "/synthetic-mammogram.dcm";
  const Synthetic_mammogram_view which{view.laterality, view.position, view.orientation};
  if (!write_dicom_file(make_synthetic_mammogram(which), file, error)) return nullptr;
  std::unique_ptr<Dicom_image> image = read_dicom_image(file, error);
  if (image == nullptr) return nullptr;
  out << "image: built-in synthetic mammogram (written as " << file << ")\n";
  auto stack = std::make_shared<Viewer_stack>();
  stack->add_image(std::move(image));
  return stack;
}

const char* spacing_source_name(Pixel_size_source source) {
  switch (source) {
    case Pixel_size_source::manual_calibration:
      return "manual calibration";
    case Pixel_size_source::pixel_spacing:
      return "Pixel Spacing (0028,0030)";
    case Pixel_size_source::imager_pixel_spacing:
      return "Imager Pixel Spacing (0018,1164)";
    case Pixel_size_source::ultrasound_delta:
      return "ultrasound physical delta (0018,602C/602E)";
    case Pixel_size_source::none:
      break;
  }
  return "none";
}

void describe_view(const Viewer_view& view, const std::string& prefix, int verbosity,
                   std::ostream& out) {
  const View_image* image = view.get_image(0);
  const Viewer_pipeline* pipe = view.get_pipeline(0);
  if (image == nullptr || pipe == nullptr) {
    out << prefix << "no image\n";
    return;
  }
  const Dicom_image_facts& facts = image->facts();
  double sx = 0.0;
  double sy = 0.0;
  pipe->get_pixel_size(sx, sy);
  out << prefix << "image: " << image->get_width() << " x " << image->get_height() << ", "
      << facts.bits_stored_m << " of " << facts.bits_allocated_m << " bits, " << facts.photometric_m
      << ", pixel size " << sx << " x " << sy << " mm from "
      << spacing_source_name(pipe->get_pixel_size_source()) << "\n";
  if (verbosity < 2) return;
  const Viewer_stack& stack = view.get_stack();
  out << prefix << "stack: " << (stack.label().empty() ? "images given" : stack.label()) << ", "
      << stack.num_images() << " image(s), " << stack.has_scanogram() << " scanogram(s)\n";
  if (!pipe->decode_error().empty())
    out << prefix << "cannot show: " << pipe->decode_error() << "\n";
}

}  // namespace

int render_views(const Viewer_options& options) {
  Null_buffer null_buffer;
  std::ostream quiet(&null_buffer);
  std::ostream& out = options.verbosity == 0 ? quiet : std::cout;
  const auto fail = [](const std::string& error) {
    std::cerr << "overlay-viewer: " << error << "\n";
    return 1;
  };
  Interaction_script script;
  std::string error;
  if (!read_interaction_script(options.script, script, error)) return fail(error);
  Viewer_application app;
  if ((!options.config.empty() && !app.load_config(options.config, error)) ||
      (!options.catalog.empty() && !app.load_catalog(options.catalog, error)))
    return fail(error);
  if (!options.config.empty()) resolve_icon_folder(app.get_config(), options.config);
  Temporary_directory work("overlay-viewer");
  if (work.path().empty()) return fail("cannot make a temporary directory");
  const std::string working_records = work.path() + "/records.txt";

  std::vector<std::shared_ptr<Viewer_stack>> stacks;
  if (!load_stacks(options, stacks, error)) return fail(error);

  qk_set_app(&app);
  struct App_reset {
    ~App_reset() { qk_set_app(nullptr); }
  } app_reset;
  // The configured plug-ins (their folder is taken from the configuration's).
  Plugin_registry plugins;
  plugins.read(app.get_config().find_tag("plugins"),
               std::filesystem::path(options.config).parent_path().string());
  View_grid grid(&app, options.layout_rows, options.layout_columns, options.width, options.height,
                 &plugins);
  // The corner text and status icons of the configuration over every pane,
  // one display for each view (a view may run on a thread of its own).
  std::vector<std::unique_ptr<Viewer_info_display>> info;
  if (static_cast<int>(stacks.size()) > grid.size())
    warn(std::to_string(stacks.size() - static_cast<std::size_t>(grid.size())) +
         " stack(s) not shown: the layout has " + std::to_string(grid.size()) + " view(s)");
  Script_runner runner(grid.views(), out, working_records);
  // The targets are checked now, before anything runs, and again when the
  // outputs replace them, all together.
  Output_set outputs;
  if ((!options.records.empty() && !outputs.add(
                                       options.records,
                                       [&runner](Output_stream& stream, std::string& why) {
                                         return write_view_records(runner.record_stores(), stream,
                                                                   why);
                                       },
                                       error)) ||
      !outputs.add(
          options.out,
          [&grid](Output_stream& stream, std::string& why) { return grid.write_png(stream, why); },
          error))
    return fail(error);
  if (!runner.check(script, error)) return fail(error);
  if (stacks.empty()) {
    std::shared_ptr<Viewer_stack> synthetic = synthetic_stack(work, options.builtin, out, error);
    if (synthetic == nullptr) return fail(error);
    stacks.assign(static_cast<std::size_t>(grid.size()), synthetic);
  }
  for (int v = 0; v < grid.size(); ++v) {
    Viewer_view& view = grid.view(v);
    view.set_user(options.user);
    view.set_tool_configuration(app.get_tool_configurations());
    info.push_back(std::make_unique<Viewer_info_display>(&app, app.get_configuration()));
    view.add_pane_layer(info.back().get());
    if (static_cast<std::size_t>(v) < stacks.size())
      view.set_stack(stacks[static_cast<std::size_t>(v)]);
    view.update();
    describe_view(view, grid.size() > 1 ? "view " + std::to_string(v + 1) + " " : "",
                  options.verbosity, out);
  }
  if (!options.cad.empty())
    show_cad_sr(grid.view(0), grid.view(0).get_first_image(), options.cad, out);
  if (!runner.run(script, error)) return fail(error);

  // Leaving the images stores their overlays, as the workstation does.
  runner.save_all();
  if (!outputs.commit(error)) return fail(error);
  out << "final records:\n";
  runner.print_results();
  if (!options.records.empty()) out << "records: " << options.records << "\n";
  out << "PNG: " << options.out << "\n";
  return 0;
}
