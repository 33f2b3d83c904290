#include "markdown/word_breaks.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <memory>

namespace markdown {
namespace {

struct CloseBreaker {
  void operator()(UBreakIterator* b) const { ubrk_close(b); }
};

// Made once: opening a breaker loads its dictionaries.
UBreakIterator* line_breaker() {
  static const std::unique_ptr<UBreakIterator, CloseBreaker> breaker = [] {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* b = ubrk_open(UBRK_LINE, "th", nullptr, 0, &status);
    return std::unique_ptr<UBreakIterator, CloseBreaker>(U_SUCCESS(status) ? b : nullptr);
  }();
  return breaker.get();
}

}  // namespace

std::vector<std::size_t> word_breaks(std::string_view utf8) {
  std::vector<std::size_t> breaks;
  UBreakIterator* breaker = line_breaker();
  if (!breaker || utf8.empty()) return breaks;
  UErrorCode status = U_ZERO_ERROR;
  UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
  if (U_FAILURE(status)) return breaks;
  // Offsets from a UTF-8 UText are byte offsets.
  ubrk_setUText(breaker, text, &status);
  if (U_SUCCESS(status)) {
    for (int32_t at = ubrk_next(breaker); at != UBRK_DONE; at = ubrk_next(breaker))
      if (at > 0 && static_cast<std::size_t>(at) < utf8.size()) breaks.push_back(static_cast<std::size_t>(at));
  }
  utext_close(text);
  return breaks;
}

}  // namespace markdown
