// What a part of the window is, told to assistive technologies: the C++ side
// of one accessible object. A program describes its window as a tree of
// nodes; objects.h makes the ATK objects over them, each when a client first
// asks for it, and only on the GUI thread.
//
// A node that needs another ATK interface (AtkText for a paragraph,
// AtkHypertext for its links) gets it by one more virtual here returning its
// C++ side (nullptr: none), and one row in the facet table of objects.cpp
// that names the interface and the file implementing it (see actions.cpp).
#pragma once

#include <atk/atk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace accessibility {

// A rectangle of the window in points, from the top-left of its inner area.
struct Box {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

// What a click (or Enter) on a part does, for a client to do it instead.
// `run` is called on the GUI thread at the start of a frame, where the
// program handles its own input.
struct Action {
  std::string name;         // a fixed, untranslated name: "click", "press"
  std::string description;  // for a human, in the interface's language
  std::function<void()> run;
};

class Text;

class Node {
 public:
  virtual ~Node() = default;

  virtual AtkRole role() const = 0;
  virtual std::string name() const = 0;
  virtual std::string description() const { return {}; }
  // Beyond enabled, sensitive and visible, which every node has, and
  // showing, which a node with a box has.
  virtual std::vector<AtkStateType> states() const { return {}; }
  // Where it was drawn in the last frame; nothing while it is not on screen.
  virtual std::optional<Box> box() const { return std::nullopt; }

  // Children are made one by one, each when a client first asks for it, and
  // kept as long as their parent.
  virtual int child_count() const { return 0; }
  virtual std::unique_ptr<Node> make_child(int /*index*/) const { return nullptr; }

  // Read once, when the object is made.
  virtual std::vector<Action> actions() const { return {}; }

  // A live node's name and description are read again after every frame,
  // and a change is announced (name-changed, description-changed). Others
  // keep those they were made with.
  virtual bool live() const { return false; }
  // A live node whose generation changes is made anew in its parent: the
  // old object and all below it become defunct (a document reloaded).
  virtual std::uint64_t generation() const { return 0; }

  // Read once, when the object is made: what else there is to say of it
  // ("level" of a heading).
  virtual std::vector<std::pair<std::string, std::string>> attributes() const { return {}; }
  // Its text, for a node that shows one; nullptr: none. Lives as long as
  // the node.
  virtual const Text* text() const { return nullptr; }
  // The window's node: the child indexes from it down to what has the
  // keyboard's focus; empty while nothing has. Asked after every frame.
  virtual std::vector<int> focus_path() const { return {}; }
  // A table (role table, its children rows of cells): how many columns;
  // a header row's cells have the role column header.
  virtual int columns() const { return 0; }
};

}  // namespace accessibility
