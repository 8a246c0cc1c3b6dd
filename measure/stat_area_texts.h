// The statistics lines of the region and circle labels. Every word passes
// through Application::localize when there is an application.
#pragma once

#include <string>

class Application;

// printf into a string (any length).
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "Mean: <mean>, Deviation: <deviation>" ("%s %-.0f, %s %-.0f").
std::string mean_deviation_text(const Application* app, double mean, double deviation);
// The regions' "Min/Max: <min>/<max>" line: "%s/%s %-.0f/%-.0f\n" with the
// words "Min" and "Max:".
std::string region_min_max_text(const Application* app, double min, double max);
// The circle's: "%s/%s: %-.0f/%-.0f\n" with the words "Min" and "Max".
std::string circle_min_max_text(const Application* app, double min, double max);
