/*
 * Carries out script commands on a list of views and reports on a stream. run checks the whole
 * script and then hands each command to run_line, which lets run_command act, repaints the views
 * and only then writes the line, so a failed command leaves an error text and no line. run_command
 * tries the commands it knows itself first, then run_pointer, run_key and run_view_command in
 * turn. They share the index of the current view and the mask of held modifiers.
 */
#include "viewer/script_runner.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "host/application.h"
#include "host/image_display.h"
#include "host/key_state.h"
#include "host/message_router.h"
#include "host/pipe_commands.h"
#include "host/qk_types.h"
#include "host/tagparse.h"
#include "overlay/display_level_message.h"
#include "overlay/overlay.h"
#include "overlay/overlay_registry.h"
#include "viewer/cad_findings.h"
#include "viewer/plugin_script.h"
#include "viewer/script_keys.h"
#include "viewer/text_encoding.h"
#include "viewer/view_commands.h"
#include "viewer/view_records.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_reference.h"
#include "viewer/viewer_tools.h"
#include "viewer/viewer_view.h"

namespace {

std::string where(const std::string& source, const Script_command& command) {
  return source + ":" + std::to_string(command.line);
}

const char* taken(int result) { return result != 0 ? "taken" : "not taken"; }

// Stored text as a readable line: escapes only what would break the line.
std::string printable(const std::string& value) {
  return windows1252_to_utf8(Tagparse::make_tp_secure_s(value));
}

// Decides which commands run_command tests against the view's bounds. It has to name the same
// operations as run_pointer: one missing here would reach the view with an unchecked position.
bool is_pointer_event(Script_op op) {
  return op == Script_op::press || op == Script_op::release || op == Script_op::move ||
         op == Script_op::drag || op == Script_op::click || op == Script_op::double_click ||
         op == Script_op::double_press || op == Script_op::wheel || op == Script_op::hover;
}

// The tooltip at a point, one line of the run per line of the tooltip.
std::string hover_text(Viewer_view& view, int x, int y) {
  std::string tooltip;
  if (!tooltip_at(view, x, y, tooltip)) return "no tooltip";
  std::string text = "tooltip:";
  std::size_t start = 0;
  // The bound is <= so that text after the last newline is taken even when empty. For "a\nb", size
  // 3, the first pass takes "a" and sets start to 2; the second finds no newline, so end is 3,
  // takes "b" and sets start to 4, which ends the loop. An empty tooltip gives one empty line.
  while (start <= tooltip.size()) {
    const std::size_t end = std::min(tooltip.find('\n', start), tooltip.size());
    text += "\n    " + windows1252_to_utf8(tooltip.substr(start, end - start));
    start = end + 1;
  }
  return text;
}

// A script command as a pipeline command, or null for other commands.
std::unique_ptr<Pipe_modifier> pipeline_command(const Script_command& c) {
  switch (c.op) {
    case Script_op::zoom:
      return std::make_unique<Modify_pipe_zoom_to>(c.a);
    case Script_op::fit:
      return std::make_unique<Modify_pipe_fit>();
    case Script_op::pan:
      return std::make_unique<Modify_pipe_pan_to>(c.a, c.b);
    case Script_op::orient:
      return std::make_unique<Modify_pipe_orient>(c.x);
    case Script_op::window:
      // The arguments are swapped: the modifier takes the line's second number before its first.
      return std::make_unique<Modify_pipe_wl_abs>(c.b, c.a);
    default:
      return nullptr;
  }
}

// The level of the information text, as the host's menu sends it.
void send_display_level(Viewer_view& view, int level) {
  Application* app = view.get_application();
  Message_router* router = app != nullptr ? app->get_message_router() : nullptr;
  if (router == nullptr) return;
  Display_level payload(level);
  Message message(display_level_message_name, &payload);
  router->send(&message);
}

}  // namespace

Script_runner::Script_runner(Viewer_view& view, std::ostream& out, std::string records_path)
    : Script_runner(std::vector<Viewer_view*>{&view}, out, std::move(records_path)) {}

// The list must hold at least one view before a command runs, since current() indexes it directly,
// starting at 0. The runner keeps the pointers and does not own the views.
Script_runner::Script_runner(std::vector<Viewer_view*> views, std::ostream& out,
                             std::string records_path)
    : views_m(std::move(views)), out_m(out), records_path_m(std::move(records_path)) {}

Script_runner::~Script_runner() { hold(held_m, false); }

bool Script_runner::check(const Interaction_script& script, std::string& error) const {
  for (const Script_command& command : script.commands) {
    if (command.op == Script_op::tool && !is_registered_overlay_type(command.text)) {
      std::string known;
      for (const std::string& type : registered_overlay_types())
        known += (known.empty() ? "" : ", ") + type;
      error = where(script.name, command) + ": unknown tool \"" + command.text +
              "\" (the tools: " + known + ")";
      return false;
    }
    if (command.op == Script_op::view && command.x > static_cast<int>(views_m.size())) {
      error = where(script.name, command) + ": there is no view " + std::to_string(command.x) +
              " (the layout has " + std::to_string(views_m.size()) + ")";
      return false;
    }
  }
  return true;
}

void Script_runner::process_all_updates() {
  // A repaint may ask other views for one (the source of localizer lines
  // does): views repaint again while any did, once a view more at most.
  for (std::size_t pass = 0; pass <= views_m.size(); ++pass) {
    bool repainted = false;
    // process_updates stands before || so that every view is asked even after one has repainted.
    // The passes end at the first in which none did, or after one more than there are views: with
    // 2 views, 3 passes, which also stops views that keep asking each other.
    for (Viewer_view* view : views_m) repainted = view->process_updates() || repainted;
    if (!repainted) break;
  }
}

// Checking first means a wrong tool name on the last line stops the script before its first
// command touches a view. The repaint before the loop handles updates the views already have
// pending, so they are not mixed with the first command's.
bool Script_runner::run(const Interaction_script& script, std::string& error) {
  if (!check(script, error)) return false;
  process_all_updates();
  for (const Script_command& command : script.commands) {
    std::string result;
    if (!run_line(script.name, command, result, error)) return false;
  }
  return true;
}

bool Script_runner::run_line(const std::string& source, const Script_command& command,
                             std::string& result, std::string& error) {
  // Repeated from check because run_line is also called on its own, with commands no check has
  // seen.
  if (command.op == Script_op::view && command.x > static_cast<int>(views_m.size())) {
    error = where(source, command) + ": there is no view " + std::to_string(command.x);
    return false;
  }
  if (!run_command(source, command, result, error)) return false;
  process_all_updates();
  out_m << "line " << command.line << ": " << describe(command);
  if (!result.empty()) out_m << " -> " << result;
  out_m << '\n';
  if (command.op == Script_op::save) print_results();
  if (command.op == Script_op::print) print_records();
  return true;
}

void Script_runner::hold(int modifiers, bool held) {
  // Each bit goes to the key state on its own: mask 5 sets Shift and Alt and leaves Ctrl as it
  // was.
  for (const int bit : {modifier_shift, modifier_ctrl, modifier_alt})
    if ((modifiers & bit) != 0) qk_get_key_state().set_held(modifier_virtual_key(bit), held);
}

bool Script_runner::inside_view(const Script_command& c, std::string& why) const {
  int width = 0;
  int height = 0;
  // Without a display the size stays 0 x 0 and every position is outside. With a width of 512, x
  // may be 0 to 511.
  if (Image_display* display = current().get_display()) display->get_size(width, height);
  if (c.x >= 0 && c.y >= 0 && c.x < width && c.y < height) return true;
  why = "position (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ") lies outside view " +
        std::to_string(current_m + 1) + " (" + std::to_string(width) + " x " +
        std::to_string(height) + ")";
  return false;
}

// Returns whether the command was a pointer event, not whether the view took it; that goes into
// `result`. run_command uses false to try the next kind.
bool Script_runner::run_pointer(const Script_command& c, std::string& result) {
  Viewer_view& view = current();
  switch (c.op) {
    case Script_op::press:
      result = taken(view.press(c.x, c.y, c.value));
      return true;
    case Script_op::release:
      result = taken(view.release(c.x, c.y, c.value));
      return true;
    case Script_op::move:
      result = taken(view.move(c.x, c.y));
      return true;
    case Script_op::drag:
      result = taken(view.drag(c.x, c.y, c.value));
      return true;
    case Script_op::click: {
      const int pressed = view.press(c.x, c.y, c.value);
      // Updates asked for by the press are carried out before the release, so the release meets a
      // view that has already repainted.
      view.process_updates();
      const int released = view.release(c.x, c.y, c.value);
      result = std::string("press ") + taken(pressed) + ", release " + taken(released);
      return true;
    }
    case Script_op::double_click: {
      // The order in which Windows sends a double click: down, up, double click, up. Only the
      // double click's answer is reported.
      view.press(c.x, c.y, c.value);
      view.release(c.x, c.y, c.value);
      const int second = view.double_click(c.x, c.y, c.value);
      view.release(c.x, c.y, c.value);
      result = std::string("double click ") + taken(second);
      return true;
    }
    case Script_op::double_press:
      // No release follows, so the script can go on with a drag and release the button on a later
      // line.
      result = taken(view.double_click(c.x, c.y, c.value));
      return true;
    case Script_op::wheel:
      result = taken(view.wheel(c.x, c.y, static_cast<short>(c.value)));
      return true;
    case Script_op::hover:
      result = hover_text(view, c.x, c.y);
      return true;
    default:
      return false;
  }
}

bool Script_runner::run_key(const Script_command& c, std::string& result) {
  Viewer_view& view = current();
  const auto character = static_cast<unsigned char>(c.value);
  switch (c.op) {
    case Script_op::key:
      result = taken(view.key(c.x, character));
      return true;
    case Script_op::key_down:
      result = taken(view.key_down(c.x, character));
      return true;
    case Script_op::key_up:
      result = taken(view.key_up(c.x, character));
      return true;
    case Script_op::type: {
      int count = 0;
      for (const char ch : c.text) {
        // The cast keeps bytes above 127 from turning negative where char is signed. Each byte
        // counts as one key, and the view repaints after each, as later keys may depend on what
        // earlier ones changed.
        count += view.key(qk_key::character, static_cast<unsigned char>(ch)) != 0 ? 1 : 0;
        view.process_updates();
      }
      result = std::to_string(count) + " of " + std::to_string(c.text.size()) + " keys taken";
      return true;
    }
    case Script_op::hold:
    case Script_op::let_go: {
      const bool down = c.op == Script_op::hold;
      // held_m is the record of what to release later: from 1 (Shift), hold Ctrl gives 3, and
      // letting go of Shift leaves 2. The key state is set before the overlay hears of the key, so
      // a handler that asks for it gets the new state.
      held_m = down ? held_m | c.modifiers : held_m & ~c.modifiers;
      hold(c.modifiers, down);
      // The overlay gets the modifier key's own press or release.
      if (const QK_KEY code = modifier_key_code(c.modifiers); code != 0)
        result = taken(down ? view.key_down(code, 0) : view.key_up(code, 0));
      return true;
    }
    default:
      return false;
  }
}

// Commands of the view itself: its images, its tiles, its group, and the
// pipeline commands, which the views of its group follow.
bool Script_runner::run_view_command(const Script_command& c, std::string& result) {
  Viewer_view& view = current();
  // The command is made twice: one is applied here and destroyed at the end of this block, the
  // other is given up with release() to the view's sync operations, which then have to free it.
  if (std::unique_ptr<Pipe_modifier> command = pipeline_command(c)) {
    view.apply_pipe_modifier(command.get(), view.get_active_image());
    Pipe_modifier* handed = pipeline_command(c).release();
    view.add_sync_operation(handed);
    return true;
  }
  switch (c.op) {
    case Script_op::mode:
      view.set_interaction_mode(c.x);
      break;
    case Script_op::tiles:
      view.set_tile_layout(c.x, c.y);
      break;
    case Script_op::slice:
    case Script_op::next:
    case Script_op::previous: {
      const int first = c.op == Script_op::slice  ? c.x - 1
                        : c.op == Script_op::next ? view.get_first_image() + 1
                                                  : view.get_first_image() - 1;
      // A slice line counts from 1 and the view from 0: slice 5 asks for 4. The report reads the
      // index back, so it tells where the view ended up, not what was asked.
      view.set_first_image(first);
      result = "image " + std::to_string(view.get_first_image() + 1) + " of " +
               std::to_string(view.get_n_images());
      break;
    }
    case Script_op::sync:
      view.set_sync_group(c.x);
      break;
    case Script_op::info_level:
      send_display_level(view, c.x);
      break;
    case Script_op::info:
      view.set_hiding_image_info(c.x);
      break;
    default:
      return false;
  }
  view.schedule_update(0);
  return true;
}

bool Script_runner::run_command(const std::string& source, const Script_command& c,
                                std::string& result, std::string& error) {
  // `why` may be `error` itself: the new text is built whole before it is assigned, so the old
  // text ends up behind the source and line.
  const auto fail = [&](const std::string& why) {
    error = where(source, c) + ": " + why;
    return false;
  };
  if (is_pointer_event(c.op)) {
    std::string why;
    // Tested before any modifier is pressed, so this early return leaves none down.
    if (!inside_view(c, why)) return fail(why);
  }
  // Modifiers named on the line are held for that line alone.
  const int extra =
      c.op == Script_op::hold || c.op == Script_op::let_go ? 0 : c.modifiers & ~held_m;
  // Leaves out what a hold line already holds: with Shift held (1) and both Shift and Ctrl named
  // (3), extra is 2, so only Ctrl goes up afterwards. From here on failures set done and break
  // instead of returning, to reach the release at the end.
  hold(extra, true);
  bool done = true;
  switch (c.op) {
    case Script_op::tool: {
      if (run_view_tool(c, result)) break;
      const QK_Overlay* overlay = current().create_overlay(c.text);
      if (overlay == nullptr) {
        done = fail("tool \"" + c.text + "\" cannot be made (no image shown?)");
        break;
      }
      result = "overlay " + std::to_string(overlay->get_id());
      break;
    }
    case Script_op::save:
      // The stores have to be filled from the overlays first, since the file is written from the
      // stores. All views are saved, but the count below is the current view's alone.
      save_all();
      if (!save_records_file(records_path_m, error)) {
        done = fail(error);
        break;
      }
      result = std::to_string(current().get_record_store().size()) + " record(s) stored";
      if (views_m.size() > 1) result += " in view " + std::to_string(current_m + 1);
      break;
    case Script_op::reload:
      if (!reload(result, error)) done = fail(error);
      break;
    case Script_op::undo:
    case Script_op::redo:
      result = step_history(c.op == Script_op::undo);
      break;
    case Script_op::print:
      break;
    case Script_op::plugin:
    case Script_op::plugins: {
      std::string why;
      if (!run_plugin_command(current(), c, result, why)) done = fail(why);
      break;
    }
    case Script_op::view:
      current_m = static_cast<std::size_t>(c.x - 1);
      break;
    case Script_op::localizer:
    case Script_op::navigation:
    case Script_op::scout:
      if (!run_reference_command(views_m, current(), c, error)) done = fail(error);
      break;
    default:
      // Pointer and key commands go to the view even when no image is shown; what remains needs
      // the active image's pipeline.
      if (run_pointer(c, result) || run_key(c, result)) break;
      if (current().get_pipeline(current().get_active_image()) == nullptr) {
        done = fail("no image is shown");
        break;
      }
      run_view_command(c, result);
      break;
  }
  hold(extra, false);
  return done;
}

// A view tool becomes the view's tool, and the view goes into its mode;
// another overlay made by `tool` ends the tool's mode, so that presses work
// on the overlays again.
bool Script_runner::run_view_tool(const Script_command& c, std::string& result) {
  Viewer_view& view = current();
  const std::optional<int> mode = view_tool_mode(c.text);
  if (!mode) {
    // Only a view tool in use has its mode ended; a mode set by a mode line without one stays.
    if (view.get_view_tool() != nullptr) view.set_interaction_mode(0);
    return false;
  }
  view.set_view_tool(make_overlay(c.text, &view, view.get_tool_config(c.text)));
  view.set_interaction_mode(*mode);
  result = "view tool, mode " + std::string(interaction_mode_name(*mode));
  return true;
}

void Script_runner::save_all() {
  for (Viewer_view* view : views_m) {
    view->save_records();
    view->update();
  }
}

// One store per view in the order of views_m, which restore_from uses too, so a store's position
// ties it to its view. The pointers lead into the views and last no longer than they do.
std::vector<const Record_store*> Script_runner::record_stores() const {
  std::vector<const Record_store*> stores;
  for (Viewer_view* view : views_m) stores.push_back(&view->get_record_store());
  return stores;
}

bool Script_runner::save_records_file(const std::string& path, std::string& error) const {
  return save_view_records(record_stores(), path, error);
}

bool Script_runner::reload(std::string& result, std::string& error) {
  std::error_code ignored;
  if (!std::filesystem::exists(records_path_m, ignored)) {
    error = "nothing to reload: no save ran before";
    return false;
  }
  return restore_from(records_path_m, result, error);
}

bool Script_runner::restore_from(const std::string& path, std::string& result, std::string& error) {
  // Everything is read into fresh stores first, so a file that fails to load leaves the views as
  // they were. The vector has its full size before pointers into it are taken and must not grow
  // after that.
  std::vector<Record_store> loaded(views_m.size());
  std::vector<Record_store*> stores;
  for (Record_store& store : loaded) stores.push_back(&store);
  if (!load_view_records(path, stores, error)) return false;
  int restored = 0;
  std::vector<std::string> problems;
  for (std::size_t v = 0; v < views_m.size(); ++v) {
    Viewer_view& view = *views_m[v];
    // The store is replaced before the loop because the overlays are made again from it. The old
    // overlays of an image are discarded before its records are restored, so the two sets do not
    // mix. Records with problems add their text to the result, but the restore still succeeds.
    view.get_record_store() = std::move(loaded[v]);
    for (int image = 0; image < view.get_n_images(); ++image) {
      view.discard_overlays(image);
      restored += view.restore_records(image, &problems);
    }
    // What was reloaded is not a change to undo.
    view.reset_undo_history();
  }
  result = std::to_string(restored) + " overlay(s) restored";
  for (const std::string& problem : problems) result += "; " + problem;
  return true;
}

std::string Script_runner::step_history(bool back) {
  Viewer_view& view = current();
  const int image = view.get_active_image();
  // Steps the active image only. The counts below are read after the step, and the image number
  // told is the index from 0, unlike the one a slice line reports.
  if (!(back ? view.undo(image) : view.redo(image)))
    return back ? "nothing to undo" : "nothing to redo";
  const Undo_history& history = view.get_undo_history();
  return std::string(back ? "undone" : "redone") + " on image " + std::to_string(image) + " (" +
         std::to_string(history.undo_count(image)) + " to undo, " +
         std::to_string(history.redo_count(image)) + " to redo)";
}

std::string Script_runner::view_prefix(std::size_t view) const {
  return views_m.size() > 1 ? "view " + std::to_string(view + 1) + " " : std::string();
}

void Script_runner::print_records() const {
  for (std::size_t v = 0; v < views_m.size(); ++v) {
    const Record_store& store = views_m[v]->get_record_store();
    for (const int image : store.get_image_indexes()) {
      for (const Pipe_overlay* record : store.get_records(image)) {
        out_m << "  " << view_prefix(v) << "image " << image << " record " << record->get_id()
              << ":";
        for (const auto& [key, value] : record->entries())
          out_m << ' ' << key << '=' << printable(value);
        out_m << '\n';
      }
    }
  }
}

void Script_runner::print_results() const {
  for (std::size_t v = 0; v < views_m.size(); ++v) {
    const Record_store& store = views_m[v]->get_record_store();
    for (const int image : store.get_image_indexes()) {
      for (const Pipe_overlay* record : store.get_records(image)) {
        const char* res = record->get_value("res");
        // Records without a result text are passed over; a missing type alone is shown as "?".
        if (res == nullptr) continue;
        const char* type = record->get_value("type");
        out_m << "  result: " << (type != nullptr ? type : "?") << " (" << view_prefix(v)
              << "image " << image << ", record " << record->get_id()
              << "): " << windows1252_to_utf8(res) << '\n';
      }
    }
  }
}
