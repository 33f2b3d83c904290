// Where a line may break inside text written without spaces between words
// (Thai, Lao, Khmer, Myanmar): ICU's dictionary-based line breaker; and
// where text may be cut at all: between characters as a reader counts them
// (a letter with its marks), never between a letter and its mark.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

struct UBreakIterator;
struct UText;

namespace text {

// Byte offsets strictly inside the text where a line may break; never
// inside a cluster.
std::vector<std::size_t> word_breaks(std::string_view utf8);

// The word (by Unicode's word boundaries, with dictionaries for scripts
// written without spaces) that holds the character at byte `at`: its
// bytes [first, second).
std::pair<std::size_t, std::size_t> word_around(std::string_view utf8, std::size_t at);
// The sentence (by Unicode's sentence boundaries, the spaces after it
// included) that holds the character at byte `at`.
std::pair<std::size_t, std::size_t> sentence_around(std::string_view utf8, std::size_t at);

// The ends of a text's characters as a reader counts them (extended
// grapheme clusters: a letter with its marks), one at a time, so a word
// of any length is walked without a list of them all.
class ClusterEnds {
 public:
  explicit ClusterEnds(std::string_view utf8);
  ~ClusterEnds();
  ClusterEnds(const ClusterEnds&) = delete;
  ClusterEnds& operator=(const ClusterEnds&) = delete;

  // The byte offset where the next character ends; the text's size once
  // the last one is behind.
  std::size_t next();

 private:
  std::string_view text_;
  UBreakIterator* breaker_ = nullptr;  // null if ICU fails: code points then
  UText* icu_text_ = nullptr;
  std::size_t at_ = 0;
  bool breaker_behind_ = false;  // at_ moved on without the breaker
};

// Whether a code point is a combining mark, part of the character before it.
bool is_mark(char32_t c);

// Byte offsets strictly inside the text where one of its characters ends.
std::vector<std::size_t> cluster_breaks(std::string_view utf8);

}  // namespace text
