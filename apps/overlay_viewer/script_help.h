// The script grammar (docs/script.md), built into the program for
// `overlay-viewer help script`.
#pragma once

const char* script_help_text();
