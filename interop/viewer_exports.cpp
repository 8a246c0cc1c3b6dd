/*
 * Connects a view to the import and export of DICOM objects and prints their notes. An import acts
 * at once, while the export functions return a writer that collects the scene only when it is run.
 * Both writers share one path: collect, build the object, turn it into bytes, print the notes,
 * write.
 */
#include "interop/viewer_exports.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <functional>
#include <vector>

#include "interop/dicom_output.h"
#include "interop/gsps_export.h"
#include "interop/gsps_import.h"
#include "interop/sr_export.h"
#include "interop/view_scene.h"
#include "viewer/text_encoding.h"

namespace {

// The lines arrive in Windows-1252, as overlay texts are, and are converted here to UTF-8 for the
// output.
void tell(std::ostream& out, const char* prefix, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out << prefix << " " << windows1252_to_utf8(line) << "\n";
}

using Exporter =
    std::function<bool(const View_scene&, DcmFileFormat&, std::vector<std::string>&, std::string&)>;

// The returned writer refers to view and out, and keeps the bare prefix pointer, so all three must
// live until it has run. The exporter is moved into it.
Output_writer writer(Viewer_view& view, const char* prefix, std::ostream& out, Exporter exporter) {
  return [&view, prefix, &out, exporter = std::move(exporter)](Output_stream& stream,
                                                               std::string& error) {
    View_scene scene;
    if (!collect_view_scene(view, scene, error)) return false;
    DcmFileFormat file;
    // Starts with the overlays the scene left out; the exporter adds its own notes to the same
    // list.
    std::vector<std::string> notes = scene.left_out;
    std::string bytes;
    // The whole object is built in memory first, so a failure up to here leaves the stream
    // untouched and prints no notes.
    if (!exporter(scene, file, notes, error) || !dicom_file_bytes(file, bytes, error)) return false;
    tell(out, prefix, notes);
    return stream.write(bytes);
  };
}

}  // namespace

bool import_presentation_state(Viewer_view& view, const std::string& path, std::ostream& out,
                               std::string& error) {
  Gsps_import_result result;
  // A failed import prints nothing here; the caller gets the reason in error.
  if (!import_gsps(view, path, result, error)) return false;
  tell(out, "gsps:", result.messages);
  out << "gsps: " << result.overlays << " overlay(s) from " << path << "\n";
  return true;
}

Output_writer measurement_report_writer(Viewer_view& view, std::string user, std::ostream& out) {
  Sr_export_options options;
  options.observer = std::move(user);
  // The options are captured by value because the writer runs after this function has returned.
  return writer(view, "sr:", out,
                [options](const View_scene& scene, DcmFileFormat& file,
                          std::vector<std::string>& notes, std::string& error) {
                  return export_measurement_report(scene, options, file, notes, error);
                });
}

Output_writer presentation_state_writer(Viewer_view& view, std::string user, std::ostream& out) {
  Gsps_export_options options;
  options.creator = std::move(user);
  return writer(view, "gsps:", out,
                [options](const View_scene& scene, DcmFileFormat& file,
                          std::vector<std::string>& notes, std::string& error) {
                  return export_presentation_state(scene, options, file, notes, error);
                });
}
