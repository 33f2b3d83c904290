// A text block's runs into lines: styles, links, footnote labels and ways
// back, images, emoji, and text in scripts that need shaping.
#include "markdown/layout/block_layouter.h"

#include <cctype>

#include "markdown/images/loader.h"
#include "markdown/model/shown_text.h"
#include "text/bidi.h"
#include "text/presentation.h"
#include "text/utf8.h"
#include "text/word_breaks.h"

namespace markdown {
namespace {

constexpr std::string_view way_back_sign = "\u21A9";

// Where the slice of `text` from `pos` ends: after its last space, so no
// word is split, or, in a word longer than a slice, at a character's end.
std::size_t slice_end(std::string_view text, std::size_t pos) {
  // The rest goes whole when it fits, so the last slice may end without a space. `pos` must not
  // lie past the end, or the unsigned subtraction wraps.
  if (text.size() - pos <= reach_slice_bytes) return text.size();
  // The space stays with the slice it ends, so the next one opens on a word. The result is past
  // `pos`, which add_runs needs for its loop to end.
  const std::size_t space = text.substr(pos, reach_slice_bytes).rfind(' ');
  if (space != std::string_view::npos) return pos + space + 1;
  text::ClusterEnds ends(text.substr(pos));
  std::size_t end = ends.next();
  // The first cluster is taken whatever its length, so a slice is never empty; further ones join
  // only while they end within reach_slice_bytes.
  for (std::size_t next = end; next <= reach_slice_bytes && next < text.size() - pos; next = ends.next()) end = next;
  return pos + end;
}

}  // namespace

void BlockLayouter::lay_out_runs(Index block, const Look& base, Index note) {
  LineBuilder lines(out_.ops, arena_, x(), width(), y_, paragraph_rtl(block));
  add_runs(lines, block, base, width());
  // Ways back follow the last run and come before finish, so they flow on from the note's closing
  // words rather than starting a line of their own.
  if (note != no_index) add_ways_back(lines, note, base);
  lines.finish(base.size);
}

// The first text run holding a strong character decides for the whole block. Runs of only digits
// or punctuation are passed over, and a block with no strong character at all reads left to right.
bool BlockLayouter::paragraph_rtl(Index block) const {
  for (const Index r : ShownRuns(doc_, block)) {
    if (doc_.runs[r].kind != RunKind::text) continue;
    bool found = false;
    const bool rtl = text::first_strong_is_rtl(doc_.slice(doc_.runs[r].text), found);
    if (found) return rtl;
  }
  return false;
}

Index BlockLayouter::note_ended_by(Index i) const {
  const Block& b = doc_.blocks[i];
  if (b.kind != BlockKind::paragraph || b.parent == no_index) return no_index;
  const Block& parent = doc_.blocks[b.parent];
  // Equal ends mean nothing in the definition follows this paragraph. An earlier paragraph of the
  // same note ends sooner and gets no_index, so the ways back are not repeated.
  return parent.kind == BlockKind::footnote_definition && parent.end == b.end ? b.parent : no_index;
}

void BlockLayouter::add_ways_back(LineBuilder& lines, Index note, const Look& base) const {
  const std::uint32_t number = doc_.blocks[note].footnote_number;
  // The search needs footnote_refs sorted by number. The comparison looks at the number alone, so
  // the zeros in the probe play no part and every reference to the note falls in the range.
  const auto refs = std::equal_range(doc_.footnote_refs.begin(), doc_.footnote_refs.end(), FootnoteRef{number, 0, 0},
                                     [](const FootnoteRef& a, const FootnoteRef& b) { return a.number < b.number; });
  Look back = base;
  back.size = style_.small_pt;
  back.role = ColorRole::hyperlink;
  for (auto ref = refs.first; ref != refs.second; ++ref) {
    // The space keeps the base look, so only the sign itself carries the jump.
    lines.add_text({" "}, base);
    back.jump = ref->block;
    lines.add_text({way_back_sign}, back);
  }
}

void BlockLayouter::add_runs(LineBuilder& lines, Index block, const Look& base, float available) const {
  for (const Index r : ShownRuns(doc_, block)) {
    if (lines.past_reach()) break;
    const Run& run = doc_.runs[r];
    // Each run starts again from the base look, so nothing set for one run carries over to the
    // next.
    Look look = base;
    look.style = run.style;
    look.link = (run.style & style_link) ? run.link : no_index;
    look.font = style_.face(run.style & style_emphasis);
    if (run.style & style_code) {
      look.font = style_.monospace;
      // Code keeps its proportion to the text around it: with a body of 16, a monospace size of 12
      // and a heading of 32, code in the heading is 24.
      look.size = style_.monospace_pt * base.size / style_.body_pt;
    }
    if (run.style & style_strong) look.role = ColorRole::strong;
    // Set after the strong role on purpose: a strong link takes the link colour.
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
        // Numbers count from 1, so note 3 is footnotes[2]. A number outside the range still shows
        // its label, with the jump left as the base look has it.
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

ImVec2 BlockLayouter::image_box(Index link, float available, float glyph) const {
  if (!style_.images) return ImVec2(glyph, glyph);
  const ImageEntry& image = style_.images->get(link, doc_.slice(doc_.links[link].destination));
  switch (image.status) {
    case ImageStatus::ready:
    // Both states give the same box, so an image going from one to the other does not shift the
    // text around it.
    case ImageStatus::unloaded: {
      ImVec2 size(image.size_px.x * style_.image_zoom, image.size_px.y * style_.image_zoom);
      // Images are only ever shrunk to the width, keeping their shape: 800 by 400 in 600 becomes
      // 600 by 300. The second test keeps the division off zero.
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

void BlockLayouter::add_presented_text(LineBuilder& lines, Sourced sourced, const Look& look) const {
  std::size_t pos = 0;
  while (pos < sourced.text.size()) {
    // next_presentation moves `pos` past the part it returns, so `at` to `pos` is that part's
    // range, and sub can keep it tied to its place in the source.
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
    // Only standard text is split further by script; the other two already have their face chosen
    // above.
    if (part.presentation == text::Presentation::standard) add_scripted_text(lines, sourced.sub(at, pos - at), presented);
    else lines.add_text(sourced.sub(at, pos - at), presented);
  }
}

// Cuts the text where the script changes. Neutral characters stay with the run before them: with X
// and Y letters of one shaped script, "ab XY cd" gives "ab ", "XY " and "cd".
void BlockLayouter::add_scripted_text(LineBuilder& lines, Sourced sourced, const Look& look) const {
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
    // Until the first letter is met there is no run to close, so leading neutrals join the first
    // one: "(X" goes whole to X's script.
    if (at > start && (current != text::Script::common || current_is_letters)) {
      add_script_run(lines, sourced.sub(start, at - start), look, current);
      start = at;
    }
    current = s;
    current_is_letters = s == text::Script::common;
  }
  add_script_run(lines, sourced.sub(start), look, current);
}

bool BlockLayouter::is_neutral(char32_t c) {
  // The range test comes first because isalpha is only defined for values an unsigned char holds.
  // Accented Latin letters are not neutral and count as letters.
  return (c < 0x80 && !std::isalpha(static_cast<int>(c))) || (c >= 0x2000 && c <= 0x206F) || c == 0x00A0;
}

void BlockLayouter::add_script_run(LineBuilder& lines, Sourced sourced, const Look& look, text::Script script) const {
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
  // Only common characters are tested. A letter of the script itself stays in the shaped run even
  // if the face has no glyph for it, as cutting there would break the shaping of its neighbours.
  const auto lacking = [shaper](char32_t c) { return text::script_of(c) == text::Script::common && !shaper->draws(c); };
  std::size_t shaped_from = 0, pos = 0;
  while (pos < text.size()) {
    const std::size_t at = pos;
    if (!lacking(text::utf8::decode(text, pos))) continue;
    // Widens the gap over further lacking characters and any marks on them, so a mark is drawn by
    // the same face as its base. `pos` moves only once a character is accepted; the one that ends
    // the gap is read again by the outer loop.
    for (std::size_t next = pos; next < text.size(); pos = next) {
      const char32_t c = text::utf8::decode(text, next);
      if (!lacking(c) && !text::is_mark(c)) break;
    }
    // This piece is empty when the text opens with a lacking character.
    lines.add_text(sourced.sub(shaped_from, at - shaped_from), shaped);
    lines.add_text(sourced.sub(at, pos - at), look);
    shaped_from = pos;
  }
  lines.add_text(sourced.sub(shaped_from), shaped);
}

void BlockLayouter::add_text_op(std::string_view text, ImFont* font, float size, ImVec2 pos, ColorRole role) {
  // The text is placed as one unwrapped piece, its box as wide as measured and as high as the font
  // size.
  const float w = measure(font, size, text);
  out_.ops.push_back(text_op(pos, ImVec2(pos.x + w, pos.y + size), {text}, font, size, role));
}

}  // namespace markdown
