// The text a reader sees of the document: each text block's drawn
// characters (text, inline code, link text, footnote labels, a soft break as
// a space) and each code block's code, in one case mode, with where each of
// its bytes comes from in Document::text. Find searches it; a double-click
// looks for its word in it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/model/model.h"

namespace markdown {

// A code block's code as shown: without the one line break that ends it.
Span shown_code(const Document& doc, const Block& b);

// The runs of text block `block` that show something, in order: what the
// layout draws, find searches, a copy gives and a screen reader reads. An
// alert's marker line gives way to the alert's icon and title, and raw HTML
// is not shown.
class ShownRuns {
 public:
  class iterator {
   public:
    iterator(const Document& doc, Index run, Index end) : doc_(&doc), run_(run), end_(end) { skip(); }
    Index operator*() const { return run_; }
    iterator& operator++() {
      ++run_;
      skip();
      return *this;
    }
    bool operator==(const iterator& other) const { return run_ == other.run_; }

   private:
    void skip() {
      while (run_ < end_ && !shows(doc_->runs[run_])) ++run_;
    }
    static bool shows(const Run& run) { return run.kind != RunKind::html_inline && !(run.style & style_alert_marker); }

    const Document* doc_;
    Index run_, end_;
  };

  ShownRuns(const Document& doc, Index block) : doc_(doc), block_(doc.blocks[block]) {}
  iterator begin() const { return {doc_, block_.runs_begin, block_.runs_end}; }
  iterator end() const { return {doc_, block_.runs_end, block_.runs_end}; }
  bool empty() const { return begin() == end(); }

 private:
  const Document& doc_;
  const Block& block_;
};

// The query folded the way case-blind finding folds the text.
std::string fold_case(std::string_view text);

// The shown text of a document in one case mode, built a few blocks at a
// time, and where each of its bytes comes from in Document::text. Blocks
// are kept apart by a byte no UTF-8 text holds, so no match spans two.
class ShownText {
 public:
  explicit ShownText(bool folded) : folded_(folded) {}

  // Adds about `budget_bytes` more, stopping inside a block when it is
  // long, or until the document is done; true once it is whole.
  bool extend(const Document& doc, std::size_t budget_bytes);
  bool whole() const { return whole_; }
  // The text ends inside a block: a match may go on past its end.
  bool ends_inside_block() const { return resume_.run != 0 || resume_.at != 0; }
  std::string_view bytes() const { return bytes_; }
  // The Document::text range a range of shown bytes comes from.
  Span source(std::size_t begin, std::size_t end) const;

  // Where a run of a block alone starts in its shown text.
  struct RunStart {
    Index run = 0;
    Index shown = 0;
  };

  // The shown text of one block alone, as it is read: where a double-click
  // looks for the word, whatever style runs its letters lie in, and what a
  // screen reader reads. A picture stands as U+FFFC, the character that
  // stands for an object in a text, and no byte ends the block. `runs`,
  // when given, receives where each shown run starts.
  static ShownText of_block(const Document& doc, Index b, std::vector<RunStart>* runs = nullptr);
  // The shown byte a Document::text position becomes (a unit's first for a
  // position inside one; the end of what was shown before it for a
  // position nothing shows).
  std::size_t shown_at(Index position) const;

 private:
  // Shown bytes from `shown` (to the next piece's) come from [begin, end):
  // byte for byte when both are as long, else as one unit (a hard break, a
  // letter that folds to a longer or shorter one).
  struct Piece {
    Index shown = 0;
    Index begin = 0;
    Index end = 0;
  };

  // Adds block b's text from where the last call stopped, until about
  // `budget` bytes were added; true once the block is whole.
  bool add_block(const Document& doc, Index b, std::size_t budget, std::vector<RunStart>* runs = nullptr);
  void add_text(std::string_view text, Index begin);
  void add_unit(std::string_view shown, Index begin, Index end);
  bool byte_for_byte(std::size_t piece) const;

  bool folded_;
  bool one_block_ = false;
  bool whole_ = false;
  Index next_block_ = 1;
  // Where the block being added goes on: its run (none for code) and the
  // position in Document::text.
  struct Resume {
    Index run = 0;
    Index at = 0;
  } resume_;
  std::string bytes_;
  std::vector<Piece> pieces_;
};

}  // namespace markdown
