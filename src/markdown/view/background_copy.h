// The text of a large selection, made on a thread of its own: a copy of a
// 10 MB document takes tens of ms. The view keeps the document as it is
// until the text is taken, waiting for it before a new one replaces it.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "markdown/model/model.h"

namespace markdown {

// From this many bytes selected on, a copy is made off the GUI thread.
inline constexpr std::size_t background_copy_min_bytes = 256 * 1024;

// Where a copy goes: the clipboard (Ctrl+C) or the PRIMARY selection (a
// selection made with the pointer).
enum class CopyTarget { clipboard, primary };

class BackgroundCopy {
 public:
  // Starts at once; `done` is called on that thread once take() may be.
  BackgroundCopy(const Document& doc, Span range, CopyTarget target, std::function<void()> done);
  // Waits for the thread.
  ~BackgroundCopy();
  BackgroundCopy(const BackgroundCopy&) = delete;
  BackgroundCopy& operator=(const BackgroundCopy&) = delete;

  CopyTarget target() const { return target_; }
  bool done() const { return done_.load(std::memory_order_acquire); }
  // Waits for the text and moves it out.
  std::string take();

 private:
  CopyTarget target_;
  std::string text_;
  std::atomic<bool> done_{false};
  std::thread thread_;  // last: it starts once everything it uses exists
};

}  // namespace markdown
