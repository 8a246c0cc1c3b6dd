// Sends the library's log lines to /dev/null: the targets log on almost
// every malformed input and the error stream would dominate the run time.
#pragma once

void fuzz_silence_logging();
