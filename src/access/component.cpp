// AtkComponent: where an object is, in screen, window or parent pixels, so
// a screen reader's review of the screen and a magnifier find it.
#include <cmath>

#include "access/peer.h"

namespace accessibility {
namespace {

struct PixelBox {
  gint x = 0, y = 0, width = 0, height = 0;
};

gint px(float pt, float px_per_pt) { return static_cast<gint>(std::lround(pt * px_per_pt)); }

// Relative to the window's inner area; nothing while it is not on screen.
std::optional<PixelBox> window_box(AtkObject* object, float px_per_pt) {
  const std::optional<Box> box = peer_of(object).node->box();
  if (!box) return std::nullopt;
  return PixelBox{px(box->x, px_per_pt), px(box->y, px_per_pt), px(box->width, px_per_pt),
                  px(box->height, px_per_pt)};
}

void get_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
  AtkObject* object = ATK_OBJECT(component);
  const Peer& peer = peer_of(object);
  const shell::ScreenPlace place = place_of(*peer.tree);
  PixelBox box = window_box(object, place.px_per_pt).value_or(PixelBox{});
  if (coords == ATK_XY_SCREEN) {
    box.x += place.x_px;
    box.y += place.y_px;
  } else if (coords == ATK_XY_PARENT && peer.parent && ATK_IS_COMPONENT(peer.parent)) {
    gint parent_x = 0, parent_y = 0, w = 0, h = 0;
    atk_component_get_extents(ATK_COMPONENT(peer.parent), &parent_x, &parent_y, &w, &h, ATK_XY_WINDOW);
    box.x -= parent_x;
    box.y -= parent_y;
  }
  if (x) *x = box.x;
  if (y) *y = box.y;
  if (width) *width = box.width;
  if (height) *height = box.height;
}

}  // namespace

shell::ScreenPlace place_of(const TreeContext& tree) {
  return tree.place_on_screen ? tree.place_on_screen() : shell::ScreenPlace{};
}

void init_component_interface(gpointer iface, gpointer) {
  static_cast<AtkComponentIface*>(iface)->get_extents = get_extents;
}

}  // namespace accessibility
