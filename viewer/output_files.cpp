/*
 * Replaces a group of files in phases, so that a failure can still be undone. Adding an output
 * resolves its target and refuses clashes with inputs and other outputs. Commit then writes all
 * temporaries, hard-links the previous files, renames the temporaries into place and flushes the
 * folders. The temporary and backup paths in each output record what is still to be cleaned up: an
 * empty path means there is nothing to remove.
 */
#include "viewer/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "viewer/temporary_files.h"

namespace {

constexpr int max_name_attempts = 100;
// Keeps the permission, set-id and sticky bits and drops the file type, so a mode of 0100644
// becomes 0644.
constexpr mode_t permission_bits = 07777;

std::string reason(int error_number) { return std::strerror(error_number); }

// Returns an empty string on failure, and only then sets error_number.
std::string real_path(const std::string& path, int& error_number) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) {
    error_number = errno;
    return {};
  }
  return resolved;
}

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

// Of 10 bytes, a first write of 4 leaves 6 to go from offset 4. An interrupted call is simply
// repeated.
bool Output_stream::write(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = io_m.write(fd_m, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      error_m = errno;
      return false;
    }
    // A write that makes no progress would keep this loop going forever, so it is reported as a
    // full disk.
    if (written == 0) {
      error_m = ENOSPC;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Matters when a commit is cut short, for instance by a writer that throws. Once commit has
// returned, the paths are already empty.
Output_set::~Output_set() { remove_leftovers(); }

// Fills in the target, its folder and, for an existing file, its identity and mode. It runs in add
// and again in commit, so existed is set on both successful paths.
bool Output_set::resolve(Output& output, std::string& error) const {
  namespace fs = std::filesystem;
  const std::string& given = output.given;
  struct stat st {};
  int error_number = 0;
  // lstat sees the link itself, so a link to nothing is caught below; stat would report ENOENT and
  // make it look like a new file.
  if (lstat(given.c_str(), &st) == 0) {
    output.target = real_path(given, error_number);
    if (output.target.empty()) {
      error = given + ": a symbolic link to nothing (" + reason(error_number) + ")";
      return false;
    }
    if (stat(output.target.c_str(), &st) != 0) {
      error = given + ": cannot check it (" + reason(errno) + ")";
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      error = given + ": exists and is " + kind_of(st.st_mode) + ", not a file to replace";
      return false;
    }
    output.existed = true;
    output.mode = st.st_mode & permission_bits;
    output.device = st.st_dev;
    output.inode = st.st_ino;
    output.directory = fs::path(output.target).parent_path().string();
    return true;
  }
  if (errno != ENOENT) {
    error = given + ": cannot check it (" + reason(errno) + ")";
    return false;
  }
  // The file does not exist yet, so only its folder can be resolved. A bare "out.png" has no
  // parent and uses ".", while "dir/" has an empty file name and is refused.
  const fs::path path(given);
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") {
    error = given + ": not a file name";
    return false;
  }
  const std::string parent = path.has_parent_path() ? path.parent_path().string() : ".";
  output.directory = real_path(parent, error_number);
  if (output.directory.empty()) {
    error = given + ": cannot write into " + parent + " (" + reason(error_number) + ")";
    return false;
  }
  output.target = (fs::path(output.directory) / name).string();
  output.existed = false;
  return true;
}

void Output_set::protect_input(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return;
  inputs_m.push_back({path, st.st_dev, st.st_ino});
}

bool Output_set::add(const std::string& path, Output_writer writer, std::string& error) {
  Output output;
  output.given = path;
  output.writer = std::move(writer);
  if (!resolve(output, error)) return false;
  for (const Input& input : inputs_m) {
    // Device and inode identify the file itself, so hard links and symbolic links to an input are
    // recognised too. An output that does not exist yet has no inode to compare.
    if (output.existed && output.device == input.device && output.inode == input.inode) {
      error = path + ": the same file as the input " + input.given +
              "; an output never replaces what the run reads";
      return false;
    }
  }
  for (const Output& other : outputs_m) {
    // Comparing resolved paths catches two outputs that do not exist yet; comparing inodes catches
    // two hard links to one existing file.
    const bool same_inode = output.existed && other.existed && output.device == other.device &&
                            output.inode == other.inode;
    if (output.target == other.target || same_inode) {
      error = path + ": the same file as " + other.given + "; each output needs a file of its own";
      return false;
    }
  }
  outputs_m.push_back(std::move(output));
  return true;
}

// On failure the temporary stays recorded in the output, and commit removes it through
// remove_leftovers.
bool Output_set::write_temporary(Output& output, std::string& error) {
  sweep_stale_temporaries(output.target);
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < max_name_attempts; ++attempt) {
    const std::string name = temporary_name(output.target);
    // A signal between creating the file and registering it would leave it.
    const auto hold = hold_temporaries();
    // O_EXCL makes creation fail with EEXIST if the name is taken, and the loop then tries another
    // name.
    fd = io_m.open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
      output.temporary = name;
      register_temporary(name);
    } else if (errno != EEXIST) {
      error = output.given + ": cannot create a file beside it (" + reason(errno) + ")";
      return false;
    }
  }
  if (fd < 0) {
    error = output.given + ": cannot create a file beside it (every name is taken)";
    return false;
  }
  // The new file keeps the permissions of the one it replaces.
  bool ok = !output.existed || io_m.fchmod(fd, output.mode) == 0;
  int failure = ok ? 0 : errno;
  Output_stream stream(io_m, fd);
  std::string why;
  if (ok && !output.writer(stream, why)) {
    ok = false;
    failure = stream.error_number();
  }
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (ok && io_m.fsync(fd) != 0) {
    ok = false;
    failure = errno;
  }
  // The descriptor is closed even after a failure, but a close error counts only if nothing failed
  // earlier, so the first cause is the one reported.
  if (io_m.close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (!ok) {
    // The writer's own reason comes first, then the saved errno, and EIO when neither was given.
    error = output.given + ": " +
            (!why.empty() ? why
                          : "cannot write the file (" + reason(failure != 0 ? failure : EIO) + ")");
  }
  return ok;
}

// Runs while the temporaries are held (see Output_set::commit), so a signal cannot
// come between the link and its registration.
bool Output_set::keep_previous(Output& output, std::string& error) {
  if (!output.existed) return true;
  for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
    const std::string name = temporary_name(output.target);
    if (io_m.link(output.target.c_str(), name.c_str()) == 0) {
      output.backup = name;
      register_temporary(name);
      return true;
    }
    if (errno == EEXIST) continue;
    // A file system without hard links: replaced without a way back.
    if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK || errno == ENOSYS) return true;
    error =
        output.given + ": cannot keep the previous file while replacing it (" + reason(errno) + ")";
    return false;
  }
  error = output.given + ": cannot keep the previous file (every name is taken)";
  return false;
}

bool Output_set::sync_directories(std::string& error) {
  std::set<std::string> done;
  for (const Output& output : outputs_m) {
    // Folders are stored resolved, so outputs sharing one flush it once, however their paths were
    // spelled.
    if (!done.insert(output.directory).second) continue;
    const int fd = io_m.open(output.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    bool ok = fd >= 0 && io_m.fsync(fd) == 0;
    int failure = ok ? 0 : errno;
    if (fd >= 0 && io_m.close(fd) != 0 && ok) {
      ok = false;
      failure = errno;
    }
    if (!ok) {
      error = output.directory + ": cannot flush the folder to the disk (" + reason(failure) + ")";
      return false;
    }
  }
  return true;
}

// Undoes the first `renamed` outputs and adds to the error whatever could not be restored. The
// rest still have their old files, and their backups are left to remove_leftovers.
void Output_set::put_back(std::size_t renamed, std::string& error) {
  for (std::size_t i = 0; i < renamed; ++i) {
    Output& output = outputs_m[i];
    if (!output.existed) {
      io_m.unlink(output.target.c_str());
    } else if (output.backup.empty()) {
      error += "; " + output.given + " was replaced already";
    } else if (io_m.rename(output.backup.c_str(), output.target.c_str()) == 0) {
      unregister_temporary(output.backup);
      output.backup.clear();
    } else {
      error += "; the previous " + output.given + " is kept as " + output.backup;
      // Forgetting the backup keeps remove_leftovers from deleting what is now the only link this
      // set holds to the previous file.
      unregister_temporary(output.backup);
      output.backup.clear();
    }
  }
  // The restored names are flushed as well; a failure here is dropped so that the error keeps the
  // original cause.
  std::string ignored;
  sync_directories(ignored);
}

void Output_set::remove_leftovers() {
  for (Output& output : outputs_m) {
    for (std::string* path : {&output.temporary, &output.backup}) {
      if (path->empty()) continue;
      io_m.unlink(path->c_str());
      unregister_temporary(*path);
      path->clear();
    }
  }
}

bool Output_set::commit(std::string& error) {
  // No target is touched in this loop, so a failing writer costs only temporaries.
  for (Output& output : outputs_m) {
    // The target may have changed since it was added.
    if (!resolve(output, error) || !write_temporary(output, error)) {
      remove_leftovers();
      return false;
    }
  }
  // A signal's cleanup waits until every target is either new or as it was.
  const auto hold = hold_temporaries();
  // Every backup is made before the first rename, so a failure here still leaves all targets
  // unchanged.
  for (Output& output : outputs_m) {
    if (!keep_previous(output, error)) {
      remove_leftovers();
      return false;
    }
  }
  for (std::size_t i = 0; i < outputs_m.size(); ++i) {
    Output& output = outputs_m[i];
    if (io_m.rename(output.temporary.c_str(), output.target.c_str()) != 0) {
      error = output.given + ": cannot replace it (" + reason(errno) + ")";
      // If the third rename fails, i is 2 and outputs 0 and 1 are put back.
      put_back(i, error);
      remove_leftovers();
      return false;
    }
    // After the rename the temporary name no longer exists, so it must not be cleaned up later.
    unregister_temporary(output.temporary);
    output.temporary.clear();
  }
  if (!sync_directories(error)) {
    put_back(outputs_m.size(), error);
    remove_leftovers();
    return false;
  }
  remove_leftovers();  // the hard links to the previous files
  return true;
}
