// What the reference host knows of the view tools: the interaction mode in
// which each acts (the view offers a press to its tool first while in that
// mode), the modes' names in scripts, and the virtual-3D table it gives
// images taken around the patient (rotational X-ray, tomosynthesis): the
// positioner angles of every image of the stack.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

class Image;
class Viewer_stack;

// The interaction modes the tools act in.
namespace interaction_mode {
inline constexpr int pan = 1;
inline constexpr int zoom = 2;
inline constexpr int walk = 3;
inline constexpr int virtual_3d = 4;
inline constexpr int window_level = 5;
}  // namespace interaction_mode

// The mode a view tool of registered type `type` acts in, or nothing for an
// overlay that is not a view tool.
std::optional<int> view_tool_mode(std::string_view type);

// A mode by its script name ("pan", "zoom", "walk", "virtual_3d",
// "window_level"), or nothing.
std::optional<int> interaction_mode_named(std::string_view name);
// The script name of a mode, or "" for a mode without one.
std::string_view interaction_mode_name(int mode);

// The virtual-3D table of the image `current` of `images`: the number of
// images, `current`, then each image's Positioner Primary Angle (0018,1510)
// and Positioner Secondary Angle (0018,1511) in degrees. Empty unless there
// are at least two images and every one gives both angles as numbers.
std::vector<float> positioner_angle_table(const std::vector<const Image*>& images, int current);

// Gives every image of the stack the stack's table (one table shared by
// all), or none when the images do not make one.
void assign_virtual_3d_tables(const Viewer_stack& stack);
