/*
 * Turns the program's nodes into ATK objects and tells clients when they change. make_object reads
 * a node into a Peer, and the Peer decides which GObject type the object gets. The functions in
 * the class table then answer clients mostly from that Peer, and ref_child makes a child the first
 * time it is asked for. The announce functions compare the nodes as they are now with what the
 * Peer and the TreeContext say clients were last told, and send signals for the difference. A live
 * node whose generation changed gets a new object, while the old one keeps a Gone node for clients
 * that still hold it.
 */
#include "access/objects.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string>
#include <utility>

#include "access/peer.h"
#include "access/text.h"

namespace accessibility {
namespace {

// [SECTION] The instance and its class

struct Instance {
  // Must stay the first member: peer_of and finalize cast the object's pointer straight to
  // Instance.
  AtkObject parent;
  // Owned: make_object releases it into here, and finalize deletes it.
  Peer* peer;
};

struct Class {
  AtkObjectClass parent_class;
};

// ATK's own class, for finalize to chain up to. The subtypes register no class function, so
// init_class runs for the base type only; run for a subtype, it would store the base class here
// and finalize would call itself.
gpointer parent_class = nullptr;

// [SECTION] AtkObject

const gchar* get_name(AtkObject* object) { return peer_of(object).name.c_str(); }

const gchar* get_description(AtkObject* object) { return peer_of(object).description.c_str(); }

AtkObject* get_parent(AtkObject* object) { return peer_of(object).parent; }

gint get_index_in_parent(AtkObject* object) { return peer_of(object).index; }

// The number is fixed when the object is made, so it counts children that have no object yet.
gint get_n_children(AtkObject* object) { return static_cast<gint>(peer_of(object).children.size()); }

AtkObject* ref_child(AtkObject* object, gint index) {
  Peer& peer = peer_of(object);
  if (index < 0 || static_cast<std::size_t>(index) >= peer.children.size()) return nullptr;
  // A reference to the slot, so that the object made below is stored in it. The slot keeps the
  // reference make_object returns, and the caller gets one of its own. After make_defunct the node
  // is a Gone, which makes no child, so a slot still empty then stays empty.
  AtkObject*& child = peer.children[static_cast<std::size_t>(index)];
  if (!child) {
    std::unique_ptr<Node> node = peer.node->make_child(index);
    if (!node) return nullptr;
    child = make_object(std::move(node), object, index, peer.tree);
  }
  return ATK_OBJECT(g_object_ref(child));
}

AtkAttributeSet* get_attributes(AtkObject* object) {
  AtkAttributeSet* set = nullptr;
  for (const auto& [name, value] : peer_of(object).attributes) set = add_attribute(set, name.c_str(), value.c_str());
  return set;
}

AtkStateSet* ref_state_set(AtkObject* object) {
  const Node& node = *peer_of(object).node;
  AtkStateSet* states = atk_state_set_new();
  // A defunct object has this one state: the steps below would call it enabled and visible as
  // well.
  if (dynamic_cast<const Gone*>(&node)) {
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return states;
  }
  for (AtkStateType state : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE})
    atk_state_set_add_state(states, state);
  if (node.box()) atk_state_set_add_state(states, ATK_STATE_SHOWING);
  if (peer_of(object).tree->focused == object) atk_state_set_add_state(states, ATK_STATE_FOCUSED);
  if (node.role() == ATK_ROLE_FRAME && place_of(*peer_of(object).tree).active)
    atk_state_set_add_state(states, ATK_STATE_ACTIVE);
  for (AtkStateType state : node.states()) atk_state_set_add_state(states, state);
  return states;
}

void finalize(GObject* object) {
  // Read directly, not through peer_of, which would count this as a client's question while GLib's
  // context is dispatched.
  Peer* peer = reinterpret_cast<Instance*>(object)->peer;
  for (AtkObject* child : peer->children)
    if (child) g_object_unref(child);
  for (AtkHyperlink* link : peer->links) g_object_unref(link);
  // Both erasures come before the peer is deleted, since its shared pointer may be the last one
  // holding the tree. For an object already made defunct they find nothing.
  std::erase(peer->tree->live, ATK_OBJECT(object));
  peer->tree->made.erase(ATK_OBJECT(object));
  delete peer;
  G_OBJECT_CLASS(parent_class)->finalize(object);
}

void init_class(gpointer klass, gpointer) {
  parent_class = g_type_class_peek_parent(klass);
  G_OBJECT_CLASS(klass)->finalize = finalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_name = get_name;
  atk->get_description = get_description;
  atk->get_parent = get_parent;
  atk->get_index_in_parent = get_index_in_parent;
  atk->get_n_children = get_n_children;
  atk->ref_child = ref_child;
  atk->ref_state_set = ref_state_set;
  atk->get_attributes = get_attributes;
}

// [SECTION] Types: the base and one subtype per set of facets

GType base_type() {
  // A static local, because GObject takes a type name only once.
  static const GType type = [] {
    const GTypeInfo info{sizeof(Class), nullptr, nullptr, init_class, nullptr, nullptr,
                         sizeof(Instance), 0, nullptr, nullptr};
    const GType made = g_type_register_static(ATK_TYPE_OBJECT, "OrvalenAccessible", &info, GTypeFlags{});
    const GInterfaceInfo component{init_component_interface, nullptr, nullptr};
    g_type_add_interface_static(made, ATK_TYPE_COMPONENT, &component);
    return made;
  }();
  return type;
}

// An interface only some nodes have. GObject fixes a type's interfaces
// when it is registered, so each set of facets is a subtype of its own.
struct Facet {
  const char* type_suffix;
  GType (*interface_type)();
  GInterfaceInitFunc init;
  bool (*wanted)(const Peer&);
};

// The order here is the order of the suffixes in a type's name, so a set of facets has a single
// name. The tests read the peer's node and actions, which must be filled in before type_for is
// called.
const std::array facets{
    Facet{"Action", atk_action_get_type, init_action_interface,
          [](const Peer& peer) { return !peer.actions.empty(); }},
    Facet{"Text", atk_text_get_type, init_text_interface,
          [](const Peer& peer) { return peer.node->text() != nullptr; }},
    Facet{"Hypertext", atk_hypertext_get_type, init_hypertext_interface,
          [](const Peer& peer) { return peer.node->text() && !peer.node->text()->links().empty(); }},
    Facet{"Table", atk_table_get_type, init_table_interface,
          [](const Peer& peer) { return peer.node->role() == ATK_ROLE_TABLE; }},
    Facet{"TableCell", atk_table_cell_get_type, init_table_cell_interface,
          [](const Peer& peer) {
            return peer.node->role() == ATK_ROLE_TABLE_CELL || peer.node->role() == ATK_ROLE_COLUMN_HEADER;
          }},
    Facet{"Document", atk_document_get_type, init_document_interface,
          [](const Peer& peer) { return peer.node->role() == ATK_ROLE_DOCUMENT_FRAME; }},
    // A window: the bridge tells its activation as window:activate, which
    // screen readers follow to know where the keyboard is.
    Facet{"Window", atk_window_get_type, [](gpointer, gpointer) {},
          [](const Peer& peer) { return peer.node->role() == ATK_ROLE_FRAME; }},
};

// The object and every object made below it stand for nothing any more.
void make_defunct(AtkObject* object) {
  // Goes down to the children first, so the deepest objects are told of before those above them.
  Peer& peer = peer_of(object);
  for (AtkObject* child : peer.children)
    if (child) make_defunct(child);
  // Destroys the program's node, and with it the Text that lives as long as the node.
  peer.node = std::make_unique<Gone>();
  peer.showing = false;
  peer.actions.clear();
  // Off both lists before the signal: announce_changes looks in the live list again to skip
  // objects that became defunct during its loop.
  std::erase(peer.tree->live, object);
  peer.tree->made.erase(object);
  atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
}

// A node of a new generation is made anew in its parent; a document says
// it has loaded, and nothing is said of each of its children.
void make_anew(AtkObject* old) {
  const Peer& peer = peer_of(old);
  if (!peer.parent) return;
  Peer& parent = peer_of(peer.parent);
  const int index = peer.index;
  // Made before the old object is touched. If the parent gives no node, the old object stays as it
  // was, and its generation still differs at the next call.
  std::unique_ptr<Node> node = parent.node->make_child(index);
  if (!node) return;
  AtkObject* made = make_object(std::move(node), peer.parent, index, parent.tree);
  // The slot holds the new object before any signal goes out, so a handler that asks the parent
  // for this index gets the new one.
  parent.children[static_cast<std::size_t>(index)] = made;
  make_defunct(old);
  g_signal_emit_by_name(peer.parent, "children-changed::remove", index, old);
  g_signal_emit_by_name(peer.parent, "children-changed::add", index, made);
  if (ATK_IS_DOCUMENT(made)) g_signal_emit_by_name(made, "load-complete");
  // The reference the parent's slot held, kept until here because the remove signal still passes
  // the old object.
  g_object_unref(old);
}

GType type_for(const Peer& peer) {
  // A node with actions and a text without links, for example, gets OrvalenAccessibleActionText.
  // The first such node registers the type and later ones find it by name.
  std::string name = "OrvalenAccessible";
  std::vector<const Facet*> wanted;
  for (const Facet& facet : facets)
    if (facet.wanted(peer)) {
      name += facet.type_suffix;
      wanted.push_back(&facet);
    }
  if (wanted.empty()) return base_type();
  if (const GType known = g_type_from_name(name.c_str())) return known;
  // The subtypes add no fields, so they take the base type's sizes.
  GTypeQuery base{};
  g_type_query(base_type(), &base);
  const GTypeInfo info{static_cast<guint16>(base.class_size), nullptr, nullptr, nullptr, nullptr, nullptr,
                       static_cast<guint16>(base.instance_size), 0, nullptr, nullptr};
  const GType made = g_type_register_static(base_type(), name.c_str(), &info, GTypeFlags{});
  for (const Facet* facet : wanted) {
    const GInterfaceInfo interface{facet->init, nullptr, nullptr};
    g_type_add_interface_static(made, facet->interface_type(), &interface);
  }
  return made;
}

}  // namespace

AtkAttributeSet* add_attribute(AtkAttributeSet* set, const char* name, const char* value) {
  // Allocated with GLib's functions because ATK frees the attributes of a set with g_free.
  auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
  attribute->name = g_strdup(name);
  attribute->value = g_strdup(value);
  return g_slist_append(set, attribute);
}

Peer& peer_of(gpointer object) {
  Peer& peer = *reinterpret_cast<Instance*>(object)->peer;
  // The bridge calls in only while the GUI thread dispatches GLib's
  // context; a call from anywhere else would race the frame.
  assert(std::this_thread::get_id() == peer.tree->gui_thread);
  if (peer.tree->dispatching) peer.tree->asked = true;
  return peer;
}

AtkObject* make_object(std::unique_ptr<Node> node, AtkObject* parent, int index,
                       const std::shared_ptr<TreeContext>& tree) {
  auto peer = std::make_unique<Peer>();
  peer->tree = tree;
  peer->parent = parent;
  peer->index = index;
  peer->name = node->name();
  peer->description = node->description();
  peer->actions = node->actions();
  peer->generation = node->generation();
  peer->showing = node->box().has_value();
  peer->attributes = node->attributes();
  // One empty slot per child; a negative count is taken as none.
  peer->children.assign(static_cast<std::size_t>(std::max(0, node->child_count())), nullptr);
  const AtkRole role = node->role();
  const bool live = node->live();
  peer->node = std::move(node);

  // The peer decides the type, which is why it is made first.
  auto* instance = static_cast<Instance*>(g_object_new(type_for(*peer), nullptr));
  // In place before the calls below, since the class's functions and make_links reach the object
  // through its peer.
  instance->peer = peer.release();
  AtkObject* object = ATK_OBJECT(instance);
  atk_object_set_role(object, role);
  if (ATK_IS_HYPERTEXT(object)) instance->peer->links = make_links(object);
  if (live) tree->live.push_back(object);
  tree->made.insert(object);
  return object;
}

namespace {

void announce_caret(TreeContext& tree) {
  AtkObject* object = tree.focused;
  const Text* text = object && ATK_IS_TEXT(object) ? peer_of(object).node->text() : nullptr;
  if (!text) return;
  const int caret = text->caret();
  // Minus one means no caret and is recorded without a signal. announce_focus resets the record to
  // it, so a newly focused text with its caret at 5 is announced even if the last text's caret was
  // at 5 too.
  if (caret >= 0 && caret != tree.caret) g_signal_emit_by_name(object, "text-caret-moved", caret);
  tree.caret = caret;
  const std::pair<int, int> selected = text->selected();
  if (selected != tree.selected) g_signal_emit_by_name(object, "text-selection-changed");
  tree.selected = selected;
}

}  // namespace

void announce_focus(TreeContext& tree, AtkObject* window) {
  const bool active = place_of(tree).active;
  if (active != tree.active) {
    tree.active = active;
    atk_object_notify_state_change(window, ATK_STATE_ACTIVE, active);
    g_signal_emit_by_name(window, active ? "activate" : "deactivate");
  }
  std::vector<int> path = peer_of(window).node->focus_path();
  // The focus stayed where it was, so only the caret and selection can have news.
  if (path == tree.focus_path) return announce_caret(tree);
  tree.focus_path = path;
  tree.caret = -1;
  tree.selected = {0, 0};
  // Cleared before the signal, so a handler that asks for the old object's states no longer finds
  // it focused.
  if (AtkObject* left = std::exchange(tree.focused, nullptr)) {
    atk_object_notify_state_change(left, ATK_STATE_FOCUSED, FALSE);
    g_object_unref(left);
  }
  if (path.empty()) return;
  // Walks down holding one reference at a time: the child's is taken before its parent's is
  // dropped. The path {0, 2} goes to the window's child 0, then to that one's child 2, making
  // objects as needed. The last reference passes to tree.focused, and an extra one on the window
  // lets the loop treat it like the rest.
  AtkObject* object = ATK_OBJECT(g_object_ref(window));
  for (const int index : path) {
    AtkObject* child = atk_object_ref_accessible_child(object, index);
    g_object_unref(object);
    if (!child) return;
    object = child;
  }
  tree.focused = object;
  atk_object_notify_state_change(object, ATK_STATE_FOCUSED, TRUE);
  announce_caret(tree);
}

void tell_focus_again(TreeContext& tree, AtkObject* window) {
  // Repeats what the tree has recorded and changes none of it, so the next announce_focus still
  // sends only real changes.
  if (!tree.active) return;
  atk_object_notify_state_change(window, ATK_STATE_ACTIVE, TRUE);
  g_signal_emit_by_name(window, "activate");
  if (tree.focused) atk_object_notify_state_change(tree.focused, ATK_STATE_FOCUSED, TRUE);
}

void announce_changes(TreeContext& tree) {
  // The ones that changed are found first and held while told of: a
  // client's handler may drop an object or make one. Most frames change
  // none, and then nothing is held.
  std::vector<std::pair<AtkObject*, bool>> changed;
  for (AtkObject* object : tree.made) {
    Peer& peer = peer_of(object);
    const bool showing = peer.node->box().has_value();
    // The exchange stores the new value while comparing with the old, so each change is told once.
    if (showing != std::exchange(peer.showing, showing)) changed.emplace_back(ATK_OBJECT(g_object_ref(object)), showing);
  }
  for (const auto& [object, showing] : changed) {
    atk_object_notify_state_change(object, ATK_STATE_SHOWING, showing);
    g_object_unref(object);
  }
  // Notifying may run clients' handlers; a copy stays valid whatever they make.
  const std::vector<AtkObject*> live = tree.live;
  for (AtkObject* object : live) {
    // An object made defunct above is no longer live, and may be gone.
    if (std::find(tree.live.begin(), tree.live.end(), object) == tree.live.end()) continue;
    Peer& peer = peer_of(object);
    if (peer.node->generation() != peer.generation) {
      make_anew(object);
      // Nothing more may be read from this object: make_anew may have dropped its last reference.
      // The new one was made with its current name and description.
      continue;
    }
    std::string name = peer.node->name();
    if (name != peer.name) {
      // Stored before notifying, because get_name answers from the peer and a handler would
      // otherwise read the old name.
      peer.name = std::move(name);
      g_object_notify(G_OBJECT(object), "accessible-name");
    }
    std::string description = peer.node->description();
    if (description != peer.description) {
      peer.description = std::move(description);
      g_object_notify(G_OBJECT(object), "accessible-description");
    }
  }
}

}  // namespace accessibility
