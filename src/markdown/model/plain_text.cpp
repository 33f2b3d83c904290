#include "markdown/model/plain_text.h"

#include "markdown/model/alerts.h"
#include "markdown/model/shown_text.h"
#include "text/word_breaks.h"

#include <algorithm>
#include <vector>

namespace markdown {
namespace {

bool holds_text(BlockKind kind) {
  switch (kind) {
    case BlockKind::paragraph:
    case BlockKind::heading:
    case BlockKind::definition_term:
    case BlockKind::table_cell:
    case BlockKind::code_block:
      return true;
    default:
      return false;
  }
}

bool groups_lines(BlockKind kind) {
  return kind == BlockKind::list || kind == BlockKind::table || kind == BlockKind::definition_list;
}

// All a text block shows, from its first position to its last.
Span text_span(const Document& doc, const Block& b) {
  if (b.kind == BlockKind::code_block) return shown_code(doc, b);
  if (b.runs_begin == b.runs_end) return {};
  return {doc.runs[b.runs_begin].text.begin, doc.runs[b.runs_end - 1].text.end};
}

void append_clipped(std::string& out, const Document& doc, Span s, Span range) {
  const Index begin = std::max(s.begin, range.begin);
  const Index end = std::min(s.end, range.end);
  if (begin < end) out.append(doc.text, begin, end - begin);
}

// The text block that shows `position`; at the very end of a block's text,
// that block, unless the next one starts there.
Index text_block_at(const Document& doc, Index position) {
  Index ending = no_index;
  for (Index i = 1; i < doc.blocks.size(); ++i) {
    const Block& b = doc.blocks[i];
    if (!holds_text(b.kind)) continue;
    const Span span = text_span(doc, b);
    if (span.begin > position) break;
    if (position < span.end) return i;
    if (position == span.end && !span.empty()) ending = i;
  }
  return ending;
}

// An open container while walking the blocks in order.
struct Open {
  Index block = 0;
  Index end = 0;
  Index group = no_index;      // the outermost list, table or definition list around it (or it)
  std::uint32_t counter = 0;   // a list: the next item's number; an item: its own
  int lists = 0;               // lists around it, itself included
};

class Copier {
 public:
  Copier(const Document& doc, Span range) : doc_(doc), range_(range) {
    const Index first = text_block_at(doc, range.begin);
    within_one_block_ = first != no_index && range.end <= text_span(doc, doc.blocks[first]).end;
  }

  std::string run() {
    // Never more than the range's bytes plus a few separators: one
    // allocation for a copy of everything.
    out_.reserve(std::min<std::size_t>(range_.end - range_.begin, doc_.text.size()) + 64);
    for (Index i = 1; i < doc_.blocks.size(); ++i) {
      while (!open_.empty() && i >= open_.back().end) open_.pop_back();
      const Block& b = doc_.blocks[i];
      if (holds_text(b.kind)) {
        if (text_span(doc_, b).begin >= range_.end && b.runs_begin != b.runs_end) break;
        leaf(i);
      } else if (b.end > i + 1) {
        push(i);
      }
    }
    return std::move(out_);
  }

 private:
  void push(Index i) {
    const Block& b = doc_.blocks[i];
    Open o;
    o.block = i;
    o.end = b.end;
    o.group = open_.empty() ? no_index : open_.back().group;
    if (o.group == no_index && groups_lines(b.kind)) o.group = i;
    o.lists = (open_.empty() ? 0 : open_.back().lists) + (b.kind == BlockKind::list ? 1 : 0);
    if (b.kind == BlockKind::list) o.counter = b.start;
    if (b.kind == BlockKind::list_item && !open_.empty() && open_.back().block == b.parent)
      o.counter = open_.back().counter++;
    open_.push_back(o);
    if (b.kind == BlockKind::block_quote && b.alert != Alert::none) alert_ = {i + 1, kind_of(b.alert).title};
  }

  // Writes the separator and marker first and takes them back if the
  // block shows nothing of the range: no copy of the text on the way.
  void leaf(Index i) {
    const Block& b = doc_.blocks[i];
    const Span span = text_span(doc_, b);
    const Index group = open_.empty() ? no_index : open_.back().group;
    // Empty cells between the range's ends keep their columns, at a row's
    // start and end as between its cells.
    if (b.kind == BlockKind::table_cell && span.empty()) {
      if (!holds_empty_cell_at(shown_end_)) return;
      separate(b, group);
      wrote(b, group);
      return;
    }
    if (!span.empty()) shown_end_ = span.end;
    const std::size_t mark = out_.size();
    separate(b, group);
    // An alert's marker line is shown as its title: a line of its own.
    const ShownRuns shown(doc_, i);
    if (alert_.paragraph == i && !shown.empty() && doc_.runs[*shown.begin()].text.begin >= range_.begin)
      (out_ += alert_.title) += '\n';
    if (span.begin >= range_.begin) out_ += prefix(i);
    const std::size_t content = out_.size();
    if (b.kind == BlockKind::code_block) append_clipped(out_, doc_, shown_code(doc_, b), range_);
    else append_runs(shown);
    if (out_.size() == content) {
      out_.resize(mark);
      return;
    }
    wrote(b, group);
  }

  // What goes before a block's text: a tab between cells of a row, else a
  // line break, or a blank line between blocks of no common list or table.
  void separate(const Block& b, Index group) {
    if (!wrote_) return;
    if (b.kind == BlockKind::table_cell && last_row_ == b.parent) out_ += '\t';
    else out_ += group != no_index && group == last_group_ ? "\n" : "\n\n";
  }

  void wrote(const Block& b, Index group) {
    wrote_ = true;
    last_group_ = group;
    last_row_ = b.kind == BlockKind::table_cell ? b.parent : no_index;
  }

  // An empty cell stands where the text before it ends. A range within one
  // block's text is that text alone; else the cell is between its ends when
  // it starts no later than there and ends after (or takes in the end of
  // the document).
  bool holds_empty_cell_at(Index at) const {
    return !within_one_block_ && range_.begin <= at && (at < range_.end || range_.end >= doc_.text.size());
  }

  // Neighbouring runs (words, the space of a soft break, more words)
  // usually lie side by side in the text, so they are appended as one
  // stretch.
  void append_runs(const ShownRuns& shown) {
    Span stretch;
    for (const Index r : shown) {
      const Run& run = doc_.runs[r];
      if (run.kind == RunKind::hard_break) {
        if (run.text.begin < range_.begin || run.text.begin >= range_.end) continue;
        append_clipped(out_, doc_, stretch, range_);
        stretch = {};
        out_ += '\n';
        continue;
      }
      if (stretch.end != run.text.begin) {
        append_clipped(out_, doc_, stretch, range_);
        stretch.begin = run.text.begin;
      }
      stretch.end = run.text.end;
    }
    append_clipped(out_, doc_, stretch, range_);
  }

  // A list item's marker (indented by its depth) or a footnote's label,
  // for the first text block inside it.
  std::string prefix(Index i) const {
    // A copy holds what was highlighted: a word or line of one item is
    // copied without the item's marker.
    if (within_one_block_ || open_.empty() || open_.back().block + 1 != i) return {};
    const Open& parent = open_.back();
    const Block& p = doc_.blocks[parent.block];
    if (p.kind == BlockKind::footnote_definition) return std::string(doc_.slice(p.footnote_label)) + ". ";
    if (p.kind != BlockKind::list_item) return {};
    std::string marker(static_cast<std::size_t>(std::max(parent.lists - 1, 0)) * 2, ' ');
    if (p.task == Task::checked) return marker + "[x] ";
    if (p.task == Task::unchecked) return marker + "[ ] ";
    if (doc_.blocks[p.parent].ordered) return marker + std::to_string(parent.counter) + ". ";
    return marker + "- ";
  }

  const Document& doc_;
  Span range_;
  std::vector<Open> open_;
  std::string out_;
  bool wrote_ = false;
  Index last_group_ = no_index;
  Index last_row_ = no_index;
  Index shown_end_ = 0;  // where the last text block's text ends
  bool within_one_block_ = false;
  // The paragraph that opens the last alert, and the alert's title.
  struct {
    Index paragraph = no_index;
    std::string_view title;
  } alert_;
};

}  // namespace

std::string copy_text(const Document& doc, Span range) {
  if (range.begin >= range.end) return {};
  return Copier(doc, range).run();
}

Span block_span_at(const Document& doc, Index position) {
  const Index i = text_block_at(doc, position);
  if (i == no_index) return {};
  const Block& b = doc.blocks[i];
  const Span span = text_span(doc, b);
  if (b.kind == BlockKind::code_block) {
    const std::string_view code = doc.slice(span);
    const std::size_t at = position - span.begin;
    const std::size_t newline_before = at == 0 ? std::string_view::npos : code.rfind('\n', at - 1);
    const std::size_t newline_after = code.find('\n', at);
    const Index begin = span.begin + static_cast<Index>(newline_before == std::string_view::npos ? 0 : newline_before + 1);
    return {begin, newline_after == std::string_view::npos ? span.end : span.begin + static_cast<Index>(newline_after)};
  }
  if (b.parent == no_index || doc.blocks[b.parent].kind != BlockKind::list_item) return span;
  // The whole item: from its first text to its last.
  const Block& item = doc.blocks[b.parent];
  Span whole = span;
  for (Index j = b.parent + 1; j < item.end; ++j) {
    const Span s = holds_text(doc.blocks[j].kind) ? text_span(doc, doc.blocks[j]) : Span{};
    if (!s.empty()) whole.end = std::max(whole.end, s.end);
  }
  return whole;
}

Span word_span_at(const Document& doc, Index position) {
  const Index i = position == no_index ? no_index : text_block_at(doc, position);
  if (i == no_index) return {};
  const ShownText shown = ShownText::of_block(doc, i);
  const auto [first, second] = text::word_around(shown.bytes(), shown.shown_at(position));
  if (first >= second) return {};
  return shown.source(first, second);
}

}  // namespace markdown
