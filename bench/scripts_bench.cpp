// READMEs in Arabic and in Hindi against a Latin one of the same size: what
// shaping, bidi reordering and fallback faces add to laying the document
// out, and to each frame while it scrolls. Read the rows of one run as
// ratios to the Latin row.
// Run: build-rel/bench/scripts_bench
#include <benchmark/benchmark.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "app/md_app.h"
#include "markdown/layout/layout.h"
#include "markdown/parse/parse.h"
#include "markdown/view/view.h"
#include "support/headless.h"
#include "support/temp_dir.h"
#include "text/scripts.h"

namespace {

constexpr std::size_t readme_bytes = 150'000;
constexpr float layout_width_pt = 968.0f;
// The wheel turns one way for this many frames, then back, so the view
// never rests against either end.
constexpr int frames_each_way = 100;

struct Language {
  const char* name;
  text::Script script;
  std::string_view words;  // separated by single spaces
  std::string_view heading;
};

constexpr std::array<Language, 3> languages{{
    {"Latin", text::Script::common, "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore et "
              "dolore magna aliqua enim ad minim veniam quis nostrud exercitation ullamco laboris nisi aliquip",
     "Secção"},
    {"Arabic", text::Script::arabic, "مرحبا بكم في العارض هذا برنامج صغير لعرض الملفات النصية مع دعم الخطوط والاتجاهات يقرأ الملف "
               "بجانب البرنامج ويعرضه بتنسيق واضح ويمكن إعادة تحميله في أي وقت",
     "القسم"},
    {"Hindi", text::Script::devanagari, "नमस्ते दुनिया यह एक छोटा दर्शक है जो फ़ाइल को पढ़ता और दिखाता है हिंदी भाषा में लिखा गया पाठ "
              "सही ढंग से जुड़े अक्षरों के साथ स्क्रीन पर आता है किसी भी समय फिर से खोला जा सकता",
     "खंड"},
}};

// Paragraphs of 60 words drawn at random from the language's list, a
// heading every 20, until the text is `readme_bytes` long.
std::string readme_in(const Language& language) {
  std::vector<std::string_view> words;
  for (std::size_t pos = 0; pos < language.words.size();) {
    const std::size_t end = std::min(language.words.find(' ', pos), language.words.size());
    words.push_back(language.words.substr(pos, end - pos));
    pos = end + 1;
  }
  std::mt19937 random(1);
  std::string text;
  for (int block = 0; text.size() < readme_bytes; ++block) {
    if (block % 20 == 0) {
      text += "## " + std::string(language.heading) + " " + std::to_string(block / 20) + "\n\n";
      continue;
    }
    for (int w = 0; w < 60; ++w) text += std::string(words[random() % words.size()]) + " ";
    text += "\n\n";
  }
  return text;
}

// Every block of the document laid out, as a new width or zoom asks.
void LayOut150KB(benchmark::State& state) {
  const Language& language = languages[static_cast<std::size_t>(state.range(0))];
  const std::string text = readme_in(language);
  const markdown::Document doc = markdown::parse(text);
  Headless headless;
  // The first frame loads the faces the text's scripts need.
  headless.gui().want_script_fonts(text);
  headless.frame([] {});
  headless.frame([&] {
    const markdown::LayoutStyle style = markdown::layout_style(headless.gui());
    if (language.script != text::Script::common && !style.shapers[static_cast<std::size_t>(language.script)])
      state.SkipWithError("the script's face did not load");
    const auto tops = markdown::top_level_blocks(doc);
    for (auto _ : state) {
      markdown::StringArena arena;
      for (markdown::Index top : tops)
        benchmark::DoNotOptimize(markdown::lay_out_block(doc, top, layout_width_pt, style, arena));
    }
  });
  state.SetLabel(language.name);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(LayOut150KB)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

ImGuiWindow* document_window() {
  for (ImGuiWindow* w : GImGui->Windows)
    if (std::string_view(w->Name).find("painel_documento") != std::string_view::npos) return w;
  return nullptr;
}

// One frame of the whole viewer per wheel notch, headless: laying out
// happened once before; what is left is drawing the lines that come into
// view.
void ScrollFrame150KB(benchmark::State& state) {
  const Language& language = languages[static_cast<std::size_t>(state.range(0))];
  TempDir dir;
  const auto path = dir.write("README.md", readme_in(language));
  Headless headless;
  const std::unique_ptr<MdApp> app = novo(headless.creation(), path);
  headless.mouse_move(ImVec2(512.0f, 300.0f));  // over the document, where the wheel scrolls it
  ImGuiWindow* window = nullptr;
  int frame = 0;
  const auto scroll_frame = [&] {
    headless.wheel((frame++ / frames_each_way) % 2 == 0 ? -1.0f : 1.0f);
    headless.frame(*app);
  };
  // The frames below pass over the same lines again and again; drawing
  // them once first puts their glyphs in the atlas, as a reader's first
  // pass would.
  for (int i = 0; i < 2 * frames_each_way; ++i) scroll_frame();
  window = document_window();
  if (!window) state.SkipWithError("no document panel");
  float travelled = 0.0f;
  for (auto _ : state) {
    const float before = window ? window->Scroll.y : 0.0f;
    scroll_frame();
    if (window) travelled += std::abs(window->Scroll.y - before);
  }
  state.SetLabel(language.name);
  // Proof that the frames scrolled.
  state.counters["pt_per_frame"] = travelled / static_cast<float>(state.iterations());
}
BENCHMARK(ScrollFrame150KB)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
