#include "plugin/container_services.h"

#include "host/image_view.h"
#include "host/pipe_state.h"
#include "host/qk_log.h"
#include "plugin/plugin_overlay.h"
#include "tools/view_commands.h"

bool find_target(const Plugin_overlay* overlay, const char* where, Container_target& target) {
  target = {};
  target.pipe = overlay != nullptr ? overlay->get_pipe() : nullptr;
  if (target.pipe == nullptr) {
    qk_log(qk_log_level::error, where, "Failed to get image pipe.");
    return false;
  }
  target.view = overlay->get_view();
  if (target.view == nullptr) {
    qk_log(qk_log_level::error, where, "Failed to get the image view.");
    return false;
  }
  // The command goes to the image this overlay is on, never to whichever
  // image the view would choose for an unknown one.
  target.image_index = target.view->get_pipe_index(target.pipe);
  if (target.image_index < 0) {
    qk_log(qk_log_level::error, where, "Failed to get image pipe.");
    return false;
  }
  return true;
}

void apply_to_view(Image_view& view, std::unique_ptr<Pipe_modifier> command, int image_index) {
  apply_and_sync(view, std::move(command), image_index);
  view.schedule_update(0);
}
