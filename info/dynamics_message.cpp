/*
 * Builds a message name per surface from prefix, underscore and decimal identity.
 */
#include "info/dynamics_message.h"

std::string dynamics_message_name(std::uintptr_t surface_identity) {
  return std::string(dynamics_message_prefix) + "_" + std::to_string(surface_identity);
}
