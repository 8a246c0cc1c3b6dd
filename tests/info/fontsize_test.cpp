#include "info/fontsize.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/image_display.h"
#include "host/qk_log.h"
#include "host/tagparse.h"

namespace {

class Config_provider : public IImage_info_provider {
 public:
  // The values become children of one "Image_info" section. The tree is a member, so pointers
  // handed out by get_config_section are valid only while the provider lives.
  explicit Config_provider(const std::map<std::string, std::string>& values) {
    Tagparse* section = root_m.add_tag("Image_info");
    for (const auto& [key, value] : values) section->add_tag(key, value);
  }
  const Tagparse* get_config_section(const std::string& name) const override {
    return root_m.find_tag(name);
  }

 private:
  Tagparse root_m;
};

class Device_surface : public Image_display {
 public:
  // Clearing present_m imitates a display that cannot describe itself, which callers must treat as
  // ordinary resolution.
  const Device_info* get_device_info() override { return present_m ? &info_m : nullptr; }
  bool present_m = true;
  Device_info info_m;
};

// The limits are library-wide: every test starts and ends without them.
class Fontsize_test : public ::testing::Test {
 protected:
  void SetUp() override { clear_fontsize(); }
  void TearDown() override { clear_fontsize(); }
};

// Sizes are asked for by area in pixels, not by width or height.
constexpr int viewport_512 = 512 * 512;

TEST_F(Fontsize_test, SizeClassesWithDefaults) {
  // A null provider is allowed and selects the built-in limits, 6 to 40, with a scale factor of
  // 1.8.
  set_fontsize(nullptr);
  struct Case {
    const char* name;
    std::string size;
    int area;
    int highres;
    int expected;
  };
  // High resolution multiplies the limited size and drops the fraction: medium gives 12 * 1.8 =
  // 21.6, so 21, and large on a megapixel gives 23 * 1.8 = 41.4, so 41. The second result may pass
  // the maximum of 40 because the limit comes before the scale.
  const std::vector<Case> cases = {
      {"medium 512", "medium", viewport_512, 0, 12},
      {"small 512", "small", viewport_512, 0, 10},
      {"large 512", "large", viewport_512, 0, 13},
      {"unknown class is medium", "huge", viewport_512, 0, 12},
      {"class names are case-sensitive", "Small", viewport_512, 0, 12},
      {"large megapixel high resolution", "large", 1000000, 1, 41},
      {"medium high resolution", "medium", viewport_512, 1, 21},
      {"empty viewport raised to the minimum", "medium", 0, 0, 6},
      {"negative area is no viewport", "small", -5, 0, 6},
      {"huge viewport limited to the maximum", "large", 2147483647, 0, 40},
  };
  for (const Case& c : cases)
    EXPECT_EQ(get_fontsize(c.size, c.area, c.highres), c.expected) << c.name;
}

TEST_F(Fontsize_test, ConfiguredLimits) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> config;
    std::string size;
    int area;
    int highres;
    int expected;
  };
  // Unusable settings fall back one by one. A minimum of 50 above a maximum of 40 returns to 6,
  // which shows with an empty viewport. A maximum of 10 scales to 18, so the limit is not applied
  // again afterwards. A factor of 1e300 stops at the largest int instead of overflowing.
  const std::vector<Case> cases = {
      {"maximum caps large", {{"Max_fontsize", "11"}}, "large", viewport_512, 0, 11},
      {"minimum raises small", {{"Min_fontsize", "11"}}, "small", viewport_512, 0, 11},
      {"minimum above maximum falls back to 6",
       {{"Min_fontsize", "50"}, {"Max_fontsize", "40"}},
       "medium",
       0,
       0,
       6},
      {"negative maximum gives 40", {{"Max_fontsize", "-3"}}, "large", 2000000000, 0, 40},
      {"unreadable maximum gives 40", {{"Max_fontsize", "big"}}, "large", 2000000000, 0, 40},
      {"leading digits are read like sscanf",
       {{"Max_fontsize", " 9pt"}},
       "large",
       viewport_512,
       0,
       9},
      {"scale factor", {{"Highres_scale_factor", "2.5"}}, "medium", viewport_512, 1, 30},
      {"negative scale factor gives 1.8",
       {{"Highres_scale_factor", "-1"}},
       "medium",
       viewport_512,
       1,
       21},
      {"non-finite scale factor gives 1.8",
       {{"Highres_scale_factor", "nan"}},
       "medium",
       viewport_512,
       1,
       21},
      {"enormous scale factor saturates",
       {{"Highres_scale_factor", "1e300"}},
       "medium",
       viewport_512,
       1,
       2147483647},
      {"maximum applies before the scale", {{"Max_fontsize", "10"}}, "large", viewport_512, 1, 18},
  };
  for (const Case& c : cases) {
    // Without this, the first case's limits would stay in force, since later calls to set_fontsize
    // are ignored.
    clear_fontsize();
    Config_provider provider(c.config);
    set_fontsize(&provider);
    EXPECT_EQ(get_fontsize(c.size, c.area, c.highres), c.expected) << c.name;
  }
}

// The maxima 8 and 9 both lie below the default result of 13, so each answer tells which provider
// was read, if any.
TEST_F(Fontsize_test, ReadsConfigurationOnceUntilCleared) {
  Config_provider first(std::map<std::string, std::string>{{"Max_fontsize", "8"}});
  Config_provider second(std::map<std::string, std::string>{{"Max_fontsize", "9"}});
  set_fontsize(&first);
  set_fontsize(&second);  // already set: ignored
  EXPECT_EQ(get_fontsize("large", viewport_512, 0), 8);
  clear_fontsize();
  EXPECT_EQ(get_fontsize("large", viewport_512, 0), 13);  // defaults again
  set_fontsize(&second);
  EXPECT_EQ(get_fontsize("large", viewport_512, 0), 9);
}

// The limits are written under the host's trace lock: while another thread
// holds it, set_fontsize waits. (The check can only miss a fault on a very
// slow machine, never report a false one.)
TEST_F(Fontsize_test, WritesUnderTheTraceLock) {
  Config_provider provider(std::map<std::string, std::string>{{"Max_fontsize", "8"}});
  std::unique_lock<std::recursive_mutex> held(qk_trace_lock());
  // The async policy forces a separate thread. The lock is recursive, so a call made on this
  // thread would pass straight through and prove nothing.
  std::future<void> done = std::async(std::launch::async, [&] { set_fontsize(&provider); });
  EXPECT_EQ(done.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  // The lock must be released before the wait below, or the two threads would wait for each other
  // forever.
  held.unlock();
  done.wait();
  EXPECT_EQ(get_fontsize("large", viewport_512, 0), 8);
}

// A provider that does not override get_config_section must give the same size as a null provider,
// again 41.
TEST_F(Fontsize_test, ProviderWithoutSectionGivesDefaults) {
  IImage_info_provider empty;
  set_fontsize(&empty);
  EXPECT_EQ(get_fontsize("large", 1000000, 1), 41);
}

TEST_F(Fontsize_test, HighResolutionSurface) {
  set_fontsize(nullptr);
  struct Case {
    const char* name;
    bool present;
    int valid;
    std::vector<int> modes;
    int expected_highres;
  };
  // High resolution needs a device description, its valid flag and a second mode equal to 4. A 4
  // in first place does not count, and a single mode leaves no second one to look at.
  const std::vector<Case> cases = {
      {"valid, second mode 4", true, 1, {0, 4}, 1},
      {"second mode other than 4", true, 1, {4, 3}, 0},
      {"not valid", false, 0, {0, 4}, 0},
      {"invalid flag", true, 0, {0, 4}, 0},
      {"single mode", true, 1, {4}, 0},
      {"no description", false, 1, {0, 4}, 0},
  };
  for (const Case& c : cases) {
    Device_surface surface;
    surface.present_m = c.present;
    surface.info_m.valid_m = c.valid;
    surface.info_m.mode_count_m = static_cast<int>(c.modes.size());
    for (std::size_t i = 0; i < c.modes.size(); ++i) surface.info_m.modes_m[i] = c.modes[i];
    EXPECT_EQ(is_highres_display(&surface), c.expected_highres) << c.name;
    // This overload takes the resolution from the surface, so its answer must agree with the check
    // above: 21 when scaled, 12 when not.
    EXPECT_EQ(get_fontsize("medium", viewport_512, &surface), c.expected_highres ? 21 : 12)
        << c.name;
  }
  EXPECT_EQ(is_highres_display(nullptr), 0);
  EXPECT_EQ(get_fontsize("medium", viewport_512, static_cast<Image_display*>(nullptr)), 12);
}

}  // namespace
