#include "io/file_read.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace io {
namespace {

constexpr std::size_t read_chunk_bytes = std::size_t{64} << 10;
constexpr std::size_t mib_bytes = std::size_t{1} << 20;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

FileBytes failure(FileError error, int system_error = 0, const char* kind = "") {
  FileBytes result;
  result.error = error;
  result.system_error = system_error;
  result.kind = kind;
  return result;
}

// Each 4 KB page of a new buffer costs a fault when it is first written, and
// under some virtual machines a fault costs tens of microseconds: an 11 MB
// README took longer to land in memory than to read. The whole 2 MB pages
// inside the buffer are asked for instead, where the kernel offers them;
// where it does not, the pages stay small, as before.
void prefer_huge_pages(void* begin, std::size_t bytes) {
  constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;
  const auto from = (reinterpret_cast<std::uintptr_t>(begin) + huge_page - 1) & ~(huge_page - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(begin) + bytes) & ~(huge_page - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

const char* kind_of(mode_t mode) {
  if (S_ISFIFO(mode)) return "FIFO";
  if (S_ISSOCK(mode)) return "socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "device";
  return "special file";
}

FileStamp stamp_from(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint64_t>(info.st_size),
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

}  // namespace

std::optional<FileStamp> stamp_of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return stamp_from(info);
}

FileBytes read_file_capped(const std::string& path, std::size_t max_bytes) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused
  // below, as are devices that never end.
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return failure(FileError::system, errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return failure(FileError::system, errno);
  if (S_ISDIR(info.st_mode)) return failure(FileError::system, EISDIR);
  if (!S_ISREG(info.st_mode)) return failure(FileError::not_regular, 0, kind_of(info.st_mode));
  if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) return failure(FileError::too_large);

  try {
    // The size is only a hint (files under /proc say 0; a file may grow
    // while it is read), so the cap is enforced on what is actually read.
    // One byte more than the size, so the read that finds the end needs no
    // room of its own: the text is then never copied to grow or to shrink.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size) + 1);
    prefer_huge_pages(bytes.data(), bytes.capacity());  // before anything writes it
    bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
      if (used == bytes.size()) {
        if (used > max_bytes) return failure(FileError::too_large);
        bytes.resize(std::min(max_bytes + 1, used + std::max(used, read_chunk_bytes)));
      }
      const ssize_t got = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
      if (got < 0) {
        if (errno == EINTR) continue;
        return failure(FileError::system, errno);
      }
      if (got == 0) break;
      used += static_cast<std::size_t>(got);
    }
    if (used > max_bytes) return failure(FileError::too_large);
    bytes.resize(used);
    // A file that grew while it was read (or said 0, as under /proc) leaves
    // room behind; one copy gives it back.
    if (bytes.capacity() - used > used / 8 + 1) bytes.shrink_to_fit();
    FileBytes result;
    result.bytes = std::move(bytes);
    result.stamp = stamp_from(info);
    return result;
  } catch (const std::bad_alloc&) {
    return failure(FileError::out_of_memory);
  } catch (const std::length_error&) {
    return failure(FileError::out_of_memory);
  }
}

std::string describe_byte_count(std::size_t bytes) {
  if (bytes % mib_bytes == 0) return std::to_string(bytes / mib_bytes) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace io
