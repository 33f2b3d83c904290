// Parsing and laying out a large README, the two costs a 10 MB file puts on
// the viewer: parsing when the text changes, layout when the width does.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "markdown/layout/layout.h"
#include "markdown/parse/parse.h"
#include "markdown/view/view.h"
#include "support/headless.h"

namespace {

// About `bytes` of prose, headings, lists and code, like a long README.
std::string big_readme(std::size_t bytes) {
  const char* words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "**forte**", "*\u00EAnfase*", "`code`",
                         "[link](https://example.org)", "consectetur", "adipiscing", "elit"};
  std::mt19937 random(1);
  std::string text;
  for (int block = 0; text.size() < bytes; ++block) {
    if (block % 50 == 0) {
      text += "## Sec\u00E7\u00E3o " + std::to_string(block) + "\n\n";
    } else if (block % 17 == 0) {
      text += "```rust\nfn main() { let x = " + std::to_string(block) + "; }\n```\n\n";
    } else if (block % 13 == 0) {
      text += "- item\n- outro\n\n";
    } else {
      for (int w = 0; w < 60; ++w) text += std::string(words[random() % 12]) + " ";
      text += "\n\n";
    }
  }
  return text;
}

const std::string& readme() {
  static const std::string text = big_readme(10'000'000);
  return text;
}

void Parse10MB(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(markdown::parse(readme()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * readme().size()));
}
BENCHMARK(Parse10MB)->Unit(benchmark::kMillisecond);

void LayOut10MB(benchmark::State& state) {
  Headless headless;
  const markdown::Document doc = markdown::parse(readme());
  headless.frame([&] {
    const markdown::LayoutStyle style = markdown::layout_style(headless.gui());
    const auto tops = markdown::top_level_blocks(doc);
    for (auto _ : state) {
      markdown::StringArena arena;
      for (markdown::Index top : tops) benchmark::DoNotOptimize(markdown::lay_out_block(doc, top, 968.0f, style, arena));
    }
  });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * readme().size()));
}
BENCHMARK(LayOut10MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
