// The keyboard's focus in the view: Tab's stops found from the model, the
// one focused brought into view and ringed, and pressed as a click would.
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <utility>

#include "markdown/view/view.h"
#include "ui/widgets.h"

namespace markdown {

bool View::move_key_focus(bool backward) {
  const Stop& from = key_focus_.stop;
  key_focus_ = {backward ? previous_stop(doc_, from) : next_stop(doc_, from)};
  reveal_focus_ = key_focus_.stop.kind != Stop::none;
  press_focus_ = false;
  return reveal_focus_;
}

std::vector<View::Box> View::focus_boxes(std::size_t k) {
  const Stop& stop = key_focus_.stop;
  const LaidUnit& unit = layout_.laid_unit(k);
  const float top = layout_.offsets()[k];
  const char* text_begin = doc_.text.data();
  const char* text_end = text_begin + doc_.text.size();
  std::vector<Box> boxes;
  // Pieces side by side on a line (a link's words in two styles) get one
  // ring round them all, not a ring each.
  const auto add = [&](ImVec2 min, ImVec2 max) {
    const Box box{{min.x, top + min.y}, {max.x, top + max.y}};
    if (!boxes.empty() && box.min.y < boxes.back().max.y && box.max.y > boxes.back().min.y)
      boxes.back() = {ImMin(boxes.back().min, box.min), ImMax(boxes.back().max, box.max)};
    else
      boxes.push_back(box);
  };
  // A way back's sign is the view's own text; a reference's label is the
  // document's, within its run.
  Index ways_back = 0;
  for (const Op& op : unit.ops) {
    switch (stop.kind) {
      case Stop::link:
        if (op.kind == OpKind::link_area && op.ref == stop.ref)
          add(op.min, ImVec2(std::min(op.max.x, op.clip_right), op.max.y));
        break;
      case Stop::jump: {
        if (op.kind != OpKind::jump_area) break;
        // std::less: a total order even for pointers into other strings.
        const std::less<const char*> below;
        const bool own_text = below(op.text.data(), text_begin) || !below(op.text.data(), text_end);
        if (stop.way_back ? own_text && ways_back++ == stop.item
                          : !own_text && [&] {
                              const Span label = doc_.runs[stop.item].text;
                              const auto at = static_cast<Index>(op.text.data() - text_begin);
                              return at >= label.begin && at < label.end;
                            }())
          add(op.min, op.max);
        break;
      }
      case Stop::copy_button:
        if (op.kind == OpKind::code_block && op.ref == stop.ref) {
          const Box button = copy_button_box(laid_style_, op, op.min, op.max);
          add(button.min, button.max);
        }
        break;
      case Stop::none:
        break;
    }
  }
  return boxes;
}

void View::serve_key_focus(ui::Context& ctx, const Placement& at) {
  const Stop stop = key_focus_.stop;
  if (stop.kind == Stop::none) return;
  if (std::exchange(reveal_focus_, false)) {
    float top = FLT_MAX, bottom = -FLT_MAX;
    for (const Box& box : focus_boxes(layout_.unit_of(stop.block))) {
      top = std::min(top, box.min.y);
      bottom = std::max(bottom, box.max.y);
    }
    // Nothing of it drawn (cut off in a narrow table): its block then.
    if (top > bottom) top = bottom = layout_.block_y(stop.block);
    bring_into_view(ctx, at, top, bottom);
  }
  if (!std::exchange(press_focus_, false)) return;
  Index landed = no_index;
  switch (stop.kind) {
    case Stop::link: {
      // Told of under the link's first piece.
      const std::vector<Box> boxes = focus_boxes(layout_.unit_of(stop.block));
      const ImVec2 under = boxes.empty() ? ImVec2() : ImVec2(boxes.front().min.x, boxes.front().max.y);
      landed = follow(ctx, destination_of(stop.ref), at, under);
      break;
    }
    case Stop::jump:
      jump_to(ctx, stop.ref, at);
      landed = stop.ref;
      break;
    case Stop::copy_button:
      copy_code(stop.ref);
      break;
    case Stop::none:
      break;
  }
  // The stop left behind is out of view: Tab goes on from where it landed.
  if (landed != no_index) key_focus_ = {Stop{.block = landed}};
}

void View::ring_key_focus(ui::Context& ctx, ImVec2 origin, ImVec2 clip_min, ImVec2 clip_max) {
  key_focus_.min = key_focus_.max = ImVec2(0.0f, 0.0f);
  if (key_focus_.stop.kind == Stop::none) return;
  const std::size_t k = layout_.unit_of(key_focus_.stop.block);
  if (k >= layout_.size() || !layout_.laid(k)) return;
  // Only a unit the frame drew: any other would be laid out for nothing.
  const float top = origin.y + layout_.offsets()[k];
  const float bottom = k + 1 < layout_.size() ? origin.y + layout_.offsets()[k + 1] : origin.y + layout_.height();
  if (top > clip_max.y || bottom < clip_min.y) return;
  ImVec2 min(FLT_MAX, FLT_MAX), max(-FLT_MAX, -FLT_MAX);
  for (const Box& box : focus_boxes(k)) {
    const ImVec2 a(origin.x + box.min.x, origin.y + box.min.y), b(origin.x + box.max.x, origin.y + box.max.y);
    ui::focus_ring(ctx, a, b);
    min = ImMin(min, a);
    max = ImMax(max, b);
  }
  if (min.x <= max.x) {
    key_focus_.min = min;
    key_focus_.max = max;
  }
}

}  // namespace markdown
