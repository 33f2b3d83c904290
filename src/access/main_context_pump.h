// GLib's default main context served from a loop that waits for window
// events, without polling: the GUI thread prepares the context and hands
// copies of its file descriptors to a helper thread, which sleeps in
// poll() on them and wakes the loop when one is ready. Sources are checked
// and dispatched on the GUI thread only, so every callback the bridge gets
// and every signal it sends happen there.
#pragma once

#include <glib.h>
#include <poll.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace accessibility {

class MainContextPump {
 public:
  // `wake` ends the loop's wait from the helper thread (request_frame).
  // The GUI thread, which makes the pump, owns the context from then on.
  explicit MainContextPump(std::function<void()> wake);
  ~MainContextPump();
  MainContextPump(const MainContextPump&) = delete;
  MainContextPump& operator=(const MainContextPump&) = delete;

  // Before the loop waits at most limit_s: readies the context, sets the
  // helper polling, and returns the shorter of limit_s and GLib's timeout.
  double before_wait(double limit_s);
  // After the wait: stops the helper, then checks and dispatches.
  void after_wait();

 private:
  enum class Helper { idle, polling, stopping };
  void serve();  // the helper thread

  std::function<void()> wake_;
  GMainContext* context_;
  int cancel_fd_;  // an eventfd that ends the helper's poll
  gint max_priority_ = 0;
  std::vector<GPollFD> fds_;       // the GUI thread's, as GLib wants them
  std::vector<pollfd> helper_fds_;  // the helper's copies, cancel_fd_ last

  std::mutex mutex_;
  std::condition_variable changed_;
  Helper state_ = Helper::idle;
  std::thread helper_;
};

}  // namespace accessibility
