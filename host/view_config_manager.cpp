/*
 * Provides the default manager, which the global pointer designates from startup.
 */
#include "host/view_config_manager.h"

namespace {
View_config_manager built_in_manager;
}  // namespace

View_config_manager* view_config_manager_g = &built_in_manager;
