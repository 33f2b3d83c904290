// The C++ side of one made object, shared by the files that implement its
// ATK interfaces (objects.cpp, component.cpp, actions.cpp).
#pragma once

#include <atk/atk.h>

#include <cstdint>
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
  bool showing = false;  // what clients were last told
  std::vector<Action> actions;
  std::uint64_t generation = 0;  // of the node when the object was made
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<AtkHyperlink*> links;  // referenced; one per link of its text
};

// The peer of an object of the OrvalenAccessible type or a subtype.
Peer& peer_of(gpointer object);

// What a defunct object's node becomes: the program's part it stood for is
// gone, and a client that still holds it learns no more of it.
class Gone : public Node {
 public:
  AtkRole role() const override { return ATK_ROLE_INVALID; }
  std::string name() const override { return {}; }
  std::vector<AtkStateType> states() const override { return {ATK_STATE_DEFUNCT}; }
  const Text* text() const override;
};

// Where the window is on the screen; with no window, at the origin, a
// pixel per point.
shell::ScreenPlace place_of(const TreeContext& tree);

// `set` with one more attribute: ATK's sets are lists the client frees.
AtkAttributeSet* add_attribute(AtkAttributeSet* set, const char* name, const char* value);

// Fills the interfaces' tables of functions (GInterfaceInitFunc).
void init_component_interface(gpointer iface, gpointer data);
void init_action_interface(gpointer iface, gpointer data);
void init_text_interface(gpointer iface, gpointer data);
void init_document_interface(gpointer iface, gpointer data);
void init_hypertext_interface(gpointer iface, gpointer data);
void init_table_interface(gpointer iface, gpointer data);
void init_table_cell_interface(gpointer iface, gpointer data);

// The hyperlinks of an object whose text has links (hypertext.cpp).
std::vector<AtkHyperlink*> make_links(AtkObject* object);

}  // namespace accessibility
