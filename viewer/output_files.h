// The files one run writes, replaced all together or not at all. Each output
// is written to a new temporary file beside its target (created exclusively,
// under a name of its own), flushed to the disk, and only when every one is
// complete are they renamed into place and their folders flushed too; a
// failure at any step puts back whatever was already replaced and removes the
// temporaries. A target must be a regular file or not exist yet: a symbolic
// link is followed and the file it names is replaced (the link stays), while
// a folder, a device, a pipe or a socket is refused, and so is a link to
// nothing. Two outputs may not name the same file, however spelled.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/file_io.h"

// The temporary file an output is written to.
class Output_stream {
 public:
  Output_stream(File_io& io, int fd) : io_m(io), fd_m(fd) {}
  // Writes all of `data`, going on after short writes; false on an error,
  // whose errno `error_number` keeps.
  bool write(const void* data, std::size_t size);
  bool write(std::string_view text) { return write(text.data(), text.size()); }
  int error_number() const { return error_m; }

 private:
  File_io& io_m;
  int fd_m;
  int error_m = 0;
};

// Writes one output; false when it cannot, with the reason in `error` (or
// none when the stream's error says it).
using Output_writer = std::function<bool(Output_stream& out, std::string& error)>;

class Output_set {
 public:
  explicit Output_set(File_io& io = system_file_io()) : io_m(io) {}
  Output_set(const Output_set&) = delete;
  Output_set& operator=(const Output_set&) = delete;
  ~Output_set();

  // A file the run reads (its image, script, configuration): no output may
  // replace it, however its path is spelled. Paths that name no existing
  // file are ignored.
  void protect_input(const std::string& path);

  // Checks the target now (again at commit) and keeps it with its writer.
  bool add(const std::string& path, Output_writer writer, std::string& error);

  // Writes and replaces every output; false with `error` naming the file and
  // the reason, every target then as it was and no temporary left.
  bool commit(std::string& error);

 private:
  struct Output {
    std::string given;   // the path as the caller wrote it
    std::string target;  // the file to replace, links resolved
    std::string directory;
    Output_writer writer;
    bool existed = false;
    mode_t mode = 0;
    dev_t device = 0;
    ino_t inode = 0;
    std::string temporary;
    std::string backup;  // a hard link to the previous file while renaming
  };

  bool resolve(Output& output, std::string& error) const;
  bool write_temporary(Output& output, std::string& error);
  bool keep_previous(Output& output, std::string& error);
  bool sync_directories(std::string& error);
  void put_back(std::size_t renamed, std::string& error);
  void remove_leftovers();

  struct Input {
    std::string given;
    dev_t device = 0;
    ino_t inode = 0;
  };

  File_io& io_m;
  std::vector<Output> outputs_m;
  std::vector<Input> inputs_m;
};
