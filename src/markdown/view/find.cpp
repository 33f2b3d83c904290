// Find in the view: the finder advanced a slice per frame, the current
// match chosen and brought into view, and the matches on screen filled
// behind their text. Matches are in document order, so those on screen are
// found by binary search, never by walking them all.
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "markdown/view/text_hit.h"
#include "markdown/view/view.h"

namespace markdown {
void View::find(std::string_view query, bool exact) {
  if (query == finder_.query() && exact == finder_.exact()) return;
  finder_.start(query, exact);
  current_match_ = no_match;
  reveal_match_ = false;
}

void View::find_step(int steps) {
  const std::size_t n = finder_.matches().size();
  if (n == 0 || current_match_ == no_match || steps == 0) return;
  const std::size_t by = static_cast<std::size_t>(std::abs(steps)) % n;
  current_match_ = (current_match_ + (steps > 0 ? by : n - by)) % n;
  reveal_match_ = true;
}

void View::end_find() { find("", false); }

FindStatus View::find_status() const {
  return FindStatus{finder_.matches().size(), current_match_ == no_match ? 0 : current_match_ + 1, !finder_.done()};
}

void View::advance_find(ui::Context& ctx, const Placement& at) {
  Finder& finder = finder_;
  if (found_generation_ != doc_generation_) {
    found_generation_ = doc_generation_;
    finder.new_document();
    current_match_ = View::no_match;
  }
  if (!finder.done()) {
    const auto deadline = slice_deadline(ctx);
    const auto time_left = [&] { return std::chrono::steady_clock::now() < deadline; };
    // The first pass always takes a step, so find gets on however long
    // frames take.
    bool step = !ctx.rebuilding() || time_left();
    while (step && !finder.advance(doc_, find_step_bytes)) step = time_left();
    if (!finder.done()) ctx.request_frame();
  }
  const std::vector<Span>& matches = finder.matches();
  if (matches.empty()) return;
  const LaidDocument laid = laid_document();
  const float view_top = ImGui::GetScrollY() - at.base;
  const float view_height = ImGui::GetCurrentWindow()->InnerRect.GetHeight();
  if (current_match_ == View::no_match) {
    const Hit top = position_at(laid, ImVec2(0.0f, std::max(view_top, 0.0f)));
    const Index from = top.position == no_index ? 0 : top.position;
    const auto first = std::partition_point(matches.begin(), matches.end(), [&](Span m) { return m.begin < from; });
    // Until the search gets past the top of the view, the first match after
    // it may still come.
    if (first == matches.end() && !finder.done()) return;
    current_match_ = first == matches.end() ? 0 : static_cast<std::size_t>(first - matches.begin());
    reveal_match_ = true;
  }
  if (!reveal_match_) return;
  reveal_match_ = false;
  const Span match = matches[current_match_];
  const std::optional<float> top = y_of(laid, match.begin);
  if (!top) return;
  float bottom = *top;
  range_rects(laid, match, *top, *top + view_height, [&](ImVec2, ImVec2 max) { bottom = std::max(bottom, max.y); });
  if (*top >= view_top && bottom <= view_top + view_height) return;
  // Off screen: centred, as far as the document's ends allow.
  const float target = (*top + bottom) / 2 - view_height / 2;
  scroll_to(ctx, at, std::clamp(target + at.base, 0.0f, ImGui::GetScrollMaxY()) - at.base);
}

void View::draw_matches(ui::Context& ctx, ImVec2 origin, float top, float bottom) {
  const std::vector<Span>& matches = finder_.matches();
  if (matches.empty()) return;
  const LaidDocument laid = laid_document();
  // The positions shown in the band: from the start of the line at its top
  // to the end of the line at its bottom.
  const Hit first = position_at(laid, ImVec2(0.0f, top));
  const Hit last = position_at(laid, ImVec2(FLT_MAX / 4, bottom));
  const Index from = first.position == no_index ? 0 : first.position;
  const Index to = last.position == no_index ? static_cast<Index>(doc_.text.size()) : last.position;
  const auto begin = std::partition_point(matches.begin(), matches.end(), [&](Span m) { return m.end <= from; });
  const auto end = std::partition_point(begin, matches.end(), [&](Span m) { return m.begin < to; });
  const ui::Visuals& visuals = ctx.style().visuals;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  for (auto m = begin; m != end; ++m) {
    const bool current =
        current_match_ != View::no_match && static_cast<std::size_t>(m - matches.begin()) == current_match_;
    const ui::Color32 fill = current ? visuals.current_match_fill : visuals.match_fill;
    range_rects(laid, *m, top, bottom, [&](ImVec2 min, ImVec2 max) {
      const ImVec2 a(origin.x + min.x, origin.y + min.y), b(origin.x + max.x, origin.y + max.y);
      dl->AddRectFilled(a, b, fill.to_imgui());
      ctx.trace().add(current ? "md_find_current" : "md_find_match", doc_.slice(*m), a, b, 0.0f, nullptr, fill);
    });
  }
}

}  // namespace markdown
