// One slot between a thread that makes things and one that uses them, in
// order: the maker waits while the slot is full, so what is made but not yet
// used is never more than one thing.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace markdown {

template <class T>
class Handoff {
 public:
  void put(T thing) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !slot_; });
    slot_.emplace(std::move(thing));
    changed_.notify_all();
  }

  // Nothing once the maker closed the slot and it is empty.
  std::optional<T> take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return slot_ || closed_; });
    std::optional<T> thing = std::move(slot_);
    slot_.reset();
    changed_.notify_all();
    return thing;
  }

  void close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<T> slot_;
  bool closed_ = false;
};

}  // namespace markdown
