// The window of `overlay-viewer view` without a display: a scripted window
// hands it events and keeps what it shows. What the window does runs
// through the script runner and is recorded; the recording replayed gives
// the same picture and records; the records file is saved on request and on
// closing, never lost (a failed save keeps the previous file and asks).
#include "apps/overlay_viewer/window_session.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>

#include "apps/overlay_viewer/options.h"
#include "apps/overlay_viewer/render.h"
#include "apps/overlay_viewer/viewer_session.h"
#include "apps/overlay_viewer/window_tools.h"
#include "tests/viewer/viewer_test_support.h"
#include "viewer/interaction_script.h"

namespace {

// Keeps the last picture shown; reads the window back from it.
class Scripted_window : public Window_backend {
 public:
  // Served from the front by next_event. Tests that drive run() fill it first; those that call
  // handle() themselves leave it empty.
  std::deque<Window_event> events;

  bool open(const std::string&, int width, int height, std::string&) override {
    width_m = width;
    height_m = height;
    return true;
  }
  // Returns true in both cases. An empty queue gives a closed event on each further call, so a
  // window that refuses the first close is asked again instead of hanging the test.
  bool next_event(Window_event& event, int) override {
    if (events.empty()) {
      // A real window would wait; this one is closed at the end.
      event = Window_event();
      event.kind = Window_event::Kind::closed;
      return true;
    }
    event = events.front();
    events.pop_front();
    return true;
  }
  // Stores the picture without row padding. Rows are copied one at a time because the stride of
  // the source may differ from width * 4 bytes.
  bool present(const std::uint8_t* pixels, int width, int height, int stride,
               std::string&) override {
    shown_m.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    for (int y = 0; y < height; ++y)
      std::memcpy(&shown_m[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4],
                  pixels + static_cast<std::ptrdiff_t>(y) * stride,
                  static_cast<std::size_t>(width) * 4);
    return true;
  }
  // Cuts a rectangle out of the last picture presented. Rows are found with the width given to
  // open(), so present() must have come first with that same width, and the rectangle must lie
  // inside the picture. In a 320 wide window, x = 10 and y = 2 start at byte (2 * 320 + 10) * 4 =
  // 2600.
  bool read_pixels(int x, int y, int width, int height, std::vector<std::uint8_t>& pixels,
                   std::string&) override {
    pixels.clear();
    for (int row = y; row < y + height; ++row) {
      const auto start = shown_m.begin() + (static_cast<std::ptrdiff_t>(row) * width_m + x) * 4;
      pixels.insert(pixels.end(), start, start + static_cast<std::ptrdiff_t>(width) * 4);
    }
    return true;
  }
  int height() const { return height_m; }

 private:
  int width_m = 0;
  int height_m = 0;
  std::vector<std::uint8_t> shown_m;
};

// For a motion, button doubles as the mask of held buttons: 0 is a plain move and 1 a drag with
// the first button. Presses and releases leave buttons at 0.
Window_event pointer(Window_event::Kind kind, int x, int y, int button = 1, int clicks = 1) {
  Window_event event;
  event.kind = kind;
  event.x = x;
  event.y = y;
  event.button = button;
  event.buttons = kind == Window_event::Kind::motion ? button : 0;
  event.clicks = clicks;
  return event;
}

Window_event key(Window_event::Kind kind, Window_key which, char character = 0) {
  Window_event event;
  event.kind = kind;
  event.key = which;
  event.character = character;
  return event;
}

// Only the press carries the click count; the release keeps the default of 1. A double click is
// thus a press with clicks = 2, with no extra pair of events before it.
std::vector<Window_event> click(int x, int y, int clicks = 1) {
  return {pointer(Window_event::Kind::press, x, y, 1, clicks),
          pointer(Window_event::Kind::release, x, y)};
}

std::vector<Window_event> typed(char c) {
  return {key(Window_event::Kind::key_down, Window_key::character, c),
          key(Window_event::Kind::key_up, Window_key::character, c)};
}

// The letter's events carry no modifier mark. That Ctrl is held can be known only from the
// key_down before them and the key_up after them, so this order matters.
std::vector<Window_event> ctrl(char c) {
  std::vector<Window_event> events = {key(Window_event::Kind::key_down, Window_key::ctrl)};
  for (const Window_event& e : typed(c)) events.push_back(e);
  events.push_back(key(Window_event::Kind::key_up, Window_key::ctrl));
  return events;
}

// The calls that fail with ENOSPC once `failing` is set.
class Full_disk : public File_io {
 public:
  // May be switched in the middle of a test, to let an early step succeed and a later save fail,
  // or the reverse.
  bool failing = false;
  // Fails before a file is opened, so nothing is created or truncated by the failing call. The
  // errno value is what brings "No space left" into the status text that the failed save test
  // looks for.
  int open(const char* path, int flags, mode_t mode) override {
    if (failing) {
      errno = ENOSPC;
      return -1;
    }
    return File_io::open(path, flags, mode);
  }
};

// A window on the built-in image, 320 x 400, with a records file.
class Window_on_image : public ::testing::Test {
 protected:
  // The three output files go into the test's own directory. A test that needs other options
  // changes options_ before it builds its session.
  Window_on_image() {
    options_.command = Viewer_options::Command::view;
    options_.width = 320;
    options_.height = 400;
    options_.verbosity = 0;
    options_.records = dir_.file("records.txt");
    options_.record_script = dir_.file("window.script");
    options_.screenshot = dir_.file("window.png");
  }

  // Runs the window over the events (then it is closed); its exit status.
  int run(std::initializer_list<std::vector<Window_event>> events) {
    // Events are added to the queue, not put in place of what it holds, and all are queued before
    // the window starts.
    for (const auto& group : events)
      for (const Window_event& e : group) window_.events.push_back(e);
    session_ = std::make_unique<Viewer_session>(options_, quiet_);
    std::string error;
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns int.
    EXPECT_TRUE(session_->prepare(error)) << error;
    EXPECT_TRUE(session_->show("", error)) << error;
    window_session_ = std::make_unique<Window_session>(*session_, window_, log_, io_);
    return window_session_->run();
  }

  // Members are destroyed in reverse order. The window session therefore goes first, before the
  // viewer session, window, log and file layer it was built on, and the directory goes last. Keep
  // this order when adding members.
  Temp_dir dir_;
  Viewer_options options_;
  Null_stream quiet_;
  std::ostringstream log_;
  Full_disk io_;
  Scripted_window window_;
  std::unique_ptr<Viewer_session> session_;
  std::unique_ptr<Window_session> window_session_;
};

// One view, and two side by side (a press in the other view makes it the
// current one; the drawing tools follow it).
class Window_layouts : public Window_on_image, public ::testing::WithParamInterface<int> {};

TEST_P(Window_layouts, WhatTheWindowDidReplaysToTheSamePictureAndRecords) {
  const bool two_views = GetParam() == 2;
  // The parameter is the number of columns, so the same events run once on a single view and once
  // on two views.
  options_.layout_columns = GetParam();
  const auto move = [](int x, int y) {
    return std::vector{pointer(Window_event::Kind::motion, x, y, 0)};
  };
  // The distance takes two presses with a move between them. The region takes four corners and is
  // closed by a double press on the last one. Its corners at x = 150 and x = 220 lie on either
  // side of x = 160, the middle of the 320 wide window, which is what makes it cross both views in
  // the second layout.
  ASSERT_EQ(run({typed('d'),
                 click(40, 250),
                 move(70, 300),
                 click(100, 320),
                 typed('r'),
                 click(150, 150),
                 click(220, 150),
                 click(220, 220),
                 click(150, 220),
                 click(150, 220, 2),
                 typed('l'),
                 click(60, 60),
                 click(120, 90),
                 {key(Window_event::Kind::key_down, Window_key::shift)},
                 ctrl('z'),
                 {key(Window_event::Kind::key_up, Window_key::shift)},
                 ctrl('z'),
                 ctrl('s')}),
            0);
  // Ctrl+Z undid the line, Ctrl+Shift+Z made it again, Ctrl+Z undid it
  // once more; the distance and the region stay. (With two views the region
  // spans both, and what its presses make is the replay's to match.)
  const std::string records = file_text(options_.records);
  if (!two_views) {
    EXPECT_NE(records.find("measure_distance"), std::string::npos) << records;
    EXPECT_NE(records.find("measure_stat_area"), std::string::npos) << records;
    // The line was the last overlay drawn, and the plain Ctrl+Z comes before Ctrl+S, so the saved
    // records must not hold it.
    EXPECT_EQ(records.find("annotation_line"), std::string::npos) << records;
  }

  // Every recorded line reads back as the command it was written from.
  const std::string script = file_text(options_.record_script);
  Interaction_script parsed;
  std::string error;
  ASSERT_TRUE(parse_interaction_script(script, "window.script", parsed, error)) << error;
  std::istringstream lines(script);
  std::vector<std::string> commands;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] != '#') commands.push_back(line);
  // Must be an ASSERT: the loop below indexes both lists with the same i, and a shorter parsed
  // list would be read past its end. Comparing with describe() also requires the recorder to write
  // exactly the form that describe() gives.
  ASSERT_EQ(parsed.commands.size(), commands.size());
  for (std::size_t i = 0; i < commands.size(); ++i)
    EXPECT_EQ(describe(parsed.commands[i]), commands[i]);
  // The newline on both sides makes this a match of a whole line, so "undo" cannot be found inside
  // a longer command. It also means that a command on the very first line of the script would not
  // be found. The double press comes from click(150, 220, 2).
  for (const char* line :
       {"tool measure_distance", "double_press 150 220 1", "hold shift", "redo", "undo", "save"})
    EXPECT_NE(script.find(std::string("\n") + line + "\n"), std::string::npos) << line;

  // Size and columns must equal those of the recorded window, since the recorded positions and the
  // picture depend on them. The outputs get names of their own so that the window's files are
  // still there to compare with.
  Viewer_options replay;
  replay.script = options_.record_script;
  replay.width = options_.width;
  replay.layout_columns = options_.layout_columns;
  replay.height = options_.height;
  replay.verbosity = 0;
  replay.out = dir_.file("replay.png");
  replay.records = dir_.file("replay.txt");
  ASSERT_EQ(render_views(replay), 0);
  EXPECT_EQ(file_text(replay.records), records);
  // Compares the PNG files byte for byte, so the two ways of writing the picture must agree in
  // their encoding as well as in their pixels.
  EXPECT_EQ(file_text(replay.out), file_text(options_.screenshot));
}

INSTANTIATE_TEST_SUITE_P(Layouts, Window_layouts, ::testing::Values(1, 2));

// No Ctrl+S is sent: the queue runs dry after the click, the scripted window reports closed, and
// the save must come from that close.
TEST_F(Window_on_image, ClosingWithUnsavedChangesSavesThem) {
  ASSERT_EQ(run({typed('o'), click(100, 100)}), 0);
  EXPECT_NE(file_text(options_.records).find("annotation_point"), std::string::npos);
}

// Calls handle() directly instead of run(), because the status and the file have to be checked
// between events. handle() returns true while the window stays open and false once it may go.
TEST_F(Window_on_image, AFailedSaveIsToldKeepsThePreviousFileAndAsksBeforeClosing) {
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the next line reads it.
  std::ofstream(options_.records) << "<overlay_records>\n</overlay_records>\n";
  const std::string before = file_text(options_.records);
  window_.events = {};
  session_ = std::make_unique<Viewer_session>(options_, quiet_);
  std::string error;
  ASSERT_TRUE(session_->prepare(error) && session_->show("", error)) << error;
  Window_session window(*session_, window_, log_, io_);
  for (const auto& group : {typed('o'), click(100, 100)})
    for (const Window_event& e : group) EXPECT_TRUE(window.handle(e));
  // Set only after the point has been drawn, so there is an unsaved change when Ctrl+S arrives.
  io_.failing = true;
  for (const Window_event& e : ctrl('s')) EXPECT_TRUE(window.handle(e));
  EXPECT_NE(window.status().find("Saving failed"), std::string::npos) << window.status();
  EXPECT_NE(window.status().find("No space left"), std::string::npos) << window.status();
  EXPECT_EQ(file_text(options_.records), before);
  Window_event closed;
  closed.kind = Window_event::Kind::closed;
  EXPECT_TRUE(window.handle(closed)) << "the window stays open and asks";
  EXPECT_NE(window.status().find("close again to quit without saving"), std::string::npos)
      << window.status();
  // The refused close must not have touched the file either, not just the failed Ctrl+S.
  EXPECT_EQ(file_text(options_.records), before);
  // Saving works again: closing saves, and the window goes.
  io_.failing = false;
  // A second close may also quit without saving, so the false result alone proves little. The
  // check of the file that follows shows that the point was saved.
  EXPECT_FALSE(window.handle(closed));
  EXPECT_NE(file_text(options_.records).find("annotation_point"), std::string::npos);
}

// The drawn point is the unsaved change that makes the window ask. The first close gives true and
// puts the question in the status; the second, with no event between them, gives false.
TEST_F(Window_on_image, WithoutARecordsFileClosingAsksAndClosingAgainQuits) {
  options_.records.clear();
  session_ = std::make_unique<Viewer_session>(options_, quiet_);
  std::string error;
  ASSERT_TRUE(session_->prepare(error) && session_->show("", error)) << error;
  Window_session window(*session_, window_, log_, io_);
  for (const auto& group : {typed('o'), click(100, 100)})
    for (const Window_event& e : group) window.handle(e);
  Window_event closed;
  closed.kind = Window_event::Kind::closed;
  EXPECT_TRUE(window.handle(closed));
  EXPECT_NE(window.status().find("no records file"), std::string::npos) << window.status();
  // Any other action first would ask again; closing again quits.
  EXPECT_FALSE(window.handle(closed));
}

TEST_F(Window_on_image, ToolsComeFromKeysAndTheStripAndF1ShowsThem) {
  session_ = std::make_unique<Viewer_session>(options_, quiet_);
  std::string error;
  ASSERT_TRUE(session_->prepare(error) && session_->show("", error)) << error;
  Window_session window(*session_, window_, log_, io_);
  for (const Window_event& e : typed('g')) window.handle(e);
  EXPECT_STREQ(window.chosen_tool().type, "measure_angle");
  // The strip lies under the views: find the Zoom button on it.
  Tool_strip strip(options_.width);
  // -1 means not found. Both loops stop at the first hit, so this ends on the topmost matching row
  // and the leftmost matching pixel in it.
  int zx = -1;
  int zy = -1;
  for (int y = 0; y < strip.height() && zx < 0; ++y)
    for (int x = 0; x < options_.width && zx < 0; ++x)
      if (const Window_tool* tool = strip.tool_at(x, y); tool != nullptr && tool->key == 'z') {
        zx = x;
        zy = y;
      }
  // Stops the test here if the strip has no such button; otherwise a click at x = -1 would be
  // sent.
  ASSERT_GE(zx, 0);
  // tool_at() counts rows from the top of the strip while the window counts from the top of the
  // views. With views 400 high, row 5 of the strip is clicked at y = 405.
  for (const Window_event& e : click(zx, options_.height + zy)) window.handle(e);
  EXPECT_STREQ(window.chosen_tool().type, "zoom");
  EXPECT_NE(window.script_text().find("\ntool zoom\n"), std::string::npos) << "the view's own tool";
  // A press in the view now goes to the zoom tool, no overlay is made.
  for (const Window_event& e : click(100, 100)) window.handle(e);
  EXPECT_EQ(session_->grid().view(0).overlay_count(0), 0u);
  EXPECT_FALSE(window.help_shown());
  window.handle(key(Window_event::Kind::key_down, Window_key::f1));
  EXPECT_TRUE(window.help_shown());
  const std::vector<std::string> help = window_help_lines(window.chosen_tool());
  // The first help line follows the chosen tool, so this also shows that the click on the strip
  // reached the help text.
  EXPECT_EQ(help.front(), "Tool: Zoom (zoom)");
  window.handle(key(Window_event::Kind::key_down, Window_key::escape));
  EXPECT_FALSE(window.help_shown());
}

TEST(View_command_line, TakesTheWindowsOptionsAndRefusesRendersOwn) {
  struct Case {
    std::vector<const char*> words;
    const char* error;  // "" when it parses
  };
  const Case cases[] = {
      {{"view"}, ""},
      {{"view", "--records", "r.txt", "--record-script", "s.script", "--screenshot", "s.png",
        "--layout", "1x2", "--image", "a.dcm", "-v"},
       ""},
      {{"view", "--out", "x.png"}, "option --out belongs to \"render\""},
      {{"view", "s.script"}, "unexpected argument \"s.script\""},
      {{"render", "s.script", "--record-script", "t"},
       "option --record-script belongs to \"view\""},
      {{"render", "s.script", "--restore", "r.txt"}, ""},
  };
  for (const Case& c : cases) {
    // The parser expects the program name as the first word, as in main(), so it is put before the
    // words of the case.
    std::vector<const char*> argv = {"overlay-viewer"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    // Labels a failure with the second word, such as "--out", or with the command itself when it
    // stands alone.
    SCOPED_TRACE(c.words.size() > 1 ? c.words[1] : c.words[0]);
    Viewer_options options;
    std::string message;
    const Parse_outcome outcome =
        parse_viewer_options(static_cast<int>(argv.size()), argv.data(), options, message);
    if (*c.error == '\0') {
      EXPECT_EQ(outcome, Parse_outcome::run) << message;
    } else {
      EXPECT_EQ(outcome, Parse_outcome::failure);
      EXPECT_EQ(message, c.error);
    }
  }
  Viewer_options options;
  std::string message;
  const char* view[] = {"overlay-viewer", "view", "--records", "r.txt", "--screenshot", "s.png"};
  // The count 6 includes the program name and has to change together with the array.
  ASSERT_EQ(parse_viewer_options(6, view, options, message), Parse_outcome::run);
  EXPECT_EQ(options.command, Viewer_options::Command::view);
  EXPECT_EQ(options.records, "r.txt");
  EXPECT_EQ(options.screenshot, "s.png");
}

// A window started from records: they are shown, written beside the
// recorded script, and its replay restores them first.
TEST_F(Window_on_image, AWindowStartedFromRecordsReplaysFromThem) {
  // The first window gets its own records file and neither script nor screenshot, so what is
  // checked later under the paths of options_ comes from the second window.
  Viewer_options first = options_;
  first.records = dir_.file("start.txt");
  first.record_script.clear();
  first.screenshot.clear();
  {
    // The inner block ends the first window and its session before the second pair is built on the
    // same window_, log_ and io_.
    Viewer_session session(first, quiet_);
    std::string error;
    ASSERT_TRUE(session.prepare(error) && session.show("", error)) << error;
    Window_session window(session, window_, log_, io_);
    for (const auto& group : {typed('o'), click(100, 100)})
      for (const Window_event& e : group) window.handle(e);
    Window_event closed;
    closed.kind = Window_event::Kind::closed;
    ASSERT_FALSE(window.handle(closed));
  }
  const std::string start = file_text(first.records);
  ASSERT_NE(start.find("annotation_point"), std::string::npos);
  // The second window starts from the very file it saves to on closing. After that save the
  // starting state is no longer in it, which is why the text is kept in start and why the replay
  // needs a separate copy.
  std::ofstream(options_.records) << start;
  session_ = std::make_unique<Viewer_session>(options_, quiet_);
  std::string error;
  ASSERT_TRUE(session_->prepare(error) && session_->show(options_.records, error)) << error;
  EXPECT_EQ(session_->grid().view(0).overlay_count(0), 1u);
  Window_session window(*session_, window_, log_, io_);
  // Has to come before run(), which writes the script and, next to it, the copy of these records.
  window.set_start_records(start);
  // The queue is still empty here, since the first window was driven through handle(). After the
  // line is drawn, the closed event that follows makes the window save.
  for (const auto& group : {typed('l'), click(50, 300), click(150, 350)})
    window_.events.insert(window_.events.end(), group.begin(), group.end());
  ASSERT_EQ(window.run(), 0);
  const std::string script = file_text(options_.record_script);
  const std::string beside = options_.record_script + ".start-records";
  EXPECT_NE(script.find("--restore " + beside), std::string::npos) << script;
  EXPECT_EQ(file_text(beside), start);

  Viewer_options replay;
  replay.script = options_.record_script;
  replay.width = options_.width;
  replay.height = options_.height;
  replay.verbosity = 0;
  replay.restore = beside;
  replay.out = dir_.file("replay.png");
  replay.records = dir_.file("replay.txt");
  ASSERT_EQ(render_views(replay), 0);
  // The saved records hold the restored point and the new line, so a replay that skipped the
  // restore would differ here.
  EXPECT_EQ(file_text(replay.records), file_text(options_.records));
  EXPECT_EQ(file_text(replay.out), file_text(options_.screenshot));
}

}  // namespace
