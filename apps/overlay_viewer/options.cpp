/*
 * Turns the command line into a Viewer_options and supplies the usage and version texts.
 * parse_viewer_options picks the command from the first argument, then walks the options of
 * "render" or "view" in one pass and hands structured values to parse_layout, parse_picture_size
 * and parse_builtin_view. Those three write their results only on success and otherwise explain
 * themselves in `why`, which becomes the caller's `message`. Nothing here opens a file or prints,
 * so paths are stored as given.
 */
#include "apps/overlay_viewer/options.h"

#include <cstdio>
#include <string_view>

namespace {

// Takes plain decimal digits only, so a sign, a space or an empty part fails. The limit of six
// characters keeps v at 999999 or less, so the multiplication cannot overflow before the range
// check. Leading zeros count towards the six: "000640" gives 640, "0000640" fails. `value` is
// untouched on failure.
bool parse_dimension(std::string_view text, int low, int high, int& value) {
  if (text.empty() || text.size() > 6) return false;
  int v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  value = v;
  return true;
}

// "AxB" with both parts in [1, high].
bool parse_pair(const std::string& text, int high, int& a, int& b) {
  // The split is at the first lower-case 'x'. "2x3x4" therefore leaves "3x4" as the second part,
  // which fails on its 'x'.
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  int first = 0;
  int second = 0;
  if (!parse_dimension(std::string_view(text).substr(0, x), 1, high, first) ||
      !parse_dimension(std::string_view(text).substr(x + 1), 1, high, second))
    return false;
  // Assigned only once both parts are good, so a bad second part does not leave the caller with
  // half a pair.
  a = first;
  b = second;
  return true;
}

}  // namespace

// With max_layout_side at 8, "2x3" gives 2 rows and 3 columns, while "9x1" and "0x1" fail and
// leave rows and columns as they were.
bool parse_layout(const std::string& text, int& rows, int& columns, std::string& why) {
  if (parse_pair(text, max_layout_side, rows, columns)) return true;
  why = "bad layout \"" + text + "\" (ROWSxCOLUMNS, each 1 to " + std::to_string(max_layout_side) +
        ")";
  return false;
}

// The first number is the width, unlike parse_layout, where the first number counts the rows.
bool parse_picture_size(const std::string& text, int& width, int& height, std::string& why) {
  if (parse_pair(text, max_picture_side, width, height)) return true;
  why = "bad size \"" + text + "\" (WIDTHxHEIGHT, 1 to " + std::to_string(max_picture_side) + ")";
  return false;
}

// OVERLAY_VERSION is joined to its neighbours by literal concatenation, so the build must define
// it as a quoted string.
std::string version_text() {
  return "overlay-viewer " OVERLAY_VERSION " (liboverlay reference host)\n";
}

// For "L:MLO:P\FL" the colons are at 1 and 5, so the position is the 5 - 1 - 1 = 3 characters from
// index 2. The orientation is whatever follows the second colon, further colons included; only its
// length is checked, 1 to 16 characters.
bool parse_builtin_view(const std::string& text, Builtin_view& view, std::string& why) {
  const std::size_t first = text.find(':');
  // Without a first colon npos is passed on, because npos + 1 wraps to 0 and would start the
  // search again at the beginning.
  const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
  Builtin_view parsed;
  if (second != std::string::npos) {
    parsed.laterality = text.substr(0, first);
    parsed.position = text.substr(first + 1, second - first - 1);
    parsed.orientation = text.substr(second + 1);
  }
  // The test for the second colon has to stay: when it is missing, `parsed` still holds the
  // defaults L, CC and A\R, which would pass the other tests.
  if (second == std::string::npos || (parsed.laterality != "L" && parsed.laterality != "R") ||
      (parsed.position != "CC" && parsed.position != "MLO") || parsed.orientation.empty() ||
      parsed.orientation.size() > 16) {
    why =
        "bad built-in view \"" + text + "\" (LATERALITY:VIEW:ORIENTATION, for example L:MLO:P\\FL)";
    return false;
  }
  view = parsed;
  return true;
}

// The defaults quoted in this text (640x800, 1x1, L:CC:A\R, overlay-viewer.png) are written out by
// hand; they have to follow the initial values in options.h. The option names must likewise match
// those compared in parse_viewer_options.
std::string usage_text() {
  return "usage: overlay-viewer render SCRIPT [options]\n"
         "       overlay-viewer view [options]\n"
         "       overlay-viewer help [script]\n"
         "       overlay-viewer --help | --version\n"
         "\n"
         "render replays the interaction script SCRIPT on the views of a picture and\n"
         "writes the picture as a PNG and the stored overlay records. view shows the\n"
         "views in a window, where the mouse and the keys work on them (F1 lists the\n"
         "keys); it needs a display.\n"
         "\n"
         "images (without any, every view shows the built-in synthetic mammogram):\n"
         "  --image FILE          a DICOM file; a run of --image options is one stack\n"
         "  --series FOLDER       the DICOM files of a folder, one stack per series\n"
         "  --layout ROWSxCOLUMNS views tiled in the picture (default 1x1); stacks fill\n"
         "                        them left to right, top to bottom\n"
         "  --builtin-view L:MLO:P\\FL  the built-in mammogram's laterality (L, R), view\n"
         "                        (CC, MLO) and Patient Orientation (default L:CC:A\\R)\n"
         "outputs:\n"
         "  --out FILE.png        the picture (default overlay-viewer.png)\n"
         "  --records FILE        the stored records of every view (view: read when it\n"
         "                        exists, and saved to on request and on closing)\n"
         "  --restore FILE        render: records restored before the script runs\n"
         "  --record-script FILE  view: the window's events written as a script that\n"
         "                        render replays to the same picture and records\n"
         "  --screenshot FILE.png view: the views as the window last showed them\n"
         "  --size WIDTHxHEIGHT   the picture's size (default 640x800)\n"
         "  --export-sr FILE      the first view's measurements as a DICOM Measurement\n"
         "                        Report (SR, TID 1500)\n"
         "  --export-gsps FILE    the first view's annotations and display as a DICOM\n"
         "                        Grayscale Softcopy Presentation State\n"
         "settings:\n"
         "  --config FILE         application configuration (tagged text)\n"
         "  --catalog FILE        localisation catalog (tagged text)\n"
         "  --user NAME           the current user, stored with new overlays\n"
         "  --cad FILE.dcm        a Mammography CAD SR: its findings on the first view's image\n"
         "  --gsps FILE.dcm       a Grayscale Softcopy Presentation State: its annotations\n"
         "                        and display on the first view's image, before the script\n"
         "general:\n"
         "  -q, --quiet           print errors only\n"
         "  -v, --verbose         print details of the images and stacks too (view: and\n"
         "                        the time of each frame)\n"
         "  -h, --help            print this text and exit\n"
         "      --version         print the version and exit\n"
         "\n"
         "The script grammar: overlay-viewer help script (or docs/script.md).\n";
}

// Stops at the first error and returns failure with `message` set; `options` may then be partly
// filled and should not be used. On success each option that was not given keeps its default from
// options.h. A repeated option overwrites the earlier value, except --image and --series, which
// add up.
Parse_outcome parse_viewer_options(int argc, const char* const* argv, Viewer_options& options,
                                   std::string& message) {
  // Clears what an earlier parse left behind; otherwise its sources would stay in the list and the
  // new ones be appended.
  options = Viewer_options();
  if (argc < 2) {
    message = "no command";
    return Parse_outcome::failure;
  }
  const std::string command = argv[1];
  // "help" counts here only when it stands alone, since "help script" is handled further down.
  // After --help, -h or --version the remaining arguments are not looked at.
  if (command == "--help" || command == "-h" || (command == "help" && argc == 2)) {
    options.command = Viewer_options::Command::help;
    return Parse_outcome::run;
  }
  if (command == "--version") {
    options.command = Viewer_options::Command::version;
    return Parse_outcome::run;
  }
  if (command == "help") {
    if (argc == 3 && std::string(argv[2]) == "script") {
      options.command = Viewer_options::Command::help_script;
      return Parse_outcome::run;
    }
    message = "\"help\" takes nothing or \"script\"";
    return Parse_outcome::failure;
  }
  if (command != "render" && command != "view") {
    message = "unknown command \"" + command + "\" (render, view, help)";
    return Parse_outcome::failure;
  }
  const bool view = command == "view";
  int first_option = 2;
  if (view) {
    options.command = Viewer_options::Command::view;
  } else {
    // An argument starting with '-' is taken for an option, so "render --out a.png" reports the
    // missing script instead of trying to read a script called "--out".
    if (argc < 3 || argv[2][0] == '-') {
      message = "\"render\" needs a SCRIPT";
      return Parse_outcome::failure;
    }
    options.script = argv[2];
    first_option = 3;
  }
  // True while the last option with a value was --image, which also means that the last entry of
  // options.sources is of kind files.
  bool in_image_run = false;
  for (int i = first_option; i < argc; ++i) {
    const std::string option = argv[i];
    // The flags without a value continue before in_image_run is cleared, so they do not split a
    // stack: "--image a -v --image b" is one stack of two files, whereas "--image a --user x
    // --image b" gives two stacks.
    if (option == "-q" || option == "--quiet") {
      options.verbosity = 0;
      continue;
    }
    if (option == "-v" || option == "--verbose") {
      options.verbosity = 2;
      continue;
    }
    // Help replaces the command even after other options, but only if those parsed without an
    // error, as an error returns at once.
    if (option == "-h" || option == "--help") {
      options.command = Viewer_options::Command::help;
      return Parse_outcome::run;
    }
    const bool render_only = option == "--out" || option == "--restore" ||
                             option == "--export-sr" || option == "--export-gsps";
    const bool view_only = option == "--record-script" || option == "--screenshot";
    // An option listed here also needs a branch of its own in the chain below: the last branch has
    // no name test and parses whatever is left as --layout.
    const bool takes_value = option == "--image" || option == "--series" || option == "--records" ||
                             option == "--config" || option == "--catalog" || option == "--user" ||
                             option == "--size" || option == "--layout" ||
                             option == "--builtin-view" || option == "--cad" ||
                             option == "--gsps" || (view ? view_only : render_only);
    // Tested before takes_value, which is false as well for an option of the other command; in the
    // other order "view --out x" would be reported as an unknown option.
    if (view ? render_only : view_only) {
      message = "option " + option + " belongs to \"" + (view ? "render" : "view") + "\"";
      return Parse_outcome::failure;
    }
    if (!takes_value) {
      // rfind with position 0 can match only at the start, so this is a prefix test: "-z" is an
      // unknown option, "z" an unexpected argument.
      message = option.rfind('-', 0) == 0 ? "unknown option " + option
                                          : "unexpected argument \"" + option + "\"";
      return Parse_outcome::failure;
    }
    if (i + 1 >= argc) {
      message = "option " + option + " needs a value";
      return Parse_outcome::failure;
    }
    // The next argument is the value even when it begins with '-', and the increment keeps the
    // loop from reading it again as an option.
    const std::string value = argv[++i];
    std::string why;
    if (option == "--image") {
      // Only the first --image of a run opens a new source; the following ones append to it, which
      // is why back() on the next line is sure to exist and to be of kind files.
      if (!in_image_run) options.sources.push_back({Image_source::Kind::files, {}});
      options.sources.back().paths.push_back(value);
      in_image_run = true;
      continue;
    }
    // Any other option with a value ends the run, even one that has nothing to do with images,
    // such as --size.
    in_image_run = false;
    if (option == "--series") {
      // Each folder is a source of its own with exactly one path; load_stacks relies on that when
      // it reads paths[0].
      options.sources.push_back({Image_source::Kind::series, {value}});
    } else if (option == "--out") {
      options.out = value;
    } else if (option == "--records") {
      options.records = value;
    } else if (option == "--restore") {
      options.restore = value;
    } else if (option == "--record-script") {
      options.record_script = value;
    } else if (option == "--screenshot") {
      options.screenshot = value;
    } else if (option == "--config") {
      options.config = value;
    } else if (option == "--catalog") {
      options.catalog = value;
    } else if (option == "--user") {
      options.user = value;
    } else if (option == "--cad") {
      options.cad = value;
    } else if (option == "--gsps") {
      options.gsps = value;
    } else if (option == "--export-sr") {
      options.export_sr = value;
    } else if (option == "--export-gsps") {
      options.export_gsps = value;
    } else if (option == "--size") {
      if (!parse_picture_size(value, options.width, options.height, why)) {
        message = why;
        return Parse_outcome::failure;
      }
    } else if (option == "--builtin-view") {
      if (!parse_builtin_view(value, options.builtin, why)) {
        message = why;
        return Parse_outcome::failure;
      }
    } else if (!parse_layout(value, options.layout_rows, options.layout_columns, why)) {
      // Reached for --layout, the one name in takes_value without a test of its own in this chain.
      message = why;
      return Parse_outcome::failure;
    }
  }
  return Parse_outcome::run;
}
