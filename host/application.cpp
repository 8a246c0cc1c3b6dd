/*
 * Holds the process-wide application pointer, which can be swapped atomically but is not owned,
 * and reads settings from the environment.
 */
#include "host/application.h"

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<Application*> the_application{nullptr};
}

Application* qk_get_app() { return the_application.load(); }
void qk_set_app(Application* app) { the_application = app; }

const char* qk_get_env(const char* name) {
  return name == nullptr ? nullptr : std::getenv(name);  // NOLINT(concurrency-mt-unsafe)
}
