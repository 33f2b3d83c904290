// Parsing a large text on a thread of its own, so the window keeps drawing
// (and showing the document it had) while cmark works through megabytes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "markdown/layout/lazy_layout.h"
#include "markdown/model/model.h"
#include "text/scripts.h"

namespace markdown {

// A document and what drawing it will ask of the fonts, found by the same
// thread as the document, so taking it costs the GUI thread no pass over
// the text.
struct Parsed {
  Document document;
  PreparedLayout plan;
  bool needs_cjk_fonts = false;
  text::ScriptSamples scripts;
  bool emoji_sequences = false;
};

Parsed parse_for_view(std::string_view text);

class BackgroundParse {
 public:
  // Starts at once on its own copy of the text; `done` is called on that
  // thread once take() may be called.
  BackgroundParse(std::string text, std::uint64_t revision, std::function<void()> done);
  // Waits for the thread: cmark cannot be stopped midway.
  ~BackgroundParse();
  BackgroundParse(const BackgroundParse&) = delete;
  BackgroundParse& operator=(const BackgroundParse&) = delete;

  std::uint64_t revision() const { return revision_; }
  bool done() const { return done_.load(std::memory_order_acquire); }
  // Once done(): the document, moved out.
  Parsed take() { return std::move(parsed_); }

 private:
  std::uint64_t revision_;
  Parsed parsed_;
  std::atomic<bool> done_{false};
  std::thread thread_;  // last: it starts once everything it uses exists
};

}  // namespace markdown
