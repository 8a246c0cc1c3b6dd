// The real-file table: every DICOM file that ships with pydicom is either
// shown as DCMTK's own command-line tools show it (same size, within one
// level in every pixel and channel, with the same window: the file's first
// window, else the range of its values) or refused with a message that names
// the file and the reason. Files DCMTK's tools cannot render either are the
// refused ones. Skipped where DCMTK's tools or pydicom's files are missing
// (scripts/install-deps.sh installs both).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/viewer/viewer_test_support.h"
#include "viewer/dicom_file.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_stack.h"

namespace {

namespace fs = std::filesystem;

std::string pydicom_data() {
  if (const char* dir = std::getenv("OVERLAY_PYDICOM_DATA")) return dir;
  return "/usr/lib/python3/dist-packages/pydicom/data";
}

bool have_tool(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

struct Netpbm {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<unsigned char> pixels;
};

// An 8-bit binary PGM (P5) or PPM (P6).
bool read_netpbm(const std::string& path, Netpbm& image) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int max_value = 0;
  if (!(in >> magic >> image.width >> image.height >> max_value) || max_value != 255) return false;
  if (magic != "P5" && magic != "P6") return false;
  in.get();
  image.channels = magic == "P5" ? 1 : 3;
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * image.channels);
  in.read(reinterpret_cast<char*>(image.pixels.data()),
          static_cast<std::streamsize>(image.pixels.size()));
  return static_cast<std::size_t>(in.gcount()) == image.pixels.size();
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// DCMTK's rendering of the first frame, or false when its tools refuse the
// file. JPEG-LS files go to the JPEG-LS tool, as dcmj2pnm has no decoder.
bool dcmtk_render(const std::string& file, const Dicom_image_facts* facts, const Temp_dir& dir,
                  Netpbm& image) {
  const std::string out = dir.file("dcmtk.pnm");
  std::error_code ignored;
  fs::remove(out, ignored);
  std::string window;
  if (facts != nullptr && !facts->is_colour()) window = facts->has_window_m ? "+Wi 1" : "+Wm";
  for (const char* tool : {"dcmj2pnm", "dcml2pnm"}) {
    const std::string command = std::string(tool) + " +op " + window + " " + quoted(file) + " " +
                                quoted(out) + " >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) return read_netpbm(out, image);
  }
  return false;
}

struct Comparison {
  bool same_size = false;
  int largest_difference = 0;
};

Comparison compare(const Pane_picture& ours, const Netpbm& theirs) {
  Comparison c;
  c.same_size = ours.width == theirs.width && ours.height == theirs.height &&
                ours.channels == theirs.channels;
  if (!c.same_size) return c;
  for (std::size_t i = 0; i < ours.pixels.size(); ++i)
    c.largest_difference =
        std::max(c.largest_difference, std::abs(ours.pixels[i] - theirs.pixels[i]));
  return c;
}

TEST(Dcmtk_table, EveryPydicomFileIsShownAsDcmtkShowsItOrRefusedWithItsReason) {
  const fs::path data = pydicom_data();
  if (!fs::is_directory(data / "test_files") || !have_tool("dcmj2pnm"))
    GTEST_SKIP() << "pydicom's test files or DCMTK's dcmj2pnm are not installed";
  std::vector<fs::path> files;
  for (const char* folder : {"test_files", "charset_files"})
    for (const auto& entry : fs::directory_iterator(data / folder))
      if (entry.path().extension() == ".dcm") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());

  Temp_dir dir;
  int shown = 0;
  int refused = 0;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    std::string error;
    std::unique_ptr<Viewer_stack> stack = Viewer_stack::from_file(path.string(), error);
    Netpbm theirs;
    const bool dcmtk_shows = dcmtk_render(
        path.string(), stack != nullptr ? &stack->image(0)->facts() : nullptr, dir, theirs);
    if (!dcmtk_shows) {
      // Refused by DCMTK's tools: refused here too, naming the file and why.
      std::string decode_error;
      const bool decodes = stack != nullptr && stack->image(0)->decoded(decode_error) != nullptr;
      EXPECT_FALSE(decodes) << "shown, though DCMTK's tools refuse it";
      const std::string& message = stack == nullptr ? error : decode_error;
      EXPECT_EQ(message.rfind(path.string() + ": ", 0), 0u) << message;
      EXPECT_GT(message.size(), path.string().size() + 8) << message;
      ++refused;
      continue;
    }
    if (stack == nullptr) {
      ADD_FAILURE() << "refused, though DCMTK's tools show it: " << error;
      continue;
    }
    const View_image* image = stack->image(0);
    Viewer_pipeline pipe(image, 0, nullptr, nullptr);
    pipe.set_pane(0, 0, image->get_width(), image->get_height());
    pipe.set_zoom(1.0);
    pipe.set_pan_center(0.5, 0.5);
    Pane_picture ours;
    pipe.render(ours);
    EXPECT_TRUE(pipe.decode_error().empty()) << pipe.decode_error();
    const Comparison c = compare(ours, theirs);
    EXPECT_TRUE(c.same_size) << ours.width << " x " << ours.height << " x " << ours.channels
                             << " against " << theirs.width << " x " << theirs.height << " x "
                             << theirs.channels;
    EXPECT_LE(c.largest_difference, 1);
    ++shown;
  }
  std::printf("pydicom files: %d shown as DCMTK shows them, %d refused\n", shown, refused);
}

}  // namespace
