/*
 * Forwards each operation straight to the operating system, so results and errno reach the caller
 * unchanged.
 */
#include "viewer/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

// The leading :: selects the system call; without it the member would call itself endlessly.
int File_io::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

ssize_t File_io::write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}

int File_io::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int File_io::fsync(int fd) { return ::fsync(fd); }

int File_io::close(int fd) { return ::close(fd); }

int File_io::link(const char* from, const char* to) { return ::link(from, to); }

int File_io::rename(const char* from, const char* to) { return std::rename(from, to); }

int File_io::unlink(const char* path) { return ::unlink(path); }

File_io& system_file_io() {
  // Built on first use and shared by every caller.
  static File_io io;
  return io;
}
