/*
 * Makes uniquely named temporaries and sees that they go away again. A name carries its maker's
 * pid, which lets the sweep parse it back and delete only what a dead process left behind. Paths
 * to delete on a signal sit in one list guarded by `registry_lock`; the signal thread takes
 * `cleanup_lock` first and then that lock, and folder creation takes them in the same order, so
 * the two cannot deadlock. The signal mask has to be set before other threads start, since threads
 * inherit it.
 */
#include "viewer/temporary_files.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t random_length = 6;
constexpr const char* marker = ".tmp.";

std::mutex registry_lock;
// Taken before the registry's lock by the cleanup, so that holding it
// defers the cleanup without blocking registrations.
std::mutex cleanup_lock;
// The caller must hold `registry_lock` for as long as it uses the returned reference.
std::vector<std::string>& registry() {
  static std::vector<std::string> paths;
  return paths;
}

std::string random_suffix() {
  static constexpr char letters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[random_length] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Unique enough with the pid; O_EXCL catches the rest.
    static unsigned fallback = 0;
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(++fallback * 37u);
  }
  std::string suffix;
  // The terminating NUL is left out of the count, so the index runs over 62 characters, 0 to 61.
  for (const unsigned char b : bytes) suffix += letters[b % (sizeof letters - 1)];
  return suffix;
}

std::string prefix(const std::string& stem) {
  return stem + marker + std::to_string(getpid()) + ".";
}

// The maker's pid of "<base>.tmp.<pid>.<suffix>", or 0 when `name` is not such a name.
pid_t maker_of(std::string_view name, std::string_view base) {
  // With base "plot", "plot.tmp.4321.aB3xY9" loses the head "plot.tmp."; the dot is then at 4 and
  // 11 - 4 - 1 = 6 characters follow, so the result is 4321.
  const std::string head = std::string(base) + marker;
  if (name.substr(0, head.size()) != head) return 0;
  name.remove_prefix(head.size());
  const std::size_t dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos || name.size() - dot - 1 != random_length) return 0;
  const std::string_view digits = name.substr(0, dot);
  const std::string_view suffix = name.substr(dot + 1);
  // At most nine digits keep the number below 2^31, so neither `stol` nor the cast can overflow.
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      !std::all_of(suffix.begin(), suffix.end(),
                   [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }) ||
      digits.size() > 9)
    return 0;
  return static_cast<pid_t>(std::stol(std::string(digits)));
}

// Signal 0 delivers nothing and only tests for the process. Any error but ESRCH, such as EPERM for
// another user's process, counts as running, so doubt keeps the file.
bool still_runs(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

}  // namespace

std::string temporary_name(const std::string& stem) { return prefix(stem) + random_suffix(); }

void sweep_stale_temporaries(const std::string& stem) {
  namespace fs = std::filesystem;
  const fs::path path(stem);
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string base = path.filename().string();
  std::error_code ec;
  // A folder that cannot be opened or read further sets `ec` and ends the sweep quietly.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const pid_t pid = maker_of(name, base);
    if (pid <= 0 || pid == getpid() || still_runs(pid)) continue;
    struct stat st {};
    // `lstat` looks at a symbolic link itself, not its target; a link is neither a regular file
    // nor a folder, so it stays.
    if (lstat(it->path().c_str(), &st) != 0 || st.st_uid != geteuid()) continue;
    std::error_code ignored;
    if (S_ISREG(st.st_mode))
      fs::remove(it->path(), ignored);
    else if (S_ISDIR(st.st_mode))
      fs::remove_all(it->path(), ignored);
  }
}

void register_temporary(const std::string& path) {
  const std::lock_guard<std::mutex> lock(registry_lock);
  registry().push_back(path);
}

// Only the first match goes, so a path registered twice has to be unregistered twice.
void unregister_temporary(const std::string& path) {
  const std::lock_guard<std::mutex> lock(registry_lock);
  auto& paths = registry();
  if (const auto it = std::find(paths.begin(), paths.end(), path); it != paths.end())
    paths.erase(it);
}

// The caller must keep the returned lock in a variable, or it is released at once. The mutex is
// not recursive: `make_temporary_directory` takes it too and must not be called by a thread that
// holds it.
std::unique_lock<std::mutex> hold_temporaries() {
  return std::unique_lock<std::mutex>(cleanup_lock);
}

void remove_temporaries_on_signals() {
  static std::once_flag once;
  std::call_once(once, [] {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int s : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&signals, s);
    // Blocked before the thread is created, so that the thread inherits the mask and `sigwait` can
    // collect the signal instead of its default action ending the process.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals] {
      int received = 0;
      if (sigwait(&signals, &received) != 0) return;
      {
        const std::lock_guard<std::mutex> hold(cleanup_lock);
        const std::lock_guard<std::mutex> lock(registry_lock);
        for (const std::string& path : registry()) {
          std::error_code ignored;
          std::filesystem::remove_all(path, ignored);
        }
        registry().clear();
      }
      // End the process by the signal itself, as it would have without us.
      std::signal(received, SIG_DFL);
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, received);
      // This thread inherited the blocked mask, so without unblocking the raised signal would stay
      // pending and the process would go on.
      pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
      raise(received);
    }).detach();
  });
}

std::string make_temporary_directory(const std::string& dir, const std::string& stem) {
  std::string pattern = (std::filesystem::path(dir) / (prefix(stem) + "XXXXXX")).string();
  // A signal between making the folder and registering it would leave it.
  const auto hold = hold_temporaries();
  // `mkdtemp` overwrites the six X's in place, so `pattern` holds the real path from here on. Six
  // is also the suffix length the sweep expects.
  if (mkdtemp(pattern.data()) == nullptr) return {};
  register_temporary(pattern);
  return pattern;
}

Temporary_directory::Temporary_directory(const std::string& stem) {
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) return;
  sweep_stale_temporaries((dir / stem).string());
  path_m = make_temporary_directory(dir.string(), stem);
}

Temporary_directory::~Temporary_directory() {
  if (path_m.empty()) return;
  std::error_code ignored;
  // Removed first and unregistered after, so a signal in between still finds the path listed;
  // removing a missing path does no harm.
  std::filesystem::remove_all(path_m, ignored);
  unregister_temporary(path_m);
}
