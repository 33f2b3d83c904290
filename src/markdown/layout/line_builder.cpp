#include "markdown/layout/line_builder.h"

#include <algorithm>
#include <array>

#include "text/bidi.h"
#include "text/utf8.h"
#include "text/word_breaks.h"
#include "ui/exact_text.h"

namespace markdown {

Op make_op(OpKind kind, ImVec2 min, ImVec2 max) {
  Op op;
  op.kind = kind;
  op.min = min;
  op.max = max;
  return op;
}

Op text_op(ImVec2 min, ImVec2 max, Sourced text, ImFont* font, float size, ColorRole role) {
  Op op = make_op(OpKind::text, min, max);
  op.text = text.text;
  op.text_begin = text.begin;
  op.font = font;
  op.size = size;
  op.role = role;
  op.line_top = min.y;
  op.line_bottom = max.y;
  return op;
}

float measure(ImFont* font, float size, std::string_view text) { return ui::text_size(font, size, text).x; }

float measure(const Look& look, std::string_view text) {
  if (look.shaper) return look.shaper->width(text, look.size, text::script_info(look.script).rtl, look.script);
  return measure(look.font, look.size, text);
}

void LineBuilder::add_text(Sourced sourced, const Look& look) {
  const std::string_view text = sourced.text;
  const bool unspaced = look.shaper && text::script_info(look.script).unspaced;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // A chunk is a word and the spaces after it, so spaces stay attached
    // to the end of a line rather than starting the next one.
    std::size_t word_end = text.find(' ', pos);
    if (word_end == std::string_view::npos) word_end = text.size();
    std::size_t chunk_end = text.find_first_not_of(' ', word_end);
    if (chunk_end == std::string_view::npos) chunk_end = text.size();
    // Scripts without spaces between words: each word found by the
    // dictionary is a chunk of its own.
    if (unspaced) {
      const std::size_t word_begin = pos;
      for (std::size_t at : text::word_breaks(text.substr(word_begin, word_end - word_begin))) {
        add_chunk(sourced.sub(pos, word_begin + at - pos), word_begin + at - pos, look);
        pos = word_begin + at;
      }
    }
    add_chunk(sourced.sub(pos, chunk_end - pos), word_end - pos, look);
    pos = chunk_end;
  }
}

void LineBuilder::add_image(Index image, std::string_view alt, Index outer_link, ImVec2 size) {
  if (cursor_ + size.x > width_ && !pieces_.empty()) flush(0.0f);
  Piece p;
  p.x = cursor_;
  p.width = size.x;
  p.height = size.y;
  p.image = image;
  p.text = alt;
  p.look.link = outer_link;
  pieces_.push_back(p);
  cursor_ += size.x;
}

void LineBuilder::add_chunk(Sourced sourced, std::size_t word_length, const Look& look) {
  const std::string_view chunk = sourced.text;
  const std::string_view word = chunk.substr(0, word_length);
  // Shaping is the costly part of laying out such text: one shaping of
  // the chunk gives the word's width and the chunk's.
  ui::ShapingFace::Widths widths;
  if (look.shaper) {
    widths = look.shaper->widths(chunk, word_length, look.size, text::script_info(look.script).rtl, look.script);
  } else {
    widths = {measure(look, word), measure(look, chunk)};
  }
  if (cursor_ + widths.prefix > width_ && !pieces_.empty()) flush(look.size);
  if (pieces_.empty()) {
    // Spaces that a wrap left at the start of a line are dropped.
    if (word.empty()) return;
    if (widths.prefix > width_) {
      add_broken(sourced.sub(0, word_length), look);
      place(sourced.sub(word_length), look);
      return;
    }
  }
  place(sourced, look, widths.whole);
}

void LineBuilder::add_broken(Sourced sourced, const Look& look) {
  const std::string_view text = sourced.text;
  std::size_t start = 0, pos = 0;
  float run_width = 0.0f;
  text::ClusterEnds ends(text);
  // Such a word is mostly ASCII: each of its letters is measured once.
  std::array<float, 128> ascii_width;
  ascii_width.fill(-1.0f);
  while (pos < text.size()) {
    const std::size_t next = ends.next();
    const std::string_view cluster = text.substr(pos, next - pos);
    const auto c = static_cast<unsigned char>(cluster[0]);
    float w = 0.0f;
    if (cluster.size() > 1 || c >= 0x80 || look.shaper) {
      w = measure(look, cluster);
    } else {
      if (ascii_width[c] < 0.0f) ascii_width[c] = measure(look, cluster);
      w = ascii_width[c];
    }
    if (cursor_ + run_width + w > width_ && (run_width > 0.0f || !pieces_.empty())) {
      place(sourced.sub(start, pos - start), look);
      flush(look.size);
      start = pos;
      run_width = 0.0f;
    }
    run_width += w;
    pos = next;
  }
  place(sourced.sub(start), look);
}

void LineBuilder::place(Sourced sourced, const Look& look) {
  if (!sourced.text.empty()) place(sourced, look, measure(look, sourced.text));
}

void LineBuilder::place(Sourced sourced, const Look& look, float w) {
  const std::string_view text = sourced.text;
  if (text.empty()) return;
  has_rtl_ = has_rtl_ || text::holds_rtl(text);
  // Neighbouring text of the same look becomes one piece, one op. Its
  // width grows by the new text's alone: measuring the whole piece again
  // after every word would make a long line quadratic.
  if (!pieces_.empty() && pieces_.back().look.same(look) &&
      pieces_.back().text.data() + pieces_.back().text.size() == text.data() &&
      (pieces_.back().source == no_index
           ? sourced.begin == no_index
           : sourced.begin == pieces_.back().source + pieces_.back().text.size())) {
    Piece& last = pieces_.back();
    last.text = std::string_view(last.text.data(), last.text.size() + text.size());
    last.width += w;
    cursor_ = last.x + last.width;
    return;
  }
  pieces_.push_back(Piece{text, sourced.begin, look, cursor_, w});
  cursor_ += w;
}

void LineBuilder::reorder() {
  std::vector<std::string_view> texts;
  texts.reserve(pieces_.size());
  for (const Piece& p : pieces_) texts.push_back(p.image != no_index ? std::string_view() : p.text);
  std::vector<Piece> shown;
  float x = 0.0f;
  for (const text::VisualRun& run : text::visual_runs(texts, rtl_)) {
    Piece q = pieces_[run.piece];
    if (q.image == no_index && (run.begin > 0 || run.end < q.text.size())) {
      q.text = q.text.substr(run.begin, run.end - run.begin);
      if (q.source != no_index) q.source += static_cast<Index>(run.begin);
      q.width = measure(q.look, q.text);
    }
    q.rtl = run.level % 2 == 1;
    q.x = x;
    x += q.width;
    shown.push_back(q);
  }
  const float shift = rtl_ && width_ < unbounded_width ? width_ - x : 0.0f;
  for (Piece& q : shown) q.x += shift;
  pieces_ = std::move(shown);
}

void LineBuilder::flush(float min_size) {
  const std::size_t line_begin = ops_.size();
  if (rtl_ || has_rtl_) reorder();
  float max_size = min_size;
  float image_height = 0.0f;
  for (const Piece& p : pieces_) {
    if (p.image != no_index) image_height = std::max(image_height, p.height);
    else if (!p.look.superscript) max_size = std::max(max_size, p.look.size);
  }
  // Text is centred in its line; images stand on the baseline and make
  // the line taller above it.
  const float text_height = max_size * text_line_height_ratio;
  float below = (text_height - max_size) / 2 + max_size * (1.0f - text_ascent_ratio);
  float above = std::max(text_height - below, image_height);
  // A face whose marks stack higher or lower than the body's makes room
  // for them.
  for (const Piece& p : pieces_) {
    if (!p.look.shaper || p.look.superscript) continue;
    above = std::max(above, p.look.shaper->ascent_pt(p.look.size));
    below = std::max(below, p.look.shaper->descent_pt(p.look.size));
  }
  const float line_height = above + below;
  const float baseline = y_ + above;
  for (const Piece& p : pieces_) {
    if (p.image != no_index) {
      Op image = make_op(OpKind::image, ImVec2(x0_ + p.x, baseline - p.height), ImVec2(x0_ + p.x + p.width, baseline));
      image.ref = p.image;
      image.text = p.text;
      ops_.push_back(image);
      if (p.look.link != no_index) {
        // A picture inside a link (a badge) opens the link.
        Op area = make_op(OpKind::link_area, image.min, image.max);
        area.ref = p.look.link;
        ops_.push_back(area);
      }
      continue;
    }
    const float top = p.look.superscript ? y_ : baseline - p.look.size * text_ascent_ratio;
    const ImVec2 min(x0_ + p.x, top);
    const ImVec2 max(x0_ + p.x + p.width, top + p.look.size);
    if (p.look.style & style_code) {
      Op bg = make_op(OpKind::rect_fill, ImVec2(min.x - 1.0f, min.y), ImVec2(max.x + 1.0f, max.y));
      bg.role = ColorRole::code_bg;
      bg.rounding = 2.0f;
      ops_.push_back(bg);
    }
    ops_.push_back(text_op(min, max, {p.text, p.source}, p.look.font, p.look.size, p.look.role));
    ops_.back().line_top = y_;
    ops_.back().line_bottom = y_ + line_height;
    if (p.look.shaper)
      ops_.back().glyphs = &arena_.shaped.emplace_back(p.look.shaper->shape(p.text, p.look.size, p.rtl, p.look.script));
    else if (p.rtl)
      ops_.back().glyphs = &arena_.shaped.emplace_back(right_to_left(p.text, p.look));
    if (p.look.style & style_strikethrough) {
      const float mid = top + p.look.size * 0.55f;
      Op strike = make_op(OpKind::line, ImVec2(min.x, mid), ImVec2(max.x, mid));
      strike.role = p.look.role;
      strike.thickness = 1.0f;
      ops_.push_back(strike);
    }
    if (p.look.link != no_index || p.look.jump != no_index) {
      Op area = make_op(p.look.link != no_index ? OpKind::link_area : OpKind::jump_area, min, max);
      area.ref = p.look.link != no_index ? p.look.link : p.look.jump;
      area.text = p.text;
      area.role = p.look.role;
      ops_.push_back(area);
    }
  }
  // A line's images stand higher than its text: sorted here, in a
  // small span, a paragraph's ops mostly need no sorting as a whole.
  const auto line = ops_.begin() + static_cast<std::ptrdiff_t>(line_begin);
  if (!std::is_sorted(line, ops_.end(), starts_higher)) std::stable_sort(line, ops_.end(), starts_higher);
  pieces_.clear();
  cursor_ = 0.0f;
  has_rtl_ = false;
  y_ += line_height;
}

ui::ShapedText LineBuilder::right_to_left(std::string_view text, const Look& look) {
  std::vector<std::size_t> bounds = text::cluster_breaks(text);
  bounds.insert(bounds.begin(), 0);
  bounds.push_back(text.size());
  ui::ShapedText shown;
  for (std::size_t i = bounds.size() - 1; i > 0; --i) {
    const std::string_view cluster = text.substr(bounds[i - 1], bounds[i] - bounds[i - 1]);
    std::size_t pos = 0;
    while (pos < cluster.size()) {
      ui::ShapedGlyph g;
      g.x = shown.width + measure(look, cluster.substr(0, pos));
      g.cluster = static_cast<std::uint32_t>(bounds[i - 1] + pos);
      g.code = static_cast<ImWchar>(text::mirrored(text::utf8::decode(cluster, pos)));
      shown.glyphs.push_back(g);
    }
    shown.width += measure(look, cluster);
  }
  return shown;
}

}  // namespace markdown
