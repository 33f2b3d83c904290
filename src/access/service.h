// A program's window told to assistive technologies over AT-SPI: the ATK
// objects of its nodes under an application root, atk-bridge carrying them
// to the accessibility bus, GLib's main context served from the window's
// loop, and the keys a screen reader hears before the window does.
#pragma once

#include <atk/atk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "access/main_context_pump.h"
#include "access/node.h"
#include "access/objects.h"
#include "shell/app.h"

namespace accessibility {

class Service : public shell::LoopHook {
 public:
  // The root is an application named `program_name` whose one child is
  // the window `make_window` makes when first asked for. `wake` ends the
  // loop's wait from any thread; `place_on_screen` says where the window is.
  Service(std::string program_name, std::function<std::unique_ptr<Node>()> make_window,
                std::function<void()> wake, std::function<shell::ScreenPlace()> place_on_screen);
  ~Service() override;
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  AtkObject* root() const { return root_; }

  // Starts atk-bridge, once: after the first frame is on screen, for it
  // takes tens of milliseconds on a fresh bus. NO_AT_BRIDGE=1 skips it;
  // without an accessibility bus it fails, quietly or with one warning,
  // and the program runs on as if it had never tried.
  void start_bridge();
  bool bridge_running() const { return pump_ != nullptr; }

  // At the start of a frame: the actions clients asked for since the last.
  void run_asked_actions();
  // After a frame: what changed in it is announced.
  void announce_changes();

  double before_wait(double limit_s) override;
  void after_wait() override;
  bool key_taken(const shell::KeyEvent& key) override;

 private:
  std::function<void()> wake_;
  std::shared_ptr<TreeContext> tree_;
  AtkObject* root_ = nullptr;
  std::vector<std::function<void()>> asked_;
  std::unique_ptr<MainContextPump> pump_;
  bool bridge_tried_ = false;
  bool focus_told_again_ = false;
};

}  // namespace accessibility
