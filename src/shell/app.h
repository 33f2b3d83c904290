// The contract between the window shell and the program it runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace ui { class Context; }

namespace shell {

// A watch on one file, asked once per frame on the GUI thread. A change on
// disk also wakes the event loop, so the frame that sees it comes by itself.
class FileWatch {
 public:
  virtual ~FileWatch() = default;
  // True once after the file was written, replaced, deleted or created;
  // a burst of changes counts once.
  virtual bool changed() = 0;
};

using FileWatcher = std::function<std::unique_ptr<FileWatch>(const std::filesystem::path&)>;

// Where the window's inner area lies on the screen, for whoever describes
// the window to others (a screen reader's review, a magnifier).
struct ScreenPlace {
  int x_px = 0, y_px = 0;  // top-left corner of the inner area
  float px_per_pt = 1.0f;
  bool active = true;  // the window has the keyboard
};

// A key as the display server reported it, before the window acts on it.
struct KeyEvent {
  bool pressed = true;         // false: released
  std::uint32_t keysym = 0;    // X keysym of the key with the modifiers held
  std::uint32_t keycode = 0;   // the hardware code
  std::uint32_t modifiers = 0; // X modifier mask: Shift 1, Lock 2, Control 4, Mod1 (Alt) 8, Mod4 (Super) 64
  std::string name;            // the keysym's X name: "a", "Return", "F5"
  std::uint32_t time_ms = 0;
};

// Another party the event loop serves on the GUI thread besides the window:
// a library's own main loop, and the keys it may take before the window.
class LoopHook {
 public:
  virtual ~LoopHook() = default;
  // The loop is about to block for events for at most limit_s (infinity:
  // until one comes). Returns how long it may block instead; whatever the
  // hook waits for must wake the loop (request_frame) when it is ready.
  virtual double before_wait(double limit_s) = 0;
  // The wait is over, whatever ended it: serve what is ready.
  virtual void after_wait() = 0;
  // True when the key was taken (a screen reader's command): the window
  // then never sees it, nor the text it would type.
  virtual bool key_taken(const KeyEvent& key) = 0;
};

// What the creation step may use: the GUI context, which exists by then,
// a way to watch files and the window's place on the screen (both empty
// where there is no window, as in the tests that run headless).
struct CreationContext {
  ui::Context& gui;
  FileWatcher watch_file = {};
  std::function<ScreenPlace()> place_on_screen = {};
};

class App {
 public:
  virtual ~App() = default;
  // Builds the whole window anew; called once per frame on the GUI thread.
  virtual void update(ui::Context& gui) = 0;
  // Called after each frame, once it is on screen and before any event is
  // handled: work that would have slowed the frame may start.
  virtual void frame_shown() {}
  // Asked once after creation; nothing: the loop serves the window alone.
  virtual LoopHook* loop_hook() { return nullptr; }
};

// Called exactly once, after the window and its drawing context exist and
// before the first frame.
using AppCreator = std::function<std::unique_ptr<App>(CreationContext&)>;

}  // namespace shell
