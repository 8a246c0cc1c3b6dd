// The script commands of plug-ins: `plugin N` chooses the plug-in of menu
// entry N on the view's active image; `plugins on|off` makes the
// workstation's plug-ins available or not (as if they were not installed).
#pragma once

#include <string>

struct Script_command;
class Viewer_view;

// False with `why` when the view offers no plug-ins or the menu has no
// such entry.
bool run_plugin_command(Viewer_view& view, const Script_command& command, std::string& result,
                        std::string& why);
