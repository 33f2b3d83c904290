// Lines of inline text, for the layout alone: words wrapped at a width,
// each finished line put in display order and made ops on one baseline.
#pragma once

#include <cfloat>
#include <string_view>
#include <vector>

#include "markdown/layout/layout.h"
#include "text/scripts.h"

namespace markdown {

// Widths at or past this are no wrapping width but "as wide as it takes"
// (a table cell): nothing is aligned to their right edge.
inline constexpr float unbounded_width = FLT_MAX / 8;

Op make_op(OpKind kind, ImVec2 min = ImVec2(), ImVec2 max = ImVec2());

// The order ops are kept in, for finding those in view.
inline bool starts_higher(const Op& a, const Op& b) { return a.min.y < b.min.y; }

// Text to lay out, and the position of its first byte in Document::text;
// no_index for words of the view's own, which no position reaches.
struct Sourced {
  std::string_view text;
  Index begin = no_index;

  Sourced sub(std::size_t pos, std::size_t n = std::string_view::npos) const {
    return {text.substr(pos, n), begin == no_index ? no_index : begin + static_cast<Index>(pos)};
  }
};

Op text_op(ImVec2 min, ImVec2 max, Sourced text, ImFont* font, float size, ColorRole role);

// How a stretch of inline text looks.
struct Look {
  ImFont* font = nullptr;
  float size = 0.0f;
  ColorRole role = ColorRole::text;
  std::uint16_t style = style_none;
  Index link = no_index;
  Index jump = no_index;  // the block a click on this text leads to
  bool superscript = false;
  const ui::ShapingFace* shaper = nullptr;  // set: drawn as glyphs of `font`, a glyph-id font
  text::Script script = text::Script::common;

  bool same(const Look& o) const {
    return font == o.font && size == o.size && role == o.role && style == o.style && link == o.link &&
           jump == o.jump && superscript == o.superscript && shaper == o.shaper && script == o.script;
  }
};

float measure(ImFont* font, float size, std::string_view text);
float measure(const Look& look, std::string_view text);

// Fills lines in logical order and wraps at the width; each finished line
// is put in display order and becomes ops set on a common baseline.
// Right-to-left paragraphs are aligned to the right edge.
class LineBuilder {
 public:
  LineBuilder(std::vector<Op>& ops, StringArena& arena, float x0, float width, float& y, bool rtl = false)
      : ops_(ops), arena_(arena), x0_(x0), width_(std::max(width, 1.0f)), y_(y), rtl_(rtl) {}

  void add_text(Sourced sourced, const Look& look);

  void new_line(float min_size) { flush(min_size); }

  // Ends the paragraph.
  void finish(float min_size) {
    if (!pieces_.empty()) flush(min_size);
  }

  float cursor_x() const { return cursor_; }

  // Text past `x` on a line would never show: once a line reaches it, the
  // text that follows may be left out (see past_reach).
  void set_reach(float x) { reach_ = x; }
  bool bounded() const { return reach_ < unbounded_width; }
  bool past_reach() const { return cursor_ >= reach_; }

  // An image: a box on the baseline, wrapped like a word.
  void add_image(Index image, std::string_view alt, Index outer_link, ImVec2 size);

 private:
  struct Piece {
    std::string_view text;
    Index source = no_index;  // see Sourced
    Look look;
    float x = 0.0f;
    float width = 0.0f;
    Index image = no_index;  // an image's link: the piece is its box
    float height = 0.0f;     // of an image box, standing on the baseline
    bool rtl = false;        // shown right to left
  };

  void add_chunk(Sourced sourced, std::size_t word_length, const Look& look);

  // Places a word longer than a line character by character (a letter
  // with its marks), wrapping wherever it must.
  void add_broken(Sourced sourced, const Look& look);

  void place(Sourced sourced, const Look& look);

  // `w`: the text's width, measured already.
  void place(Sourced sourced, const Look& look, float w);

  // The line's pieces in display order, split where the direction
  // changes, placed left to right; a right-to-left line against the right
  // edge.
  void reorder();

  void flush(float min_size);

  // Text that no shaper reverses, shown right to left: its characters (a
  // letter with its marks) from last to first, each drawn by code point
  // and brackets turned to face the other way, as a shaper would.
  static ui::ShapedText right_to_left(std::string_view text, const Look& look);

  std::vector<Op>& ops_;
  StringArena& arena_;
  float x0_, width_;
  float& y_;
  bool rtl_;              // the paragraph's direction
  bool has_rtl_ = false;  // the line holds right-to-left text
  float cursor_ = 0.0f;
  float reach_ = unbounded_width;
  std::vector<Piece> pieces_;
};

}  // namespace markdown
