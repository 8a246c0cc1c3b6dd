// The system calls through which the viewer writes its output files, behind
// one interface: the tests put a layer in their place that makes any one of
// them fail (a full disk, an I/O error, a short write).
#pragma once

#include <sys/types.h>

#include <cstddef>

class File_io {
 public:
  virtual ~File_io() = default;
  // Each answers as the system call of its name does (-1 and errno).
  virtual int open(const char* path, int flags, mode_t mode);
  virtual ssize_t write(int fd, const void* data, std::size_t size);
  virtual int fchmod(int fd, mode_t mode);
  virtual int fsync(int fd);
  virtual int close(int fd);
  virtual int link(const char* from, const char* to);
  virtual int rename(const char* from, const char* to);
  virtual int unlink(const char* path);
};

// The real system calls.
File_io& system_file_io();
