// The command line of overlay-viewer, in the manner of DCMTK's tools:
//
//   overlay-viewer render SCRIPT [options]   replay SCRIPT, write the PNG and records
//   overlay-viewer view [options]            the views in a window (window_session.h)
//   overlay-viewer help [script]             this usage / the script grammar
//   overlay-viewer --help | -h               this usage (standard output, exit 0)
//   overlay-viewer --version                 the version (standard output, exit 0)
//
// Images: each --series folder gives one stack per series; a run of
// --image options gives one stack of those files. Stacks fill the views of
// --layout in order (left to right, top to bottom). Without any image every
// view shows the built-in synthetic mammogram.
#pragma once

#include <string>
#include <vector>

inline constexpr int default_picture_width = 640;
inline constexpr int default_picture_height = 800;
inline constexpr int max_picture_side = 8192;
inline constexpr int max_layout_side = 8;

// One source of stacks on the command line.
struct Image_source {
  enum class Kind { files, series };
  Kind kind = Kind::files;
  std::vector<std::string> paths;  // the files, or the one folder
};

// The view of the built-in mammogram (--builtin-view "L:MLO:P\FL").
struct Builtin_view {
  std::string laterality = "L";  // L or R
  std::string position = "CC";   // CC or MLO
  std::string orientation = "A\\R";
};

struct Viewer_options {
  enum class Command { render, view, help, help_script, version };
  Command command = Command::render;
  std::string script;
  std::vector<Image_source> sources;
  std::string out = "overlay-viewer.png";
  std::string records;        // render: written; view: read when it exists, and saved to
  std::string restore;        // render: records restored before the script runs
  std::string record_script;  // view: the window's events as a script
  std::string screenshot;     // view: the views as the window showed them last (PNG)
  std::string config;
  std::string catalog;
  std::string user;
  std::string cad;          // a Mammography CAD SR whose findings the first view shows
  std::string gsps;         // a presentation state imported onto the first view's image
  std::string export_sr;    // the first view's measurements as a Measurement Report
  std::string export_gsps;  // the first view's annotations as a presentation state
  int width = default_picture_width;
  int height = default_picture_height;
  int layout_rows = 1;
  int layout_columns = 1;
  int verbosity = 1;  // 0 with -q (errors only), 2 with -v (details too)
  Builtin_view builtin;
};

enum class Parse_outcome {
  run,      // options hold what to do
  failure,  // `message` says what is wrong (the caller prints the usage)
};

Parse_outcome parse_viewer_options(int argc, const char* const* argv, Viewer_options& options,
                                   std::string& message);

// "RxC" (rows x columns), each 1 to max_layout_side; false with `why`.
bool parse_layout(const std::string& text, int& rows, int& columns, std::string& why);
// "LATERALITY:VIEW:ORIENTATION" (L or R, CC or MLO, a Patient Orientation
// of at most 16 characters); false with `why`.
bool parse_builtin_view(const std::string& text, Builtin_view& view, std::string& why);
// "WIDTHxHEIGHT", each 1 to max_picture_side; false with `why`.
bool parse_picture_size(const std::string& text, int& width, int& height, std::string& why);

std::string usage_text();
std::string version_text();
