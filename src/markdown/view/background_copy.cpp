/*
 * Copies a document range to text on a worker thread; the owner polls done() or simply calls
 * take(), which joins first.
 */
#include "markdown/view/background_copy.h"

#include <utility>

#include "markdown/model/plain_text.h"

namespace markdown {

BackgroundCopy::BackgroundCopy(const Document& doc, Span range, CopyTarget target, std::function<void()> done)
    : target_(target), thread_([this, &doc, range, done = std::move(done)] {
        text_ = copy_text(doc, range);
        // Stored after text_ is written, so a reader that sees true through done() sees the whole
        // text.
        done_.store(true, std::memory_order_release);
        if (done) done();
      }) {}

BackgroundCopy::~BackgroundCopy() {
  if (thread_.joinable()) thread_.join();
}

std::string BackgroundCopy::take() {
  // A second call finds the thread already joined and skips this.
  if (thread_.joinable()) thread_.join();
  return std::move(text_);
}

}  // namespace markdown
