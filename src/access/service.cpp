#include "access/service.h"

#include <atk-bridge.h>

#include <cstdlib>
#include <string_view>
#include <utility>

#include "access/util_root.h"
#include "shell/run.h"

namespace accessibility {
namespace {

class Application : public Node {
 public:
  Application(std::string name, std::function<std::unique_ptr<Node>()> make_window)
      : name_(std::move(name)), make_window_(std::move(make_window)) {}

  AtkRole role() const override { return ATK_ROLE_APPLICATION; }
  std::string name() const override { return name_; }
  int child_count() const override { return 1; }
  std::unique_ptr<Node> make_child(int) const override { return make_window_(); }

 private:
  std::string name_;
  std::function<std::unique_ptr<Node>()> make_window_;
};

bool bridge_refused() {
  const char* refused = std::getenv("NO_AT_BRIDGE");
  return refused && std::string_view(refused) == "1";
}

}  // namespace

Service::Service(std::string program_name, std::function<std::unique_ptr<Node>()> make_window,
                             std::function<void()> wake, std::function<shell::ScreenPlace()> place_on_screen)
    : wake_(std::move(wake)), tree_(std::make_shared<TreeContext>()) {
  tree_->place_on_screen = std::move(place_on_screen);
  tree_->run_in_next_frame = [this](std::function<void()> action) {
    asked_.push_back(std::move(action));
    wake_();
  };
  root_ = make_object(std::make_unique<Application>(std::move(program_name), std::move(make_window)), nullptr, -1,
                      tree_);
  set_root(root_);
}

Service::~Service() {
  // The objects share ownership of the tree, so a reference left in `focused` would keep object
  // and tree alive in a cycle.
  if (tree_->focused) g_object_unref(std::exchange(tree_->focused, nullptr));
  pump_.reset();
  set_root(nullptr);
  // Objects a client still holds outlive this; what they would ask of the
  // program must not.
  tree_->run_in_next_frame = [](std::function<void()>) {};
  tree_->place_on_screen = nullptr;
  g_object_unref(root_);
}

void Service::start_bridge() {
  if (std::exchange(bridge_tried_, true) || bridge_refused()) return;
  if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) return;
  // GLib's sources only wake the loop: what a client asks builds no frame
  // unless it asks for an action, which runs in the next one.
  pump_ = std::make_unique<MainContextPump>(shell::wake_loop);
}

void Service::run_asked_actions() {
  // The queue is emptied before the first action runs: an action asked for meanwhile lands in the
  // new queue and waits for the next call, leaving this loop undisturbed.
  for (const std::function<void()>& action : std::exchange(asked_, {})) action();
}

void Service::announce_changes() {
  accessibility::announce_changes(*tree_);
  AtkObject* window = atk_object_ref_accessible_child(root_, 0);
  announce_focus(*tree_, window);
  g_object_unref(window);
}

double Service::before_wait(double limit_s) { return pump_ ? pump_->before_wait(limit_s) : limit_s; }

void Service::after_wait() {
  if (!pump_) return;
  tree_->dispatching = true;
  pump_->after_wait();
  tree_->dispatching = false;
  // The window was active before the bridge started, and what was said of
  // it then went out before the registry had told clients of the program:
  // they dropped it. The first client to ask something knows of it, and
  // hears it again.
  if (tree_->asked && !std::exchange(focus_told_again_, true)) {
    AtkObject* window = atk_object_ref_accessible_child(root_, 0);
    tell_focus_again(*tree_, window);
    g_object_unref(window);
  }
}

bool Service::key_taken(const shell::KeyEvent& key) { return pump_ && key_listeners_take(key); }

}  // namespace accessibility
