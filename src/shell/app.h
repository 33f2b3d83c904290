// The contract between the window shell and the program it runs.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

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

// What the creation step may use: the GUI context, which exists by then,
// and a way to watch files (empty where nothing can be watched, as in the
// tests that run without a window).
struct CreationContext {
  ui::Context& gui;
  FileWatcher watch_file = {};
};

class App {
 public:
  virtual ~App() = default;
  // Builds the whole window anew; called once per frame on the GUI thread.
  virtual void update(ui::Context& gui) = 0;
  // Called after each frame, once it is on screen and before any event is
  // handled: work that would have slowed the frame may start.
  virtual void frame_shown() {}
};

// Called exactly once, after the window and its drawing context exist and
// before the first frame.
using AppCreator = std::function<std::unique_ptr<App>(CreationContext&)>;

}  // namespace shell
