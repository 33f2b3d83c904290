// ATK's view of the whole program: its root object, the toolkit's name and
// the listeners of keys (the bridge is one). atk_get_root() and its kin read
// the base AtkUtil class, so that is the class filled in; one program has
// one root.
#pragma once

#include <atk/atk.h>

#include "shell/app.h"

namespace accessibility {

// The root is borrowed and stays in force until the next call; nullptr
// leaves the program without one.
void set_root(AtkObject* root);

// Hands a key to ATK's key listeners, in the order they came; true when one
// of them took it (a screen reader's own command), which the window must
// then ignore.
bool key_listeners_take(const shell::KeyEvent& key);

}  // namespace accessibility
