/*
 * Plugs the program into ATK's process-wide utility class, through which the bridge finds the root
 * object and registers for keys. set_root fills the class's function table on its first call, then
 * stores the root; key_listeners_take offers a key to the registered listeners. The root and the
 * listeners are globals without a lock, so one thread must make all the calls.
 */
#include "access/util_root.h"

#include <string>
#include <utility>
#include <vector>

namespace accessibility {
namespace {

constexpr char toolkit_name[] = "orvalen";

struct KeyListener {
  guint id;
  AtkKeySnoopFunc call;
  gpointer data;
};

AtkObject* root = nullptr;
std::vector<KeyListener> key_listeners;
guint last_listener_id = 0;

AtkObject* get_root() { return root; }

const gchar* get_toolkit_name() { return toolkit_name; }

const gchar* get_toolkit_version() { return "1"; }

guint add_key_event_listener(AtkKeySnoopFunc call, gpointer data) {
  // Ids count up from 1 and aren't reused after a removal, so an old id can't remove a newer
  // listener.
  key_listeners.push_back({++last_listener_id, call, data});
  return last_listener_id;
}

void remove_key_event_listener(guint id) {
  std::erase_if(key_listeners, [id](const KeyListener& listener) { return listener.id == id; });
}

void fill_util_class() {
  static const bool filled = [] {
    // The class reference is kept for good: releasing it could let the class go, and these
    // functions with it.
    auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = get_root;
    util->get_toolkit_name = get_toolkit_name;
    util->get_toolkit_version = get_toolkit_version;
    util->add_key_event_listener = add_key_event_listener;
    util->remove_key_event_listener = remove_key_event_listener;
    return true;
  }();
  (void)filled;
}

}  // namespace

void set_root(AtkObject* new_root) {
  fill_util_class();
  // No reference is taken, so the owner must set nullptr before it lets the root go.
  root = new_root;
}

bool key_listeners_take(const shell::KeyEvent& key) {
  // ATK wants a writable string, so the event points into this copy, which lasts only until the
  // listeners return.
  std::string name = key.name;
  AtkKeyEventStruct event{};
  event.type = key.pressed ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
  event.state = key.modifiers;
  event.keyval = key.keysym;
  event.length = static_cast<gint>(name.size());
  event.string = name.data();
  event.keycode = static_cast<guint16>(key.keycode);
  event.timestamp = key.time_ms;
  // A listener may remove itself (or another) while it runs.
  const std::vector<KeyListener> listeners = key_listeners;
  bool taken = false;
  // The call stands left of ||, so later listeners still hear a key that an earlier one took.
  for (const KeyListener& listener : listeners) taken = listener.call(&event, listener.data) || taken;
  return taken;
}

}  // namespace accessibility
