#include "text/word_breaks.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "text/utf8.h"

namespace text {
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

std::pair<std::size_t, std::size_t> piece_around(UBreakIterator* breaker, std::string_view utf8, std::size_t at) {
  std::vector<std::size_t> bounds = breaks(breaker, utf8);
  bounds.insert(bounds.begin(), 0);
  bounds.push_back(utf8.size());
  const auto after = std::upper_bound(bounds.begin(), bounds.end(), at);
  if (after == bounds.begin() || after == bounds.end()) return {at, at};
  return {*(after - 1), *after};
}

}  // namespace

std::vector<std::size_t> word_breaks(std::string_view utf8) {
  thread_local const Breaker breaker = open_breaker(UBRK_LINE);
  return breaks(breaker.get(), utf8);
}

std::pair<std::size_t, std::size_t> word_around(std::string_view utf8, std::size_t at) {
  thread_local const Breaker breaker = open_breaker(UBRK_WORD);
  return piece_around(breaker.get(), utf8, at);
}

std::pair<std::size_t, std::size_t> sentence_around(std::string_view utf8, std::size_t at) {
  thread_local const Breaker breaker = open_breaker(UBRK_SENTENCE);
  return piece_around(breaker.get(), utf8, at);
}

ClusterEnds::ClusterEnds(std::string_view utf8) : text_(utf8) {
  // Each walk has a breaker of its own: one walk may start while another
  // is under way (a line that fills up ends in the middle of a long word).
  thread_local const Breaker model = open_breaker(UBRK_CHARACTER);
  if (!model || text_.empty()) return;
  UErrorCode status = U_ZERO_ERROR;
  breaker_ = ubrk_clone(model.get(), &status);
  if (U_SUCCESS(status)) icu_text_ = utext_openUTF8(nullptr, text_.data(), static_cast<int64_t>(text_.size()), &status);
  if (U_SUCCESS(status)) ubrk_setUText(breaker_, icu_text_, &status);
  if (U_FAILURE(status)) {
    ubrk_close(breaker_);
    breaker_ = nullptr;
  }
}

ClusterEnds::~ClusterEnds() {
  if (breaker_) ubrk_close(breaker_);
  if (icu_text_) utext_close(icu_text_);
}

std::size_t ClusterEnds::next() {
  if (at_ >= text_.size()) return text_.size();
  // Two ASCII characters, but for a CR before an LF, are never one
  // character: a long word of them is walked without the breaker, which
  // then starts again from where the walk got to.
  const auto ascii = [this](std::size_t i) { return static_cast<unsigned char>(text_[i]) < 0x80; };
  if (ascii(at_) && (at_ + 1 == text_.size() || (ascii(at_ + 1) && text_[at_] != '\r'))) {
    breaker_behind_ = true;
    return ++at_;
  }
  int32_t end = UBRK_DONE;
  if (breaker_) end = std::exchange(breaker_behind_, false) ? ubrk_following(breaker_, static_cast<int32_t>(at_))
                                                            : ubrk_next(breaker_);
  if (end != UBRK_DONE && static_cast<std::size_t>(end) > at_) {
    at_ = std::min(static_cast<std::size_t>(end), text_.size());
  } else {
    text::utf8::decode(text_, at_);
  }
  return at_;
}

std::vector<std::size_t> cluster_breaks(std::string_view utf8) {
  std::vector<std::size_t> found;
  ClusterEnds ends(utf8);
  for (std::size_t end = ends.next(); end < utf8.size(); end = ends.next()) found.push_back(end);
  return found;
}

bool is_mark(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0; }

}  // namespace text
