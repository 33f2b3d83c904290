#include "markdown/view/background_parse.h"

#include <thread>

#include "markdown/parse/parse.h"
#include "ui/fonts/fonts.h"

namespace markdown {

Parsed parse_for_view(std::string_view text) {
  Parsed parsed;
  parsed.document = parse(text);
  {
    // Both only read the document: the plan (which colours a huge code
    // block whole) and the scans for scripts take turns on two cores.
    const std::jthread planning([&parsed] { parsed.plan = plan_layout(parsed.document); });
    parsed.needs_cjk_fonts = ui::needs_cjk_fallback(text);
    parsed.scripts = text::script_samples(parsed.document.text);
    parsed.emoji_sequences = text::holds_emoji_sequence(parsed.document.text);
  }
  return parsed;
}

BackgroundParse::BackgroundParse(std::string text, std::uint64_t revision, std::function<void()> done)
    : revision_(revision), thread_([this, text = std::move(text), done = std::move(done)] {
        parsed_ = parse_for_view(text);
        done_.store(true, std::memory_order_release);
        if (done) done();
      }) {}

BackgroundParse::~BackgroundParse() { thread_.join(); }

}  // namespace markdown
