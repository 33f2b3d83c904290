// The C++ side of one made object, shared by the files that implement its
// ATK interfaces (objects.cpp, component.cpp, actions.cpp).
#pragma once

#include <atk/atk.h>

#include <memory>
#include <string>
#include <vector>

#include "access/node.h"
#include "access/objects.h"

namespace accessibility {

struct Peer {
  std::unique_ptr<Node> node;
  std::shared_ptr<TreeContext> tree;
  AtkObject* parent = nullptr;  // not referenced: it holds this object
  int index = -1;               // in the parent
  std::vector<AtkObject*> children;  // referenced; nullptr until asked for
  std::string name;                  // the name clients were last told
  std::string description;
  std::vector<Action> actions;
};

// The peer of an object of the OrvalenAccessible type or a subtype.
Peer& peer_of(gpointer object);

// Fills the interfaces' tables of functions (GInterfaceInitFunc).
void init_component_interface(gpointer iface, gpointer data);
void init_action_interface(gpointer iface, gpointer data);

}  // namespace accessibility
