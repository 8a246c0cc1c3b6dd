/*
 * Carries out the script's plug-in commands on a view that is a plug-in pane with a registry, and
 * refuses any other view. Switching availability goes to the registry; choosing by menu entry goes
 * to the pane, and the registry then supplies the name for the result text.
 */
#include "viewer/plugin_script.h"

#include "plugin/plugin_overlay.h"
#include "viewer/interaction_script.h"
#include "viewer/plugin_pane_view.h"
#include "viewer/plugin_registry.h"

bool run_plugin_command(Viewer_view& view, const Script_command& command, std::string& result,
                        std::string& why) {
  auto* pane = dynamic_cast<Plugin_pane_view*>(&view);
  Plugin_registry* registry = pane != nullptr ? pane->get_registry() : nullptr;
  if (registry == nullptr) {
    why = "this view offers no plug-ins (none are configured)";
    return false;
  }
  if (command.op == Script_op::plugins) {
    // Text other than "on" switches the plug-ins off.
    registry->set_available(command.text == "on");
    result = command.text == "on" ? "plug-ins available" : "plug-ins not available";
    return true;
  }
  const Plugin_overlay* overlay = pane->choose_plugin(command.x);
  if (overlay == nullptr) {
    why = "no plug-in has menu entry " + std::to_string(command.x) + " (or no image is shown)";
    return false;
  }
  const Plugin_registry::Entry* entry = registry->find_menu(command.x);
  result = "overlay " + std::to_string(overlay->get_id()) + " (" + entry->name + ")";
  return true;
}
