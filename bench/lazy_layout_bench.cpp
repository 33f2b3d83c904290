// What a resize, a zoom and a theme switch cost on a huge README, frame by
// frame on real frames of the app (headless): the frame of the change and
// the longest frame after it until every block is laid out, with the whole
// document laid out at once and with lazy layout, against a frame that only
// scrolls, all in the same run. Figures, not pass/fail.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <thread>
#include <vector>

#include "app/md_app.h"
#include "app/paleta.h"
#include "scale_documents.h"
#include "support/headless.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

double timed_frame(Headless& h, MdApp& app) {
  const auto start = Clock::now();
  h.frame(app);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Run {
  double change_ms = 0.0;
  double longest_after_ms = 0.0;
  int frames_after = 0;
};

void report(const char* what, const Run& r, double scroll_ms) {
  std::printf("    %-28s change frame %8.2f ms (%7.1f x scroll)   longest after %7.2f ms (%5.1f x scroll) over %d frames\n",
              what, r.change_ms, r.change_ms / scroll_ms, r.longest_after_ms, r.longest_after_ms / scroll_ms,
              r.frames_after);
}

void bench(const char* name, const std::string& readme) {
  std::printf("%s (%.1f MB)\n", name, static_cast<double>(readme.size()) / 1e6);
  TempDir dir;
  const auto path = dir.write("README.md", readme);
  Headless h;
  std::unique_ptr<MdApp> app = novo(h.creation(), path);
  double longest_opening_ms = 0.0;
  while (app->leitura_em_fundo || app->cache_markdown.parsing() || !app->cache_markdown.layout_settled()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    longest_opening_ms = std::max(longest_opening_ms, timed_frame(h, *app));
  }
  // Reference: a wheel notch per frame, half way down the first screens.
  h.mouse_move(ImVec2(500.0f, 300.0f));
  std::vector<double> scroll;
  for (int i = 0; i < 20; ++i) {
    h.wheel(-1.0f);
    scroll.push_back(timed_frame(h, *app));
    h.frame(*app);
  }
  std::sort(scroll.begin(), scroll.end());
  const double scroll_ms = scroll[scroll.size() / 2];
  std::printf("    scroll frame, median %.3f ms (reference)\n", scroll_ms);
  std::printf("    opening: longest frame %.2f ms (%.1f x scroll); %zu bytes shown in %zu units of layout\n",
              longest_opening_ms, longest_opening_ms / scroll_ms, app->cache_markdown.document().text.size(),
              app->cache_markdown.laid_document().layout->size());

  bool narrow = false;
  int zoom_sign = 1;
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"resize", [&] { narrow = !narrow; h.resize(narrow ? ImVec2(800.0f, 680.0f) : ImVec2(1024.0f, 680.0f)); }},
      {"zoom", [&] { zoom_sign = -zoom_sign; h.key_down(zoom_sign > 0 ? ImGuiKey_Equal : ImGuiKey_Minus, ImGuiMod_Ctrl); }},
      {"theme", [&] {
         app->tema_escuro = !app->tema_escuro;
         aplicar_paleta(h.gui(), app->tema_escuro);
       }},
  };
  for (const bool lazy : {false, true}) {
    app->cache_markdown.set_layout_pacing(
        {.whole_max_bytes = lazy ? markdown::LayoutPacing{}.whole_max_bytes : std::numeric_limits<std::size_t>::max()});
    std::printf("  %s\n", lazy ? "lazy layout" : "whole layout at once (as before)");
    for (const auto& [what, make] : changes) {
      Run r;
      make();
      r.change_ms = timed_frame(h, *app);
      h.key_up(ImGuiKey_Equal);
      h.key_up(ImGuiKey_Minus);
      while (!app->cache_markdown.layout_settled()) {
        r.longest_after_ms = std::max(r.longest_after_ms, timed_frame(h, *app));
        ++r.frames_after;
      }
      h.frame(*app);
      report(what, r, scroll_ms);
    }
  }
}

}  // namespace

// With an argument, only the documents whose name starts with it (for a
// profiler's run).
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  const std::pair<const char*, std::function<std::string()>> documents[] = {
      {"READMEs", [] { return scale::readmes(10'500'000); }},
      {"one code block", [] { return scale::one_code_block(8'200'000); }},
      {"160,000-item task list", [] { return scale::task_list(160'000); }},
      {"100,000-row table", [] { return scale::wide_table(2, 100'000); }},
  };
  for (const auto& [name, make] : documents)
    if (std::string_view(name).starts_with(only)) bench(name, make());
  return 0;
}
