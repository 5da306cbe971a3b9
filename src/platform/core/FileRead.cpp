/*
 * Reads a regular file into a string under a size cap, either refusing a larger file or keeping
 * just its head. Both public functions share readCapped, which checks the file's type on the open
 * descriptor, reads until the end or one byte past the cap, and leaves the text empty on failure.
 */
#include "platform/core/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tri {

namespace {

FileReadResult failure(FileReadError kind, std::string message) { return {kind, std::move(message)}; }

// ENOTDIR means a parent in the path is not a directory, so the file counts as missing too.
FileReadResult fromErrno(int err, const char* doing) {
  if (err == ENOENT || err == ENOTDIR) return failure(FileReadError::Missing, "the file does not exist");
  return failure(FileReadError::Unreadable,
                 std::string("the file cannot be ") + doing + " (" + std::strerror(err) + ")");
}

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// Uses a larger unit only when it divides evenly: 2048 gives "2 KiB", but 1536 gives "1536 bytes".
std::string byteSizeText(std::size_t bytes) {
  if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0)
    return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

namespace {

FileReadResult readCapped(const std::filesystem::path& file, std::size_t maxBytes, bool headOnly, std::string& text) {
  text.clear();
  // O_NONBLOCK: opening a FIFO with no writer would otherwise wait forever before the type check.
  Fd f{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (f.fd < 0) {
    const int err = errno;
    if (err == EISDIR) return failure(FileReadError::NotRegular, "not a regular file");
    return fromErrno(err, "opened");
  }
  struct stat st {};
  // Asks the descriptor, not the path, so the answer is about the very file being read.
  if (::fstat(f.fd, &st) != 0) return fromErrno(errno, "read");
  if (!S_ISREG(st.st_mode)) return failure(FileReadError::NotRegular, "not a regular file");
  const std::string tooLarge = "the file is larger than " + byteSizeText(maxBytes);
  if (!headOnly && (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > maxBytes))
    return failure(FileReadError::TooLarge, tooLarge);

  // The size is only a hint: the file may grow or shrink while it is read, and the cap holds either way.
  text.resize(std::min(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)), maxBytes) + 1);
  std::size_t have = 0;
  for (;;) {
    // The spare byte lets a read find the end without growing the buffer: a 10-byte file gets 11
    // bytes. With a cap of 1000 the buffer stops at 1001, and filling it proves the file is too
    // large.
    if (have == text.size()) {
      if (have > maxBytes) break;
      text.resize(std::min(maxBytes + 1, have * 2 + 4096));
    }
    ssize_t n = ::read(f.fd, text.data() + have, text.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, since later calls may change errno.
      const int err = errno;
      text.clear();
      return fromErrno(err, "read");
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  if (have > maxBytes) {
    if (headOnly) {
      text.resize(maxBytes);
      return {};
    }
    text.clear();
    return failure(FileReadError::TooLarge, tooLarge);
  }
  text.resize(have);
  return {};
}

}  // namespace

FileReadResult readRegularFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& text) {
  return readCapped(file, maxBytes, false, text);
}

FileReadResult readRegularFileHead(const std::filesystem::path& file, std::size_t bytes, std::string& text) {
  return readCapped(file, bytes, true, text);
}

}  // namespace tri
