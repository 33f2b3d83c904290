#include "markdown/word_breaks.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <memory>

namespace markdown {
namespace {

struct CloseBreaker {
  void operator()(UBreakIterator* b) const { ubrk_close(b); }
};
using Breaker = std::unique_ptr<UBreakIterator, CloseBreaker>;

// Made once per thread (opening one loads its rules and dictionaries): a
// breaker holds the text it walks, so threads that lay out cannot share one.
Breaker open_breaker(UBreakIteratorType type) {
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* b = ubrk_open(type, "th", nullptr, 0, &status);
  return Breaker(U_SUCCESS(status) ? b : nullptr);
}

std::vector<std::size_t> breaks(UBreakIterator* breaker, std::string_view utf8) {
  std::vector<std::size_t> found;
  if (!breaker || utf8.empty()) return found;
  UErrorCode status = U_ZERO_ERROR;
  UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
  if (U_FAILURE(status)) return found;
  // Offsets from a UTF-8 UText are byte offsets.
  ubrk_setUText(breaker, text, &status);
  if (U_SUCCESS(status)) {
    for (int32_t at = ubrk_next(breaker); at != UBRK_DONE; at = ubrk_next(breaker))
      if (at > 0 && static_cast<std::size_t>(at) < utf8.size()) found.push_back(static_cast<std::size_t>(at));
  }
  utext_close(text);
  return found;
}

}  // namespace

std::vector<std::size_t> word_breaks(std::string_view utf8) {
  thread_local const Breaker breaker = open_breaker(UBRK_LINE);
  return breaks(breaker.get(), utf8);
}

std::vector<std::size_t> cluster_breaks(std::string_view utf8) {
  thread_local const Breaker breaker = open_breaker(UBRK_CHARACTER);
  return breaks(breaker.get(), utf8);
}

}  // namespace markdown
