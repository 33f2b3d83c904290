#include "markdown/view/view.h"

#include <imgui_internal.h>

#include <algorithm>
#include <utility>
#include <cfloat>
#include <chrono>
#include <cmath>

#include "ui/fonts/fonts.h"

namespace markdown {
namespace {

}  // namespace

std::string_view View::destination_of(Index link) const {
  return doc_.slice(doc_.links[link].destination);
}

void View::look_at_images_again() {
  if (images_) images_->new_document();
}

const ImageEntry& View::image(Index link) { return images_->get(link, destination_of(link)); }

std::optional<View::Box> View::drawn_box(Index b) {
  const std::size_t k = layout_.unit_of(b);
  if (k >= layout_.size() || !layout_.laid(k)) return std::nullopt;
  const float band_top = drawn_.top - drawn_.origin.y, band_bottom = drawn_.bottom - drawn_.origin.y;
  const float unit_top = layout_.offsets()[k];
  const float unit_bottom = k + 1 < layout_.size() ? layout_.offsets()[k + 1] : layout_.height();
  if (unit_bottom < band_top || unit_top > band_bottom) return std::nullopt;
  const LaidUnit& unit = layout_.laid_unit(k);
  const Span blocks = blocks_of(doc_, layout_.unit(k));
  const float top = unit_top + unit.tops[b - blocks.begin];
  // Cells of a row start at one top: the block below is the first that
  // starts lower.
  float bottom = unit_top + unit.height;
  for (Index next = doc_.blocks[b].end; next < blocks.end; ++next)
    if (unit_top + unit.tops[next - blocks.begin] > top) {
      bottom = unit_top + unit.tops[next - blocks.begin];
      break;
    }
  const float shown_top = std::max(top, band_top), shown_bottom = std::min(bottom, band_bottom);
  if (shown_top >= shown_bottom) return std::nullopt;
  // A cell spans its column; one past the area's right edge shows nothing.
  ImVec2 across(0.0f, width_);
  if (!unit.cell_spans.empty() && doc_.blocks[b].kind == BlockKind::table_cell) {
    across = unit.cell_spans[b - blocks.begin];
    if (across.y <= across.x) return std::nullopt;
  }
  return Box{{drawn_.origin.x + across.x, drawn_.origin.y + shown_top},
             {drawn_.origin.x + across.y, drawn_.origin.y + shown_bottom}};
}

void View::adopt(ui::Context& ctx, Parsed parsed, std::uint64_t revision) {
  // A copy being made reads the document about to go.
  deliver_copy(ctx, true);
  const std::string selected(doc_.slice(selection()));
  const std::optional<StopName> focused =
      key_focus_.stop.kind != Stop::none ? std::optional(name_of(doc_, key_focus_.stop)) : std::nullopt;
  // Freed with the old layout, off this thread: a 10 MB document's model
  // takes milliseconds to free.
  doc_before_ = std::exchange(doc_, std::move(parsed.document));
  refusal_.reset();
  plan_ = std::move(parsed.plan);
  const Index caret_was = focus_;
  keep_selection(selected);
  // The caret stays at about the same place of a text that changed: the
  // same position, settled in the block there when next shown.
  if (caret_on_ && selection().begin == selection().end)
    anchor_ = focus_ = std::min<Index>(caret_was, static_cast<Index>(doc_.text.size()));
  caret_block_ = reading_block_ = no_index;
  key_focus_ = {focused ? find_stop(doc_, *focused) : Stop{}};
  reveal_focus_ = press_focus_ = false;
  revision_ = revision;
  ++doc_generation_;
  copied_block_ = no_index;
  pressed_ = {};
  if (parsed.needs_cjk_fonts) ctx.want_cjk_fonts();
  ctx.want_script_fonts(std::move(parsed.scripts), parsed.emoji_sequences);
  width_ = -1.0f;
  images_->new_document();
}

// A document handed over earlier and not yet taken is replaced.
void View::hand_over(Parsed parsed, std::uint64_t revision) {
  handed_over_.emplace(HandedOver{revision, std::move(parsed)});
}

void View::parse_if_new(ui::Context& ctx, std::string_view text, std::uint64_t revision) {
  if (handed_over_) {
    if (handed_over_->revision == revision) adopt(ctx, std::move(handed_over_->parsed), revision);
    handed_over_.reset();
  }
  if (parsing_ && parsing_->done()) {
    const std::uint64_t parsed_revision = parsing_->revision();
    Parsed parsed = parsing_->take();
    parsing_.reset();
    // A parse of an older text never replaces the document handed over
    // for the text shown now.
    if (revision_ != revision) adopt(ctx, std::move(parsed), parsed_revision);
  }
  // If revision 8 arrives while 7 is parsing, nothing starts; once 7 is done it is adopted and
  // shown, and since it still differs from 8, the parse of 8 begins in that same call.
  if (revision_ == revision || parsing_) return;  // a newer text waits for the running parse
  // A text of 262,143 bytes is parsed here and shown this frame; from 262,144 on it is copied for
  // the background parse, and ctx must outlive that parse because the callback refers to it.
  if (text.size() < background_parse_min_bytes)
    adopt(ctx, parse_for_view(text), revision);
  else
    parsing_ = std::make_unique<BackgroundParse>(std::string(text), revision, [&ctx] { ctx.request_frame(); });
}

void View::prepare(ui::Context& ctx, std::string_view text, std::uint64_t revision,
                   float width, const Placement& at) {
  if (!images_) images_ = std::make_unique<ImageLoader>(ctx);
  images_->poll();
  const std::uint64_t generation = doc_generation_;
  parse_if_new(ctx, text, revision);
  // Nothing has been adopted yet, as while the first large text is still parsing, so there is
  // nothing to lay out.
  if (!revision_) return;
  const bool new_text = doc_generation_ != generation;
  const bool images_changed = images_->take_layout_change();
  // The style comparison comes last because it may build a whole LayoutStyle; a changed width or
  // zoom settles the answer without it.
  const bool same_sizes =
      width_ == width && laid_zoom_percent_ == zoom_percent_ && style_lays_out_alike(ctx);
  if (new_text || images_changed || !same_sizes)
    lay_out_anew(ctx, width, new_text, same_sizes && !new_text, at);
  else
    lay_out_view(ctx, at);
}

// When a new style generation turns out to lay out alike, its number is recorded, so later frames
// return at the first test. On a mismatch it is left for lay_out_anew to record.
bool View::style_lays_out_alike(const ui::Context& ctx) {
  if (style_generation_ == ctx.style_generation()) return true;
  if (!layout_style(ctx, zoom_percent_).lays_out_like(laid_style_)) return false;
  style_generation_ = ctx.style_generation();
  return true;
}

void View::lay_out_anew(ui::Context& ctx, float width, bool new_text, bool same_sizes,
                        const Placement& at) {
  LazyLayout& layout = layout_;
  const float view_top = ImGui::GetScrollY() - at.base;
  const float view_height = ImGui::GetCurrentWindow()->InnerRect.GetHeight();
  // The place at the top of the area stays at the top; a new text keeps
  // the scroll offset instead.
  const bool scrolled = !new_text && ImGui::GetScrollY() > 0.0f && layout.size() > 0;
  // Taken before invalidate, while the offsets still describe the layout on screen.
  const Place kept = scrolled ? layout.place_at(view_top) : Place{};
  width_ = width;
  style_generation_ = ctx.style_generation();
  laid_zoom_percent_ = zoom_percent_;
  laid_style_ = layout_style(ctx, zoom_percent_);
  laid_style_.images = images_.get();
  laid_style_.image_zoom = static_cast<float>(zoom_percent_) / 100.0f;
  if (new_text) layout.reset(doc_, std::move(plan_), std::move(doc_before_));
  layout.invalidate(width, laid_style_, same_sizes);
  if (doc_.text.size() <= pacing_.whole_max_bytes) {
    layout.lay_out_through(FLT_MAX);
  } else if (new_text) {
    // Everything above the view is laid out, so the offset shows the text
    // a whole layout would.
    layout.lay_out_through(view_top + 2 * view_height);
  } else {
    // With the kept place at y 1000 and a view 600 high, the band runs from 400 to 2200: one
    // screen above, the view itself and one below.
    const float top = layout.y_of(kept);
    layout.lay_out_band(top - view_height, top + 2 * view_height);
  }
  if (scrolled) {
    // Asked again because laying out the band may have changed heights above the kept place.
    const float top = layout.y_of(kept);
    hold(ctx, at, {kept.unit, top - layout.offsets()[kept.unit]});
  }
  if (new_text) {
    // Places past the end of a new text are gone; the rest stay reachable.
    const auto past_end = [&](const Place& place) { return place.unit >= layout.size(); };
    std::erase_if(back_, past_end);
    std::erase_if(forward_, past_end);
  }
}

View::ViewAnchor View::anchor_of(const Placement& at) {
  const LazyLayout& layout = layout_;
  const float view_top = ImGui::GetScrollY() - at.base;
  const float view_bottom = view_top + ImGui::GetCurrentWindow()->InnerRect.GetHeight();
  // The scroll is still where hold or settle left it, give or take rounding, so the exact anchor
  // is reused; deriving a new one from the rounded offset each frame would let the text drift.
  if (std::abs(ImGui::GetScrollY() - held_.scroll) <= 0.5f && held_.unit < layout.size())
    return held_;
  std::size_t k = layout.unit_at(view_top);
  while (k + 1 < layout.size() && !layout.laid(k) && layout.offsets()[k + 1] <= view_bottom) ++k;
  // The offset is negative when the chosen unit starts below the area's top: a top at 500 and a
  // unit at 540 give -40.
  return {k, view_top - layout.offsets()[k]};
}

void View::hold(ui::Context& ctx, const Placement& at, ViewAnchor anchor) {
  const float top = layout_.offsets()[anchor.unit] + anchor.offset;
  // With a base of 20, a unit at 300 and an offset of 15, the scroll becomes 335. It is recorded
  // even when no scroll is needed, so anchor_of recognises it next frame.
  anchor.scroll = std::max(at.base + top, 0.0f);
  held_ = anchor;
  if (std::abs(anchor.scroll - ImGui::GetScrollY()) > 0.5f) scroll_to(ctx, at, top);
}

void View::lay_out_view(ui::Context& ctx, const Placement& at) {
  LazyLayout& layout = layout_;
  if (layout.pending() == 0 || layout.size() == 0) return;
  const ViewAnchor anchor = anchor_of(at);
  const float view_top = ImGui::GetScrollY() - at.base;
  const float view_height = ImGui::GetCurrentWindow()->InnerRect.GetHeight();
  const std::size_t laid_before = layout.laid_count();
  layout.lay_out_band(view_top - view_height, view_top + 2 * view_height);
  // If no unit was laid out, no height moved, and the scroll is left alone.
  if (layout.laid_count() != laid_before) hold(ctx, at, anchor);
}

void View::settle(ui::Context& ctx, const Placement& at) {
  LazyLayout& layout = layout_;
  if (layout.pending() == 0 || text_coming_ || parsing_) return;
  // A scroll to a place is on its way (a jump, find): blocks above that
  // place must keep their heights until it lands.
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->ScrollTarget.y < FLT_MAX) return ctx.request_frame();
  const auto deadline = slice_deadline(ctx);
  // A frame past its share lays out nothing more, but the next frame lays
  // out at least one unit, so the layout gets on however long frames take.
  if (std::chrono::steady_clock::now() >= deadline &&
      (!settle_waited_in_ || *settle_waited_in_ == ctx.frame_began())) {
    settle_waited_in_ = ctx.frame_began();
    return ctx.request_frame();
  }
  settle_waited_in_.reset();
  ViewAnchor anchor = anchor_of(at);
  const float view_bottom = ImGui::GetScrollY() - at.base + ImGui::GetCurrentWindow()->InnerRect.GetHeight();
  const bool more = layout.lay_out_more(layout.unit_at(view_bottom), deadline);
  // The frame is drawn: the next one opens with the text at the top where
  // this one had it, whatever scrolls it meanwhile.
  anchor.scroll = std::max(at.base + layout.offsets()[anchor.unit] + anchor.offset, 0.0f);
  const float moved = anchor.scroll - window->Scroll.y;
  held_ = anchor;
  if (std::abs(moved) > 0.5f) window->Scroll.y = anchor.scroll;
  if (more) ctx.request_frame();
}

std::chrono::steady_clock::time_point View::slice_deadline(const ui::Context& ctx) const {
  return std::min(std::chrono::steady_clock::now() + pacing_.slice_budget, ctx.frame_began() + pacing_.frame_share);
}

View::View() = default;
View::~View() = default;

bool View::images_loading() const { return images_ && images_->loading(); }

LayoutStyle layout_style(const ui::Context& ctx, int zoom_percent) {
  const ui::Style& s = ctx.style();
  LayoutStyle l;
  l.regular = ctx.font({ui::FontFamily::proportional, false});
  l.italic = ctx.font({ui::FontFamily::proportional, true});
  l.monospace = ctx.font({ui::FontFamily::monospace});
  l.emoji = ctx.font({.presentation = text::Presentation::emoji});
  l.monochrome = ctx.font({.presentation = text::Presentation::text});
  for (std::size_t script = 0; script < text::script_count; ++script)
    l.shapers[script] = ctx.fonts().shaping_face(static_cast<text::Script>(script));
  l.emoji_shaper = ctx.fonts().emoji_shaping_face();
  // Read before the monospace and small sizes, whose FontIds are built from it: a body of 14 gives
  // 10.5 for small.
  l.body_pt = s.font_of(ui::text_style::body, ui::FontId{14.0f}).size;
  l.heading_pt = s.font_of(ui::text_style::heading, ui::FontId{32.0f}).size;
  l.monospace_pt = s.font_of(ui::text_style::monospace, ui::FontId{l.body_pt, ui::FontFamily::monospace}).size;
  l.small_pt = s.font_of(ui::text_style::small, ui::FontId{l.body_pt * 0.75f}).size;
  // Applied once all four sizes are known, so small is not scaled twice: at 150 percent, 14
  // becomes 21 and 10.5 becomes 15.75. Stroke width and rounding stay unzoomed.
  if (zoom_percent != 100) {
    const float zoom = static_cast<float>(zoom_percent) / 100.0f;
    for (float* size : {&l.body_pt, &l.heading_pt, &l.monospace_pt, &l.small_pt}) *size *= zoom;
  }
  l.fonts_generation = ctx.fonts_generation();
  l.stroke_width_pt = s.visuals.widgets.noninteractive.bg_stroke.width;
  l.noninteractive_rounding = s.visuals.widgets.noninteractive.rounding;
  return l;
}

// A code block's lines are text of the document like any other, selected
// with it; the block adds its copy button.
void View::handle_click(ui::Context& ctx, const ClickTarget& hovered, const Placement& at) {
  for (const ImGuiMouseButton button : {ImGuiMouseButton_Left, ImGuiMouseButton_Middle}) {
    if (ImGui::IsMouseClicked(button)) {
      pressed_ = hovered;
      pressed_button_ = button;
    }
  }
  if (pressed_.kind == ClickTarget::none || !ImGui::IsMouseReleased(pressed_button_)) return;
  const ImGuiIO& io = ImGui::GetIO();
  const float travel_sq =
      std::max(io.MouseDragMaxDistanceSqr[pressed_button_], ctx.pointer_travel_sq(pressed_button_));
  const bool dragged = travel_sq > io.MouseDragThreshold * io.MouseDragThreshold;
  const ClickTarget pressed = pressed_;
  pressed_ = {};
  if (dragged || pressed.kind != hovered.kind || pressed.ref != hovered.ref) return;
  if (pressed.kind == ClickTarget::link)
    follow(ctx, doc_.slice(doc_.links[pressed.ref].destination), at,
           ImVec2(ImGui::GetIO().MousePos.x - drawn_.origin.x, ImGui::GetIO().MousePos.y - drawn_.origin.y));
  else if (pressed_button_ == ImGuiMouseButton_Left)
    jump_to(ctx, pressed.ref, at);
}

}  // namespace markdown
