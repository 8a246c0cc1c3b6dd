/*
 * Builds and holds what both commands work on: the application settings, the stacks, the grid of
 * views and the script runner. prepare loads the settings and images and creates the grid and
 * runner; show, which needs a successful prepare, puts the stacks into the views and then applies
 * records, CAD findings and the presentation state. The destructor takes the parts down in an
 * order that respects the pointers between them. protect_inputs stands apart and tells an
 * Output_set which files a run reads.
 */
#include "apps/overlay_viewer/viewer_session.h"

#include <filesystem>
#include <iostream>
#include <utility>

#include "host/application.h"
#include "interop/viewer_exports.h"
#include "viewer/cad_findings.h"
#include "viewer/dicom_image.h"
#include "viewer/dicom_prefix.h"
#include "viewer/dicom_reader.h"
#include "viewer/dicom_writer.h"
#include "viewer/series_scan.h"
#include "viewer/synthetic_mammogram.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_view.h"

namespace {

void warn(const std::string& text) { std::cerr << "overlay-viewer: warning: " << text << "\n"; }

// The stacks of the command line's sources, in order.
bool load_stacks(const Viewer_options& options, std::vector<std::shared_ptr<Viewer_stack>>& stacks,
                 std::string& error) {
  for (const Image_source& source : options.sources) {
    Series_scan scan;
    // The three cases differ in how strict they are. A folder reports files it had to skip as
    // warnings, a single file must load, and in a list of files one that was left out is an error.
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
          // Drops the 10 characters of "; left out", since the run stops here: "a.txt: no image;
          // left out" becomes "a.txt: no image". Both the test and the length depend on the exact
          // wording of the scan's messages.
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
  // Written into the session's work directory, so prepare must have made it first.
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

// `none` breaks out to the final return, which also answers for a value outside the enumeration.
// Leaving out a default label lets compilers warn when a new source has no case here.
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

// Prints the image line at every verbosity and leaves it to the stream to swallow it; the stack
// and decoding details need verbosity 2. A view without an image or pipeline gets "no image".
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

Viewer_session::Viewer_session(const Viewer_options& options, std::ostream& out)
    : options_m(options), out_m(out) {}

Viewer_session::~Viewer_session() {
  // The runner lets go of its keys and the views go before the application.
  runner_m.reset();
  // The views hold plain pointers to the displays in info_m, given to them by add_pane_layer, so
  // the grid has to go before that list is cleared.
  grid_m.reset();
  info_m.clear();
  // Only a session that got as far as setting the application unsets it; if prepare failed
  // earlier, the global pointer is left alone.
  if (app_set_m) qk_set_app(nullptr);
}

// On failure `error` is set and the session can only be destroyed, because grid_m and runner_m may
// still be null.
bool Viewer_session::prepare(std::string& error) {
  if ((!options_m.config.empty() && !app_m.load_config(options_m.config, error)) ||
      (!options_m.catalog.empty() && !app_m.load_catalog(options_m.catalog, error)))
    return false;
  if (!options_m.config.empty()) resolve_icon_folder(app_m.get_config(), options_m.config);
  work_m = std::make_unique<Temporary_directory>("overlay-viewer");
  // The constructor has no result to return, so an empty path is the sign that the directory could
  // not be made.
  if (work_m->path().empty()) {
    error = "cannot make a temporary directory";
    return false;
  }
  if (!load_stacks(options_m, stacks_m, error)) return false;
  // Set before the grid is built, so that the application is in place when the views come into
  // being.
  qk_set_app(&app_m);
  app_set_m = true;
  // The configured plug-ins (their folder is taken from the configuration's).
  plugins_m.read(app_m.get_config().find_tag("plugins"),
                 std::filesystem::path(options_m.config).parent_path().string());
  // The grid receives the address of plugins_m, which is why the plug-ins are read first.
  grid_m = std::make_unique<View_grid>(&app_m, options_m.layout_rows, options_m.layout_columns,
                                       options_m.width, options_m.height, &plugins_m);
  // Surplus stacks are not an error: three stacks in a 1x2 layout give a warning about 3 - 2 = 1
  // stack, and the first two are shown.
  if (static_cast<int>(stacks_m.size()) > grid_m->size())
    warn(std::to_string(stacks_m.size() - static_cast<std::size_t>(grid_m->size())) +
         " stack(s) not shown: the layout has " + std::to_string(grid_m->size()) + " view(s)");
  // The runner works on the grid's own views and gets a records path inside the work directory, so
  // both must exist by now.
  runner_m =
      std::make_unique<Script_runner>(grid_m->views(), out_m, work_m->path() + "/records.txt");
  return true;
}

// Meant to be called once, as each call adds another information layer to every view. The order
// matters: stacks first, then the stored records, the CAD findings and the presentation state, all
// of which work on images already in place.
bool Viewer_session::show(const std::string& restore, std::string& error) {
  if (stacks_m.empty()) {
    std::shared_ptr<Viewer_stack> synthetic =
        synthetic_stack(*work_m, options_m.builtin, out_m, error);
    if (synthetic == nullptr) return false;
    // All views share the one synthetic stack; only the pointer is repeated, once for each view.
    stacks_m.assign(static_cast<std::size_t>(grid_m->size()), synthetic);
  }
  // The corner text and status icons of the configuration over every pane,
  // one display for each view (a view may run on a thread of its own).
  for (int v = 0; v < grid_m->size(); ++v) {
    Viewer_view& view = grid_m->view(v);
    view.set_user(options_m.user);
    view.set_tool_configuration(app_m.get_tool_configurations());
    info_m.push_back(std::make_unique<Viewer_info_display>(&app_m, app_m.get_configuration()));
    // The view gets a plain pointer. It stays valid while info_m grows, because the vector moves
    // the owning pointers and not the displays.
    view.add_pane_layer(info_m.back().get());
    // With fewer stacks than views the remaining views get none: three stacks in a 2x2 layout
    // leave the fourth view without one.
    if (static_cast<std::size_t>(v) < stacks_m.size())
      view.set_stack(stacks_m[static_cast<std::size_t>(v)]);
    view.update();
    // Views are numbered from 1 in the output, and a single view gets no prefix.
    describe_view(view, grid_m->size() > 1 ? "view " + std::to_string(v + 1) + " " : "",
                  options_m.verbosity, out_m);
  }
  if (!restore.empty()) {
    std::string result;
    if (!runner_m->restore_from(restore, result, error)) return false;
    out_m << "records: " << result << " from " << restore << "\n";
  }
  // show_cad_sr has no result tested here, so show carries on after it, whereas a failed import of
  // the presentation state below ends it.
  if (!options_m.cad.empty())
    show_cad_sr(grid_m->view(0), grid_m->view(0).get_first_image(), options_m.cad, out_m);
  if (!options_m.gsps.empty() &&
      !import_presentation_state(grid_m->view(0), options_m.gsps, out_m, error))
    return false;
  // The history of each view starts with what it shows now.
  for (Viewer_view* view : grid_m->views()) {
    view->reset_undo_history();
    view->update();
  }
  return true;
}

// Has to name the same inputs as load_stacks reads: files given one by one are registered as they
// are, a folder by the images directly inside it.
void protect_inputs(const Viewer_options& options, Output_set& outputs) {
  namespace fs = std::filesystem;
  for (const Image_source& source : options.sources) {
    for (const std::string& path : source.paths) {
      if (source.kind != Image_source::Kind::series) {
        outputs.protect_input(path);
        continue;
      }
      std::error_code ec;
      // The error code overloads keep a missing or unreadable folder from throwing; the loop then
      // ends and registers nothing more from that folder.
      for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
        // The folder's images, as the loader takes them; other files
        // there, such as the records kept beside the study, stay writable.
        if (std::string not_dicom;
            it->is_regular_file(ec) && looks_like_dicom(it->path().string(), not_dicom))
          outputs.protect_input(it->path().string());
    }
  }
  // Options that were not given arrive at protect_input as empty strings.
  for (const std::string* path :
       {&options.script, &options.config, &options.catalog, &options.cad, &options.gsps})
    outputs.protect_input(*path);
}
