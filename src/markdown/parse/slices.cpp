// A long text parsed slice by slice, each slice's tree converted and freed
// before the next: the slicing loop with its budgets, and the threads that
// run the next slice's block pass and add each parsed one to the model.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "markdown/parse/cmark_passes.h"
#include "markdown/parse/handoff.h"

namespace markdown::detail {
namespace {

// Whether the blocks a slice's block pass made end, followed down their
// containers, in a paragraph or heading: a slice cut out of a line ended
// in its text, and the next one goes on with it.
bool ends_in_text(const cmark_node* root) {
  const cmark_node* node = root->last_child;
  while (node != nullptr && node->last_child != nullptr && node->type != CMARK_NODE_PARAGRAPH &&
         node->type != CMARK_NODE_HEADING)
    node = node->last_child;
  return node != nullptr && (node->type == CMARK_NODE_PARAGRAPH || node->type == CMARK_NODE_HEADING);
}

// What a slice adds to the document: its tree, or, when no budget could
// parse it, its text as written.
struct SliceTree {
  Tree tree;
  const Cut* continuing = nullptr;
  std::string_view plain;
  double added = 0.0;  // the part of the text added with it
  std::optional<std::string_view> code;  // see Builder::add
};

// Adds the slices to the document in the order they were parsed. A long
// text's slices are added on a thread of their own while the next ones are
// parsed. A shorter text may be sliced because its trees are huge for its
// size: it keeps to one tree at a time.
class SliceAdder {
 public:
  SliceAdder(Builder& builder, bool beside) : builder_(builder) {
    if (beside)
      thread_ = std::jthread([this] {
        while (std::optional<SliceTree> slice = slices_.take()) {
          if (slice->tree.root != nullptr) slice->tree.budget->adopt();
          add_now(*slice);
        }
      });
  }
  ~SliceAdder() { finish(); }
  SliceAdder(const SliceAdder&) = delete;
  SliceAdder& operator=(const SliceAdder&) = delete;

  void add(SliceTree slice) {
    if (thread_.joinable()) slices_.put(std::move(slice));
    else add_now(slice);
  }

  void finish() {
    slices_.close();
    if (thread_.joinable()) thread_.join();
  }

 private:
  // The tree goes with the slice: its budget frees its chunks at once.
  void add_now(const SliceTree& slice) {
    const Cut* continuing = slice.continuing;
    if (slice.tree.root != nullptr)
      builder_.add(slice.tree.root, continuing != nullptr, continuing != nullptr && continuing->loose_join,
                   slice.code);
    else
      builder_.add_plain(slice.plain);
    builder_.expect_share(slice.added);
  }

  Builder& builder_;
  Handoff<SliceTree> slices_;
  std::jthread thread_;
};

// A slice that is one fenced code block at the margin, closed or running
// to the text's end, followed by blank lines only: cmark reads its opening
// line alone (the fence and its info string), and its lines are taken as
// written, which is what cmark would gather one by one into a buffer grown
// by doubling and copy again. Carriage returns and NUL bytes, which cmark
// reads otherwise, leave the slice to cmark.
struct FencedCode {
  Tree tree;
  std::string_view code;
};

std::optional<FencedCode> fenced_code(const Extensions& ext, std::string_view slice, bool ends_text,
                                      const std::vector<Reference>& references) {
  if (!(slice.starts_with("```") || slice.starts_with("~~~")) || slice.find('\r') != std::string_view::npos ||
      slice.find('\0') != std::string_view::npos)
    return std::nullopt;
  const std::size_t opening_end = slice.find('\n');
  if (opening_end == std::string_view::npos) return std::nullopt;
  std::optional<Tree> tree = parse_within_budget(ext, slice.substr(0, opening_end + 1), &references);
  if (!tree) return std::nullopt;
  cmark_node* block = cmark_node_first_child(tree->root);
  int length = 0, offset = 0;
  char fence = 0;
  if (block == nullptr || cmark_node_next(block) != nullptr || cmark_node_get_type(block) != CMARK_NODE_CODE_BLOCK ||
      cmark_node_get_fenced(block, &length, &offset, &fence) == 0 || offset != 0)
    return std::nullopt;
  const auto closes = [&](std::string_view line) {
    const std::size_t lead = line.find_first_not_of(' ');
    if (lead > 3 || line[lead] != fence) return false;
    const std::size_t run_end = std::min(line.find_first_not_of(fence, lead), line.size());
    return run_end - lead >= static_cast<std::size_t>(length) &&
           line.find_first_not_of(" \t\n", run_end) == std::string_view::npos;
  };
  const std::size_t code_begin = opening_end + 1;
  for (std::size_t at = code_begin; at < slice.size();) {
    const std::size_t line_end = slice.find('\n', at);
    const std::size_t end = line_end == std::string_view::npos ? slice.size() : line_end + 1;
    if (closes(slice.substr(at, end - at))) {
      if (slice.find_first_not_of(" \t\n", end) != std::string_view::npos) return std::nullopt;
      return FencedCode{std::move(*tree), slice.substr(code_begin, at - code_begin)};
    }
    at = end;
  }
  // Unclosed, it takes the rest of the text; cmark ends a last line
  // without a line feed with one, which a view of the text cannot.
  if (!ends_text || (slice.size() > code_begin && slice.back() != '\n')) return std::nullopt;
  return FencedCode{std::move(*tree), slice.substr(code_begin)};
}

// Puts a slice through cmark's block pass on a thread of its own, while
// the slice before it goes through its inline pass, which is one at a
// time: on two cores a long text's slices take about two thirds of the
// time. One slice at a time.
class Feeder {
 public:
  Feeder(const Extensions& ext, const std::vector<Reference>& references)
      : thread_([this, &ext, &references] {
          while (std::optional<std::string_view> text = texts_.take())
            fed_.put(feed_within_budget(ext, *text, &references));
        }) {}
  ~Feeder() {
    texts_.close();
    if (busy_) (void)fed_.take();
  }
  Feeder(const Feeder&) = delete;
  Feeder& operator=(const Feeder&) = delete;

  // `text` must stay as it is until take() gives its result.
  void start(std::string_view text) {
    texts_.put(text);
    busy_ = true;
  }
  FedText take() {
    busy_ = false;
    return std::move(*fed_.take());
  }

 private:
  Handoff<std::string_view> texts_;
  Handoff<FedText> fed_;
  bool busy_ = false;
  std::jthread thread_;  // last: it starts once everything it uses exists
};

}  // namespace

void add_in_slices(Builder& builder, const Extensions& ext, std::string_view text, const ParseLimits& limits) {
  const Outline outline = outline_of(ext, text);
  const bool long_text = text.size() > limits.whole_text_bytes;
  SliceAdder adder(builder, long_text);
  struct Slice {
    std::size_t begin, end;
    bool operator==(const Slice&) const = default;
  };
  // Slices that did not fit are halved; the halves wait here, the next one
  // last. Text of one kind tends to go on alike: a size that had to be
  // halved is where later slices start, grown again after a slice whose
  // tree took well under half its budget.
  std::vector<Slice> pending;
  std::size_t slice_bytes = limits.slice_bytes;
  std::size_t at = 0;
  const auto share = [&](std::size_t end) { return static_cast<double>(end) / static_cast<double>(text.size()); };
  // Where the slice added last ended in the text of a paragraph or heading.
  std::size_t in_text_at = std::string_view::npos;
  // What cmark is given for a slice: a table's part after its header rows,
  // a piece of a line of text with its first byte escaped, else the slice
  // itself; `buffer` holds the first two.
  const auto source_of = [&](const Slice& slice, std::string& buffer, std::size_t text_goes_on_at) {
    const Cut* cut = cut_at(outline.cuts, slice.begin);
    const std::string_view own = text.substr(slice.begin, slice.end - slice.begin);
    if (cut != nullptr && cut->continues && cut->header_end > cut->header_begin) {
      buffer.assign(text.substr(cut->header_begin, cut->header_end - cut->header_begin));
      buffer.append(own);
      return std::string_view(buffer);
    }
    if (cut == nullptr && slice.begin == text_goes_on_at && escapes_first_byte(text, slice.begin)) {
      buffer.assign("\\");
      buffer.append(own);
      return std::string_view(buffer);
    }
    return own;
  };
  // A slice that is one code or HTML block may be a fenced block whose lines
  // are taken as written.
  const auto one_unbroken_block = [&](const Slice& slice) {
    const Cut* cut = cut_at(outline.cuts, slice.begin);
    return cut != nullptr && cut->unbroken && cut_between(outline.cuts, slice.begin, slice.end - 1) == nullptr;
  };
  // The slice whose block pass the feeder is doing, and its text.
  std::optional<Feeder> feeder;
  if (long_text) feeder.emplace(ext, outline.references);
  std::optional<Slice> fed_ahead;
  std::string continued, continued_ahead;
  while (!pending.empty() || at < text.size()) {
    if (pending.empty()) {
      const std::size_t end = slice_end(text, at, slice_bytes, outline.cuts, limits.cut_anywhere);
      pending.push_back(Slice{at, end});
      at = end;
    }
    const Slice slice = pending.back();
    pending.pop_back();
    const Cut* cut = cut_at(outline.cuts, slice.begin);
    const std::size_t size = slice.end - slice.begin;
    std::optional<FedText> fed;
    if (fed_ahead) {
      FedText ahead = feeder->take();
      if (*std::exchange(fed_ahead, std::nullopt) == slice) fed = std::move(ahead);
    }
    if (!fed) {
      const std::string_view source = source_of(slice, continued, in_text_at);
      if (one_unbroken_block(slice)) {
        if (std::optional<FencedCode> code = fenced_code(ext, source, slice.end == text.size(), outline.references)) {
          in_text_at = std::string_view::npos;
          adder.add(SliceTree{std::move(code->tree), nullptr, {}, share(slice.end), code->code});
          continue;
        }
      }
      if (!clearly_over_budget(source)) fed = feed_within_budget(ext, source, &outline.references);
    }
    const bool ends_text = fed && fed->job.parser != nullptr && ends_in_text(fed->job.parser->root);
    // The slice after this one, as it is cut when this one fits, goes
    // through its block pass meanwhile.
    if (feeder) {
      std::optional<Slice> next;
      if (!pending.empty()) next = pending.back();
      else if (at < text.size()) next = Slice{at, slice_end(text, at, slice_bytes, outline.cuts, limits.cut_anywhere)};
      if (next && !one_unbroken_block(*next)) {
        const std::string_view source =
            source_of(*next, continued_ahead, ends_text ? slice.end : std::string_view::npos);
        if (!clearly_over_budget(source)) {
          feeder->start(source);
          fed_ahead = next;
        }
      }
    }
    std::optional<Tree> tree = fed ? finish_within_budget(ext, std::move(*fed)) : std::nullopt;
    if (tree) {
      in_text_at = ends_text ? slice.end : std::string_view::npos;
      if (tree->taken < 0.4) slice_bytes = std::min(slice_bytes * 2, limits.slice_bytes);
      adder.add(SliceTree{std::move(*tree), cut != nullptr && cut->continues ? cut : nullptr, {}, share(slice.end), std::nullopt});
      continue;
    }
    slice_bytes = std::max(std::min(slice_bytes, size / 2), min_slice_bytes);
    const Cut* inside = cut_between(outline.cuts, slice.begin, slice.end - 1);
    if (size <= min_slice_bytes && inside == nullptr) {
      in_text_at = slice.end;
      adder.add(SliceTree{{}, nullptr, text.substr(slice.begin, size), share(slice.end), std::nullopt});
      continue;
    }
    const std::size_t half = split_point(text, slice.begin, slice.end, outline.cuts);
    // The last slice cut so far: what follows its first half is cut again
    // at the smaller size.
    if (pending.empty())
      at = half;
    else
      pending.push_back(Slice{half, slice.end});
    pending.push_back(Slice{slice.begin, half});
  }
  adder.finish();
}

}  // namespace markdown::detail
