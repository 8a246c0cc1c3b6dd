// The reference host's own costs against DCMTK doing the same work in the
// same run, on a 4096 x 5120 mammogram (16-bit, 12 bits stored) shown in a
// 640 x 800 pane:
//   wl       a window change re-rendered (the pipeline's lookup table and
//            the kept samples), against DCMTK's DicomImage re-rendering its
//            640 x 800 scaled image with the new window, and against a
//            per-pixel floating-point render (the mapping and window of
//            every pane pixel computed anew)
//   pan      a pan re-rendered (the samples gathered through the axis
//            tables), against the same two
//   open     opening a file and showing it in the pane, against DCMTK
//            reading the file and rendering the scaled image
//   series   scanning a folder of 2,000 single-frame slices into a stack,
//            against DCMTK reading the 2,000 headers alone
// The summary prints the medians and the ratios (ours / theirs: below 1 is
// faster) and whether the 1 ms window/level target is met.
#include <benchmark/benchmark.h>
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "viewer/dicom_reader.h"
#include "viewer/dicom_writer.h"
#include "viewer/frame_surface.h"
#include "viewer/lookup_table.h"
#include "viewer/series_scan.h"
#include "viewer/view_geometry.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_stack.h"

namespace {

namespace fs = std::filesystem;

constexpr int image_width = 4096;
constexpr int image_height = 5120;
constexpr int pane_width = 640;
constexpr int pane_height = 800;
constexpr int series_slices = 2000;

// Files the benchmarks read, written once per run in a folder of its own.
struct Fixture {
  fs::path folder;
  std::string mammogram;
  fs::path series;
  Fixture() {
    folder = fs::temp_directory_path() / ("bench-host-render-" + std::to_string(getpid()));
    fs::create_directories(folder / "series");
    series = folder / "series";
    mammogram = (folder / "mammogram.dcm").string();
    Dicom_file_contents contents;
    contents.pixels = Pixel_buffer(image_width, image_height, Pixel_storage::unsigned_16);
    for (int y = 0; y < image_height; ++y)
      for (int x = 0; x < image_width; ++x)
        contents.pixels.set_value(x, y, (x / 2 + y / 3 + (x * y) % 97) & 4095);
    contents.bits_stored_m = 12;
    std::string error;
    if (!write_dicom_file(contents, mammogram, error)) std::fprintf(stderr, "%s\n", error.c_str());
    for (int i = 0; i < series_slices; ++i) {
      Dicom_file_contents slice;
      slice.pixels = Pixel_buffer(64, 64, Pixel_storage::signed_16);
      slice.attributes_m = {
          {make_dicom_tag(0x0008, 0x0060), "CT"},
          {make_dicom_tag(0x0020, 0x000E), "1.2.3.4.5"},
          {make_dicom_tag(0x0020, 0x0013), std::to_string(i + 1)},
          {make_dicom_tag(0x0020, 0x0032), "-100\\-100\\" + std::to_string(-0.5 * i)},
          {make_dicom_tag(0x0020, 0x0037), "1\\0\\0\\0\\1\\0"},
          {make_dicom_tag(0x0020, 0x0052), "1.2.3.4.6"},
          {make_dicom_tag(0x0028, 0x0030), "0.7\\0.7"},
      };
      // File names in no particular order of position.
      const std::string name = "slice" + std::to_string((i * 7919) % series_slices) + ".dcm";
      if (!write_dicom_file(slice, (series / name).string(), error))
        std::fprintf(stderr, "%s\n", error.c_str());
    }
  }
  ~Fixture() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The viewer's pipeline of the mammogram, fitted in the pane.
struct Shown {
  std::unique_ptr<Viewer_stack> stack;
  std::unique_ptr<Viewer_pipeline> pipe;
  Pane_picture picture;
  Shown() {
    std::string error;
    stack = Viewer_stack::from_file(fixture().mammogram, error);
    pipe = std::make_unique<Viewer_pipeline>(stack->image(0), 0, nullptr, nullptr);
    pipe->set_pane(0, 0, pane_width, pane_height);
    pipe->render(picture);
  }
};

// DCMTK's rendering of the same pane: the image scaled to 640 x 800 once,
// windowed and rendered to 8 bits.
struct Dcmtk_shown {
  std::unique_ptr<DicomImage> image;
  std::unique_ptr<DicomImage> scaled;
  explicit Dcmtk_shown(const std::string& path) {
    image = std::make_unique<DicomImage>(path.c_str());
    scaled.reset(image->createScaledImage(static_cast<unsigned long>(pane_width),
                                          static_cast<unsigned long>(pane_height)));
  }
};

void BM_wl_viewer(benchmark::State& state) {
  Shown shown;
  int step = 0;
  for (auto _ : state) {
    shown.pipe->set_window(2048.0 + (step++ % 64), 1000.0);
    shown.pipe->render(shown.picture);
    benchmark::DoNotOptimize(shown.picture.pixels.data());
  }
}

void BM_wl_dcmtk(benchmark::State& state) {
  Dcmtk_shown shown(fixture().mammogram);
  int step = 0;
  for (auto _ : state) {
    shown.scaled->setWindow(2048.0 + (step++ % 64), 1000.0);
    benchmark::DoNotOptimize(shown.scaled->getOutputData(8));
  }
}

// Every pane pixel mapped and windowed in floating point, one at a time.
void per_pixel_render(const Pixel_buffer& pixels, const View_geometry& geometry, double center,
                      double width, std::vector<std::uint8_t>& grey) {
  grey.assign(static_cast<std::size_t>(pane_width) * pane_height, 0);
  for (int dy = 0; dy < pane_height; ++dy) {
    for (int dx = 0; dx < pane_width; ++dx) {
      double ix = 0.0;
      double iy = 0.0;
      geometry.device_to_image(dx + 0.5, dy + 0.5, ix, iy);
      if (!(ix >= 0 && iy >= 0 && ix < pixels.get_width() && iy < pixels.get_height())) continue;
      const double shown = Lookup_table::window_value_s(
          pixels.value(static_cast<int>(ix), static_cast<int>(iy)), center, width);
      grey[static_cast<std::size_t>(dy) * pane_width + dx] =
          static_cast<std::uint8_t>(std::lround(shown));
    }
  }
}

void BM_wl_per_pixel(benchmark::State& state) {
  Shown shown;
  std::string error;
  std::shared_ptr<const Dicom_image> decoded = shown.stack->image(0)->decoded(error);
  Internal_pipe_state pipe_state;
  shown.pipe->get_state(pipe_state);
  View_geometry geometry;
  geometry.update(image_width, image_height, pipe_state);
  std::vector<std::uint8_t> grey;
  int step = 0;
  for (auto _ : state) {
    per_pixel_render(decoded->pixels(), geometry, 2048.0 + (step++ % 64), 1000.0, grey);
    benchmark::DoNotOptimize(grey.data());
  }
}

void BM_pan_viewer(benchmark::State& state) {
  Shown shown;
  shown.pipe->set_zoom(0.25);
  int step = 0;
  for (auto _ : state) {
    shown.pipe->set_pan_center(0.4 + 0.001 * (step++ % 64), 0.5);
    shown.pipe->render(shown.picture);
    benchmark::DoNotOptimize(shown.picture.pixels.data());
  }
}

void BM_pan_dcmtk(benchmark::State& state) {
  // DCMTK's way to show another part: clip and scale anew.
  DicomImage image(fixture().mammogram.c_str());
  int step = 0;
  for (auto _ : state) {
    const long left = 100 + step++ % 64;
    std::unique_ptr<DicomImage> part(
        image.createScaledImage(left, 0L, 2560UL, 3200UL, static_cast<unsigned long>(pane_width),
                                static_cast<unsigned long>(pane_height)));
    part->setWindow(2048.0, 1000.0);
    benchmark::DoNotOptimize(part->getOutputData(8));
  }
}

void BM_open_viewer(benchmark::State& state) {
  for (auto _ : state) {
    Shown shown;
    benchmark::DoNotOptimize(shown.picture.pixels.data());
  }
}

void BM_open_dcmtk(benchmark::State& state) {
  for (auto _ : state) {
    Dcmtk_shown shown(fixture().mammogram);
    shown.scaled->setMinMaxWindow();
    benchmark::DoNotOptimize(shown.scaled->getOutputData(8));
  }
}

void BM_series_viewer(benchmark::State& state) {
  for (auto _ : state) {
    Series_scan scan;
    std::string error;
    if (!scan_series_folder(fixture().series.string(), scan, error) || scan.stacks.size() != 1 ||
        scan.stacks[0]->num_images() != series_slices)
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(scan.stacks.data());
  }
}

void BM_series_dcmtk(benchmark::State& state) {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(fixture().series))
    files.push_back(entry.path().string());
  for (auto _ : state) {
    for (const std::string& file : files) {
      DcmFileFormat format;
      format.loadFileUntilTag(file.c_str(), EXS_Unknown, EGL_noChange, DCM_MaxReadLength,
                              ERM_autoDetect, DCM_PixelData);
      benchmark::DoNotOptimize(format.getDataset());
    }
  }
}

BENCHMARK(BM_wl_viewer)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_wl_dcmtk)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_wl_per_pixel)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_pan_viewer)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_pan_dcmtk)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_open_viewer)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(3);
BENCHMARK(BM_open_dcmtk)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(3);
BENCHMARK(BM_series_viewer)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1);
BENCHMARK(BM_series_dcmtk)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1);

// Keeps the median of each benchmark's repetitions for the summary.
class Median_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;  // in each benchmark's unit
};

}  // namespace

int main(int argc, char** argv) {
  register_dicom_codecs();
  fixture();
  benchmark::Initialize(&argc, argv);
  Median_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& m = reporter.medians;
  const auto ratio = [&](const char* ours, const char* theirs) {
    if (m.count(ours) == 0 || m.count(theirs) == 0 || m[theirs] <= 0.0) return;
    std::printf("%-18s / %-18s %9.3f\n", ours, theirs, m[ours] / m[theirs]);
  };
  std::printf("\nratios (median times, ours / theirs):\n");
  ratio("BM_wl_viewer", "BM_wl_dcmtk");
  ratio("BM_wl_viewer", "BM_wl_per_pixel");
  ratio("BM_pan_viewer", "BM_pan_dcmtk");
  ratio("BM_pan_viewer", "BM_wl_per_pixel");
  ratio("BM_open_viewer", "BM_open_dcmtk");
  ratio("BM_series_viewer", "BM_series_dcmtk");
  if (m.count("BM_wl_viewer") != 0)
    std::printf("window/level re-render of a 640 x 800 pane: %.3f ms (target 1 ms): %s\n",
                m["BM_wl_viewer"] / 1000.0, m["BM_wl_viewer"] <= 1000.0 ? "met" : "NOT met");
  if (m.count("BM_series_viewer") != 0)
    std::printf("opening a %d-slice series: %.0f ms\n", series_slices, m["BM_series_viewer"]);
  benchmark::Shutdown();
  return 0;
}
