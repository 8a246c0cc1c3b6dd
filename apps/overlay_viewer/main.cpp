// overlay-viewer: replays an interaction script on a view of a DICOM image
// (or of the built-in synthetic mammogram) and writes the rendered view as
// a PNG and the stored overlay records.
//
//   overlay-viewer render SCRIPT [--image FILE.dcm] [--out FILE.png] [--records FILE]
//                  [--config FILE] [--catalog FILE] [--size WIDTHxHEIGHT] [--user NAME]
//
// Outputs are written only when the whole run succeeded, all or none (see
// viewer/output_files.h); the closing summary is printed once they are in
// place.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "host/application.h"
#include "viewer/cairo_display.h"
#include "viewer/dicom_image.h"
#include "viewer/dicom_reader.h"
#include "viewer/interaction_script.h"
#include "viewer/output_files.h"
#include "viewer/script_runner.h"
#include "viewer/synthetic_mammogram.h"
#include "viewer/temporary_files.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_view.h"

namespace {

constexpr int default_width = 640;
constexpr int default_height = 800;
constexpr int max_side = 8192;

struct Options {
  std::string script;
  std::string image;
  std::string out = "overlay-viewer.png";
  std::string records;
  std::string config;
  std::string catalog;
  std::string user;
  int width = default_width;
  int height = default_height;
};

int usage(const std::string& why) {
  std::cerr << "overlay-viewer: " << why << "\n"
            << "usage: overlay-viewer render SCRIPT [--image FILE.dcm] [--out FILE.png]\n"
            << "                      [--records FILE] [--config FILE] [--catalog FILE]\n"
            << "                      [--size WIDTHxHEIGHT] [--user NAME]\n";
  return 2;
}

bool parse_size(const std::string& text, int& width, int& height) {
  int w = 0;
  int h = 0;
  char rest = 0;
  if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &rest) != 2) return false;
  if (w < 1 || h < 1 || w > max_side || h > max_side) return false;
  width = w;
  height = h;
  return true;
}

bool parse_options(int argc, char** argv, Options& options, std::string& why) {
  if (argc < 3 || std::string(argv[1]) != "render") {
    why = argc < 2 ? "no command" : "expected \"render SCRIPT\"";
    return false;
  }
  options.script = argv[2];
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) {
      why = "option " + option + " needs a value";
      return false;
    }
    const std::string value = argv[++i];
    if (option == "--image") {
      options.image = value;
    } else if (option == "--out") {
      options.out = value;
    } else if (option == "--records") {
      options.records = value;
    } else if (option == "--config") {
      options.config = value;
    } else if (option == "--catalog") {
      options.catalog = value;
    } else if (option == "--user") {
      options.user = value;
    } else if (option == "--size") {
      if (!parse_size(value, options.width, options.height)) {
        why = "bad size \"" + value + "\" (WIDTHxHEIGHT, 1 to " + std::to_string(max_side) + ")";
        return false;
      }
    } else {
      why = "unknown option " + option;
      return false;
    }
  }
  return true;
}

std::unique_ptr<Dicom_image> load_image(const Options& options, const Temporary_directory& work,
                                        std::string& error) {
  if (!options.image.empty()) return read_dicom_image(options.image, error);
  const std::string file = work.path() + "/synthetic-mammogram.dcm";
  if (!write_dicom_file(make_synthetic_mammogram(), file, error)) return nullptr;
  std::cout << "image: built-in synthetic mammogram (written as " << file << ")\n";
  return read_dicom_image(file, error);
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

void describe_image(const Viewer_view& view) {
  const Dicom_image* image = view.get_image(0);
  const Viewer_pipeline* pipe = view.get_pipeline(0);
  double sx = 0.0;
  double sy = 0.0;
  pipe->get_pixel_size(sx, sy);
  std::cout << "image: " << image->get_width() << " x " << image->get_height() << ", "
            << image->facts().bits_stored_m << " of " << image->facts().bits_allocated_m
            << " bits, " << image->facts().photometric_m << ", pixel size " << sx << " x " << sy
            << " mm from " << spacing_source_name(pipe->get_pixel_size_source()) << "\n";
}

int render(const Options& options) {
  Interaction_script script;
  std::string error;
  if (!read_interaction_script(options.script, script, error)) {
    std::cerr << "overlay-viewer: " << error << "\n";
    return 1;
  }
  Viewer_application app;
  if ((!options.config.empty() && !app.load_config(options.config, error)) ||
      (!options.catalog.empty() && !app.load_catalog(options.catalog, error))) {
    std::cerr << "overlay-viewer: " << error << "\n";
    return 1;
  }
  Temporary_directory work("overlay-viewer");
  if (work.path().empty()) {
    std::cerr << "overlay-viewer: cannot make a temporary directory\n";
    return 1;
  }
  const std::string working_records = work.path() + "/records.txt";

  qk_set_app(&app);
  Cairo_display display(options.width, options.height);
  Viewer_view view(&app);
  view.set_user(options.user);
  view.set_display(&display);
  view.set_tool_configuration(app.get_tool_configurations());
  Script_runner runner(view, std::cout, working_records);
  Output_set outputs;
  if ((!options.records.empty() && !outputs.add(
                                       options.records,
                                       [&view](Output_stream& out, std::string& why) {
                                         return view.get_record_store().write_to(out, why);
                                       },
                                       error)) ||
      !outputs.add(
          options.out,
          [&display](Output_stream& out, std::string& why) { return display.write_png(out, why); },
          error)) {
    std::cerr << "overlay-viewer: " << error << "\n";
    qk_set_app(nullptr);
    return 1;
  }
  int status = 0;
  if (!runner.check(script, error)) {
    status = 1;
  } else if (std::unique_ptr<Dicom_image> image = load_image(options, work, error); !image) {
    status = 1;
  } else {
    view.add_image(std::move(image));
    view.update();
    describe_image(view);
    if (!runner.run(script, error)) status = 1;
  }
  if (status == 0) {
    // Leaving the image stores its overlays, as the workstation does.
    view.save_records();
    view.update();
    if (!outputs.commit(error)) {
      status = 1;
    } else {
      std::cout << "final records:\n";
      runner.print_results();
      if (!options.records.empty()) std::cout << "records: " << options.records << "\n";
      std::cout << "PNG: " << options.out << "\n";
    }
  }
  if (status != 0) std::cerr << "overlay-viewer: " << error << "\n";
  qk_set_app(nullptr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  remove_temporaries_on_signals();
  Options options;
  std::string why;
  if (!parse_options(argc, argv, options, why)) return usage(why);
  return render(options);
}
