// Where a line may break inside text written without spaces between words
// (Thai, Lao, Khmer, Myanmar): ICU's dictionary-based line breaker.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace markdown {

// Byte offsets strictly inside the text where a line may break; never
// inside a cluster.
std::vector<std::size_t> word_breaks(std::string_view utf8);

}  // namespace markdown
