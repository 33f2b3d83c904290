// cmark's parser as every phase sets it up, and its two passes, blocks
// then inlines, each run within a budget for the tree it grows: a tree that
// would pass it is abandoned, not left to take the machine's memory.
#include "markdown/parse/cmark_passes.h"

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "markdown/parse/definition_list.h"

namespace markdown::detail {

const Extensions& extensions() {
  static const Extensions found = [] {
    cmark_gfm_core_extensions_ensure_registered();
    return Extensions{definition_list_extension(), cmark_find_syntax_extension("table"),
                      cmark_find_syntax_extension("strikethrough"),
                      cmark_find_syntax_extension("tasklist")};
  }();
  return found;
}

cmark_parser* new_parser(cmark_mem* mem, const Extensions& extensions, bool footnotes) {
  // Raw HTML stays in the tree whatever the options: only cmark's renderers
  // drop it, and they are not used.
  cmark_parser* parser = cmark_parser_new_with_mem(footnotes ? CMARK_OPT_FOOTNOTES : CMARK_OPT_DEFAULT, mem);
  // Order matters: see definition_list.h.
  cmark_parser_attach_syntax_extension(parser, extensions.definition_list);
  cmark_parser_attach_syntax_extension(parser, extensions.table);
  cmark_parser_attach_syntax_extension(parser, extensions.strikethrough);
  cmark_parser_attach_syntax_extension(parser, extensions.tasklist);
  return parser;
}

void feed_whole_lines(cmark_parser* parser, std::string_view text) {
  cmark_parser_feed(parser, text.data(), text.size());
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') cmark_parser_feed(parser, "\n", 1);
}

namespace {

// The definitions go in before the slice's own, in the order they were
// written, so the first definition of a label wins as in a whole text. Their
// text stays ours: a chunk that owns nothing is never freed by cmark.
void add_references(cmark_parser* parser, const std::vector<Reference>& references) {
  cmark_map* map = parser->refmap;
  const auto chunk = [](const std::string& s) {
    return cmark_chunk{reinterpret_cast<unsigned char*>(const_cast<char*>(s.data())), static_cast<bufsize_t>(s.size()), 0};
  };
  for (const Reference& r : references) {
    auto* ref = static_cast<cmark_reference*>(map->mem->calloc(1, sizeof(cmark_reference)));
    auto* label = static_cast<unsigned char*>(map->mem->calloc(r.label.size() + 1, 1));
    std::memcpy(label, r.label.data(), r.label.size());
    ref->entry.label = label;
    ref->url = chunk(r.url);
    ref->title = chunk(r.title);
    ref->entry.age = map->size;
    ref->entry.next = map->refs;
    ref->entry.size = static_cast<std::size_t>(r.url.size() + r.title.size());
    map->refs = &ref->entry;
    ++map->size;
  }
}

// cmark's block pass: the blocks, their text not yet parsed for inlines.
cmark_node* feed_tree(cmark_mem* mem, void* arg) {
  ParseJob& job = *static_cast<ParseJob*>(arg);
  job.parser = new_parser(mem, *job.extensions, job.markdown.find("[^") != std::string_view::npos);
  if (job.references != nullptr) add_references(job.parser, *job.references);
  feed_whole_lines(job.parser, job.markdown);
  return job.parser->root;
}

// The inline pass, footnotes and the extensions' last passes.
cmark_node* finish_tree(cmark_mem*, void* arg) {
  ParseJob& job = *static_cast<ParseJob*>(arg);
  cmark_node* root = cmark_parser_finish(job.parser);
  cmark_parser_free(job.parser);
  job.parser = nullptr;
  return root;
}

}  // namespace

bool clearly_over_budget(std::string_view text) {
  static constexpr auto markup = [] {
    std::array<bool, 256> is{};
    for (const unsigned char c : std::string_view("*_[]!<`\\&~|\n")) is[c] = true;
    return is;
  }();
  constexpr std::size_t tree_bytes_per_markup_run = 300;
  constexpr std::size_t tree_bytes_per_byte = 4;
  std::size_t runs = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (markup[static_cast<unsigned char>(text[i])] && (i == 0 || text[i - 1] != text[i])) ++runs;
  return runs * tree_bytes_per_markup_run + text.size() * tree_bytes_per_byte > 2 * tree_budget_bytes(text.size());
}

FedText feed_within_budget(const Extensions& ext, std::string_view text, const std::vector<Reference>* references) {
  FedText fed{nullptr, ParseJob{&ext, text, references},
              tree_budget_bytes(text.size(), references != nullptr ? slice_tree_base_bytes : tree_base_bytes)};
  fed.budget = std::make_unique<TreeBudget>(fed.limit);
  if (fed.budget->run(feed_tree, &fed.job) == nullptr) fed.job.parser = nullptr;
  return fed;
}

std::optional<Tree> finish_within_budget(const Extensions& ext, FedText fed) {
  if (fed.job.parser == nullptr) return std::nullopt;
  cmark_node* root = fed.budget->run(finish_tree, &fed.job);
  if (root == nullptr) {
    // Left in the middle of its inline pass, the parse did not take its
    // extensions' characters back out of cmark's global tables: the next
    // parse would split text where it must not.
    cmark_parser* parser = new_parser(cmark_get_default_mem_allocator(), ext);
    cmark_manage_extensions_special_characters(parser, false);
    cmark_parser_free(parser);
    return std::nullopt;
  }
  const double taken = static_cast<double>(fed.budget->peak_bytes()) / static_cast<double>(fed.limit);
  return Tree{std::move(fed.budget), root, taken};
}

std::optional<Tree> parse_within_budget(const Extensions& ext, std::string_view text,
                                        const std::vector<Reference>* references) {
  return finish_within_budget(ext, feed_within_budget(ext, text, references));
}

}  // namespace markdown::detail
