/*
 * Runs one iteration of a GLib main context split around the loop's own wait. before_wait prepares
 * and queries, then hands the descriptors to the helper in serve; after_wait cancels that poll,
 * takes back the results, checks and dispatches. state_ and helper_fds_ cross threads under
 * mutex_, and each before_wait needs its after_wait before the next one.
 */
#include "access/main_context_pump.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace accessibility {

MainContextPump::MainContextPump(std::function<void()> wake)
    : wake_(std::move(wake)), context_(g_main_context_default()), cancel_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  g_main_context_acquire(context_);
  helper_ = std::thread([this] { serve(); });
}

MainContextPump::~MainContextPump() {
  {
    std::lock_guard lock(mutex_);
    state_ = Helper::stopping;
  }
  // The helper may be inside poll, which the eventfd ends, or waiting on changed_, so both are
  // signalled. The join comes before the descriptor is closed.
  const std::uint64_t one = 1;
  (void)!write(cancel_fd_, &one, sizeof one);
  changed_.notify_all();
  helper_.join();
  close(cancel_fd_);
  g_main_context_release(context_);
}

double MainContextPump::before_wait(double limit_s) {
  g_main_context_prepare(context_, &max_priority_);
  gint timeout_ms = -1;
  for (;;) {
    // The query returns how many descriptors it needs: with room for 0 and 3 needed, the array
    // grows to 3 and the query runs again.
    const gint needed = g_main_context_query(context_, max_priority_, &timeout_ms, fds_.data(),
                                             static_cast<gint>(fds_.size()));
    if (static_cast<std::size_t>(needed) <= fds_.size()) {
      fds_.resize(static_cast<std::size_t>(needed));
      break;
    }
    fds_.resize(static_cast<std::size_t>(needed));
  }
  {
    std::lock_guard lock(mutex_);
    helper_fds_.clear();
    for (const GPollFD& fd : fds_) helper_fds_.push_back({fd.fd, static_cast<short>(fd.events), 0});
    helper_fds_.push_back({cancel_fd_, POLLIN, 0});
    state_ = Helper::polling;
  }
  changed_.notify_all();
  if (timeout_ms < 0) return limit_s;
  return std::min(limit_s, timeout_ms / 1000.0);
}

void MainContextPump::after_wait() {
  const std::uint64_t one = 1;
  (void)!write(cancel_fd_, &one, sizeof one);
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return state_ == Helper::idle; });
    for (std::size_t i = 0; i < fds_.size(); ++i) fds_[i].revents = static_cast<gushort>(helper_fds_[i].revents);
  }
  // Resets the eventfd's count; left nonzero, it would end the helper's next poll at once.
  std::uint64_t count = 0;
  (void)!read(cancel_fd_, &count, sizeof count);
  if (g_main_context_check(context_, max_priority_, fds_.data(), static_cast<gint>(fds_.size())))
    g_main_context_dispatch(context_);
}

void MainContextPump::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return state_ != Helper::idle; });
    if (state_ == Helper::stopping) return;
    std::vector<pollfd> fds = helper_fds_;
    lock.unlock();
    int ready = 0;
    do ready = poll(fds.data(), fds.size(), -1);
    while (ready < 0 && errno == EINTR);
    const bool cancelled = fds.back().revents != 0;
    if (ready > 0 && !cancelled) wake_();
    lock.lock();
    // Stopping may have been set during the unlocked poll; going on would overwrite it with idle,
    // and the destructor's join would never return.
    if (state_ == Helper::stopping) return;
    helper_fds_ = std::move(fds);
    state_ = Helper::idle;
    changed_.notify_all();
  }
}

}  // namespace accessibility
