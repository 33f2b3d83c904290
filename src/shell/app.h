// The contract between the window shell and the program it runs.
#pragma once

#include <functional>
#include <memory>

namespace ui { class Context; }

namespace shell {

// What the creation step may use: the GUI context, which exists by then.
struct CreationContext {
  ui::Context& gui;
};

class App {
 public:
  virtual ~App() = default;
  // Builds the whole window anew; called once per frame on the GUI thread.
  virtual void update(ui::Context& gui) = 0;
};

// Called exactly once, after the window and its drawing context exist and
// before the first frame.
using AppCreator = std::function<std::unique_ptr<App>(CreationContext&)>;

}  // namespace shell
