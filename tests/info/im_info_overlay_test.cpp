// The information text: the modality's blocks, where the lines go, display
// levels, hiding, and the dynamic lines that redraw alone on the surface's
// dynamic-update message, from any thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "overlay/display_level_message.h"
#include "tests/info/im_info_test_host.h"

namespace {

// The name line and the window line of the upper left corner.
const char* const patient_and_window = R"(
<Modality_switch>[8,60,CS]</Modality_switch>
<default>
  <UL><Elements>
    <1><Format>[pn,,,^,$(2) $(1)]</Format><Data><pn>[10,10,PN]</pn></Data></1>
    <2><Format>W: [w,%.0f] C: [c,%.0f]</Format>
       <Data><w>%window_width</w><c>%window_center</c></Data></2>
  </Elements></UL>
</default>)";

// The logged texts that come from `where`.
std::vector<std::string> lines_from(const Log_capture& log, const std::string& where) {
  std::vector<std::string> out;
  // Searching backwards from position 0 can match at the start alone, so this is a prefix test: a
  // text that mentions `where` further on is not taken.
  for (const std::string& line : log.texts())
    if (line.rfind(where, 0) == 0) out.push_back(line);
  return out;
}

// Medium text on a 512 x 512 pane: size 15, ascent 11, descent 3, gap 4.
constexpr const char* upper_clip = "clip 0,0 511,255";

class Info_text : public Im_info_fixture {
 protected:
  // The name is stored with its parts separated by "^". The format's "$(2) $(1)" puts the second
  // part first, so "DOE^JOHN" is shown as "JOHN DOE". The window values are what the dynamic line
  // prints until a test changes them.
  Info_text() {
    image.set(0x10, 0x10, {"DOE^JOHN"});
    pipe.state_m.window_center_m = 40.0;
    pipe.state_m.window_width_m = 400.0;
  }
};

// A full layout puts the static name line into the retained list twice, first as a black shadow
// one pixel right and down, then in white. The window line is absent there, but its room is kept:
// the dynamic baseline is 15 + 18 = 33, where 18 is ascent 11 + descent 3 + gap 4.
TEST_F(Info_text, FullLayoutDrawsStaticLinesAndKeepsRoomForTheDynamicOne) {
  make(patient_and_window);
  lay_out();
  EXPECT_EQ(
      display.retained(),
      (std::vector<std::string>{"add_string 3,16 \"JOHN DOE\" helvetica 15 0 m0 o0 #000000 w1 s0 " +
                                    std::string(upper_clip),
                                "add_string 2,15 \"JOHN DOE\" helvetica 15 0 m0 o0 #FFFFFF w1 s0 " +
                                    std::string(upper_clip)}));
  EXPECT_TRUE(display.immediate().empty());

  // Clearing first lets the next check compare the whole call sequence of the dynamic update, so a
  // redrawn name line or a clip that is not reset would show up.
  display.clear();
  send_dynamics();
  // Only the window line, immediately, on its own line of the block.
  EXPECT_EQ(display.calls(),
            (std::vector<std::string>{
                "set_clip_rect 0,0 511,255", "set_color #000000",
                "draw_string 3,34 \"W: 400 C: 40\" helvetica 15 0 m0 o0", "set_color #FFFFFF",
                "draw_string 2,33 \"W: 400 C: 40\" helvetica 15 0 m0 o0", "reset_clip"}));
}

TEST_F(Info_text, TheDynamicLineFollowsTheWindow) {
  make(patient_and_window);
  lay_out();
  for (const auto& [center, width, text] : std::vector<std::tuple<double, double, std::string>>{
           {40, 400, "W: 400 C: 40"}, {-600, 1500, "W: 1500 C: -600"}}) {
    pipe.state_m.window_center_m = center;
    pipe.state_m.window_width_m = width;
    // The refresh empties the immediate list but leaves the retained one. Without it the second
    // round would find the texts of both rounds, and the name line checked after the loop shows
    // that the static text outlives it.
    display.refresh();
    send_dynamics();
    EXPECT_EQ(texts(display.immediate()), std::vector<std::string>{text});
  }
  EXPECT_EQ(texts(display.retained()), std::vector<std::string>{"JOHN DOE"});
}

// One modality value with the section it must select. An empty `logged` means that creation must
// log nothing at all; otherwise it is the message after the "Im_info_overlay::create - " prefix.
struct Modality_case {
  std::string name;
  std::vector<std::string> modality;  // the image's (0008,0060), none when empty
  std::string shown;
  std::string logged;
};

class Info_modality : public Im_info_fixture,
                      public ::testing::WithParamInterface<Modality_case> {};

TEST_P(Info_modality, ChoosesTheSectionOrFallsBackToDefault) {
  const Modality_case& c = GetParam();
  // The fixture supplies a modality of its own, so it is removed first. Otherwise the case with an
  // empty list would run with that value instead of with no attribute.
  image.attributes_m.erase(make_dicom_tag(0x8, 0x60));
  if (!c.modality.empty()) image.set(0x8, 0x60, c.modality);
  // The capture has to exist before make(), because the messages under test are logged while the
  // overlay is created.
  Log_capture log;
  make(R"(<Modality_switch>[8,60,CS]</Modality_switch>
          <CT><UL><Elements><1><Format>ct line</Format></1></Elements></UL></CT>
          <default><UL><Elements><1><Format>default line</Format></1></Elements></UL></default>)");
  lay_out();
  EXPECT_EQ(texts(display.retained()), std::vector<std::string>{c.shown});
  const std::vector<std::string> lines = log.texts();
  if (c.logged.empty()) {
    EXPECT_TRUE(lines.empty());
  } else {
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Im_info_overlay::create - " + c.logged);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Info_modality,
    ::testing::Values(Modality_case{"own_section", {"CT"}, "ct line", ""},
                      Modality_case{"no_section",
                                    {"XA"},
                                    "default line",
                                    "No specific data for modality XA, using default"},
                      Modality_case{"no_modality",
                                    {},
                                    "default line",
                                    "No modality info in file, using \"default\""}),
    [](const ::testing::TestParamInfo<Modality_case>& info) { return info.param.name; });

TEST_F(Info_text, WithoutSwitchOrSectionNothingIsShown) {
  for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
           {"<default><UL><Elements><1><Format>x</Format></1></Elements></UL></default>",
            "WARNING - No modality switch definition found"},
           {"<Modality_switch>[8,60,CS]</Modality_switch><CT></CT>",
            "WARNING - No modality information found."}}) {
    Log_capture log;
    make(text);
    // Both configurations share one display, so it is emptied before each layout; the check that
    // follows must see this round's texts alone.
    display.clear();
    lay_out();
    EXPECT_TRUE(texts(display.retained()).empty());
    const std::vector<std::string> lines = log.texts();
    // Just the last message is compared, so others may be logged before it while the overlay looks
    // for a section.
    EXPECT_EQ(lines.back(), "Im_info_overlay::create - " + message);
  }
}

// Elements are read as 1, 2, 3 and so on until a number is absent, so "four" under key 4 is never
// reached. In a lower block the first element is the lowest line: 255 - 7 = 248 counted from the
// top of the 256-high region, then 248 - 18 = 230 for "two". Grey 200 is C8; 300 is 12C in
// hexadecimal, and its low byte gives 2C.
TEST_F(Info_text, LinesAreNumberedWithoutGapsAndBottomBlocksGrowUpwards) {
  make(R"(<Modality_switch>[8,60,CS]</Modality_switch><default>
      <LR><Alignment>right</Alignment><Grey_level>200</Grey_level><Elements>
        <1><Format>one</Format></1><2><Format>two</Format><Grey_level>300</Grey_level></2>
        <4><Format>four</Format></4></Elements></LR></default>)");
  lay_out();
  // The first line sits gap + descent above the region's bottom edge; the
  // grey of a line is taken by its low byte.
  EXPECT_EQ(
      display.retained(),
      (std::vector<std::string>{
          "add_string 511,249 \"one\" helvetica 15 0 m2 o0 #000000 w1 s0 clip 0,256 511,511",
          "add_string 510,248 \"one\" helvetica 15 0 m2 o0 #C8C8C8 w1 s0 clip 0,256 511,511",
          "add_string 511,231 \"two\" helvetica 15 0 m2 o0 #000000 w1 s0 clip 0,256 511,511",
          "add_string 510,230 \"two\" helvetica 15 0 m2 o0 #2C2C2C w1 s0 clip 0,256 511,511"}));
}

// A level-7 line between two others, and a sync-group line.
const char* const levelled = R"(
<Modality_switch>[8,60,CS]</Modality_switch>
<default>
  <Default_display_level>5</Default_display_level>
  <UL><Elements>
    <1><Format>first</Format></1>
    <2><Format>[s]</Format><Data><s>%sync_group</s></Data></2>
    <3><Format>detail</Format><Level>7</Level></3>
    <4><Format>last</Format></4>
  </Elements></UL>
</default>)";

// Positions of the retained texts (shadows left out).
std::vector<std::string> positions(const std::vector<std::string>& list) {
  std::vector<std::string> out;
  for (const std::string& item : list) {
    // Shadows are recognised by their black colour. A line whose own grey is 0 would be dropped as
    // well, so configurations used with this helper need lighter text.
    if (item.find("#000000") != std::string::npos) continue;
    // The position is the word between the first two spaces and the text runs from the first quote
    // to the last, so `add_string 2,15 "first" helvetica ...` becomes `2,15 "first"`.
    const std::size_t at = item.find(' ') + 1;
    out.push_back(item.substr(at, item.find(' ', at) - at) + " " +
                  item.substr(item.find('"'), item.rfind('"') - item.find('"') + 1));
  }
  return out;
}

// At level 5 the level-7 line and the empty sync-group line are skipped without leaving a gap, so
// "last" follows "first" directly at 15 + 18 = 33. With level 7 and a sync group all four lines
// count, and the baselines become 15, 33, 51 and 69.
TEST_F(Info_text, HigherLevelAndEmptySyncLinesTakeNoRoomUntilTheLevelRises) {
  make(levelled);
  lay_out();
  EXPECT_EQ(positions(display.retained()),
            (std::vector<std::string>{"2,15 \"first\"", "2,33 \"last\""}));

  // The message carries a pointer to this local object. The new global level and the single update
  // request to the view are both checked right after send(), so the overlay has to handle the
  // message before send() returns.
  Display_level level(7);
  Message message(display_level_message_name, &level);
  app.router_m.send(&message);
  EXPECT_EQ(global_display_level.get_or(-1), 7);
  EXPECT_EQ(view.updates_m, std::vector<int>{0});
  view.sync_group_m = 2;
  display.clear();
  lay_out();
  EXPECT_EQ(positions(display.retained()),
            (std::vector<std::string>{"2,15 \"first\"", "2,51 \"detail\"", "2,69 \"last\""}));
  // The sync-group line follows the view state: it keeps its room in the
  // retained layout and is drawn by the dynamic update.
  send_dynamics();
  EXPECT_EQ(positions(display.immediate()), std::vector<std::string>{"2,33 \"Sync group: 2\""});
}

// The same message may carry the level as text. Surrounding blanks are ignored and 42 is limited
// to 10. The cases share one global level and run in order, so "x" starts from the 10 that "42"
// left behind.
TEST_F(Info_text, TheLevelArrivesPackedAsTextToo) {
  make(levelled);
  for (const auto& [packed, expected] :
       std::vector<std::pair<std::string, int>>{{"8", 8}, {" 3 ", 3}, {"42", 10}, {"x", 10}}) {
    Message message(display_level_message_name, packed);
    app.router_m.send(&message);
    EXPECT_EQ(global_display_level.get_or(-1), expected) << packed;
  }
}

// A global level of 10 would normally let the level-7 "detail" line through. Its absence shows
// that the display set's fixed level takes precedence over the global one.
TEST_F(Info_text, AFixedLevelDisplaySetShowsOnlyLevelZeroLines) {
  container.display_set_m = &display_set;
  display_set.fixed_level_m = 1;
  make(levelled);
  global_display_level.set(10);
  lay_out();
  EXPECT_EQ(texts(display.retained()), (std::vector<std::string>{"first", "last"}));
}

TEST_F(Info_text, HiddenInformationDrawsNothingNotEvenTheDynamicLines) {
  make(patient_and_window);
  // The first layout, made while the text is still visible, subscribes the overlay to this
  // surface. Without it the later dynamic message would have no receiver and the test would pass
  // without exercising the hiding.
  lay_out();
  view.hiding_m = 1;
  display.clear();
  lay_out();
  send_dynamics();
  EXPECT_TRUE(display.calls().empty());
}

TEST_F(Info_text, DuringCineTheDynamicLinesWaitUnlessTheViewAllowsUpdates) {
  make(patient_and_window);
  lay_out();
  view.cine_m = 1;
  send_dynamics();
  EXPECT_TRUE(display.immediate().empty());
  view.update_in_cine_m = 1;
  send_dynamics();
  EXPECT_EQ(texts(display.immediate()), std::vector<std::string>{"W: 400 C: 40"});
}

// Before the first layout there is no surface and so no message name. A repeated layout on the
// same surface must not add a second subscription, a layout on another surface moves it, and
// destroying the overlay removes both the dynamics and the level subscription.
TEST_F(Info_text, TheDynamicsSubscriptionFollowsTheSurface) {
  make(patient_and_window);
  EXPECT_EQ(overlay->get_dynamics_message(), "");
  lay_out();
  const std::string first = dynamics_message_name(&display);
  EXPECT_EQ(overlay->get_dynamics_message(), first);
  lay_out();
  EXPECT_EQ(app.router_m.subscriber_count(first), 1);
  Recording_display other(pane, pane);
  lay_out(&other);
  EXPECT_EQ(app.router_m.subscriber_count(first), 0);
  EXPECT_EQ(app.router_m.subscriber_count(dynamics_message_name(&other)), 1);
  overlay.reset();
  EXPECT_EQ(app.router_m.subscriber_count(dynamics_message_name(&other)), 0);
  EXPECT_EQ(app.router_m.subscriber_count(display_level_message_name), 0);
}

TEST(Dynamics_message_name, CarriesThePointersWholeWidth) {
  EXPECT_EQ(dynamics_message_name(std::uintptr_t{1}), "image_update_dynamics_1");
  EXPECT_EQ(dynamics_message_name(UINTPTR_MAX),
            "image_update_dynamics_" + std::to_string(UINTPTR_MAX));
  // Shifting by 32 is defined only where the type is wider than 32 bits, hence the guard. Cut to
  // 32 bits, both values would be 4096 and two surfaces would share one message name.
  if (sizeof(std::uintptr_t) > 4) {
    // Identities that agree in their low 32 bits still differ.
    const std::uintptr_t low = 0x1000;
    const std::uintptr_t high = low + (std::uintptr_t{1} << 32);
    EXPECT_NE(dynamics_message_name(low), dynamics_message_name(high));
  }
}

TEST_F(Info_text, AnUpdateFromAnotherThreadIsDrawnOnTheSurfacesThread) {
  make(patient_and_window);
  lay_out();
  display.clear();
  std::thread router_thread([this] { send_dynamics(); });
  // Joining before the checks means that the display and the view are read when no other thread
  // can be touching them.
  router_thread.join();
  // Nothing touched the surface from the other thread; a layout was asked for.
  EXPECT_TRUE(display.calls().empty());
  EXPECT_EQ(view.updates_m, std::vector<int>{0});
  lay_out();
  EXPECT_EQ(texts(display.immediate()), std::vector<std::string>{"W: 400 C: 40"});
  // The second layout starts from an empty display, so any text found after it could only come
  // from a request that was kept instead of being used up by the first.
  display.clear();
  lay_out();
  EXPECT_TRUE(display.immediate().empty());  // delivered once
}

// One thread floods the overlay with dynamic and level messages while this one lays out, measures
// and finally destroys it. A deadlock shows up as a hang. Nothing between starting and joining the
// thread may leave the test early, since destroying a thread that is still joinable ends the
// program.
TEST_F(Info_text, UpdatesFromAnotherThreadNeitherDrawThereNorBlockLayoutOrDestruction) {
  make(patient_and_window);
  Recording_display other(pane, pane);
  lay_out();
  std::atomic<bool> stop{false};
  std::thread router_thread([&] {
    while (!stop) {
      send_dynamics(&display);
      send_dynamics(&other);
      Display_level level(10);
      Message message(display_level_message_name, &level);
      app.router_m.send(&message);
    }
  });
  // Alternating between the two surfaces makes each layout after the first move the subscription,
  // so subscribing and unsubscribing keep crossing with deliveries.
  for (int i = 0; i < 200; ++i) {
    Recording_display& surface = i % 2 != 0 ? other : display;
    lay_out(&surface);
    int top = 0, bottom = 0, left = 0, right = 0;
    overlay->get_size_info(&surface, 0, 0, pane, pane, top, bottom, left, right);
  }
  overlay.reset();  // unsubscribes while the other thread may be delivering
  stop = true;
  router_thread.join();
  // Whatever the other thread asked for was drawn here, by a layout.
  for (const std::string& text : texts(display.immediate())) EXPECT_EQ(text, "W: 400 C: 40");
}

TEST_F(Info_text, ARefusedPrintfPartIsLoggedOnceAndShowsNothing) {
  Log_capture log;
  std::string hundred;
  // One value is passed for the whole part, so a hundred conversions would make printf read
  // arguments that were never given. Such a part has to be refused before it is formatted.
  for (int i = 0; i < 100; ++i) hundred += "%f";
  make(R"(<Modality_switch>[8,60,CS]</Modality_switch><default><UL><Elements>
      <1><Format>W: [w,%n]|C: [c,%s]|H: [c,)" +
       hundred + R"(]</Format>
         <Data><w>%window_width</w><c>%window_center</c></Data></1>
      </Elements></UL></default>)");
  // Two rounds are drawn without clearing in between, so the immediate list holds the line twice
  // while the log must still hold one error for each of the three parts. The literal text around a
  // refused part stays.
  lay_out();
  send_dynamics();
  lay_out(&display);
  send_dynamics();
  EXPECT_EQ(texts(display.immediate()), (std::vector<std::string>{"W: |C: |H: ", "W: |C: |H: "}));
  const std::vector<std::string> lines = lines_from(log, "Info_element");
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.rfind("Info_element::fetch_and_format - ERROR - Configuration error: ", 0), 0u)
        << line;
  }
  EXPECT_NE(lines[0].find("\"%n\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("\"%s\""), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("more than one conversion"), std::string::npos) << lines[2];
}

// The first element has no format and gives an empty text, which is still added to the retained
// list, unlike an empty sync-group line. In the third, the first name source has no value in the
// image, so the second one supplies "DOE^JOHN". Absent attributes log nothing from Info_element;
// the missing format does.
TEST_F(Info_text, MissingFormatAndMissingAttributesGiveEmptyLines) {
  Log_capture log;
  make(R"(<Modality_switch>[8,60,CS]</Modality_switch><default><UL><Elements>
      <1><Data></Data></1>
      <2><Format>ID: [id]</Format><Data><id>[10,20,LO]</id></Data></2>
      <3><Format>Name: [pn,,,^,$(2) $(1)]</Format><Data><pn><1>[10,1001,PN]</1><2>[10,10,PN]</2></pn></Data></3>
      </Elements></UL></default>)");
  lay_out();
  EXPECT_EQ(texts(display.retained()), (std::vector<std::string>{"", "ID: ", "Name: JOHN DOE"}));
  EXPECT_EQ(lines_from(log, "Info_element"),
            std::vector<std::string>{"Info_element::get_string - WARNING - Missing format string"});
}

}  // namespace
