// Reading Mammography CAD SR documents: the example's findings field by
// field, and documents of which some findings cannot be shown (another
// image, no graphic data, a graphic type this viewer does not show, a
// turned ellipse, a file cut short), where the others are still read and
// each problem is told.
#include "viewer/cad_sr_reader.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcstack.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "examples/cad_sr/cad_sr_writer.h"

namespace {

// Taken from the example plan itself, so that its findings lie on the image that read() asks for.
const std::string image_uid = example_cad_sr().image_instance_uid;

// Each test gets a directory of its own, so files of tests that run side by side do not meet.
class Cad_sr_files : public ::testing::Test {
 protected:
  Cad_sr_files() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cad-sr-XXXXXX").string();
    // mkdtemp() writes the final name over the X characters, so it needs the string's own buffer.
    // The path is kept only if the directory was made.
    if (mkdtemp(pattern.data()) != nullptr) dir_m = pattern;
  }
  ~Cad_sr_files() override {
    // With an error code remove_all() does not throw for file system errors; an exception leaving
    // a destructor would end the whole test program.
    std::error_code ignored;
    std::filesystem::remove_all(dir_m, ignored);
  }
  // Uses EXPECT because the fatal ASSERT macros need a function that returns void. A failed write
  // is therefore reported, and the test goes on with the path.
  std::string write(const Cad_sr_document_plan& plan, const std::string& name) {
    const std::string path = (dir_m / name).string();
    std::string error;
    EXPECT_TRUE(write_cad_sr(plan, path, error)) << error;
    return path;
  }
  // Reads the document for the example's image; expects it to be readable.
  Cad_sr_contents read(const std::string& path) {
    Cad_sr_contents contents;
    std::string error;
    EXPECT_TRUE(read_cad_sr(path, image_uid, contents, error)) << error;
    return contents;
  }
  // Looks for a part of a message, so a test fixes just the words it cares about and not the order
  // or number of messages.
  static bool any_message(const Cad_sr_contents& c, const std::string& part) {
    for (const std::string& m : c.messages)
      if (m.find(part) != std::string::npos) return true;
    return false;
  }
  std::filesystem::path dir_m;
};

TEST_F(Cad_sr_files, TheExampleGivesEachFindingWithItsFields) {
  const Cad_sr_contents c = read(write(example_cad_sr(), "example.dcm"));
  EXPECT_TRUE(c.messages.empty());
  EXPECT_EQ(c.library, "liboverlay-example-cad");
  EXPECT_EQ(c.findings_in_document, 4);
  // Stops the test if a finding is missing, since the loop below indexes all four.
  ASSERT_EQ(c.findings.size(), 4U);
  struct Expected {
    Mammo_cad_icon_overlay_type type;
    Mammo_cad_overlay_rendering_intent intent;
    int value;
    QK_Point origin;
  };
  const Expected expected[] = {
      {MAMMO_CAD_DENSITY, MAMMO_CAD_RENDERING_REQUIRED, 91, {430, 560}},
      {MAMMO_CAD_CALCIFICATION_CLUSTER, MAMMO_CAD_RENDERING_REQUIRED, 78, {604, 806}},
      {MAMMO_CAD_CALCIFICATION, MAMMO_CAD_RENDERING_OPTIONAL, 55, {300, 900}},
      {MAMMO_CAD_DENSITY, MAMMO_CAD_RENDERING_OPTIONAL, 64, {250, 420}},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Cad_sr_finding& f = c.findings[i];
    // Numbers start at 1 and follow the order in the document; messages and details use the same
    // number to name a finding.
    EXPECT_EQ(f.number, static_cast<int>(i) + 1);
    EXPECT_EQ(f.type, expected[i].type);
    EXPECT_EQ(f.intent, expected[i].intent);
    EXPECT_EQ(f.value, expected[i].value);
    EXPECT_EQ(f.origin, expected[i].origin);
    EXPECT_EQ(f.algorithm, "liboverlay example detector");
    EXPECT_EQ(f.version, "1.0");
  }
  EXPECT_EQ(c.findings[0].outline.lines.size(), 8U);
  EXPECT_EQ(c.findings[0].outline.lines.front(), QK_Line(470, 560, 458, 588));
  EXPECT_EQ(c.findings[1].outline.points,
            (std::vector<QK_Point>{{600, 800}, {607, 806}, {596, 811}, {612, 797}, {603, 817}}));
  EXPECT_TRUE(c.findings[2].outline.has_ellipse);
  EXPECT_EQ(c.findings[2].outline.xradius, 24);
  EXPECT_EQ(c.findings[3].outline.centre, QK_Point(250, 420));
  EXPECT_EQ(std::make_pair(c.findings[3].outline.xradius, c.findings[3].outline.yradius),
            std::make_pair(40, 25));
  // What the overlay cannot show is kept with it.
  EXPECT_EQ(c.findings[0].details,
            "Finding: Mass (4147007, SCT)\nCertainty of Finding: 91 %\nCAD SR " +
                example_cad_sr().instance_uid + ", finding 1");
}

// Each finding gets a different change: the first two cannot be shown and yield a message, the
// last two are still read, one with an unknown kind and one with a converted outline.
TEST_F(Cad_sr_files, FindingsThatCannotBeShownAreToldAndTheOthersRead) {
  using namespace cad_sr_codes;
  Cad_sr_document_plan plan = example_cad_sr();
  // Both graphics have to move. If one stayed, the finding would still have something on the image
  // that is read.
  plan.findings[0].graphics[0].image_uid = "2.25.1";  // both on another image
  plan.findings[0].graphics[1].image_uid = "2.25.1";
  plan.findings[1].graphics.clear();
  plan.findings[2].kind = {"X3", "99LOCAL", "Architectural distortion"};
  plan.findings[3].graphics[1] = {
      outline, "ELLIPSE", {0.0F, 0.0F, 40.0F, 40.0F, 30.0F, 10.0F, 10.0F, 30.0F}, ""};
  const Cad_sr_contents c = read(write(plan, "mixed.dcm"));
  // Counts the findings that were left out too, so a caller can tell that 2 of 4 are shown.
  EXPECT_EQ(c.findings_in_document, 4);
  ASSERT_EQ(c.findings.size(), 2U);
  EXPECT_TRUE(any_message(c, "finding 1 (Mass) lies on another image (image 2.25.1)"));
  EXPECT_TRUE(any_message(c, "finding 2 (Calcification Cluster) has no graphic data; not shown"));
  // The list holds just what can be shown, so index 0 is the document's finding 3 and index 1 its
  // finding 4.
  EXPECT_EQ(c.findings[0].type, MAMMO_CAD_UNDEFINED);
  EXPECT_NE(c.findings[0].details.find("Finding: Architectural distortion (X3, 99LOCAL)"),
            std::string::npos);
  // The axis from (0, 0) to (40, 40) is tilted, so the ellipse arrives as segments, and the
  // details say so.
  EXPECT_FALSE(c.findings[1].outline.lines.empty());
  EXPECT_NE(c.findings[1].details.find("Outline: ELLIPSE turned by 45 degrees"), std::string::npos);
}

// The type is changed in the written file. The finding has a marker and an outline as separate
// graphics, and losing the outline must not cost the marker or the finding.
TEST_F(Cad_sr_files, AGraphicTypeThisViewerDoesNotShowIsToldAndTheMarkerStays) {
  const std::string path = write(example_cad_sr(), "polygon.dcm");
  DcmFileFormat file;
  ASSERT_TRUE(file.loadFile(path.c_str()).good());
  // The stack remembers where the search stands, and each call goes on after its top element. It
  // must outlive the loop: a new one for each call would find the first item again and again.
  DcmStack stack;
  // Counts every graphic type element met, markers as well as outlines.
  int outlines = 0;
  // The second graphic item of the document is the mass's outline.
  while (file.getDataset()->search(DCM_GraphicType, stack, ESM_afterStackTop, OFTrue).good())
    if (++outlines == 2) static_cast<DcmElement*>(stack.top())->putString("POLYGON");
  ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
  const Cad_sr_contents c = read(path);
  ASSERT_EQ(c.findings.size(), 4U);
  EXPECT_TRUE(c.findings[0].outline.empty());
  // The position comes from the marker, so it is the same as in the unchanged example.
  EXPECT_EQ(c.findings[0].origin, QK_Point(430, 560));
  EXPECT_TRUE(any_message(c, "finding 1 (Mass)")) << (c.messages.empty() ? "" : c.messages[0]);
}

TEST_F(Cad_sr_files, AFileCutShortGivesTheFindingsBeforeTheCut) {
  const std::string path = write(example_cad_sr(), "cut.dcm");
  const auto size = std::filesystem::file_size(path);
  // Where the cut falls among the findings depends on the encoded lengths, so the checks below ask
  // for at least one finding and fewer than four, not for an exact number.
  std::filesystem::resize_file(path, size * 2 / 3);
  // read() also expects success: a damaged document is reported by a message, not refused, as long
  // as findings can be read from it.
  const Cad_sr_contents c = read(path);
  EXPECT_TRUE(any_message(c, "is damaged or cut short"));
  EXPECT_GE(c.findings.size(), 1U);
  EXPECT_LT(c.findings.size(), 4U);
}

// Here the call itself fails and the reason is in the error string, unlike problems of single
// findings, which become messages of a document that was read.
TEST_F(Cad_sr_files, WhatIsNoCadSrIsRefusedWithAReason) {
  const std::string junk = (dir_m / "junk.dcm").string();
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // file is read.
  std::ofstream(junk) << "not a DICOM file at all";
  Cad_sr_document_plan plan = example_cad_sr();
  struct Case {
    std::string path;
    const char* why;
  };
  const Case cases[] = {
      {(dir_m / "missing.dcm").string(), "cannot read the CAD SR"},
      {junk, "not a DICOM file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Cad_sr_contents contents;
    std::string error;
    EXPECT_FALSE(read_cad_sr(c.path, image_uid, contents, error));
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
  // Another SOP class.
  const std::string path = write(plan, "other.dcm");
  DcmFileFormat file;
  ASSERT_TRUE(file.loadFile(path.c_str()).good());
  // Everything else in the file stays a complete CAD SR, so the class alone must lead to the
  // refusal.
  file.getDataset()->putAndInsertString(DCM_SOPClassUID, "1.2.840.10008.5.1.4.1.1.88.22");
  ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
  Cad_sr_contents contents;
  std::string error;
  EXPECT_FALSE(read_cad_sr(path, image_uid, contents, error));
  // The message repeats the class that was found, which tells the user what kind of document was
  // given.
  EXPECT_NE(error.find("not a Mammography CAD SR (SOP Class 1.2.840.10008.5.1.4.1.1.88.22)"),
            std::string::npos)
      << error;
}

}  // namespace
