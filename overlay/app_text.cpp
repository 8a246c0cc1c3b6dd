/*
 * Wraps two application services so that a missing application is harmless: text comes back
 * unlocalised, and a configuration value is written only once its key is found.
 */
#include "overlay/app_text.h"

#include "host/application.h"
#include "host/tagparse.h"

std::string localize_text(const Application* app, const std::string& text) {
  return app != nullptr ? app->localize(text) : text;
}

bool read_config_int(const Application* app, std::string_view key, int& value) {
  if (app == nullptr) return false;
  const char* text = app->get_config_value(std::string(key), 0);
  if (text == nullptr) return false;
  value = str2int(text);
  return true;
}
