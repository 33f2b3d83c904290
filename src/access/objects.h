// The ATK objects over a tree of nodes (node.h): one GObject type,
// "OrvalenAccessible", with a subtype for each set of extra interfaces a
// node needs. Everything here runs on the GUI thread, which owns GLib's
// main context: the bridge calls in while dispatching it.
#pragma once

#include <atk/atk.h>

#include <functional>
#include <memory>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "access/node.h"
#include "shell/app.h"

namespace accessibility {

// What all the objects of one tree share. The objects hold it too, for a
// client may keep one past the tree's owner.
struct TreeContext {
  std::function<shell::ScreenPlace()> place_on_screen;  // empty: origin 0, 1 px per pt
  // Runs a client's action at the start of the next frame, where the
  // program handles its own input; the bridge asks for it while dispatching.
  std::function<void(std::function<void()>)> run_in_next_frame;
  std::vector<AtkObject*> live;  // the live objects made so far, not owned
  // Every object made so far and not yet defunct, not owned: whether each
  // shows is told as it changes, for clients keep what they were told.
  std::unordered_set<AtkObject*> made;
  AtkObject* focused = nullptr;  // referenced; what clients were last told has the focus
  std::vector<int> focus_path;   // its path from the window
  bool active = false;           // whether clients were told the window is active
  // The caret and selection in the focused object's text that clients
  // were last told of.
  int caret = -1;
  std::pair<int, int> selected{0, 0};
  // Whether GLib's context is being dispatched, where every call into an
  // object is a client's; and whether a client has asked anything yet.
  bool dispatching = false;
  bool asked = false;
  // The thread that made the tree and alone may touch it: debug builds
  // check every call.
  std::thread::id gui_thread = std::this_thread::get_id();
};

// A new object over `node`, child number `index` of `parent`, or a root
// when `parent` is nullptr (whose index is then -1). The parent is not
// referenced: it holds its children, not they it. The caller owns the
// returned reference.
AtkObject* make_object(std::unique_ptr<Node> node, AtkObject* parent, int index,
                       const std::shared_ptr<TreeContext>& tree);

// Tells again that the window is active, and what has the focus, when it
// is: for a client that learns of the program only after it was told.
void tell_focus_again(TreeContext& tree, AtkObject* window);

// Tells of each object that came into view or went out of it since the
// last time (state-changed showing); then reads the names of the live
// objects again and announces those that
// changed since the last time (property-change accessible-name).
void announce_changes(TreeContext& tree);

// Tells clients when the window became active or stopped being
// (window:activate, window:deactivate), where the keyboard's focus went
// (state-changed:focused),
// when the window's focus path changed since the last time; then where
// the caret in the focused text went (text-caret-moved) and whether its
// selection changed (text-selection-changed).
void announce_focus(TreeContext& tree, AtkObject* window);

}  // namespace accessibility
