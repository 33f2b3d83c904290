// Laying a unit out into ops; a text block's lines are wrapped and ordered
// by line_builder.cpp. Sections:
//   [SECTION] Limits and measures: the constants of the layout, with their units
//   [SECTION] Blocks: walking a unit's blocks, quotes, lists, items, alerts
//   [SECTION] Inline runs: a text block's runs into lines, scripts and emoji
//   [SECTION] Code blocks: lines kept as written, coloured, in their box
//   [SECTION] Tables: cells on one line, columns measured, the cell budget
//   [SECTION] Entry points
#include "markdown/layout/layout.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cfloat>
#include <limits>

#include "markdown/images/loader.h"
#include "markdown/layout/highlight.h"
#include "markdown/layout/line_builder.h"
#include "markdown/model/alerts.h"
#include "markdown/model/limits.h"
#include "markdown/model/shown_text.h"
#include "text/bidi.h"
#include "text/presentation.h"
#include "text/utf8.h"
#include "text/word_breaks.h"

namespace markdown {
namespace {

// [SECTION] Limits and measures
constexpr float ascent_ratio = text_ascent_ratio;
constexpr float line_height_ratio = text_line_height_ratio;
constexpr float quote_indent_pt = 10.0f;
constexpr float quote_bar_width_pt = 3.0f;
constexpr float quote_bar_inset_pt = 5.0f;
constexpr float alert_icon_gap_pt = 3.0f;
// Least room between a list number or a footnote label and the text after
// it, when the label is wider than its usual cell.
constexpr float marker_gap_pt = 4.0f;
constexpr float code_button_gutter_ratio = 1.5f;  // of the body size
constexpr float table_margin_pt = 6.0f;
// Between neighbouring columns: the table's inner margin on either side.
constexpr float table_cell_padding_pt = 2 * table_margin_pt;
constexpr float heading_factors[] = {1.0f, 0.835f, 0.668f, 0.501f, 0.334f, 0.167f};
constexpr std::string_view way_back_sign = "\u21A9";

// [SECTION] Inline runs: pieces of a long text

// Where the slice of `text` from `pos` ends: after its last space, so no
// word is split, or, in a word longer than a slice, at a character's end.
std::size_t slice_end(std::string_view text, std::size_t pos) {
  if (text.size() - pos <= reach_slice_bytes) return text.size();
  const std::size_t space = text.substr(pos, reach_slice_bytes).rfind(' ');
  if (space != std::string_view::npos) return pos + space + 1;
  text::ClusterEnds ends(text.substr(pos));
  std::size_t end = ends.next();
  for (std::size_t next = end; next <= reach_slice_bytes && next < text.size() - pos; next = ends.next()) end = next;
  return pos + end;
}

// Closes a table cut short by the cell budget.
std::string dropped_rows_note(Index rows) {
  if (rows == 1) return "\u2026 mais 1 linha n\u00E3o mostrada";
  return "\u2026 mais " + std::to_string(rows) + " linhas n\u00E3o mostradas";
}

// [SECTION] Blocks
// Open containers while walking a top-level block's subtree.
struct Container {
  Index block = 0;
  float x = 0.0f;
  float width = 0.0f;
  float start_y = 0.0f;
  bool has_child = false;
  std::uint32_t counter = 0;  // ordered lists: the next item's number
  float marker_cell = 0.0f;   // lists: the width of the cell the markers stand in
  int list_level = 0;         // lists: 0 for an outermost list
  ColorRole bar_role = ColorRole::weak;  // block quotes
  ColorRole text_role = ColorRole::text;  // what text inside is painted with
};

class BlockLayouter {
 public:
  BlockLayouter(const Document& doc, float width, const LayoutStyle& style, StringArena& arena)
      : doc_(doc), width_(width), style_(style), arena_(arena),
        indent_cell_(measure(style.regular, style.body_pt, "    ")) {}

  LaidUnit run(const Unit& unit, const TableGrid* grid) {
    const Span blocks = blocks_of(doc_, unit);
    blocks_begin_ = blocks.begin;
    out_.tops.resize(blocks.end - blocks.begin);
    // About an op for each inline run: growing a paragraph of 20,000 images
    // by doubling wrote twice its ops to fresh memory.
    std::size_t runs = 0;
    for (Index b = blocks.begin; b < blocks.end; ++b) runs += doc_.blocks[b].runs_end - doc_.blocks[b].runs_begin;
    out_.ops.reserve(runs + blocks.end - blocks.begin);
    switch (unit.kind) {
      case Unit::whole:
        walk(blocks);
        break;
      case Unit::code_lines: {
        std::string_view lines = doc_.slice(unit.range);
        if (!unit.last && !lines.empty()) lines.remove_suffix(1);
        lay_out_code(unit.top, {lines, unit.range.begin}, unit.first, unit.last, unit.total);
        break;
      }
      case Unit::list_items:
        list_items_ = unit.total;
        if (!unit.first) open_list(unit.top, unit.before);
        walk(blocks);
        break;
      case Unit::table_rows: {
        const TableGrid measured = grid ? TableGrid{} : measure_table(unit.top);
        lay_out_table(unit.top, unit.range, unit.before, unit.first, unit.last, grid ? *grid : measured);
        break;
      }
    }
    while (!stack_.empty()) close();
    // Code comes out in order; sorting its many ops would cost more than
    // laying them out.
    if (!std::is_sorted(out_.ops.begin(), out_.ops.end(), starts_higher))
      std::stable_sort(out_.ops.begin(), out_.ops.end(), starts_higher);
    // A laid-out unit is kept while the document is shown; its ops may
    // have been grown by doubling.
    if (out_.ops.capacity() - out_.ops.size() > out_.ops.size() / 8) out_.ops.shrink_to_fit();
    out_.reach.reserve(out_.ops.size());
    float reach = -FLT_MAX;
    for (const Op& op : out_.ops) {
      out_.reach.push_back(reach = std::max(reach, op.max.y));
      if (op.kind == OpKind::text) out_.text_height = std::max(out_.text_height, op.max.y - op.min.y);
    }
    out_.height = y_;
    return std::move(out_);
  }

 private:
  // The blocks [begin, end) in order, each nested one inside the
  // containers opened before it.
  void walk(Span blocks) {
    for (Index i = blocks.begin; i < blocks.end; ++i) {
      while (!stack_.empty() && i >= doc_.blocks[stack_.back().block].end) close();
      const Index k = i - blocks.begin;
      out_.tops[k] = y_;
      const Index last = open(i);
      // Blocks laid out along with this one start where it does (a table
      // sets its rows' tops itself).
      if (doc_.blocks[i].kind != BlockKind::table)
        std::fill(out_.tops.begin() + k + 1, out_.tops.begin() + (last - blocks.begin) + 1, out_.tops[k]);
      i = last;
    }
  }

  float x() const { return stack_.empty() ? 0.0f : stack_.back().x; }
  float width() const { return stack_.empty() ? width_ : stack_.back().width; }
  ColorRole text_role() const { return stack_.empty() ? ColorRole::text : stack_.back().text_role; }
  int depth() const { return static_cast<int>(stack_.size()); }

  // Space before a block that follows a sibling.
  void gap_before() {
    if (stack_.empty()) return;
    Container& c = stack_.back();
    if (c.has_child) y_ += tight_parent(c.block) ? 2.0f : block_gap(style_);
    c.has_child = true;
  }

  bool tight_parent(Index container) const {
    const Block& b = doc_.blocks[container];
    if (b.kind == BlockKind::list_item && b.parent != no_index) return doc_.blocks[b.parent].tight;
    if (b.kind == BlockKind::list || b.kind == BlockKind::definition_list) return b.tight;
    if (b.kind == BlockKind::definition_description && b.parent != no_index) return doc_.blocks[b.parent].tight;
    return false;
  }

  // Past the deepest indentation shown, children keep their parent's box.
  bool indents() const { return depth() < max_visual_depth; }

  // At least the usual cell, and wide enough for `label` and a gap.
  float cell_for(std::string_view label, ImFont* font, float size) const {
    return std::max(indent_cell_, measure(font, size, label) + marker_gap_pt);
  }

  void push(Index block, float indent) {
    Container c;
    c.block = block;
    const float step = indents() ? indent : 0.0f;
    c.x = x() + step;
    c.width = std::max(width() - step, 1.0f);
    c.start_y = y_;
    c.text_role = text_role();
    stack_.push_back(c);
  }

  Look base_look(float size, bool strong) const {
    Look look;
    look.font = style_.regular;
    look.size = size;
    look.role = strong ? ColorRole::strong : text_role();
    return look;
  }

  // [SECTION] Inline runs
  // `note`: the footnote this text ends, whose ways back follow it.
  void lay_out_runs(Index block, const Look& base, Index note = no_index) {
    LineBuilder lines(out_.ops, arena_, x(), width(), y_, paragraph_rtl(block));
    add_runs(lines, block, base, width());
    if (note != no_index) add_ways_back(lines, note, base);
    lines.finish(base.size);
  }

  // A paragraph's direction is that of its first letter with a strong one.
  bool paragraph_rtl(Index block) const {
    for (const Index r : ShownRuns(doc_, block)) {
      if (doc_.runs[r].kind != RunKind::text) continue;
      bool found = false;
      const bool rtl = text::first_strong_is_rtl(doc_.slice(doc_.runs[r].text), found);
      if (found) return rtl;
    }
    return false;
  }

  // The footnote whose last block is paragraph `i`, if any.
  Index note_ended_by(Index i) const {
    const Block& b = doc_.blocks[i];
    if (b.kind != BlockKind::paragraph || b.parent == no_index) return no_index;
    const Block& parent = doc_.blocks[b.parent];
    return parent.kind == BlockKind::footnote_definition && parent.end == b.end ? b.parent : no_index;
  }

  // One "↩" per reference to the note, each leading back to the text that
  // holds that reference.
  void add_ways_back(LineBuilder& lines, Index note, const Look& base) const {
    const std::uint32_t number = doc_.blocks[note].footnote_number;
    const auto refs = std::equal_range(doc_.footnote_refs.begin(), doc_.footnote_refs.end(), FootnoteRef{number, 0, 0},
                                       [](const FootnoteRef& a, const FootnoteRef& b) { return a.number < b.number; });
    Look back = base;
    back.size = style_.small_pt;
    back.role = ColorRole::hyperlink;
    for (auto ref = refs.first; ref != refs.second; ++ref) {
      lines.add_text({" "}, base);
      back.jump = ref->block;
      lines.add_text({way_back_sign}, back);
    }
  }

  // Feeds a text block's runs to a line builder; `available` bounds image
  // widths.
  void add_runs(LineBuilder& lines, Index block, const Look& base, float available) const {
    for (const Index r : ShownRuns(doc_, block)) {
      if (lines.past_reach()) break;
      const Run& run = doc_.runs[r];
      Look look = base;
      look.style = run.style;
      look.link = (run.style & style_link) ? run.link : no_index;
      look.font = style_.face(run.style & style_emphasis);
      if (run.style & style_code) {
        look.font = style_.monospace;
        look.size = style_.monospace_pt * base.size / style_.body_pt;
      }
      if (run.style & style_strong) look.role = ColorRole::strong;
      if (look.link != no_index) look.role = ColorRole::hyperlink;
      switch (run.kind) {
        case RunKind::text: {
          // A line with a reach takes a long text a slice at a time and
          // leaves the rest once past it, unread.
          const Sourced text{doc_.slice(run.text), run.text.begin};
          for (std::size_t pos = 0; pos < text.text.size() && !lines.past_reach();) {
            const std::size_t end = lines.bounded() ? slice_end(text.text, pos) : text.text.size();
            add_presented_text(lines, text.sub(pos, end - pos), look);
            pos = end;
          }
          break;
        }
        case RunKind::soft_break:
          lines.add_text({doc_.slice(run.text), run.text.begin}, look);
          break;
        case RunKind::hard_break:
          lines.new_line(base.size);
          break;
        case RunKind::image:
          lines.add_image(run.link, doc_.slice(run.text), run.outer_link, image_box(run.link, available, base.size));
          break;
        case RunKind::footnote_ref: {
          Look label = look;
          label.size = style_.small_pt;
          label.role = ColorRole::strong;
          label.superscript = true;
          if (run.footnote_number >= 1 && run.footnote_number <= doc_.footnotes.size())
            label.jump = doc_.footnotes[run.footnote_number - 1];
          lines.add_text({doc_.slice(run.text), run.text.begin}, label);
          break;
        }
        case RunKind::html_inline:  // never shown
          break;
      }
    }
  }

  // One image pixel per point, scaled down to the width when wider; the
  // spinner and the warning sign take a glyph's room until the size is
  // known.
  ImVec2 image_box(Index link, float available, float glyph) const {
    if (!style_.images) return ImVec2(glyph, glyph);
    const ImageEntry& image = style_.images->get(link, doc_.slice(doc_.links[link].destination));
    switch (image.status) {
      case ImageStatus::ready:
      case ImageStatus::unloaded: {
        ImVec2 size(image.size_px.x * style_.image_zoom, image.size_px.y * style_.image_zoom);
        if (size.x > available && size.x > 0.0f) size = ImVec2(available, size.y * available / size.x);
        return size;
      }
      case ImageStatus::loading:
        break;
      case ImageStatus::failed:
        // The sign stands on the baseline like the text around it.
        return ImVec2(measure(style_.regular, style_.body_pt, image_warning_sign), style_.body_pt * text_ascent_ratio);
    }
    return ImVec2(style_.body_pt, style_.body_pt);
  }

  // Emoji stay in colour even where the body face has a grey outline of the
  // same character, and a text selector keeps a symbol grey.
  void add_presented_text(LineBuilder& lines, Sourced sourced, const Look& look) const {
    std::size_t pos = 0;
    while (pos < sourced.text.size()) {
      const std::size_t at = pos;
      const text::PresentedText part = text::next_presentation(sourced.text, pos);
      Look presented = look;
      if (part.presentation == text::Presentation::emoji) presented.font = style_.emoji;
      // Sequences (a skin tone, a family, a flag) are one glyph of the
      // colour face's; single emoji keep the code-point path.
      if (part.presentation == text::Presentation::emoji && style_.emoji_shaper && text::holds_emoji_sequence(part.text)) {
        presented.shaper = style_.emoji_shaper;
        presented.font = style_.emoji_shaper->glyph_font();
      }
      if (part.presentation == text::Presentation::text) presented.font = style_.monochrome;
      if (part.presentation == text::Presentation::standard) add_scripted_text(lines, sourced.sub(at, pos - at), presented);
      else lines.add_text(sourced.sub(at, pos - at), presented);
    }
  }

  // Text in a script that needs shaping goes to its shaper once the
  // script's face is loaded. Spaces, digits and punctuation stay with the
  // letters before them (or, at the start, after them), so a sentence's
  // full stop is shaped and ordered with its words.
  void add_scripted_text(LineBuilder& lines, Sourced sourced, const Look& look) const {
    const std::string_view text = sourced.text;
    std::size_t start = 0, pos = 0;
    text::Script current = text::Script::common;
    bool current_is_letters = false;  // a run of Latin or other letters the faces draw by code point
    while (pos < text.size()) {
      const std::size_t at = pos;
      const char32_t c = text::utf8::decode(text, pos);
      const text::Script s = text::script_of(c);
      const bool neutral = s == text::Script::common && is_neutral(c);
      if (neutral || (s == current && (s != text::Script::common || current_is_letters))) continue;
      if (at > start && (current != text::Script::common || current_is_letters)) {
        add_script_run(lines, sourced.sub(start, at - start), look, current);
        start = at;
      }
      current = s;
      current_is_letters = s == text::Script::common;
    }
    add_script_run(lines, sourced.sub(start), look, current);
  }

  static bool is_neutral(char32_t c) {
    return (c < 0x80 && !std::isalpha(static_cast<int>(c))) || (c >= 0x2000 && c <= 0x206F) || c == 0x00A0;
  }

  // Punctuation, digits and symbols the script's face lacks (a dash or a
  // question mark in Thai, an ellipsis in Naskh) are drawn between the
  // shaped stretches by the face the text would have without a script,
  // each with the marks on it. What the face has stays shaped with the
  // letters, so their joining and marks are as before.
  void add_script_run(LineBuilder& lines, Sourced sourced, const Look& look, text::Script script) const {
    const std::string_view text = sourced.text;
    const ui::ShapingFace* shaper = style_.shapers[static_cast<std::size_t>(script)];
    if (!shaper) {
      lines.add_text(sourced, look);
      return;
    }
    Look shaped = look;
    shaped.shaper = shaper;
    shaped.font = shaper->glyph_font();
    shaped.script = script;
    const auto lacking = [shaper](char32_t c) { return text::script_of(c) == text::Script::common && !shaper->draws(c); };
    std::size_t shaped_from = 0, pos = 0;
    while (pos < text.size()) {
      const std::size_t at = pos;
      if (!lacking(text::utf8::decode(text, pos))) continue;
      for (std::size_t next = pos; next < text.size(); pos = next) {
        const char32_t c = text::utf8::decode(text, next);
        if (!lacking(c) && !text::is_mark(c)) break;
      }
      lines.add_text(sourced.sub(shaped_from, at - shaped_from), shaped);
      lines.add_text(sourced.sub(at, pos - at), look);
      shaped_from = pos;
    }
    lines.add_text(sourced.sub(shaped_from), shaped);
  }

  void add_text_op(std::string_view text, ImFont* font, float size, ImVec2 pos, ColorRole role) {
    const float w = measure(font, size, text);
    out_.ops.push_back(text_op(pos, ImVec2(pos.x + w, pos.y + size), {text}, font, size, role));
  }

  std::string_view keep(std::string s) { return arena_.strings.emplace_back(std::move(s)); }

  // [SECTION] Blocks: opening and closing containers
  // Lays out block i; returns the index of the last block it consumed.
  Index open(Index i) {
    const Block& b = doc_.blocks[i];
    switch (b.kind) {
      case BlockKind::document:
      case BlockKind::html_block:
      case BlockKind::table_row:
      case BlockKind::table_cell:
        return i;
      case BlockKind::paragraph: {
        gap_before();
        lay_out_runs(i, base_look(style_.body_pt, false), note_ended_by(i));
        return i;
      }
      case BlockKind::heading: {
        gap_before();
        if (stack_.empty() && i > 0) y_ += style_.body_pt * 0.4f;
        const int level = std::clamp<int>(b.level, 1, 6);
        lay_out_runs(i, base_look(style_.heading_size(level), level <= 4));
        return i;
      }
      case BlockKind::definition_term: {
        gap_before();
        lay_out_runs(i, base_look(style_.body_pt, true));
        return i;
      }
      case BlockKind::code_block:
        gap_before();
        lay_out_code(i, whole_code(b), true, true, 0);
        return i;
      case BlockKind::thematic_break: {
        gap_before();
        const float mid = y_ + style_.body_pt * 0.5f;
        Op rule = make_op(OpKind::line, ImVec2(x(), mid), ImVec2(x() + width(), mid));
        rule.role = ColorRole::stroke;
        rule.thickness = style_.stroke_width_pt;
        out_.ops.push_back(rule);
        y_ += style_.body_pt;
        return i;
      }
      case BlockKind::block_quote:
        open_quote(i);
        return i;
      case BlockKind::list:
        gap_before();
        open_list(i, 0);
        return i;
      case BlockKind::list_item:
        open_list_item(i);
        return i;
      case BlockKind::footnote_definition: {
        gap_before();
        const std::string_view label = keep(std::string(doc_.slice(b.footnote_label)) + ".");
        add_text_op(label, style_.regular, style_.small_pt, ImVec2(x(), y_ + (style_.body_pt - style_.small_pt)), text_role());
        push(i, cell_for(label, style_.regular, style_.small_pt));
        return i;
      }
      case BlockKind::definition_list:
        gap_before();
        push(i, 0.0f);
        return i;
      case BlockKind::definition_description:
        gap_before();
        push(i, indent_cell_);
        return i;
      case BlockKind::table:
        gap_before();
        lay_out_table(i, {i + 1, b.end}, 0, true, true, measure_table(i));
        return b.end - 1;
    }
    return i;
  }

  void close() {
    const Container c = stack_.back();
    stack_.pop_back();
    const Block& b = doc_.blocks[c.block];
    // A note that does not end in a paragraph gets its ways back on a line
    // of their own.
    if (b.kind == BlockKind::footnote_definition && note_ended_by(b.end - 1) != c.block) {
      stack_.push_back(c);
      LineBuilder lines(out_.ops, arena_, x(), width(), y_);
      add_ways_back(lines, c.block, base_look(style_.body_pt, false));
      lines.finish(style_.body_pt);
      stack_.pop_back();
    }
    // Quotes nested past the deepest indentation shown would draw their bars
    // over the same spot again.
    if (b.kind == BlockKind::block_quote && depth() < max_visual_depth) {
      const float bar_x = c.x - quote_indent_pt;
      Op bar = make_op(OpKind::rect_fill, ImVec2(bar_x, c.start_y + quote_bar_inset_pt),
             ImVec2(bar_x + quote_bar_width_pt, std::max(y_ - quote_bar_inset_pt, c.start_y + quote_bar_inset_pt)));
      bar.role = c.bar_role;
      out_.ops.push_back(bar);
    }
  }

  void open_quote(Index i) {
    gap_before();
    push(i, quote_indent_pt);
    Container& c = stack_.back();
    c.text_role = ColorRole::weak;
    c.bar_role = ColorRole::weak;
    const Alert alert = doc_.blocks[i].alert;
    if (alert == Alert::none) return;
    c.bar_role = alert_role(alert_index(alert));
    // The marker line gives way to the alert's icon and title.
    const ColorRole role = c.bar_role;
    const float line_height = style_.body_pt * line_height_ratio;
    const float top = y_ + (line_height - style_.body_pt) / 2;
    const std::string_view icon = kind_of(alert).icon;
    // Monochrome, so the whole icon takes the alert's colour.
    const float icon_width = measure(style_.monochrome, style_.body_pt, icon);
    add_text_op(icon, style_.monochrome, style_.body_pt, ImVec2(x(), top), role);
    add_text_op(kind_of(alert).title, style_.regular, style_.body_pt,
                ImVec2(x() + icon_width + alert_icon_gap_pt, top), role);
    y_ += line_height;
  }

  // The widest number of an ordered list: its last one, as digits are all
  // as wide.
  std::string number_label(Index list) const {
    std::uint64_t items = 0;
    if (list_items_ != no_index && doc_.blocks[list].parent == 0) items = list_items_;
    else
      for (Index c = list + 1; c < doc_.blocks[list].end; c = doc_.blocks[c].end) ++items;
    return std::to_string(doc_.blocks[list].start + std::max<std::uint64_t>(items, 1) - 1) + ".";
  }

  // A list's container; a run of its items that does not start it opens it
  // as though `before` items stood above, the gap to the next one included.
  void open_list(Index i, Index before) {
    const Block& b = doc_.blocks[i];
    int level = 0;
    for (const Container& c : stack_)
      if (doc_.blocks[c.block].kind == BlockKind::list) ++level;
    push(i, 0.0f);
    Container& list = stack_.back();
    list.counter = b.start + before;
    list.list_level = level;
    list.marker_cell = b.ordered ? cell_for(number_label(i), style_.regular, style_.body_pt) : indent_cell_;
    list.has_child = before > 0;
  }

  void open_list_item(Index i) {
    const Block& item = doc_.blocks[i];
    gap_before();
    Container& list = stack_.back();
    const float line_height = style_.body_pt * line_height_ratio;
    const float mid = y_ + line_height / 2;
    // Where the text no longer moves right, the marker takes the cell left
    // of it: the one the enclosing item's marker stood in, a line above.
    const float marker_x = indents() ? x() : std::max(x() - list.marker_cell, 0.0f);
    if (item.task != Task::none) {
      const float box = style_.body_pt * 0.9f;
      Op check = make_op(OpKind::checkbox, ImVec2(marker_x, mid - box / 2), ImVec2(marker_x + box, mid + box / 2));
      check.flag = item.task == Task::checked;
      out_.ops.push_back(check);
    } else if (doc_.blocks[list.block].ordered) {
      const std::string_view number = keep(std::to_string(list.counter) + ".");
      add_text_op(number, style_.regular, style_.body_pt, ImVec2(marker_x, mid - style_.body_pt / 2), ColorRole::strong);
    } else {
      const float radius = style_.body_pt * 0.18f;
      const ImVec2 centre(marker_x + radius + 2.0f, mid);
      Op bullet = make_op(list.list_level == 0 ? OpKind::circle_fill : OpKind::circle_stroke,
                          ImVec2(centre.x - radius, centre.y - radius), ImVec2(centre.x + radius, centre.y + radius));
      bullet.size = radius;
      bullet.role = ColorRole::strong;
      bullet.thickness = 1.0f;
      out_.ops.push_back(bullet);
    }
    ++list.counter;
    push(i, list.marker_cell);
  }

  // [SECTION] Code blocks
  // Code keeps its lines: no wrapping, long lines are cut off at the box.
  // Lines are as high as the font. `lines`: the lines to lay out, all of
  // them unless this is a run of a huge block, whose first run draws the
  // box of all `total_lines`.
  void lay_out_code(Index i, Sourced lines, bool first, bool last, Index total_lines) {
    const Block& b = doc_.blocks[i];
    // The drawn lines show the document's own text, so positions reach them.
    const std::string_view code = lines.text;
    const Language lang = language_of(doc_.slice(b.info));
    const float size = style_.monospace_pt;
    const float left = x() + code_padding_pt;
    // The copy button keeps a strip along the right edge to itself.
    const float gutter = style_.body_pt * code_button_gutter_ratio;
    const float right = x() + width() - code_padding_pt - gutter;
    const float top = y_;
    const std::size_t first_op = out_.ops.size();
    float line_top = first ? top + code_padding_pt : top;
    float cursor = left;
    for (const Token& token : highlight(code, lang)) {
      const std::string_view token_text = code.substr(0, token.end);
      for (std::size_t at = token.begin; at < token.end;) {
        const std::size_t nl = token_text.find('\n', at);
        const Sourced piece = lines.sub(at, (nl == std::string_view::npos ? token.end : nl) - at);
        if (!piece.text.empty() && token.kind != TokenKind::whitespace && cursor < right) {
          const float w = measure(style_.monospace, size, piece.text);
          Op op = text_op(ImVec2(cursor, line_top), ImVec2(cursor + w, line_top + size), piece, style_.monospace, size,
                          code_role(token.kind, lang));
          op.clip_right = right;
          out_.ops.push_back(op);
          cursor += w;
        } else if (!piece.text.empty() && cursor < right) {
          cursor += measure(style_.monospace, size, piece.text);
        }
        if (nl == std::string_view::npos) break;
        line_top += size;
        cursor = left;
        at = nl + 1;
      }
    }
    y_ = line_top + size + (last ? code_padding_pt : 0.0f);
    if (!first) return;
    const float box_bottom = first && last ? y_ : top + 2 * code_padding_pt + static_cast<float>(total_lines) * size;
    Op fill = make_op(OpKind::rect_fill, ImVec2(x(), top), ImVec2(x() + width(), box_bottom));
    fill.role = ColorRole::extreme_bg;
    fill.rounding = style_.noninteractive_rounding;
    Op stroke = fill;
    stroke.kind = OpKind::rect_stroke;
    stroke.role = ColorRole::stroke;
    stroke.thickness = style_.stroke_width_pt;
    Op block = fill;
    block.kind = OpKind::code_block;
    block.text = whole_code(b).text;
    block.ref = i;
    block.size = code_padding_pt;
    // The box is drawn before the lines, and comes first among ops of its
    // top.
    const std::array<Op, 3> box{fill, stroke, block};
    out_.ops.insert(out_.ops.begin() + static_cast<std::ptrdiff_t>(first_op), box.begin(), box.end());
  }

  Sourced whole_code(const Block& b) const {
    const Span code = shown_code(doc_, b);
    return {doc_.slice(code), code.begin};
  }

  // [SECTION] Tables
  struct Cell {
    std::vector<Op> ops;
    float width = 0.0f;
    float height = 0.0f;
    bool rtl = false;
  };

  // A cell on a single line at (0, 0), as wide as its text.
  Cell lay_out_cell(Index i) {
    const bool header = doc_.blocks[doc_.blocks[i].parent].header;
    Cell cell;
    cell.rtl = paragraph_rtl(i);
    LineBuilder lines(cell.ops, arena_, 0.0f, FLT_MAX / 4, cell.height, cell.rtl);
    // A table is cut at the area's right edge, so a cell shows no more
    // than the area's width of its line: a cell of a megabyte is laid out
    // (and measured) not much past twice that. A column that reaches past
    // the edge still does, and a short cell aligned right in it stays
    // beyond the edge as before.
    lines.set_reach(2 * width());
    add_runs(lines, i, base_look(style_.body_pt, header), width());
    cell.width = lines.cursor_x();
    lines.finish(style_.body_pt);
    return cell;
  }

 public:
  // Every cell measured and dropped at once, keeping no ops and no strings:
  // in a layouter of its own, as the strings and shaped text of what this
  // one laid out before the table are still in its arena.
  TableGrid measure_table(Index table) const {
    TableMeasure m = start_table_measure(doc_, table);
    measure_table_cells(doc_, width_, style_, m, std::numeric_limits<std::size_t>::max());
    return std::move(m.grid);
  }

  // About `cells` more cells of the table, whole rows at a time; the grid
  // is brought up to date, with the rows not measured yet one line high.
  void measure_cells(TableMeasure& m, std::size_t cells) {
    const Block& t = doc_.blocks[m.table];
    TableGrid& grid = m.grid;
    const float line_height = style_.body_pt * line_height_ratio;
    std::size_t measured = 0;
    for (; m.next < t.end && measured < cells; m.next = doc_.blocks[m.next].end) {
      grid.row_height.push_back(line_height);
      std::size_t column = 0;
      for (Index i = m.next + 1; i < doc_.blocks[m.next].end; i = doc_.blocks[i].end, ++column, ++measured) {
        const Block& b = doc_.blocks[i];
        for (Index r = b.runs_begin; r < b.runs_end; ++r) grid.holds_images |= doc_.runs[r].kind == RunKind::image;
        const Cell cell = lay_out_cell(i);
        arena_.clear();
        grid.row_height.back() = std::max(grid.row_height.back(), cell.height);
        if (grid.column_width.size() <= column) grid.column_width.resize(column + 1, 0.0f);
        grid.column_width[column] = std::max(grid.column_width[column], cell.width);
      }
    }
    m.done = m.next >= t.end;
    float rows_height = static_cast<float>(m.rows - grid.row_height.size()) * line_height;
    for (float h : grid.row_height) rows_height += h;
    grid.right = 0.0f;
    for (float w : grid.column_width) grid.right += w + table_cell_padding_pt;
    if (t.dropped_rows > 0) {
      const float note = measure(style_.regular, style_.body_pt, dropped_rows_note(t.dropped_rows));
      grid.right = std::max(grid.right, note + table_cell_padding_pt);
      rows_height += line_height;
    }
    grid.height = rows_height + 2 * table_margin_pt;
  }

 private:
  // Columns take the widest cell and rows the tallest, from the grid of the
  // whole table; then the rows [blocks) are laid out. Nothing wraps: a table
  // wider than the view is cut off at its right edge, and the cells that
  // start beyond it are not laid out at all, so a row thousands of cells
  // wide costs what shows of it. A huge table's runs share one grid; its
  // first run draws the frame round all of them, its last the note of rows
  // left out.
  void lay_out_table(Index table, Span blocks, Index rows_before, bool first, bool last, const TableGrid& grid) {
    const Block& t = doc_.blocks[table];
    const float line_height = style_.body_pt * line_height_ratio;
    const float top = y_;
    const float left = x() + table_margin_pt;
    float columns_right = left;
    for (float w : grid.column_width) columns_right += w + table_cell_padding_pt;
    const float clip_right = x() + width();
    const std::size_t frame_op = out_.ops.size();
    if (first) {
      out_.ops.push_back(make_op(OpKind::rect_stroke));
      y_ += table_margin_pt;
    }
    Index row = rows_before;
    for (Index i = blocks.begin; i < blocks.end; i = doc_.blocks[i].end, ++row) {
      // A row and its cells start where the row is drawn.
      const Index row_end = doc_.blocks[i].end;
      std::fill(out_.tops.begin() + (i - blocks_begin_), out_.tops.begin() + (row_end - blocks_begin_), y_);
      const float row_height = row < grid.row_height.size() ? grid.row_height[row] : line_height;
      if (row % 2 == 1) {
        Op stripe = make_op(OpKind::rect_fill, ImVec2(left, y_), ImVec2(columns_right, y_ + row_height));
        stripe.role = ColorRole::faint_bg;
        stripe.clip_right = clip_right;
        out_.ops.push_back(stripe);
      }
      float cx = left;
      std::size_t c = 0;
      for (Index cell_block = i + 1; cell_block < row_end && c < grid.column_width.size();
           cell_block = doc_.blocks[cell_block].end, ++c) {
        if (cx + table_cell_padding_pt / 2 >= clip_right) break;
        const Cell cell = lay_out_cell(cell_block);
        const Align align =
            t.alignments.begin + c < t.alignments.end ? doc_.alignments[t.alignments.begin + c] : Align::none;
        float dx = cx + table_cell_padding_pt / 2;
        if (align == Align::right || (align == Align::none && cell.rtl)) dx += grid.column_width[c] - cell.width;
        if (align == Align::center) dx += (grid.column_width[c] - cell.width) / 2;
        for (Op op : cell.ops) {
          op.min = ImVec2(op.min.x + dx, op.min.y + y_);
          op.max = ImVec2(op.max.x + dx, op.max.y + y_);
          op.clip_right = clip_right;
          out_.ops.push_back(op);
        }
        cx += grid.column_width[c] + table_cell_padding_pt;
      }
      y_ += row_height;
    }
    if (last && t.dropped_rows > 0) {
      const std::string_view note = keep(dropped_rows_note(t.dropped_rows));
      const ImVec2 at(left + table_cell_padding_pt / 2, y_ + (line_height - style_.body_pt) / 2);
      add_text_op(note, style_.regular, style_.body_pt, at, ColorRole::weak);
      out_.ops.back().clip_right = clip_right;
      y_ += line_height;
    }
    if (last) y_ += table_margin_pt;
    if (!first) return;
    Op& frame = out_.ops[frame_op];
    frame.min = ImVec2(x(), top);
    frame.max = ImVec2(std::min(left + grid.right + table_margin_pt, clip_right), top + grid.height);
    frame.role = ColorRole::stroke;
    frame.thickness = style_.stroke_width_pt;
    frame.rounding = style_.noninteractive_rounding;
  }

  const Document& doc_;
  float width_;
  const LayoutStyle& style_;
  StringArena& arena_;
  float indent_cell_;
  float y_ = 0.0f;
  std::vector<Container> stack_;
  LaidUnit out_;
  // The items of the top-level list being laid out in runs, counted once.
  Index list_items_ = no_index;
  // The first block whose top out_.tops holds.
  Index blocks_begin_ = 0;
};

}  // namespace

bool LayoutStyle::lays_out_like(const LayoutStyle& o) const {
  return regular == o.regular && italic == o.italic && monospace == o.monospace && emoji == o.emoji &&
         monochrome == o.monochrome && body_pt == o.body_pt && heading_pt == o.heading_pt &&
         monospace_pt == o.monospace_pt && small_pt == o.small_pt && shapers == o.shapers &&
         emoji_shaper == o.emoji_shaper && fonts_generation == o.fonts_generation &&
         stroke_width_pt == o.stroke_width_pt &&
         noninteractive_rounding == o.noninteractive_rounding;
}

float LayoutStyle::heading_size(int level) const {
  return body_pt + (heading_pt - body_pt) * heading_factors[std::clamp(level, 1, 6) - 1];
}


// [SECTION] Entry points
float block_gap(const LayoutStyle& style) { return style.body_pt * 0.6f; }

LaidUnit lay_out_unit(const Document& doc, const Unit& unit, float width, const LayoutStyle& style,
                       StringArena& arena, const TableGrid* grid) {
  return BlockLayouter(doc, width, style, arena).run(unit, grid);
}

TableMeasure start_table_measure(const Document& doc, Index table) {
  TableMeasure m;
  m.table = table;
  m.next = table + 1;
  for (Index row = table + 1; row < doc.blocks[table].end; row = doc.blocks[row].end) ++m.rows;
  return m;
}

void measure_table_cells(const Document& doc, float width, const LayoutStyle& style, TableMeasure& measure,
                         std::size_t cells) {
  StringArena scratch;
  BlockLayouter(doc, width, style, scratch).measure_cells(measure, cells);
}

LaidUnit lay_out_block(const Document& doc, Index top, float width, const LayoutStyle& style, StringArena& arena) {
  return lay_out_unit(doc, Unit::whole_block(top), width, style, arena);
}

}  // namespace markdown
