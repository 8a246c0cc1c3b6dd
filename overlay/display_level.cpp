/*
 * Defines the one shared level; constant initialisation makes it absent before dynamic
 * initialisers run.
 */
#include "overlay/display_level.h"

Shared_display_level global_display_level;
