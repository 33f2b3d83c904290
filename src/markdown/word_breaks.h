// Where a line may break inside text written without spaces between words
// (Thai, Lao, Khmer, Myanmar): ICU's dictionary-based line breaker; and
// where text may be cut at all: between characters as a reader counts them
// (a letter with its marks), never between a letter and its mark.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace markdown {

// Byte offsets strictly inside the text where a line may break; never
// inside a cluster.
std::vector<std::size_t> word_breaks(std::string_view utf8);

// Byte offsets strictly inside the text where a character as a reader
// counts it (an extended grapheme cluster) ends.
std::vector<std::size_t> cluster_breaks(std::string_view utf8);

}  // namespace markdown
