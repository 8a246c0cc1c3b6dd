#include "viewer/script_runner.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "host/qk_types.h"
#include "host/tagparse.h"
#include "overlay/overlay.h"
#include "overlay/overlay_registry.h"
#include "viewer/cad_findings.h"
#include "viewer/text_encoding.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_view.h"

namespace {

std::string where(const Interaction_script& script, const Script_command& command) {
  return script.name + ":" + std::to_string(command.line);
}

const char* taken(int result) { return result != 0 ? "taken" : "not taken"; }

// Stored text as a readable line: escapes only what would break the line.
std::string printable(const std::string& value) {
  return windows1252_to_utf8(Tagparse::make_tp_secure_s(value));
}

// The tooltip at a point, one line of the run per line of the tooltip.
std::string hover_text(Viewer_view& view, int x, int y) {
  std::string tooltip;
  if (!tooltip_at(view, x, y, tooltip)) return "no tooltip";
  std::string text = "tooltip:";
  std::size_t start = 0;
  while (start <= tooltip.size()) {
    const std::size_t end = std::min(tooltip.find('\n', start), tooltip.size());
    text += "\n    " + windows1252_to_utf8(tooltip.substr(start, end - start));
    start = end + 1;
  }
  return text;
}

}  // namespace

Script_runner::Script_runner(Viewer_view& view, std::ostream& out, std::string records_path)
    : view_m(view), out_m(out), records_path_m(std::move(records_path)) {}

bool Script_runner::check(const Interaction_script& script, std::string& error) const {
  for (const Script_command& command : script.commands) {
    if (command.op == Script_op::tool && !is_registered_overlay_type(command.text)) {
      error = where(script, command) + ": unknown tool \"" + command.text + "\"";
      return false;
    }
  }
  return true;
}

bool Script_runner::run(const Interaction_script& script, std::string& error) {
  if (!check(script, error)) return false;
  view_m.process_updates();
  for (const Script_command& command : script.commands) {
    std::string result;
    if (!run_command(script, command, result, error)) return false;
    view_m.process_updates();
    out_m << "line " << command.line << ": " << describe(command);
    if (!result.empty()) out_m << " -> " << result;
    out_m << '\n';
    if (command.op == Script_op::save) print_results();
    if (command.op == Script_op::print) print_records();
  }
  return true;
}

bool Script_runner::run_command(const Interaction_script& script, const Script_command& c,
                                std::string& result, std::string& error) {
  Viewer_pipeline* pipe = view_m.get_pipeline(view_m.get_active_image());
  switch (c.op) {
    case Script_op::tool: {
      const QK_Overlay* overlay = view_m.create_overlay(c.text);
      if (overlay == nullptr) {
        error = where(script, c) + ": tool \"" + c.text + "\" cannot be made (no image shown?)";
        return false;
      }
      result = "overlay " + std::to_string(overlay->get_id());
      return true;
    }
    case Script_op::press:
      result = taken(view_m.press(c.x, c.y, c.value));
      return true;
    case Script_op::release:
      result = taken(view_m.release(c.x, c.y, c.value));
      return true;
    case Script_op::move:
      result = taken(view_m.move(c.x, c.y));
      return true;
    case Script_op::drag:
      result = taken(view_m.drag(c.x, c.y, c.value));
      return true;
    case Script_op::click: {
      const int pressed = view_m.press(c.x, c.y, c.value);
      view_m.process_updates();
      const int released = view_m.release(c.x, c.y, c.value);
      result = std::string("press ") + taken(pressed) + ", release " + taken(released);
      return true;
    }
    case Script_op::double_click: {
      view_m.press(c.x, c.y, c.value);
      view_m.release(c.x, c.y, c.value);
      const int second = view_m.double_click(c.x, c.y, c.value);
      view_m.release(c.x, c.y, c.value);
      result = std::string("double click ") + taken(second);
      return true;
    }
    case Script_op::key:
      result = taken(view_m.key(c.x, static_cast<unsigned char>(c.value)));
      return true;
    case Script_op::key_down:
      result = taken(view_m.key_down(c.x, static_cast<unsigned char>(c.value)));
      return true;
    case Script_op::key_up:
      result = taken(view_m.key_up(c.x, static_cast<unsigned char>(c.value)));
      return true;
    case Script_op::type: {
      int count = 0;
      for (const char ch : c.text) {
        count += view_m.key(qk_key::character, static_cast<unsigned char>(ch)) != 0 ? 1 : 0;
        view_m.process_updates();
      }
      result = std::to_string(count) + " of " + std::to_string(c.text.size()) + " keys taken";
      return true;
    }
    case Script_op::wheel:
      result = taken(view_m.wheel(c.x, c.y, static_cast<short>(c.value)));
      return true;
    case Script_op::save:
      view_m.save_records();
      if (!view_m.get_record_store().save_file(records_path_m, error)) {
        error = where(script, c) + ": " + error;
        return false;
      }
      result = std::to_string(view_m.get_record_store().size()) + " record(s) stored";
      return true;
    case Script_op::reload:
      if (!reload(result, error)) {
        error = where(script, c) + ": " + error;
        return false;
      }
      return true;
    case Script_op::print:
      return true;
    case Script_op::hover:
      result = hover_text(view_m, c.x, c.y);
      return true;
    default:
      break;
  }
  if (pipe == nullptr) {
    error = where(script, c) + ": no image is shown";
    return false;
  }
  switch (c.op) {
    case Script_op::zoom:
      pipe->set_zoom(c.a);
      break;
    case Script_op::fit:
      pipe->set_fit();
      break;
    case Script_op::pan:
      pipe->set_pan_center(c.a, c.b);
      break;
    case Script_op::orient:
      pipe->set_orientation(c.x);
      break;
    case Script_op::window:
      pipe->set_window(c.a, c.b);
      break;
    case Script_op::mode:
      view_m.set_interaction_mode(c.x);
      break;
    default:
      break;
  }
  view_m.schedule_update(0);
  return true;
}

bool Script_runner::reload(std::string& result, std::string& error) {
  Record_store& store = view_m.get_record_store();
  std::error_code ignored;
  if (!std::filesystem::exists(records_path_m, ignored)) {
    error = "nothing to reload: no save ran before";
    return false;
  }
  Record_store loaded;
  if (!loaded.load_file(records_path_m, error)) return false;
  store = std::move(loaded);
  int restored = 0;
  std::vector<std::string> problems;
  for (int image = 0; image < view_m.get_n_images(); ++image) {
    view_m.discard_overlays(image);
    restored += view_m.restore_records(image, &problems);
  }
  result = std::to_string(restored) + " overlay(s) restored";
  for (const std::string& problem : problems) result += "; " + problem;
  return true;
}

void Script_runner::print_records() const {
  const Record_store& store = view_m.get_record_store();
  for (const int image : store.get_image_indexes()) {
    for (const Pipe_overlay* record : store.get_records(image)) {
      out_m << "  image " << image << " record " << record->get_id() << ":";
      for (const auto& [key, value] : record->entries())
        out_m << ' ' << key << '=' << printable(value);
      out_m << '\n';
    }
  }
}

void Script_runner::print_results() const {
  const Record_store& store = view_m.get_record_store();
  for (const int image : store.get_image_indexes()) {
    for (const Pipe_overlay* record : store.get_records(image)) {
      const char* res = record->get_value("res");
      if (res == nullptr) continue;
      const char* type = record->get_value("type");
      out_m << "  result: " << (type != nullptr ? type : "?") << " (image " << image << ", record "
            << record->get_id() << "): " << windows1252_to_utf8(res) << '\n';
    }
  }
}
