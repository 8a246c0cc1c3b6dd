/*
 * Turns window events into script commands, so that a session at the window can be replayed as a
 * script. The loop in run() gathers waiting events into a batch, handle() passes each to its
 * handler, and the handlers build commands for run(Script_command), which sends them to the
 * session's runner and records those that succeed. After each batch the views, the tool strip and
 * the help are drawn into one Cairo picture and shown. Closing goes through may_close(), which
 * compares the record stores with the copies last saved; the recorded script and the screenshot
 * are written after the loop ends.
 */
#include "apps/overlay_viewer/window_session.h"

#include <algorithm>
#include <iomanip>
#include <iostream>

#include "apps/overlay_viewer/viewer_session.h"
#include "overlay/overlay.h"
#include "viewer/output_files.h"
#include "viewer/png_writer.h"
#include "viewer/script_keys.h"
#include "viewer/text_encoding.h"
#include "viewer/view_records.h"
#include "viewer/viewer_tools.h"
#include "viewer/viewer_view.h"

namespace {

using Clock = std::chrono::steady_clock;

// Zero means "not a modifier", which key_down() and key_up() use as their test.
int modifier_of(Window_key key) {
  switch (key) {
    case Window_key::shift:
      return modifier_shift;
    case Window_key::ctrl:
      return modifier_ctrl;
    case Window_key::alt:
      return modifier_alt;
    default:
      return 0;
  }
}

// The script's name of a key without a character of its own.
const char* script_key_name(Window_key key) {
  switch (key) {
    case Window_key::delete_key:
      return "delete";
    case Window_key::backspace:
      return "backspace";
    case Window_key::enter:
      return "enter";
    case Window_key::tab:
      return "tab";
    case Window_key::escape:
      return "escape";
    case Window_key::left:
      return "left";
    case Window_key::right:
      return "right";
    case Window_key::up:
      return "up";
    case Window_key::down:
      return "down";
    case Window_key::home:
      return "home";
    case Window_key::end:
      return "end";
    default:
      return nullptr;
  }
}

// The same layout as Window_event::buttons: buttons 1, 2 and 3 give 1, 2 and 4. Numbers outside 1
// to 16 give 0, which press() and release() ignore.
int button_bit(int button) { return button >= 1 && button <= 16 ? 1 << (button - 1) : 0; }

// Takes an unsigned char so that characters above 127 stay positive: byte 0xE9 becomes 233, where
// a signed char could give -23.
Script_command character_key(unsigned char character) {
  Script_command command;
  command.op = Script_op::key;
  command.x = qk_key::character;
  command.value = character;
  return command;
}

// What `value` holds depends on `op`: the button for a press or release, the mask of held buttons
// for a drag, the scaled notches for the wheel, and 0 for a move.
Script_command pointer_command(Script_op op, int x, int y, int value) {
  Script_command command;
  command.op = op;
  command.x = x;
  command.y = y;
  command.value = value;
  return command;
}

}  // namespace

// The session's runner must exist by now, and records that should count as already saved must be
// in its stores.
Window_session::Window_session(Viewer_session& session, Window_backend& window, std::ostream& log,
                               File_io& io)
    : session_m(session),
      window_m(window),
      log_m(log),
      io_m(io),
      width_m(session.options().width),
      views_height_m(session.options().height),
      strip_m(session.options().width),
      tool_m(&window_tools().front()) {
  picture_m = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_m, window_height());
  // Copies, not pointers: unsaved() later compares the live stores with this state.
  for (const Record_store* store : session_m.runner().record_stores()) saved_m.push_back(*store);
  status_m = "F1: the keys and tools";
}

Window_session::~Window_session() { cairo_surface_destroy(picture_m); }

// Builds the command line that brings a replay to the same start, then the recorded commands.
// Options left empty, and a layout of 1x1, are not written.
std::string Window_session::script_text() const {
  const Viewer_options& o = session_m.options();
  std::string run = "overlay-viewer render THIS --size " + std::to_string(o.width) + "x" +
                    std::to_string(o.height);
  if (o.layout_rows != 1 || o.layout_columns != 1)
    run += " --layout " + std::to_string(o.layout_rows) + "x" + std::to_string(o.layout_columns);
  for (const Image_source& source : o.sources)
    for (const std::string& path : source.paths)
      run += (source.kind == Image_source::Kind::series ? " --series " : " --image ") + path;
  if (o.sources.empty())
    run += " --builtin-view " + o.builtin.laterality + ":" + o.builtin.position + ":" +
           o.builtin.orientation;
  // `--restore` names the file that write_outputs() writes beside the script, not the file the
  // records first came from.
  for (const auto& [option, value] : {std::pair{"--config", o.config},
                                      {"--catalog", o.catalog},
                                      {"--user", o.user},
                                      {"--cad", o.cad},
                                      {"--restore", start_records_path_m}})
    if (!value.empty()) run += std::string(" ") + option + " " + value;
  // These are the two header lines that run(Script_command) allows for in its numbering; another
  // line here means changing the 3 there.
  std::string text = "# Recorded by overlay-viewer view; replay it with\n# run: " + run + "\n";
  for (const std::string& line : lines_m) text += line + "\n";
  return text;
}

// Runs one command and records it only if it succeeded, so the script holds no line that failed
// here. On failure the error becomes the status text and `result` is left untouched.
bool Window_session::run(Script_command command, std::string* result) {
  // Line numbers of the recorded script, after its two lines of header.
  command.line = static_cast<int>(lines_m.size()) + 3;
  std::string said;
  std::string error;
  if (!session_m.runner().run_line("window", command, said, error)) {
    status_m = error;
    return false;
  }
  lines_m.push_back(describe(command));
  if (result != nullptr) *result = said;
  return true;
}

bool Window_session::run_word(Script_op op, const std::string& text) {
  Script_command command;
  command.op = op;
  command.text = text;
  return run(command);
}

Viewer_view& Window_session::current_view() {
  return session_m.grid().view(static_cast<int>(session_m.runner().current_view()));
}

// The right and lower edges are exclusive, so neighbouring views never share a pixel: a view at x
// 0 with width 400 ends at 399. A point in no view, such as one on the strip, gives -1.
int Window_session::view_at(int x, int y) const {
  View_grid& grid = session_m.grid();
  for (int v = 0; v < grid.size(); ++v) {
    int vx = 0, vy = 0, w = 0, h = 0;
    grid.area(v, vx, vy, w, h);
    if (x >= vx && y >= vy && x < vx + w && y < vy + h) return v;
  }
  return -1;
}

// Changes window pixels into the view's own, in place. For a view at x 400 with width 400, 850
// becomes 450, and with `clamp` 399, the last column.
void Window_session::to_view(int view, int& x, int& y, bool clamp) const {
  int vx = 0, vy = 0, w = 0, h = 0;
  session_m.grid().area(view, vx, vy, w, h);
  x -= vx;
  y -= vy;
  if (clamp) {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
  }
}

// Pointer commands carry no view and go to the current one, so this must run before them. Nothing
// is run or recorded when the view is already current.
void Window_session::make_current(int view) {
  if (static_cast<std::size_t>(view) == session_m.runner().current_view()) return;
  Script_command command;
  command.op = Script_op::view;
  // Views count from 1 in the script and from 0 in the grid.
  command.x = view + 1;
  if (run(command)) follow_tool_in_view();
}

// The tool is chosen once for the window, but each view has its own mode. This brings the current
// view into line, and runs a command only where the two differ, so the script gains no needless
// lines.
void Window_session::follow_tool_in_view() {
  Viewer_view& view = current_view();
  const int mode = view.get_modified_interaction_mode();
  if (tool_m->view_tool) {
    if (view.get_view_tool() == nullptr || view_tool_mode(tool_m->type) != mode)
      run_word(Script_op::tool, tool_m->type);
  } else if (view.get_view_tool() != nullptr && mode != 0) {
    // Presses go to the overlays again.
    Script_command command;
    command.op = Script_op::mode;
    command.x = 0;
    run(command);
  }
}

// Keeps a pointer to the tool, which must therefore outlive the session. The status is set first,
// so that an error from the command that follows replaces it.
void Window_session::choose(const Window_tool& tool) {
  tool_m = &tool;
  status_m = std::string("Tool: ") + tool.label;
  follow_tool_in_view();
}

void Window_session::press(const Window_event& event) {
  // A press between two requests to close makes the next one warn again.
  asked_to_close_m = false;
  if (event.y >= views_height_m) {
    if (const Window_tool* tool = strip_m.tool_at(event.x, event.y - views_height_m)) choose(*tool);
    return;
  }
  const int view = view_at(event.x, event.y);
  if (view < 0 || button_bit(event.button) == 0) return;
  // First the view, then the coordinates and the press, since these are meant for the view under
  // the pointer.
  make_current(view);
  int x = event.x;
  int y = event.y;
  to_view(view, x, y, false);
  // Noted before the press is run, so that the release is sent even if the press fails.
  buttons_m |= button_bit(event.button);
  // The first press of a double click has already gone as an ordinary one. A third quick press has
  // a count of 3 and also goes as a double press.
  if (event.clicks >= 2) {
    run(pointer_command(Script_op::double_press, x, y, event.button));
    return;
  }
  const Script_command command = pointer_command(Script_op::press, x, y, event.button);
  std::string result;
  if (!run(command, &result)) return;
  // A press that nothing took makes a new overlay of the chosen tool there.
  const bool draws = *tool_m->type != '\0' && !tool_m->view_tool;
  // The same press is run again once the tool command has succeeded, so the new overlay starts at
  // that very point. The script then holds press, tool, press.
  if (result != "taken" && draws && event.button == 1 && run_word(Script_op::tool, tool_m->type))
    run(command);
}

// Goes to the current view, where the press made it, with the point clamped to the view's edge if
// the pointer has left it.
void Window_session::release(const Window_event& event) {
  const int bit = button_bit(event.button);
  if ((buttons_m & bit) == 0) return;  // its press was not in a view
  buttons_m &= ~bit;
  int x = event.x;
  int y = event.y;
  to_view(static_cast<int>(session_m.runner().current_view()), x, y, true);
  run(pointer_command(Script_op::release, x, y, event.button));
}

void Window_session::motion(const Window_event& event) {
  const int view = static_cast<int>(session_m.runner().current_view());
  int x = event.x;
  int y = event.y;
  if (buttons_m != 0) {
    // A drag stays with the view it began in, at its edge when outside.
    to_view(view, x, y, true);
    // Sends the buttons whose press was in a view rather than those the event reports, so a drag
    // begun on the strip never reaches a view.
    run(pointer_command(Script_op::drag, x, y, buttons_m));
  } else if (view_at(event.x, event.y) == view) {
    // Without a button held, only movement over the current view is passed on; crossing another
    // view does not make it current.
    to_view(view, x, y, false);
    run(pointer_command(Script_op::move, x, y, 0));
  }
}

void Window_session::wheel(const Window_event& event) {
  const int view = view_at(event.x, event.y);
  // Scrolling sideways arrives with a wheel of 0 and is dropped.
  if (view < 0 || event.wheel == 0) return;
  make_current(view);
  int x = event.x;
  int y = event.y;
  to_view(view, x, y, false);
  constexpr int notch = 120;
  // Three notches give 360. The limit of 273 keeps the product at 32760 or less, within a signed
  // 16-bit value; 274 would give 32880.
  run(pointer_command(Script_op::wheel, x, y, std::clamp(event.wheel, -273, 273) * notch));
}

// Tries the uses of a key in order: modifier, help, Ctrl shortcut, typing, tool shortcut, and last
// a key command for the runner. The order decides who gets a key that several could use.
void Window_session::key_down(const Window_event& event) {
  if (const int bit = modifier_of(event.key); bit != 0) {
    // A held key repeats, and left and right share one bit; neither may produce a second `hold`.
    if (event.repeat || (held_m & bit) != 0) return;
    held_m |= bit;
    Script_command command;
    command.op = Script_op::hold;
    command.modifiers = bit;
    run(command);
    return;
  }
  // Help belongs to the window alone, so it is switched without a command and does not show up in
  // the script.
  if (event.key == Window_key::f1) {
    help_m = !help_m;
    return;
  }
  // Escape closes the help first; only without it does the key reach the runner.
  if (event.key == Window_key::escape && help_m) {
    help_m = false;
    return;
  }
  asked_to_close_m = false;
  Script_command command;
  command.op = Script_op::key;
  if (event.key == Window_key::character) {
    const char c = event.character;
    if ((held_m & modifier_ctrl) != 0) {
      switch (c) {
        case 'z':
          // The key's character stays lower-case with shift held, so redo by Ctrl+Shift+Z also
          // arrives as 'z'.
          run_word((held_m & modifier_shift) != 0 ? Script_op::redo : Script_op::undo);
          return;
        case 'y':
          run_word(Script_op::redo);
          return;
        case 's':
          save();
          return;
        case 'q':
          closing_m = may_close();
          return;
        default:
          break;
      }
    }
    // Shift alone still counts as plain. Other Ctrl and Alt combinations skip typing and tool
    // shortcuts and go on as key commands.
    const bool plain = (held_m & (modifier_ctrl | modifier_alt)) == 0;
    QK_Overlay* active = current_view().get_active_overlay();
    // Typing into an overlay comes as text (with the keyboard's layout).
    if (plain && active != nullptr && active->need_all_keys() != 0) return;
    if (plain) {
      // Tool shortcuts are taken before the overlays see the key, which is why an overlay that
      // needs all keys is asked about first.
      if (const Window_tool* tool = window_tool_for_key(c)) {
        choose(*tool);
        return;
      }
    }
    run(character_key(static_cast<unsigned char>(c)));
    return;
  }
  // Looked up by the script's own names, so that a key at the window and the same key in a script
  // give the same code. A key without a name does nothing.
  const char* name = script_key_name(event.key);
  const Script_key* key = name != nullptr ? script_key_by_name(name) : nullptr;
  if (key == nullptr) return;
  command.x = key->code;
  command.value = key->character;
  run(command);
}

// Only modifiers have a command for their release. The held bit is checked so that each `let_go`
// answers a `hold` sent earlier.
void Window_session::key_up(const Window_event& event) {
  const int bit = modifier_of(event.key);
  if (bit == 0 || (held_m & bit) == 0) return;
  held_m &= ~bit;
  Script_command command;
  command.op = Script_op::let_go;
  command.modifiers = bit;
  run(command);
}

// The counterpart of the early return in key_down(): the same conditions decide that a key is
// typed here and not sent there, so no character arrives twice.
void Window_session::text(const Window_event& event) {
  QK_Overlay* active = current_view().get_active_overlay();
  if ((held_m & (modifier_ctrl | modifier_alt)) != 0 || active == nullptr ||
      active->need_all_keys() == 0)
    return;
  std::string bytes;
  std::string why;
  // The overlays get one Windows-1252 byte per key command: the two UTF-8 bytes C3 A9 of "é"
  // become the single byte E9. If the conversion fails, none of the text is typed.
  if (!utf8_to_windows1252(event.text, bytes, why)) {
    status_m = "cannot type it: " + why;
    return;
  }
  for (const char c : bytes) run(character_key(static_cast<unsigned char>(c)));
}

bool Window_session::handle(const Window_event& event) {
  switch (event.kind) {
    case Window_event::Kind::closed:
      closing_m = may_close();
      break;
    case Window_event::Kind::press:
      press(event);
      break;
    case Window_event::Kind::release:
      release(event);
      break;
    case Window_event::Kind::motion:
      motion(event);
      break;
    case Window_event::Kind::wheel:
      wheel(event);
      break;
    case Window_event::Kind::key_down:
      key_down(event);
      break;
    case Window_event::Kind::key_up:
      key_up(event);
      break;
    case Window_event::Kind::text:
      text(event);
      break;
    // Nothing to do here, because run() draws after every batch anyway.
    case Window_event::Kind::exposed:
      break;
  }
  // False tells run() to drop the rest of its batch.
  return !closing_m;
}

// The inputs are protected before the output is added, so that a records path naming one of them
// is refused. The commit happens only if adding succeeded.
bool Window_session::write_records(std::string& error) {
  Script_runner& runner = session_m.runner();
  Output_set outputs(io_m);
  protect_inputs(session_m.options(), outputs);
  return outputs.add(
             session_m.options().records,
             [&runner](Output_stream& stream, std::string& why) {
               return write_view_records(runner.record_stores(), stream, why);
             },
             error) &&
         outputs.commit(error);
}

bool Window_session::save() {
  // Runs even without a records file, so the save is part of the recorded script either way.
  run_word(Script_op::save);
  const std::string& path = session_m.options().records;
  if (path.empty()) {
    status_m = "No records file to save to: start the viewer with --records FILE";
    return false;
  }
  std::string error;
  if (!write_records(error)) {
    status_m = "Saving failed: " + error + " (the records file is as it was)";
    return false;
  }
  // The saved state moves on only after the file is written; after a failure the changes still
  // count as unsaved.
  saved_m.clear();
  std::size_t count = 0;
  for (const Record_store* store : session_m.runner().record_stores()) {
    saved_m.push_back(*store);
    count += store->size();
  }
  status_m = "Saved " + std::to_string(count) + " record(s) to " + path;
  return true;
}

bool Window_session::unsaved() {
  // As leaving the images, the views store their overlays first.
  Script_runner& runner = session_m.runner();
  // Called on the runner directly, so this check leaves no line in the script.
  runner.save_all();
  const std::vector<const Record_store*> stores = runner.record_stores();
  // Compared view by view; a store with no saved copy counts as changed.
  for (std::size_t v = 0; v < stores.size(); ++v)
    if (v >= saved_m.size() || !stores[v]->same_records(saved_m[v])) return true;
  return false;
}

bool Window_session::may_close() {
  if (!unsaved()) return true;
  const std::string& path = session_m.options().records;
  // Each close tries to save; the second one in a row quits all the same,
  // the user having been told that the changes cannot be saved.
  if (!path.empty() && save()) return true;
  if (asked_to_close_m) return true;
  // With a records file, save() has just put its reason for failing into the status, so the hint
  // is added to it instead of replacing it.
  if (path.empty())
    status_m =
        "Unsaved changes and no records file (--records FILE): close again to quit "
        "without them";
  else
    status_m += "; close again to quit without saving";
  asked_to_close_m = true;
  return false;
}

void Window_session::draw(cairo_t* cr) {
  View_grid& grid = session_m.grid();
  // SOURCE copies each view's pixels over the old ones without blending. The strip and the help
  // need OVER again, so it is set back after the loop.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  for (int v = 0; v < grid.size(); ++v) {
    int x = 0, y = 0, w = 0, h = 0;
    grid.area(v, x, y, w, h);
    cairo_set_source_surface(cr, grid.display(v).render(), x, y);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
  }
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  strip_m.draw(cr, views_height_m, *tool_m, status_m);
  if (help_m) draw_text_panel(cr, 12, 12, window_help_lines(*tool_m));
}

// Draws the whole picture each time; finding out what changed is left to the window. Cairo needs
// the flush before its pixels are read directly.
bool Window_session::present(std::string& error) {
  cairo_t* cr = cairo_create(picture_m);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(picture_m);
  return window_m.present(cairo_image_surface_get_data(picture_m), width_m, window_height(),
                          cairo_image_surface_get_stride(picture_m), error);
}

// `start` is when the first event came and `handled` when the batch was done. With these at 0 and
// 4 ms and the picture shown at 6, the frame took 6 ms: views 4, window 2.
void Window_session::note_frame(Clock::time_point start, Clock::time_point handled,
                                std::size_t events) {
  const auto ms = [](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  };
  const Clock::time_point shown = Clock::now();
  frame_ms_m.push_back(ms(shown - start));
  if (session_m.options().verbosity >= 2)
    log_m << "frame " << frame_ms_m.size() << ": " << std::fixed << std::setprecision(2)
          << frame_ms_m.back() << " ms (views " << ms(handled - start) << " ms, window "
          << ms(shown - handled) << " ms), " << events << " event(s)\n";
}

// Adds everything that was asked for to one set and commits once at the end, so a failure while
// adding leaves all of it uncommitted.
bool Window_session::write_outputs() {
  const Viewer_options& o = session_m.options();
  Output_set outputs;
  protect_inputs(o, outputs);
  std::string error;
  const auto add_text = [&](const std::string& path, const std::string& text) {
    // An empty path means the output was not asked for, which counts as success.
    return path.empty() ||
           outputs.add(
               path, [&text](Output_stream& out, std::string&) { return out.write(text); }, error);
  };
  std::vector<std::uint8_t> shot;
  const auto add_screenshot = [&] {
    if (o.screenshot.empty()) return true;
    // What the window shows of the views, without the help over them.
    help_m = false;
    // The help has to be off before this present(), since the pixels are read back from the
    // window. Only the rows of the views are read, without the strip.
    return present(error) && window_m.read_pixels(0, 0, width_m, views_height_m, shot, error) &&
           outputs.add(
               o.screenshot,
               [&](Output_stream& out, std::string& why) {
                 return write_png(out, shot.data(), width_m, views_height_m, width_m * 4, why);
               },
               error);
  };
  // The writers refer to this text and to `shot` instead of copying them, so both are declared
  // where they outlive the commit.
  const std::string script = script_text();
  if (add_screenshot() && add_text(o.record_script, script) &&
      add_text(start_records_path_m, start_records_m) && outputs.commit(error))
    return true;
  std::cerr << "overlay-viewer: " << error << "\n";
  return false;
}

// Does something only when there are records to start from and a script is being recorded. For a
// script "a.txt" they go to "a.txt.start-records", which script_text() then names.
void Window_session::set_start_records(std::string text) {
  const std::string& script = session_m.options().record_script;
  if (text.empty() || script.empty()) return;
  start_records_m = std::move(text);
  start_records_path_m = script + ".start-records";
}

int Window_session::run() {
  std::string error;
  if (!window_m.open("overlay-viewer", width_m, window_height(), error) || !present(error)) {
    std::cerr << "overlay-viewer: " << error << "\n";
    return 1;
  }
  // Motion events in a row with the same buttons: the last one stands for
  // them, so that a frame follows the pointer instead of lagging behind it.
  constexpr std::size_t most_events_a_frame = 1000;
  while (!closing_m) {
    Window_event event;
    // After 250 ms without an event the loop just goes round again, and nothing is redrawn.
    if (!window_m.next_event(event, 250)) continue;
    const Clock::time_point start = Clock::now();
    std::vector<Window_event> batch{event};
    // Motion, motion, press, motion becomes motion, press, motion: merging never crosses another
    // event, so the order holds. A merged motion does not lengthen the batch; the limit counts
    // kept events and makes sure a steady stream of them still gets a frame.
    while (batch.size() < most_events_a_frame && window_m.next_event(event, 0)) {
      Window_event& last = batch.back();
      if (event.kind == Window_event::Kind::motion && last.kind == Window_event::Kind::motion &&
          event.buttons == last.buttons)
        last = event;
      else
        batch.push_back(event);
    }
    for (const Window_event& e : batch)
      if (!handle(e)) break;
    const Clock::time_point handled = Clock::now();
    if (!present(error)) {
      std::cerr << "overlay-viewer: " << error << "\n";
      return 1;
    }
    note_frame(start, handled, batch.size());
  }
  if (session_m.options().verbosity >= 2 && !frame_ms_m.empty()) {
    // Sorts a copy, leaving the frames in their order. With 200 frames the median is entry 100 and
    // the 95th percentile entry 190; with a single frame both are entry 0.
    std::vector<double> sorted = frame_ms_m;
    std::sort(sorted.begin(), sorted.end());
    log_m << "frames: " << sorted.size() << ", median " << sorted[sorted.size() / 2]
          << " ms, 95th percentile " << sorted[sorted.size() * 95 / 100] << " ms, longest "
          << sorted.back() << " ms\n";
  }
  // The exit status is 0 only if the outputs were written as well.
  return write_outputs() ? 0 : 1;
}
