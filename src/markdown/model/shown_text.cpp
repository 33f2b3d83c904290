#include "markdown/model/shown_text.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>

#include "text/utf8.h"

namespace markdown {
namespace {

// Ends every block in the shown text: no UTF-8 text holds this byte, so no
// query matches across it.
constexpr char block_end = '\xFF';
// A picture in a block read alone.
constexpr std::string_view object_stand_in = "\uFFFC";

Index index(std::size_t n) { return static_cast<Index>(n); }

// Simple folding maps one code point to one, so a query and the text fold
// alike code point by code point; ASCII letters need no table.
char32_t fold(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

bool text_block(BlockKind kind) {
  return kind == BlockKind::paragraph || kind == BlockKind::heading || kind == BlockKind::table_cell ||
         kind == BlockKind::definition_term;
}

}  // namespace

Span shown_code(const Document& doc, const Block& b) {
  Span code = b.literal;
  if (code.end > code.begin && doc.text[code.end - 1] == '\n') --code.end;
  return code;
}

std::string fold_case(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) text::utf8::append(folded, fold(text::utf8::decode(text, pos)));
  return folded;
}

bool ShownText::byte_for_byte(std::size_t piece) const {
  const std::size_t shown_end = piece + 1 < pieces_.size() ? pieces_[piece + 1].shown : bytes_.size();
  return shown_end - pieces_[piece].shown == pieces_[piece].end - pieces_[piece].begin;
}

void ShownText::add_unit(std::string_view shown, Index begin, Index end) {
  pieces_.push_back(Piece{index(bytes_.size()), begin, end});
  bytes_.append(shown);
}

// Letters that fold to a form as long as their own join the piece before
// them; the rare one that does not becomes a unit of its own. ASCII is
// folded a stretch at a time.
void ShownText::add_text(std::string_view text, Index begin) {
  std::string letter;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t at = pos;
    std::string_view shown;
    bool ascii = false;
    if (!folded_) {
      pos = text.size();
      shown = text;
    } else if (static_cast<unsigned char>(text[pos]) < 0x80) {
      while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) ++pos;
      shown = text.substr(at, pos - at);
      ascii = true;
    } else {
      letter.clear();
      text::utf8::append(letter, fold(text::utf8::decode(text, pos)));
      shown = letter;
    }
    const std::size_t appended_at = bytes_.size();
    const Index from = begin + index(at), to = begin + index(pos);
    if (shown.size() == pos - at && !pieces_.empty() && pieces_.back().end == from &&
        byte_for_byte(pieces_.size() - 1)) {
      bytes_.append(shown);
      pieces_.back().end = to;
    } else {
      add_unit(shown, from, to);
    }
    if (ascii)
      for (std::size_t i = appended_at; i < bytes_.size(); ++i) bytes_[i] = static_cast<char>(fold(static_cast<unsigned char>(bytes_[i])));
  }
}

namespace {

// Where to stop adding [from, end) after about `budget` bytes: never inside
// a UTF-8 sequence, and past at least one character.
Index cut(std::string_view text, Index from, Index end, std::size_t budget) {
  if (end - from <= budget) return end;
  Index to = from + index(budget);
  while (to > from && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80) --to;
  if (to == from) {
    ++to;
    while (to < end && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80) ++to;
  }
  return to;
}

}  // namespace

bool ShownText::add_block(const Document& doc, Index b, std::size_t budget, std::vector<RunStart>* runs) {
  const Block& block = doc.blocks[b];
  const std::size_t start = bytes_.size();
  const auto left = [&] { return budget - std::min(budget, bytes_.size() - start); };
  // Adds [from, end) of the text up to the budget; false when it stopped
  // short, at the place to go on from.
  const auto add_up_to = [&](Index run, Index from, Index end) {
    const Index to = cut(doc.text, from, end, left());
    add_text(doc.slice({from, to}), from);
    if (to == end) return true;
    resume_ = {run, to};
    return false;
  };
  if (block.kind == BlockKind::code_block) {
    const Span code = shown_code(doc, block);
    if (!add_up_to(0, std::max(code.begin, resume_.at), code.end)) return false;
  } else if (text_block(block.kind)) {
    for (const Index r : ShownRuns(doc, b)) {
      if (r < resume_.run) continue;
      if (left() == 0) {
        resume_ = {r, 0};
        return false;
      }
      const Run& run = doc.runs[r];
      const bool resumed = r == resume_.run && resume_.at > run.text.begin;
      if (runs && !resumed) runs->push_back({r, index(bytes_.size())});
      switch (run.kind) {
        case RunKind::text:
        case RunKind::soft_break:  // its space
        case RunKind::footnote_ref:
          if (!add_up_to(r, resumed ? resume_.at : run.text.begin, run.text.end)) return false;
          break;
        case RunKind::hard_break:
          add_unit("\n", run.text.begin, run.text.begin);
          break;
        // A picture stands between the words around it; its alt text is
        // not drawn.
        case RunKind::image:
          add_unit(one_block_ ? object_stand_in : std::string_view(&block_end, 1), run.text.begin, run.text.begin);
          break;
        case RunKind::html_inline:  // never shown
          break;
      }
    }
  } else {
    return true;
  }
  resume_ = {};
  if (one_block_) return true;
  const Index here = pieces_.empty() ? 0 : pieces_.back().end;
  add_unit(std::string_view(&block_end, 1), here, here);
  return true;
}

bool ShownText::extend(const Document& doc, std::size_t budget_bytes) {
  // Room for the whole text at once: growing by doubling would copy, and
  // touch the pages of, megabytes in one step. Past the document's text,
  // a byte for each block's end and each picture's stand-in.
  if (bytes_.empty()) {
    bytes_.reserve(doc.text.size() + doc.blocks.size() + doc.runs.size());
    pieces_.reserve(doc.runs.size() + doc.blocks.size());
  }
  const std::size_t start = bytes_.size();
  while (!whole_ && bytes_.size() - start < budget_bytes) {
    if (next_block_ >= doc.blocks.size()) {
      whole_ = true;
      break;
    }
    if (add_block(doc, next_block_, budget_bytes - (bytes_.size() - start))) ++next_block_;
  }
  return whole_;
}

Span ShownText::source(std::size_t begin, std::size_t end) const {
  const auto piece_of = [&](std::size_t at) {
    const auto after = std::upper_bound(pieces_.begin(), pieces_.end(), at,
                                        [](std::size_t a, const Piece& p) { return a < p.shown; });
    return static_cast<std::size_t>(after - pieces_.begin()) - 1;
  };
  const std::size_t first = piece_of(begin), last = piece_of(end - 1);
  const Piece& a = pieces_[first];
  const Piece& z = pieces_[last];
  return Span{byte_for_byte(first) ? a.begin + index(begin - a.shown) : a.begin,
              byte_for_byte(last) ? z.begin + index(end - z.shown) : z.end};
}

ShownText ShownText::of_block(const Document& doc, Index b, std::vector<RunStart>* runs) {
  ShownText shown(false);
  shown.one_block_ = true;
  shown.add_block(doc, b, SIZE_MAX, runs);
  shown.whole_ = true;
  return shown;
}

std::size_t ShownText::shown_at(Index position) const {
  const auto after = std::upper_bound(pieces_.begin(), pieces_.end(), position,
                                      [](Index at, const Piece& p) { return at < p.begin; });
  if (after == pieces_.begin()) return 0;
  const std::size_t k = static_cast<std::size_t>(after - pieces_.begin()) - 1;
  const Piece& p = pieces_[k];
  if (!byte_for_byte(k)) return p.shown;
  return p.shown + std::min(position, p.end) - p.begin;
}

}  // namespace markdown
