// GLib's main context served from a loop that blocks for other events, and
// keys handed to ATK's key listeners before the window sees them.
#include <gtest/gtest.h>

#include <atk/atk.h>
#include <glib-unix.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "access/main_context_pump.h"
#include "access/util_root.h"

namespace {

using namespace std::chrono_literals;

// The loop's side: a wait that ends when the pump wakes it, as
// glfwWaitEvents ends on glfwPostEmptyEvent.
class Loop {
 public:
  void wake() {
    std::lock_guard lock(mutex_);
    woken_ = true;
    changed_.notify_all();
  }
  bool wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    const bool woken = changed_.wait_for(lock, timeout, [this] { return woken_; });
    woken_ = false;
    return woken;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool woken_ = false;
};

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    close(fds[0]);
    close(fds[1]);
  }
};

struct Dispatched {
  int times = 0;
  std::thread::id thread;
};

gboolean note_dispatch(gint fd, GIOCondition, gpointer data) {
  auto* seen = static_cast<Dispatched*>(data);
  ++seen->times;
  seen->thread = std::this_thread::get_id();
  char byte = 0;
  EXPECT_EQ(read(fd, &byte, 1), 1);
  return G_SOURCE_CONTINUE;
}

TEST(MainContextPump, AReadyDescriptorWakesTheLoopAndIsDispatchedOnItsThread) {
  Loop loop;
  accessibility::MainContextPump pump([&loop] { loop.wake(); });
  Pipe pipe;
  Dispatched seen;
  const guint source = g_unix_fd_add(pipe.fds[0], G_IO_IN, note_dispatch, &seen);
  // Adding a source wakes the context once, through its own descriptor;
  // whether the helper saw it before the wait was called off is a race, so
  // a wake it left behind is taken here.
  pump.before_wait(INFINITY);
  pump.after_wait();
  loop.wait(0ms);

  // Nothing to wait for: the loop may block for as long as it likes, and
  // nothing wakes it.
  EXPECT_TRUE(std::isinf(pump.before_wait(INFINITY)));
  EXPECT_FALSE(loop.wait(100ms));
  pump.after_wait();
  EXPECT_EQ(seen.times, 0);

  EXPECT_TRUE(std::isinf(pump.before_wait(INFINITY)));
  std::thread writer([&pipe] { EXPECT_EQ(write(pipe.fds[1], "x", 1), 1); });
  EXPECT_TRUE(loop.wait(5s)) << "the ready descriptor did not wake the loop";
  writer.join();
  pump.after_wait();
  EXPECT_EQ(seen.times, 1);
  EXPECT_EQ(seen.thread, std::this_thread::get_id());
  g_source_remove(source);
}

TEST(MainContextPump, AGLibTimeoutShortensTheWaitAndIsDispatchedAfterIt) {
  Loop loop;
  accessibility::MainContextPump pump([&loop] { loop.wake(); });
  int fired = 0;
  const guint source = g_timeout_add(
      200, [](gpointer data) { return ++*static_cast<int*>(data), G_SOURCE_REMOVE; }, &fired);
  // The loop's own limit wins when it is shorter.
  EXPECT_DOUBLE_EQ(pump.before_wait(0.05), 0.05);
  pump.after_wait();
  const double limit_s = pump.before_wait(INFINITY);
  EXPECT_GT(limit_s, 0.1);
  EXPECT_LE(limit_s, 0.2);
  std::this_thread::sleep_for(std::chrono::duration<double>(limit_s) + 20ms);
  pump.after_wait();
  EXPECT_EQ(fired, 1);
  if (fired == 0) g_source_remove(source);
}

// --- Keys -------------------------------------------------------------------

struct Heard {
  bool take = false;
  int calls = 0;
  AtkKeyEventStruct last{};
  std::string name;
};

gint listen(AtkKeyEventStruct* event, gpointer data) {
  auto* heard = static_cast<Heard*>(data);
  ++heard->calls;
  heard->last = *event;
  heard->name = std::string(event->string, static_cast<std::size_t>(event->length));
  return heard->take;
}

TEST(KeyListeners, EveryListenerHearsTheKeyAndOneTakingItTakesItFromTheWindow) {
  accessibility::set_root(nullptr);  // fills ATK's utility class
  Heard reader, other;
  reader.take = true;
  const guint reader_id = atk_add_key_event_listener(listen, &reader);
  const guint other_id = atk_add_key_event_listener(listen, &other);
  const shell::KeyEvent key{true, 0xffc2 /* F5 */, 71, 4 /* Control */, "F5", 1234};
  EXPECT_TRUE(accessibility::key_listeners_take(key));
  EXPECT_EQ(reader.calls, 1);
  EXPECT_EQ(other.calls, 1);
  EXPECT_EQ(other.last.type, ATK_KEY_EVENT_PRESS);
  EXPECT_EQ(other.last.keyval, 0xffc2u);
  EXPECT_EQ(other.last.keycode, 71);
  EXPECT_EQ(other.last.state, 4u);
  EXPECT_EQ(other.last.timestamp, 1234u);
  EXPECT_EQ(other.name, "F5");

  atk_remove_key_event_listener(reader_id);
  EXPECT_FALSE(accessibility::key_listeners_take({false, 0xffc2, 71, 0, "F5", 1240}));
  EXPECT_EQ(reader.calls, 1);
  EXPECT_EQ(other.last.type, ATK_KEY_EVENT_RELEASE);
  atk_remove_key_event_listener(other_id);
  EXPECT_FALSE(accessibility::key_listeners_take(key));
  EXPECT_EQ(other.calls, 2);
}

}  // namespace
