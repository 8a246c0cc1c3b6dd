/*
 * Turns a plan of findings into a DCMTK structured report and saves it as a DICOM file.
 * write_cad_sr() fills the document's header and evidence, lets build_tree() grow the content
 * tree, writes both into a dataset and replaces identifiers and times there before saving. The
 * tree has one cursor, which the add functions share through Tree_builder: add() moves it down,
 * up() moves it back, and on success add_text(), add_graphic() and add_finding() leave it where
 * they found it. The first failure stops further additions and its text travels back to the
 * caller, so these helpers return nothing.
 */
#include "examples/cad_sr/cad_sr_writer.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmsr/dsrdoc.h>

#include <cstdio>
#include <set>

namespace {

// Used for the content date and time and again for the creation, study and series ones, so the
// whole file carries one moment.
constexpr const char* fixed_date = "20240101";
constexpr const char* fixed_time = "120500";

DSRCodedEntryValue coded(const Cad_sr_code& code) {
  return DSRCodedEntryValue(code.value.c_str(), code.scheme.c_str(), code.meaning.c_str());
}

// Indexed by rendering_intent, so the rows must stay in the order 0 required, 1 optional, 2 not
// for presentation.
const DSRCodedEntryValue intent_codes[] = {
    DSRCodedEntryValue("111150", "DCM",
                       "Presentation Required: Rendering device is expected to present"),
    DSRCodedEntryValue("111151", "DCM", "Presentation Optional: Rendering device may present"),
    DSRCodedEntryValue("111152", "DCM",
                       "Not for Presentation: Rendering device expected not to present"),
};

// The match is exact and case-sensitive: "point" gives GT_invalid. Nothing is reported here;
// add_graphic() passes the value on and checks the status of setSpatialCoordinates().
DSRTypes::E_GraphicType graphic_type(const std::string& text) {
  if (text == "POINT") return DSRTypes::GT_Point;
  if (text == "MULTIPOINT") return DSRTypes::GT_Multipoint;
  if (text == "POLYLINE") return DSRTypes::GT_Polyline;
  if (text == "CIRCLE") return DSRTypes::GT_Circle;
  if (text == "ELLIPSE") return DSRTypes::GT_Ellipse;
  return DSRTypes::GT_invalid;
}

// Adds items to the document tree, failing once and remembering why.
class Tree_builder {
 public:
  // Keeps only a reference, so the tree must outlive the builder. Its cursor must stand on an item
  // before the first add(), which adds below it.
  explicit Tree_builder(DSRDocumentTree& tree) : tree_m(tree) {}

  // A new last child of the current item, which becomes the current item
  // until up().
  DSRContentItem* add(DSRTypes::E_RelationshipType relation, DSRTypes::E_ValueType type,
                      const DSRCodedEntryValue& concept_name) {
    // After a failure nothing more is added, as the cursor may not stand where the caller assumes.
    // Callers test the pointer before they fill the item.
    if (!ok_m) return nullptr;
    if (tree_m.addContentItem(relation, type, DSRTypes::AM_belowCurrent) == 0) {
      fail(std::string("cannot add the item \"") + concept_name.getCodeMeaning().c_str() + "\"");
      return nullptr;
    }
    // An image may go without a name: with an empty code the call is skipped and the item stays
    // unnamed. Items of other types are always named.
    if (type != DSRTypes::VT_Image || !concept_name.isEmpty())
      check(tree_m.getCurrentContentItem().setConceptName(concept_name), concept_name);
    return &tree_m.getCurrentContentItem();
  }
  // Does nothing after a failure: an add() that failed did not move down, so going up would leave
  // the parent instead of the child.
  void up() {
    if (ok_m) tree_m.goUp();
  }
  // Keeps the first error only; once ok_m is false, later bad statuses are ignored. concept_name
  // serves the message alone and need not be the item's own name.
  void check(const OFCondition& status, const DSRCodedEntryValue& concept_name) {
    if (ok_m && status.bad())
      fail(std::string("item \"") + concept_name.getCodeMeaning().c_str() + "\": " + status.text());
  }
  // Overwrites error_m unconditionally; add() and check() test ok_m first, which is what preserves
  // the first reason.
  void fail(const std::string& why) {
    ok_m = false;
    error_m = why;
  }
  bool ok() const { return ok_m; }
  const std::string& error() const { return error_m; }

 private:
  DSRDocumentTree& tree_m;
  bool ok_m = true;
  std::string error_m;
};

// Opens and closes a leaf, so the next item added becomes its sibling. After a failure add() gives
// null and up() does nothing, so no early return is needed.
void add_text(Tree_builder& b, DSRTypes::E_RelationshipType relation,
              const Cad_sr_code& concept_name, const std::string& text) {
  if (DSRContentItem* item = b.add(relation, DSRTypes::VT_Text, coded(concept_name)))
    b.check(item->setStringValue(text.c_str()), coded(concept_name));
  b.up();
}

// Adds the coordinates below the current finding and, one level deeper, the image they were
// selected from. Two items are opened, hence the two up() calls at the end.
void add_graphic(Tree_builder& b, const Cad_sr_document_plan& plan, const Cad_sr_graphic& g) {
  DSRContentItem* item =
      b.add(DSRTypes::RT_hasProperties, DSRTypes::VT_SCoord, coded(g.concept_name));
  if (item == nullptr) return;
  DSRSpatialCoordinatesValue value(graphic_type(g.graphic_type));
  // Takes the values as column/row pairs: four values give two points. The bound i + 1 keeps the
  // second read inside the vector, also when it is empty.
  for (std::size_t i = 0; i + 1 < g.data.size(); i += 2)
    value.getGraphicDataList().addItem(g.data[i], g.data[i + 1]);
  b.check(item->setSpatialCoordinates(value), coded(g.concept_name));
  // An empty image_uid falls back to the document's image. The image item has no name, so its
  // errors are reported under the graphic's.
  const std::string uid = g.image_uid.empty() ? plan.image_instance_uid : g.image_uid;
  if (DSRContentItem* image =
          b.add(DSRTypes::RT_selectedFrom, DSRTypes::VT_Image, DSRCodedEntryValue()))
    b.check(
        image->setImageReference(DSRImageReferenceValue(plan.image_class_uid.c_str(), uid.c_str())),
        coded(g.concept_name));
  b.up();
  b.up();
}

// Expects the cursor on the processing summary and returns it there. The intent is attached twice,
// to the impression and to the finding inside it.
void add_finding(Tree_builder& b, const Cad_sr_document_plan& plan, const Cad_sr_finding_plan& f) {
  // The remainder maps larger numbers back into the table: 2 stays 2, 4 becomes 1.
  const DSRCodedEntryValue& intent = intent_codes[f.rendering_intent % 3];
  b.add(DSRTypes::RT_inferredFrom, DSRTypes::VT_Container,
        DSRCodedEntryValue("111034", "DCM", "Individual Impression/Recommendation"));
  if (DSRContentItem* mod = b.add(DSRTypes::RT_hasConceptMod, DSRTypes::VT_Code,
                                  DSRCodedEntryValue("111056", "DCM", "Rendering Intent")))
    b.check(mod->setCodeValue(intent), intent);
  // Closes only the intent, so the finding becomes its sibling inside the impression.
  b.up();
  const DSRCodedEntryValue finding("111059", "DCM", "Single Image Finding");
  // The finding stays open until the end of the function: the modifiers, certainty and graphics
  // that follow have to become its children.
  if (DSRContentItem* item = b.add(DSRTypes::RT_contains, DSRTypes::VT_Code, finding))
    b.check(item->setCodeValue(coded(f.kind)), finding);
  if (DSRContentItem* mod = b.add(DSRTypes::RT_hasConceptMod, DSRTypes::VT_Code,
                                  DSRCodedEntryValue("111056", "DCM", "Rendering Intent")))
    b.check(mod->setCodeValue(intent), intent);
  b.up();
  add_text(b, DSRTypes::RT_hasConceptMod, {"111001", "DCM", "Algorithm Name"}, f.algorithm);
  add_text(b, DSRTypes::RT_hasConceptMod, {"111003", "DCM", "Algorithm Version"}, f.version);
  // A finding without a certainty gets no such item at all, rather than a zero.
  if (f.certainty) {
    const DSRCodedEntryValue concept_name("111012", "DCM", "Certainty of Finding");
    if (DSRContentItem* num = b.add(DSRTypes::RT_hasProperties, DSRTypes::VT_Num, concept_name)) {
      char text[32];
      // The numeric item takes its value as text. %g drops trailing zeros, so 91.0 becomes "91"
      // and 78.5 stays "78.5".
      std::snprintf(text, sizeof text, "%g", *f.certainty);
      b.check(num->setNumericValue(
                  DSRNumericMeasurementValue(text, DSRCodedEntryValue("%", "UCUM", "percent"))),
              concept_name);
    }
    b.up();
  }
  for (const Cad_sr_graphic& g : f.graphics) add_graphic(b, plan, g);
  b.up();  // the finding
  b.up();  // the impression
}

// Builds the root and, below it, the summary with the findings, the image library and the two
// status items. False means the tree is incomplete and error says why.
bool build_tree(DSRDocument& doc, const Cad_sr_document_plan& plan, std::string& error) {
  DSRDocumentTree& tree = doc.getTree();
  Tree_builder b(tree);
  const DSRCodedEntryValue root("111036", "DCM", "Mammography CAD Report");
  // The root is added directly, because Tree_builder::add() needs a current item to add below.
  // From here on the cursor stands on the root.
  if (tree.addContentItem(DSRTypes::RT_isRoot, DSRTypes::VT_Container) == 0) {
    error = "cannot make the root container";
    return false;
  }
  b.check(tree.getCurrentContentItem().setConceptName(root), root);
  b.check(tree.getCurrentContentItem().setTemplateIdentification("4000", "DCMR"), root);

  const DSRCodedEntryValue summary("111017", "DCM", "CAD Processing and Findings Summary");
  // The code depends only on whether the plan has findings. The item stays open through the loop,
  // so the impressions hang below it.
  if (DSRContentItem* item = b.add(DSRTypes::RT_contains, DSRTypes::VT_Code, summary))
    b.check(
        item->setCodeValue(
            plan.findings.empty()
                ? DSRCodedEntryValue("111241", "DCM", "All algorithms succeeded; without findings")
                : DSRCodedEntryValue("111242", "DCM", "All algorithms succeeded; with findings")),
        summary);
  for (const Cad_sr_finding_plan& f : plan.findings) add_finding(b, plan, f);
  b.up();  // the summary

  b.add(DSRTypes::RT_contains, DSRTypes::VT_Container,
        DSRCodedEntryValue("111028", "DCM", "Image Library"));
  // The library's image has no name of its own, so a bad reference is reported under the root's.
  if (DSRContentItem* image =
          b.add(DSRTypes::RT_contains, DSRTypes::VT_Image, DSRCodedEntryValue()))
    b.check(image->setImageReference(DSRImageReferenceValue(plan.image_class_uid.c_str(),
                                                            plan.image_instance_uid.c_str())),
            root);
  b.up();
  b.up();

  // The cursor is back on the root, which makes this item and the next siblings of the summary.
  // Their codes are fixed and do not depend on the plan.
  const DSRCodedEntryValue detections("111064", "DCM", "Summary of Detections");
  if (DSRContentItem* item = b.add(DSRTypes::RT_contains, DSRTypes::VT_Code, detections))
    b.check(item->setCodeValue(DSRCodedEntryValue("111222", "DCM", "Succeeded")), detections);
  b.up();
  const DSRCodedEntryValue analyses("111065", "DCM", "Summary of Analyses");
  if (DSRContentItem* item = b.add(DSRTypes::RT_contains, DSRTypes::VT_Code, analyses))
    b.check(item->setCodeValue(DSRCodedEntryValue("111225", "DCM", "Not Attempted")), analyses);
  b.up();
  if (!b.ok()) error = b.error();
  return b.ok();
}

}  // namespace

Cad_sr_document_plan example_cad_sr() {
  Cad_sr_document_plan plan;
  plan.image_instance_uid = "2.25.301234567890123456789012345678901236";
  plan.study_uid = "2.25.301234567890123456789012345678901234";
  plan.image_series_uid = "2.25.301234567890123456789012345678901235";
  using namespace cad_sr_codes;
  Cad_sr_finding_plan mass_finding{mass, 0, "liboverlay example detector", "1.0", 91.0, {}};
  // The outline repeats its first point, 470.5/560.5, at the end to close the polyline: nine
  // points for eight corners, about 40 pixels around the centre.
  mass_finding.graphics = {
      {center, "POINT", {430.5F, 560.5F}, ""},
      {outline,
       "POLYLINE",
       {470.5F, 560.5F, 458.5F, 588.5F, 430.5F, 600.5F, 402.5F, 588.5F, 390.5F, 560.5F, 402.5F,
        532.5F, 430.5F, 520.5F, 458.5F, 532.5F, 470.5F, 560.5F},
       ""},
  };
  Cad_sr_finding_plan cluster{
      calcification_cluster, 0, "liboverlay example detector", "1.0", 78.0, {}};
  cluster.graphics = {
      {center, "POINT", {604.5F, 806.5F}, ""},
      {outline,
       "MULTIPOINT",
       {600.5F, 800.5F, 607.5F, 806.5F, 596.5F, 811.5F, 612.5F, 797.5F, 603.5F, 817.5F},
       ""},
  };
  Cad_sr_finding_plan calcification{
      individual_calcification, 1, "liboverlay example detector", "1.0", 55.0, {}};
  // A circle is given by its centre and one point on its edge: 324.5 - 300.5 makes a radius of 24
  // pixels.
  calcification.graphics = {
      {center, "POINT", {300.5F, 900.5F}, ""},
      {outline, "CIRCLE", {300.5F, 900.5F, 324.5F, 900.5F}, ""},
  };
  Cad_sr_finding_plan density{mass, 1, "liboverlay example detector", "1.0", 64.0, {}};
  // An ellipse is given by the end points of its two axes: here 80 pixels across and 50 down,
  // meeting at the centre 250.5/420.5.
  density.graphics = {
      {center, "POINT", {250.5F, 420.5F}, ""},
      {outline, "ELLIPSE", {210.5F, 420.5F, 290.5F, 420.5F, 250.5F, 395.5F, 250.5F, 445.5F}, ""},
  };
  plan.findings = {mass_finding, cluster, calcification, density};
  return plan;
}

bool write_cad_sr(const Cad_sr_document_plan& plan, const std::string& path, std::string& error) {
  DSRDocument doc(DSRTypes::DT_MammographyCadSR);
  doc.setPatientName(plan.patient_name.c_str());
  doc.setPatientID(plan.patient_id.c_str());
  doc.setManufacturer(plan.manufacturer.c_str());
  doc.setSeriesNumber("9001");
  doc.setInstanceNumber("1");
  doc.setStudyID("1");
  doc.setContentDate(fixed_date);
  doc.setContentTime(fixed_time);
  // An empty study UID skips the call, as && stops before it.
  if (!plan.study_uid.empty() && doc.createNewSeriesInStudy(plan.study_uid.c_str()).bad()) {
    error = path + ": bad study UID \"" + plan.study_uid + "\"";
    return false;
  }
  // The image the findings lie on is the document's evidence.
  std::set<std::string> evidence{plan.image_instance_uid};
  // Graphics may name images other than the document's. The set lists each UID once, however many
  // graphics share it; in the example it holds a single one.
  for (const Cad_sr_finding_plan& f : plan.findings)
    for (const Cad_sr_graphic& g : f.graphics)
      if (!g.image_uid.empty()) evidence.insert(g.image_uid);
  // Each image is entered under the plan's one study, series and SOP class, so graphics can only
  // refer to images that share them.
  for (const std::string& uid : evidence) {
    if (doc.getCurrentRequestedProcedureEvidence()
            .addItem(plan.study_uid.c_str(), plan.image_series_uid.c_str(),
                     plan.image_class_uid.c_str(), uid.c_str())
            .bad()) {
      error = path + ": bad evidence UIDs";
      return false;
    }
  }
  if (!build_tree(doc, plan, error)) {
    error = path + ": " + error;
    return false;
  }
  DcmFileFormat file;
  DcmDataset* ds = file.getDataset();
  // Has to come before the replacements below, which overwrite values that the document puts into
  // the dataset.
  OFCondition status = doc.write(*ds);
  // Fixed identities and times, so the same description gives the same bytes.
  const std::pair<DcmTagKey, const std::string*> uids[] = {
      {DCM_SeriesInstanceUID, &plan.series_uid}, {DCM_SOPInstanceUID, &plan.instance_uid}};
  // The insertions replace existing elements. Each step runs only while status is good, so the
  // first failure skips the rest, saving included, and is the one reported.
  for (const auto& [tag, value] : uids)
    if (status.good()) status = ds->putAndInsertString(tag, value->c_str());
  for (const DcmTagKey& tag : {DCM_InstanceCreationDate, DCM_StudyDate, DCM_SeriesDate})
    if (status.good()) status = ds->putAndInsertString(tag, fixed_date);
  for (const DcmTagKey& tag : {DCM_InstanceCreationTime, DCM_StudyTime, DCM_SeriesTime})
    if (status.good()) status = ds->putAndInsertString(tag, fixed_time);
  if (status.good()) status = file.saveFile(path.c_str(), EXS_LittleEndianExplicit);
  if (status.bad()) {
    error = path + ": cannot write the document (" + status.text() + ")";
    return false;
  }
  return true;
}
