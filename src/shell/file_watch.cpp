/*
 * Watches a file's folder with inotify on a background thread and turns a burst of changes into
 * one flag and one wake-up call. The thread sleeps in poll, ignores events about other files,
 * waits for the writes to pause, then sets an atomic flag and calls the callback. Reading the flag
 * clears it; destruction stops the thread through an eventfd.
 */
#include "shell/file_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace shell {
namespace {

using Clock = std::chrono::steady_clock;

// Everything that can leave the file with other contents, or without it.
constexpr std::uint32_t folder_events = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE |
                                        IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

class InotifyWatch final : public FileWatch {
 public:
  InotifyWatch(const std::filesystem::path& file, std::function<void()> wake)
      : name_(file.filename().string()), wake_(std::move(wake)) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    stop_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // On failure no thread starts, so changed() stays false and the destructor only closes what
    // was opened.
    if (inotify_ < 0 || stop_ < 0 || ::inotify_add_watch(inotify_, folder.c_str(), folder_events) < 0) return;
    thread_ = std::thread([this] { run(); });
  }

  ~InotifyWatch() override {
    if (thread_.joinable()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t n = ::write(stop_, &one, sizeof one);
      // The thread still polls both descriptors, so it must end before they are closed.
      thread_.join();
    }
    if (inotify_ >= 0) ::close(inotify_);
    if (stop_ >= 0) ::close(stop_);
  }

  bool changed() override { return changed_.exchange(false); }

 private:
  enum class Wait { event, quiet, stop };

  Wait wait(int timeout_ms) {
    pollfd fds[2] = {{inotify_, POLLIN, 0}, {stop_, POLLIN, 0}};
    int n;
    do n = ::poll(fds, 2, timeout_ms);
    while (n < 0 && errno == EINTR);
    // A stop request wins over file events that arrive with it, and a failed poll ends the thread
    // too.
    if (n < 0 || (fds[1].revents & POLLIN)) return Wait::stop;
    return n == 0 ? Wait::quiet : Wait::event;
  }

  // Reads every pending event; true when one concerns the file or the
  // folder itself.
  bool drain() {
    bool ours = false;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
      const ssize_t n = ::read(inotify_, buffer, sizeof buffer);
      // The descriptor is non-blocking, so an empty queue makes read fail and ends the loop.
      if (n <= 0) return ours;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // An overflowed queue has lost events, so one about this file is assumed among them.
        const bool about_folder = (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW)) != 0;
        if (about_folder || (event->len > 0 && name_ == event->name)) ours = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  void run() {
    for (;;) {
      if (wait(-1) == Wait::stop) return;
      if (!drain()) continue;
      // Let the burst of writes end, but not forever.
      const auto latest = Clock::now() + std::chrono::milliseconds(watch_longest_settle_ms);
      for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(latest - Clock::now()).count();
        if (left <= 0) break;
        // With 100 and 1000 ms, a single write is reported about 100 ms later, and writes every 50
        // ms after about 1000 ms; near the limit the wait shrinks to the time left.
        const Wait w = wait(static_cast<int>(std::min<long long>(left, watch_settle_ms)));
        if (w == Wait::stop) return;
        if (w == Wait::quiet) break;
        drain();
      }
      // Set before the wake, so the frame it causes already finds the change.
      changed_ = true;
      wake_();
    }
  }

  std::string name_;
  std::function<void()> wake_;
  int inotify_ = -1;
  int stop_ = -1;
  std::atomic<bool> changed_{false};
  std::thread thread_;
};

}  // namespace

std::unique_ptr<FileWatch> watch_file(const std::filesystem::path& file, std::function<void()> wake) {
  return std::make_unique<InotifyWatch>(file, std::move(wake));
}

}  // namespace shell
