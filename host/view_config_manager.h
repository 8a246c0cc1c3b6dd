// View-wide settings of the workstation that tools read from the host's
// global manager. Defaults: no setting.
#pragma once

class View_config_manager {
 public:
  virtual ~View_config_manager() = default;
  // How the window/level tool maps pointer motion: 1 to 7 swap and mirror
  // the two axes; any other value leaves them.
  virtual int get_wl_overlay_config() const { return 0; }
};

// The host's manager; never null (a host may point it at its own).
extern View_config_manager* view_config_manager_g;
