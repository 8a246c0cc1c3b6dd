// The application object: localisation, configuration and the message bus.
#pragma once

#include <string>

class Message_router;
class Tagparse;

class Application {
 public:
  virtual ~Application() = default;
  // The user-language form of a text shown to the user (identity by default).
  virtual std::string localize(const std::string& text) const { return text; }
  // The text of an application configuration key, or null when absent.
  virtual const char* get_config_value(const std::string& /*key*/, int /*flags*/ = 0) const {
    return nullptr;
  }
  // The whole application configuration (its top element), or null.
  virtual Tagparse* get_configuration() { return nullptr; }
  // The application's message bus, or null.
  virtual Message_router* get_message_router() { return nullptr; }
};

// The process's application (null until the host installs one).
Application* qk_get_app();
void qk_set_app(Application* app);

// A host setting (from the environment by default), or null when unset.
const char* qk_get_env(const char* name);
