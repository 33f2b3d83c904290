// The reading caret (F7): a keyboard user's way through the text a
// character, a word or a line at a time, and a screen reader's, which
// speaks what the caret passes. It is the selection's moving end, so Shift
// with its keys selects, and Ctrl+C copies what they selected.
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <utility>

#include "markdown/model/caret_steps.h"
#include "markdown/view/view.h"
#include "text/bidi.h"
#include "ui/widgets.h"

namespace markdown {

const BlockText& View::caret_text() {
  if (!caret_text_ || caret_text_block_ != caret_block_ || caret_text_generation_ != doc_generation_) {
    caret_text_.emplace(doc_, caret_block_);
    caret_text_block_ = caret_block_;
    caret_text_generation_ = doc_generation_;
  }
  return *caret_text_;
}

Index View::text_block_after(Index block, bool forward) {
  const auto shows_text = [&](Index b) {
    return has_block_text(doc_.blocks[b].kind) && BlockText(doc_, b).characters() > 0;
  };
  if (forward) {
    for (Index b = block == no_index ? 0 : block + 1; b < doc_.blocks.size(); ++b)
      if (shows_text(b)) return b;
  } else {
    for (Index b = block == no_index ? static_cast<Index>(doc_.blocks.size()) : block; b > 0; --b)
      if (shows_text(b - 1)) return b - 1;
  }
  return no_index;
}

bool View::caret_at_text_end() {
  const BlockText& text = caret_text();
  return text.characters() > 0 && text.character_at(focus_) >= text.characters();
}

void View::caret_to(Index block, Index position, bool extend) {
  caret_block_ = block;
  focus_ = position;
  if (!extend) anchor_ = position;
  reading_block_ = block;
  reveal_caret_ = true;
  // The caret is where the reader is now; Tab goes on from its block.
  key_focus_ = {Stop{.block = block}};
}

void View::place_caret(Index block, Index position) {
  if (block >= doc_.blocks.size() || !has_block_text(doc_.blocks[block].kind)) return;
  caret_on_ = true;
  caret_goal_x_ = -1.0f;
  caret_to(block, position, false);
}

void View::move_caret(CaretMove move, bool forward, bool extend) {
  const BlockText& text = caret_text();
  const Index count = text.characters();
  const Index c = std::min(text.character_at(focus_), count);
  const LaidDocument laid = laid_document();
  // Into the next (previous) block with text, at its start (end).
  const auto cross = [&] {
    const Index b = text_block_after(caret_block_, forward);
    if (b == no_index) return false;
    const BlockText next(doc_, b);
    caret_to(b, next.position_of(forward ? 0 : next.characters()), extend);
    return true;
  };
  const auto within = [&](Index to) { caret_to(caret_block_, text.position_of(to), extend); };
  if (move != CaretMove::line) caret_goal_x_ = -1.0f;
  switch (move) {
    case CaretMove::character:
      if (forward ? c >= count : c == 0) cross();
      else within(forward ? next_character(text, c) : previous_character(text, c));
      return;
    case CaretMove::word: {
      Index to = forward ? next_word_end(text, c) : previous_word_start(text, c);
      if (to == c && cross()) {
        const BlockText& next = caret_text();
        const Index from = forward ? 0 : next.characters();
        to = forward ? next_word_end(next, from) : previous_word_start(next, from);
        caret_to(caret_block_, next.position_of(to), extend);
        return;
      }
      within(to);
      return;
    }
    case CaretMove::line_end: {
      const auto [begin, end] = line_around(laid, text, c);
      // The last character of a line that is not the text's last is the
      // space or break it wrapped at: the caret stands before it.
      within(forward ? (end < count && end > begin ? end - 1 : end) : begin);
      return;
    }
    case CaretMove::document_end: {
      // The last block with text going on, the first going back.
      const Index b = text_block_after(no_index, !forward);
      if (b == no_index) return;
      const BlockText edge(doc_, b);
      caret_to(b, edge.position_of(forward ? edge.characters() : 0), extend);
      return;
    }
    case CaretMove::line:
      break;
  }
  const std::optional<CaretPlace> here = caret_place(laid, focus_, c == count && count > 0);
  if (!here) {
    cross();
    return;
  }
  if (caret_goal_x_ < 0.0f) caret_goal_x_ = here->x;
  const float half_line = (here->bottom - here->top) / 2;
  // The line below (above) in the same unit, when the point half a line
  // past this one is on one; else the first (last) line of the next block.
  const auto lands = [&](const Hit& hit) {
    if (hit.position == no_index || !hit.op) return false;
    const std::optional<CaretPlace> there = caret_place(laid, hit.position, hit.position == shown_span(*hit.op)->end);
    return there && (forward ? there->top >= here->bottom - 0.5f : there->bottom <= here->top + 0.5f);
  };
  Hit hit = position_at(laid, ImVec2(caret_goal_x_, forward ? here->bottom + half_line : here->top - half_line));
  if (!lands(hit)) {
    // The next block with a line below this one: the other cells of a
    // table's row stand beside it.
    Index b = caret_block_;
    Index edge = no_index;
    std::optional<CaretPlace> there;
    for (b = text_block_after(b, forward); b != no_index; b = text_block_after(b, forward)) {
      const BlockText next(doc_, b);
      edge = next.position_of(forward ? 0 : next.characters());
      there = caret_place(laid, edge, !forward);
      if (!there || (forward ? there->top >= here->bottom - 0.5f : there->bottom <= here->top + 0.5f)) break;
    }
    if (b == no_index) {
      within(forward ? count : 0);
      return;
    }
    hit = there ? position_at(laid, ImVec2(caret_goal_x_, (there->top + there->bottom) / 2)) : Hit{edge};
    if (hit.position == no_index) hit = Hit{edge};
  }
  // The block of the text the point fell on: its end may be where the
  // next block's text starts.
  const Index block = text_block_at(laid, hit.op ? shown_span(*hit.op)->begin : hit.position);
  if (block != no_index) caret_to(block, hit.position, extend);
}

bool View::steer_caret(ui::Context& ctx) {
  if (!keys_free()) return caret_on_;
  if (ctx.times_went_down(ImGuiKey_F7) % 2 == 1) {
    caret_on_ = !caret_on_;
    if (caret_on_) {
      // Where the selection ends when it is in view, else at the start of
      // the first line of text in view.
      const LaidDocument laid = laid_document();
      const std::optional<float> y = y_of(laid, focus_);
      const float top = drawn_.top - drawn_.origin.y, bottom = drawn_.bottom - drawn_.origin.y;
      const bool selection_in_view = y && *y >= top && *y <= bottom && focus_ != anchor_;
      const Hit hit = position_at(laid, ImVec2(0.0f, std::max(top, 0.0f)));
      const Index position = selection_in_view ? focus_ : (hit.position != no_index ? hit.position : 0);
      const Index block = text_block_at(laid, position);
      if (block == no_index) {
        caret_on_ = false;
      } else {
        caret_goal_x_ = -1.0f;
        const BlockText text(doc_, block);
        Index c = text.character_at(position);
        if (!selection_in_view) c = line_around(laid, text, c).first;
        caret_to(block, text.position_of(c), selection_in_view);
      }
    }
    ctx.request_frame();
  }
  if (!caret_on_) return false;
  if (caret_block_ == no_index) {
    // A new document: the caret stays at the same place of the text, in
    // the block there now.
    const Index block = text_block_at(laid_document(), focus_);
    const Index b = block != no_index ? block : text_block_after(no_index, true);
    if (b == no_index) return true;
    caret_block_ = reading_block_ = b;
  }
  constexpr ImGuiKeyChord ctrl = ImGuiMod_Ctrl, shift = ImGuiMod_Shift;
  struct Key {
    ImGuiKeyChord chord;
    CaretMove move;
    bool forward;
  };
  // Right-to-left text reads from the right: there the arrows go the other
  // way through it.
  bool found = false;
  const bool rtl = text::first_strong_is_rtl(caret_text().text(), found);
  const std::array keys{
      Key{ImGuiKey_RightArrow, CaretMove::character, !rtl}, Key{ImGuiKey_LeftArrow, CaretMove::character, rtl},
      Key{ctrl | ImGuiKey_RightArrow, CaretMove::word, !rtl}, Key{ctrl | ImGuiKey_LeftArrow, CaretMove::word, rtl},
      Key{ImGuiKey_DownArrow, CaretMove::line, true},         Key{ImGuiKey_UpArrow, CaretMove::line, false},
      Key{ImGuiKey_End, CaretMove::line_end, true},           Key{ImGuiKey_Home, CaretMove::line_end, false},
      Key{ctrl | ImGuiKey_End, CaretMove::document_end, true},
      Key{ctrl | ImGuiKey_Home, CaretMove::document_end, false},
  };
  for (const Key& key : keys)
    for (const bool extend : {false, true})
      for (int n = ctx.times_went_down(key.chord | (extend ? shift : 0)); n > 0 && caret_block_ != no_index; --n) {
        move_caret(key.move, key.forward, extend);
        ctx.request_frame();
      }
  return true;
}

void View::serve_caret(ui::Context& ctx, const Placement& at) {
  if (!caret_on_ || !std::exchange(reveal_caret_, false)) return;
  const std::optional<CaretPlace> place = caret_place(laid_document(), focus_, caret_at_text_end());
  if (place) bring_into_view(ctx, at, place->top, place->bottom);
}

void View::draw_caret(ui::Context& ctx, ImVec2 origin, ImVec2 clip_min, ImVec2 clip_max) {
  if (!caret_on_ || caret_block_ == no_index) return;
  const LaidDocument laid = laid_document();
  // Only where the frame drew: any other unit would be laid out for nothing.
  const std::size_t k = unit_showing(laid, focus_);
  if (k >= layout_.size() || !layout_.laid(k)) return;
  const float unit_top = origin.y + layout_.offsets()[k];
  if (unit_top > clip_max.y) return;
  const std::optional<CaretPlace> place = caret_place(laid, focus_, caret_at_text_end());
  if (!place || origin.y + place->bottom < clip_min.y || origin.y + place->top > clip_max.y) return;
  ui::text_caret(ctx, ImVec2(origin.x + place->x, origin.y + place->top), place->bottom - place->top);
}

}  // namespace markdown
