// The application's services as overlays use them, with the application
// possibly absent: localised texts and integer configuration keys.
#pragma once

#include <string>
#include <string_view>

class Application;

// Application::localize(text), or the text as it is without an application.
std::string localize_text(const Application* app, const std::string& text);

// The application configuration key as a decimal integer (atoi-like,
// saturating); false, with `value` unchanged, when the application or the
// key is missing.
bool read_config_int(const Application* app, std::string_view key, int& value);
