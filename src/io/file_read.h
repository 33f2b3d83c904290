// Reading a whole untrusted file that names anything at all: a FIFO, a
// device, a folder or a huge sparse file must never block or exhaust the
// caller. The README and the document's images both come through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace io {

enum class FileError {
  none,
  system,         // the operating system refused the open or the read: FileBytes::system_error
  not_regular,    // a FIFO, socket or device: FileBytes::kind names it
  too_large,      // larger than the cap
  out_of_memory,
};

// Which file, at which change: two reads with equal stamps read the same
// bytes, unless something wrote the file keeping its size and its time of
// change to the nanosecond.
struct FileStamp {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modified_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file path names now; nothing when it cannot be had.
std::optional<FileStamp> stamp_of(const std::string& path);

struct FileBytes {
  std::string bytes;  // raw bytes, not necessarily text
  FileStamp stamp;    // of the open file, taken before its first byte was read
  FileError error = FileError::none;
  int system_error = 0;     // errno, for FileError::system (EISDIR for a folder)
  const char* kind = "";    // for FileError::not_regular: "FIFO", "socket", "device"
  bool ok() const { return error == FileError::none; }
};

// The whole regular file at path, refused when larger than max_bytes. The
// open never waits (O_NONBLOCK), and anything but a regular file is refused
// before a byte is read.
FileBytes read_file_capped(const std::string& path, std::size_t max_bytes);

// "64 MiB" for whole mebibytes, else "N bytes": the cap as a reader sees it.
std::string describe_byte_count(std::size_t bytes);

}  // namespace io
