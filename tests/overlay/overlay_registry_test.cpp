/*
 * Checks the registry that maps a type string to a factory for overlays. The macro at file scope
 * registers First_probe, and the tests then make it by its string, try to replace it and ask for
 * strings that were not registered. Nothing here undoes a registration, so what one test adds is
 * still there for the next, and the added strings carry the registry_test_ prefix to keep clear of
 * others.
 */
#include "overlay/overlay_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/overlay/probe_overlay.h"
#include "tests/support/test_host.h"

namespace {

// Two classes stored under types of this test only, told apart by their keys.
class First_probe : public Probe_overlay {
 public:
  First_probe(Image_view* view, Tagparse* config) : Probe_overlay(view, config) {
    keys_m = {{"type", "first"}};
  }
};

class Second_probe : public Probe_overlay {
 public:
  Second_probe(Image_view* view, Tagparse* config) : Probe_overlay(view, config) {
    keys_m = {{"type", "second"}};
  }
};

}  // namespace

QK_REGISTER_OVERLAY("registry_test_first", First_probe);

namespace {

TEST(Overlay_registry, MakesTheRegisteredClassWithViewAndConfig) {
  Test_host host;
  Tagparse* config = nullptr;
  auto overlay = make_overlay("registry_test_first", &host.view, config);
  ASSERT_NE(overlay, nullptr);
  // The cast proves which class was made; a non-null pointer alone would also fit Second_probe.
  auto* probe = dynamic_cast<First_probe*>(overlay.get());
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->get_view(), &host.view);
  EXPECT_EQ(probe->app_m, &host.app);
}

TEST(Overlay_registry, RegisteringTwiceKeepsTheFirst) {
  EXPECT_TRUE(is_registered_overlay_type("registry_test_first"));
  // The refusal shows in the return value, and the cast below shows that the factory of
  // First_probe is still the one in place.
  EXPECT_FALSE(register_overlay_type("registry_test_first", &construct_overlay<Second_probe>));
  auto overlay = make_overlay("registry_test_first", nullptr, nullptr);
  EXPECT_NE(dynamic_cast<First_probe*>(overlay.get()), nullptr);
}

TEST(Overlay_registry, UnknownTypeGivesNull) {
  EXPECT_EQ(make_overlay("registry_test_unknown", nullptr, nullptr), nullptr);
  EXPECT_EQ(make_overlay("", nullptr, nullptr), nullptr);
  // The trailing blank makes this a different string: types are matched exactly, without trimming.
  EXPECT_EQ(make_overlay("registry_test_first ", nullptr, nullptr), nullptr);
  EXPECT_FALSE(is_registered_overlay_type("registry_test_unknown"));
}

TEST(Overlay_registry, ANullFactoryIsRefused) {
  EXPECT_FALSE(register_overlay_type("registry_test_null", nullptr));
  EXPECT_FALSE(is_registered_overlay_type("registry_test_null"));
  EXPECT_EQ(make_overlay("registry_test_null", nullptr, nullptr), nullptr);
}

TEST(Overlay_registry, ListsTheTypesSorted) {
  // This string has to be new to the registry, because registering a known one returns false.
  ASSERT_TRUE(register_overlay_type("registry_test_a", &construct_overlay<Second_probe>));
  const auto types = registered_overlay_types();
  EXPECT_TRUE(std::is_sorted(types.begin(), types.end()));
  EXPECT_NE(std::find(types.begin(), types.end(), "registry_test_a"), types.end());
  EXPECT_NE(std::find(types.begin(), types.end(), "registry_test_first"), types.end());
}

}  // namespace
