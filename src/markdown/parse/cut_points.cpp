// Where a slice of a long text ends, and where one that did not fit its
// budget is halved: at the first pass's cuts where there are any, else in
// the middle of a line at a place that changes what is read the least.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "markdown/parse/cmark_passes.h"

namespace markdown::detail {
namespace {

// A byte that may start a slice cut out of a line: it starts no block and
// means nothing to the inline parser, so the slice reads it as the line
// did (a letter, or the lead byte of a character past ASCII).
bool starts_a_slice_safely(unsigned char c) { return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c >= 0xC0; }
bool is_ascii_punctuation(unsigned char c) {
  return c > 0x20 && c < 0x7F && !((c | 0x20) >= 'a' && (c | 0x20) <= 'z') && !(c >= '0' && c <= '9');
}

// Where to end a slice of at most `max` bytes, in its second half: after
// the last blank line; else after the last line break, then the last
// space, before a byte that starts a slice safely; else before the last
// such byte; else before the last ASCII punctuation not at a line's start,
// which the slice escapes (see escapes_first_byte); else at a character
// boundary. Cut anywhere else, a piece of a long paragraph could start a
// list, a heading or an HTML block, which hides it. The searches go
// backwards with memrchr: rfind over the whole, which compares at every
// byte, took milliseconds a slice of a text built to hurt.
std::size_t cut_point(std::string_view text, std::size_t max) {
  if (text.size() <= max) return text.size();
  const std::size_t half = max / 2;
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  // The last `mark` in [half, max) after which `fits`, and the cut after it.
  const auto after_last = [&](char mark, const auto& fits) -> std::size_t {
    for (std::size_t to = max; to > half;) {
      const void* found = ::memrchr(text.data() + half, mark, to - half);
      if (found == nullptr) break;
      const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
      if (fits(at)) return at + 1;
      to = at;
    }
    return 0;
  };
  const auto blank_line = [&](std::size_t at) { return at > half && text[at - 1] == '\n'; };
  const auto safe_after = [&](std::size_t at) { return starts_a_slice_safely(byte(at + 1)); };
  if (const std::size_t cut = after_last('\n', blank_line)) return cut;
  if (const std::size_t cut = after_last('\n', safe_after)) return cut;
  if (const std::size_t cut = after_last(' ', safe_after)) return cut;
  std::size_t punctuation = 0;
  for (std::size_t at = max; at > half; --at) {
    if (starts_a_slice_safely(byte(at))) return at;
    if (punctuation == 0 && is_ascii_punctuation(byte(at)) && text[at - 1] != '\n') punctuation = at;
  }
  if (punctuation != 0) return punctuation;
  std::size_t end = max;
  while (end > 0 && (byte(end) & 0xC0) == 0x80) --end;
  return end > 0 ? end : max;
}

// Where the first top-level paragraph or heading longer than a piece
// starts in [from, to): `from` when it holds `from`; `to` when there is none.
std::size_t long_prose_start(const std::vector<Cut>& cuts, std::size_t text_size, std::size_t from, std::size_t to) {
  auto next = std::upper_bound(cuts.begin(), cuts.end(), from,
                               [](std::size_t offset, const Cut& cut) { return offset < cut.offset; });
  bool prose = next != cuts.begin() && std::prev(next)->prose;
  for (std::size_t begin = from; begin < to; ++next) {
    const std::size_t end = next != cuts.end() ? next->offset : text_size;
    if (prose && end - begin > prose_piece_bytes) return begin;
    if (next == cuts.end()) break;
    begin = end;
    prose = next->prose;
  }
  return to;
}

}  // namespace

bool escapes_first_byte(std::string_view text, std::size_t begin) {
  return begin > 0 && begin < text.size() && text[begin - 1] != '\n' && text[begin - 1] != '\r' &&
         is_ascii_punctuation(static_cast<unsigned char>(text[begin]));
}

const Cut* cut_between(const std::vector<Cut>& cuts, std::size_t from, std::size_t to) {
  const auto after = std::upper_bound(cuts.begin(), cuts.end(), to,
                                      [](std::size_t offset, const Cut& cut) { return offset < cut.offset; });
  const Cut* continuing = nullptr;
  for (auto it = after; it != cuts.begin() && std::prev(it)->offset > from; --it) {
    const Cut& cut = *std::prev(it);
    if (!cut.continues) return &cut;
    if (continuing == nullptr) continuing = &cut;
  }
  return continuing;
}

const Cut* cut_at(const std::vector<Cut>& cuts, std::size_t offset) {
  const auto it = std::lower_bound(cuts.begin(), cuts.end(), offset,
                                   [](const Cut& cut, std::size_t o) { return cut.offset < o; });
  return it != cuts.end() && it->offset == offset ? &*it : nullptr;
}

std::size_t split_point(std::string_view text, std::size_t begin, std::size_t end, const std::vector<Cut>& cuts) {
  const auto before = [](const Cut& cut, std::size_t offset) { return cut.offset < offset; };
  const auto first = std::upper_bound(cuts.begin(), cuts.end(), begin,
                                      [](std::size_t offset, const Cut& cut) { return offset < cut.offset; });
  const auto past = std::lower_bound(first, cuts.end(), end, before);
  if (first == past) return begin + cut_point(text.substr(begin, end - begin), (end - begin) / 2 + 1);
  const std::size_t middle = begin + (end - begin) / 2;
  const auto at = std::lower_bound(first, past, middle, before);
  if (at == past) return std::prev(at)->offset;
  if (at == first) return at->offset;
  return at->offset - middle < middle - std::prev(at)->offset ? at->offset : std::prev(at)->offset;
}

std::size_t slice_end(std::string_view text, std::size_t from, std::size_t max, const std::vector<Cut>& cuts,
                      bool cut_anywhere) {
  std::size_t end = text.size();
  if (from + max < text.size()) {
    const auto next = std::upper_bound(cuts.begin(), cuts.end(), from + max,
                                       [](std::size_t offset, const Cut& cut) { return offset < cut.offset; });
    const bool unbroken = next != cuts.begin() && std::prev(next)->unbroken;
    if (const Cut* cut = cut_between(cuts, from, from + max)) end = cut->offset;
    else if (!cut_anywhere || unbroken) end = next != cuts.end() ? next->offset : text.size();
    else end = from + cut_point(text.substr(from), max);
  }
  if (!cut_anywhere) return end;
  const std::size_t long_prose = long_prose_start(cuts, text.size(), from, end);
  if (long_prose == end) return end;
  if (long_prose > from) return long_prose;
  return from + cut_point(text.substr(from), std::min(max, prose_piece_bytes));
}

}  // namespace markdown::detail
