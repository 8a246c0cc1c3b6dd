// The temporary files and folders the viewer makes while it runs: named so
// that a later run knows them as ours and whether their maker still runs,
// removed on every way out that can run code, SIGHUP, SIGINT and SIGTERM
// included, and swept by the next run after a kill -9.
#pragma once

#include <mutex>
#include <string>

// "<stem>.tmp.<pid>.<six random letters or digits>": a name to create with
// O_EXCL (the random part is new at each call).
std::string temporary_name(const std::string& stem);

// Removes what `temporary_name(stem)` gave earlier to processes that no
// longer run (same user, regular files only). Folders made by
// `make_temporary_directory` with this stem are swept alike.
void sweep_stale_temporaries(const std::string& stem);

// Paths removed when a signal ends the process; a folder with everything in it.
void register_temporary(const std::string& path);
void unregister_temporary(const std::string& path);

// While held, a signal's cleanup waits: what is registered and the files it
// names are changing (renames into place).
std::unique_lock<std::mutex> hold_temporaries();

// Blocks SIGHUP, SIGINT and SIGTERM in the calling thread, and so in every
// thread it starts later, and starts a thread that waits for them: it
// removes every registered temporary and ends the process by that signal.
// Called once, first thing in main.
void remove_temporaries_on_signals();

// A new folder "<dir>/<stem>.tmp.<pid>.XXXXXX" (mode 0700), registered; ""
// when it cannot be made.
std::string make_temporary_directory(const std::string& dir, const std::string& stem);

// A run's working folder in the system's temporary folder, removed with
// everything in it when the run ends; stale ones of earlier runs of the
// same name are swept first.
class Temporary_directory {
 public:
  explicit Temporary_directory(const std::string& stem);
  Temporary_directory(const Temporary_directory&) = delete;
  Temporary_directory& operator=(const Temporary_directory&) = delete;
  ~Temporary_directory();
  // Empty when the folder could not be made.
  const std::string& path() const { return path_m; }

 private:
  std::string path_m;
};
