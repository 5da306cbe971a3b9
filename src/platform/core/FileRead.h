#pragma once
// The one way the program reads a whole file it did not write itself (assets, settings, input scripts,
// the preference file): regular files only, so a FIFO or a device can neither block the run nor feed
// it without end, and never more than a cap the caller names.
#include <cstddef>
#include <filesystem>
#include <string>

namespace tri {

enum class FileReadError {
  None,
  Missing,     // no such file (or a folder on the way is missing)
  NotRegular,  // a folder, FIFO, device or socket
  TooLarge,    // more than the cap
  Unreadable,  // it is there but cannot be opened or read now (permissions, I/O error)
};

struct FileReadResult {
  FileReadError kind = FileReadError::None;
  std::string message;  // why it failed, without the file's name ("the file is larger than 4 MiB")
  bool ok() const { return kind == FileReadError::None; }
};

// Reads all of `file` into `text` (at most `maxBytes` bytes). The type check is made on the opened
// file, so a file swapped for a FIFO after a look-up still cannot block.
FileReadResult readRegularFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& text);

// Reads at most the first `bytes` bytes of `file` (a longer file is not an error): for headers.
FileReadResult readRegularFileHead(const std::filesystem::path& file, std::size_t bytes, std::string& text);

// "4 MiB", "512 KiB" or "100 bytes": caps as the messages show them.
std::string byteSizeText(std::size_t bytes);

}  // namespace tri
