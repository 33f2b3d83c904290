// What a resize, a zoom and a theme switch cost on a huge README, frame by
// frame on real frames of the app (headless): the frame of the change and
// the longest frame after it until every block is laid out, with the whole
// document laid out at once and with lazy layout, against a frame that only
// scrolls, all in the same run; and that scroll frame against one of the
// document's own first 6 KB alone. Times are the GUI thread's CPU time, which
// other work on a busy machine disturbs less than the clock. Figures, not
// pass/fail.
#include <time.h>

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

constexpr std::size_t first_page_bytes = 6 * 1024;

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double timed_frame(Headless& h, MdApp& app) {
  const double start = thread_cpu_ms();
  h.frame(app);
  return thread_cpu_ms() - start;
}

struct Opened {
  Headless h;
  TempDir dir;
  std::unique_ptr<MdApp> app;
  double longest_opening_ms = 0.0;

  // The reading starts in the frame after the first.
  explicit Opened(const std::string& readme) : app(novo(h.creation(), dir.write("README.md", readme))) {
    longest_opening_ms = timed_frame(h, *app);
    while (app->a_ler() || app->vista_markdown.parsing() || !app->vista_markdown.layout_settled()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      longest_opening_ms = std::max(longest_opening_ms, timed_frame(h, *app));
    }
  }

  // A wheel notch per frame, half way down the first screens: the median.
  double scroll_ms() {
    h.mouse_move(ImVec2(500.0f, 300.0f));
    std::vector<double> scroll;
    for (int i = 0; i < 20; ++i) {
      h.wheel(-1.0f);
      scroll.push_back(timed_frame(h, *app));
      h.frame(*app);
    }
    std::sort(scroll.begin(), scroll.end());
    return scroll[scroll.size() / 2];
  }
};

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
  const double page_ms = Opened(scale::first_part(readme, first_page_bytes)).scroll_ms();
  Opened opened(readme);
  Headless& h = opened.h;
  std::unique_ptr<MdApp>& app = opened.app;
  const double scroll_ms = opened.scroll_ms();
  std::printf("    scroll frame, median %.3f ms (reference), %.2f x its first 6 KB alone (%.3f ms)\n", scroll_ms,
              scroll_ms / page_ms, page_ms);
  std::printf("    opening: longest frame %.2f ms (%.1f x scroll); %zu bytes shown in %zu units of layout\n",
              opened.longest_opening_ms, opened.longest_opening_ms / scroll_ms,
              app->vista_markdown.document().text.size(), app->vista_markdown.laid_document().layout->size());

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
    app->vista_markdown.set_layout_pacing(
        {.whole_max_bytes = lazy ? markdown::LayoutPacing{}.whole_max_bytes : std::numeric_limits<std::size_t>::max()});
    std::printf("  %s\n", lazy ? "lazy layout" : "whole layout at once (as before)");
    for (const auto& [what, make] : changes) {
      Run r;
      make();
      r.change_ms = timed_frame(h, *app);
      h.key_up(ImGuiKey_Equal);
      h.key_up(ImGuiKey_Minus);
      while (!app->vista_markdown.layout_settled()) {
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
      {"10,000-column table", [] { return scale::wide_table(10'000, 10); }},
  };
  for (const auto& [name, make] : documents)
    if (std::string_view(name).starts_with(only)) bench(name, make());
  return 0;
}
