// overlay-viewer's --export-sr, --export-gsps and --gsps: the objects are
// outputs of the run like the picture (all of them or none), and a state
// imported with --gsps is on the view when the script starts.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/interop/interop_fixture.h"
#include "viewer/pixel_buffer.h"

namespace {

constexpr const char* program = OVERLAY_VIEWER_PROGRAM;

struct Viewer_run {
  int status = -1;
  std::string output;
};

// Runs the program's render command through the shell and collects its exit code and output.
// Standard output and error both go to run.log, which the next run in the same directory
// overwrites. The arguments pass through the shell, so callers put their paths in single quotes.
Viewer_run run(const Temp_dir& dir, const std::string& arguments) {
  const std::string log = dir.file("run.log");
  const std::string command =
      std::string(program) + " render " + arguments + " >'" + log + "' 2>&1";
  const int raw = std::system(command.c_str());
  Viewer_run r;
  // std::system() returns a wait status, not an exit code, so it has to be unpacked; -1 stands for
  // a run that did not exit normally.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  r.output = text.str();
  return r;
}

std::string write_script(const Temp_dir& dir, const std::string& name, const std::string& text) {
  const std::string path = dir.file(name);
  // The temporary stream is closed at the end of this statement, so the script is complete on disk
  // before the program is started.
  std::ofstream(path) << text;
  return path;
}

TEST(Command_line, AnObjectThatCannotBeMadeLeavesNoOutputAtAll) {
  Temp_dir dir;
  // An image that names no study: nothing can refer to it.
  Dicom_file_contents contents;
  contents.pixels = Pixel_buffer(64, 48, Pixel_storage::unsigned_16);
  // SOP Class and SOP Instance are given but no Study Instance UID, which is enough to make both
  // exports fail.
  contents.attributes_m = {{make_dicom_tag(0x0008, 0x0016), "1.2.840.10008.5.1.4.1.1.7"},
                           {make_dicom_tag(0x0008, 0x0018), "2.25.5"},
                           {make_dicom_tag(0x0028, 0x0030), "0.5\\0.5"}};
  std::string error;
  ASSERT_TRUE(write_dicom_file(contents, dir.file("image.dcm"), error)) << error;
  const std::string script =
      write_script(dir, "measure.script", "tool measure_distance\nclick 5 5\nclick 40 30\nsave\n");
  // The options are tried one at a time in the same directory. The first pass must leave none of
  // the checked files, or the second would find them and fail.
  for (const char* option : {"--export-sr", "--export-gsps"}) {
    SCOPED_TRACE(option);
    // The picture and the records could be made without the export; asking for them too shows that
    // its failure holds them back.
    const Viewer_run r =
        run(dir, "'" + script + "' --image '" + dir.file("image.dcm") + "' --out '" +
                     dir.file("out.png") + "' --records '" + dir.file("records.txt") + "' " +
                     option + " '" + dir.file("object.dcm") + "'");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("no SOP Class, SOP Instance or Study Instance UID"), std::string::npos)
        << r.output;
    for (const char* name : {"out.png", "records.txt", "object.dcm"})
      EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
  }
}

TEST(Command_line, AnImportedStateIsOnTheViewWhenTheScriptStarts) {
  Interop_view image(flat_image(120, 100, {{make_dicom_tag(0x0028, 0x0030), "0.5\\0.5"}}));
  const Temp_dir& dir = image.dir();
  // Two overlays of different kinds, an annotation and a measurement, so that the later runs can
  // look for both types by name.
  const std::string measure = write_script(
      dir, "measure.script",
      "tool annotation_line\nclick 10 10\nclick 60 30\ntool measure_distance\nclick 5 80\n"
      "click 90 70\nsave\n");
  // The state is input for the second run, and the report is used in the third as a DICOM file of
  // the wrong kind.
  Viewer_run first =
      run(dir, "'" + measure + "' --image '" + image.image_path() + "' --out '" +
                   dir.file("first.png") + "' --export-gsps '" + dir.file("state.dcm") +
                   "' --export-sr '" + dir.file("report.dcm") + "'");
  // The runs below read the files made here, so going on after a failure would only give
  // misleading errors.
  ASSERT_EQ(first.status, 0) << first.output;
  // A script that only stores: the overlays it stores are the imported ones.
  const std::string store = write_script(dir, "store.script", "save\n");
  const Viewer_run second =
      run(dir, "'" + store + "' --image '" + image.image_path() + "' --gsps '" +
                   dir.file("state.dcm") + "' --out '" + dir.file("second.png") + "' --records '" +
                   dir.file("records.txt") + "'");
  ASSERT_EQ(second.status, 0) << second.output;
  // The count is what the program reports on import; the records below show that the two overlays
  // were on the view to be stored.
  EXPECT_NE(second.output.find("gsps: 2 overlay(s) from"), std::string::npos) << second.output;
  std::ifstream in(dir.file("records.txt"));
  std::stringstream records;
  records << in.rdbuf();
  EXPECT_NE(records.str().find("annotation_line"), std::string::npos);
  EXPECT_NE(records.str().find("measure_distance"), std::string::npos);
  // A file that is no presentation state stops the run before anything is written.
  const Viewer_run third =
      run(dir, "'" + store + "' --image '" + image.image_path() + "' --gsps '" +
                   dir.file("report.dcm") + "' --out '" + dir.file("third.png") + "'");
  EXPECT_EQ(third.status, 1);
  EXPECT_NE(third.output.find("not a Grayscale Softcopy Presentation State"), std::string::npos)
      << third.output;
  EXPECT_FALSE(std::filesystem::exists(dir.file("third.png")));
}

}  // namespace
