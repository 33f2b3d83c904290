/*
 * Moves a caret by converting its character offset to a byte offset, finding a boundary in the
 * bytes nearby, and converting that back to a character. Character steps use cluster breaks; word
 * steps go from one word-break segment to the next until one holds a letter or digit. No state is
 * kept between calls.
 */
#include "markdown/model/caret_steps.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <string_view>

#include "text/utf8.h"
#include "text/word_breaks.h"

namespace markdown {
namespace {

// Bytes read on each side of the caret: longer than any character (an
// emoji family is some 25 bytes) and than most words.
constexpr std::size_t reach = 256;

bool starts_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// Bytes [begin, end) of the text round byte `at`, cut at character starts.
struct Window {
  std::string_view bytes;
  std::size_t begin = 0;
};
// Both ends move outward to a character start, so the window may exceed the reach by a few bytes
// but never splits a UTF-8 sequence.
Window window_round(std::string_view t, std::size_t at) {
  std::size_t begin = at > reach ? at - reach : 0;
  std::size_t end = std::min(t.size(), at + reach);
  while (begin > 0 && !starts_character(t[begin])) --begin;
  while (end < t.size() && !starts_character(t[end])) ++end;
  return {t.substr(begin, end - begin), begin};
}

bool is_word(std::string_view piece) {
  for (std::size_t at = 0; at < piece.size();)
    if (u_isalnum(static_cast<UChar32>(text::utf8::decode(piece, at)))) return true;
  return false;
}

}  // namespace

bool has_block_text(BlockKind kind) {
  return kind == BlockKind::paragraph || kind == BlockKind::heading || kind == BlockKind::table_cell ||
         kind == BlockKind::definition_term || kind == BlockKind::code_block;
}

Index next_character(const BlockText& text, Index c) {
  if (c >= text.characters()) return text.characters();
  const std::string_view t = text.text();
  const std::size_t at = text.byte_of(c);
  const std::string_view ahead = t.substr(at, std::min(reach, t.size() - at));
  text::ClusterEnds ends(ahead);
  return text.character_of(at + ends.next());
}

Index previous_character(const BlockText& text, Index c) {
  if (c == 0) return 0;
  const std::size_t at = text.byte_of(std::min(c, text.characters()));
  const Window w = window_round(text.text(), at);
  // Stays 0, the window's start, if no break lies before the caret.
  std::size_t last = 0;
  for (const std::size_t b : text::cluster_breaks(w.bytes))
    if (w.begin + b < at) last = b;
  return text.character_of(w.begin + last);
}

Index next_word_end(const BlockText& text, Index c) {
  const std::string_view t = text.text();
  std::size_t at = text.byte_of(c);
  while (at < t.size()) {
    const Window w = window_round(t, at);
    const auto [first, second] = text::word_around(w.bytes, at - w.begin);
    // Going at least one byte past `at` keeps the loop moving even if the segment found is empty.
    // From byte 2 of "ab, cd" the ends are 3, 4 and then 6, where "cd" stops it.
    const std::size_t end = w.begin + std::max(second, at - w.begin + 1);
    const bool word = is_word(w.bytes.substr(first, second - first));
    at = std::min(end, t.size());
    if (word) break;
  }
  return text.character_of(at);
}

Index previous_word_start(const BlockText& text, Index c) {
  const std::string_view t = text.text();
  std::size_t at = text.byte_of(std::min(c, text.characters()));
  while (at > 0) {
    // The segment wanted is the one holding the character before the caret, so a caret already at
    // a word's start goes to an earlier word.
    std::size_t before = at - 1;
    while (before > 0 && !starts_character(t[before])) --before;
    const Window w = window_round(t, before);
    const auto [first, second] = text::word_around(w.bytes, before - w.begin);
    const bool word = is_word(w.bytes.substr(first, second - first));
    // Never later than `before`, so each pass moves back.
    at = w.begin + std::min(first, before - w.begin);
    if (word) break;
  }
  return text.character_of(at);
}

}  // namespace markdown
