// AtkAction: what a click does, done for a client. The bridge calls in
// while the GUI thread dispatches GLib's main context, between frames, so
// the action waits for the next frame, where the program takes its input.
#include "access/peer.h"

namespace accessibility {
namespace {

const Action* action_at(AtkAction* action, gint index) {
  const std::vector<Action>& actions = peer_of(action).actions;
  if (index < 0 || static_cast<std::size_t>(index) >= actions.size()) return nullptr;
  return &actions[static_cast<std::size_t>(index)];
}

gboolean do_action(AtkAction* action, gint index) {
  const Action* chosen = action_at(action, index);
  if (!chosen) return FALSE;
  peer_of(action).tree->run_in_next_frame(chosen->run);
  return TRUE;
}

gint get_n_actions(AtkAction* action) { return static_cast<gint>(peer_of(action).actions.size()); }

const gchar* get_name(AtkAction* action, gint index) {
  const Action* chosen = action_at(action, index);
  return chosen ? chosen->name.c_str() : nullptr;
}

const gchar* get_description(AtkAction* action, gint index) {
  const Action* chosen = action_at(action, index);
  return chosen ? chosen->description.c_str() : nullptr;
}

}  // namespace

void init_action_interface(gpointer iface, gpointer) {
  auto* table = static_cast<AtkActionIface*>(iface);
  table->do_action = do_action;
  table->get_n_actions = get_n_actions;
  table->get_name = get_name;
  table->get_description = get_description;
}

}  // namespace accessibility
