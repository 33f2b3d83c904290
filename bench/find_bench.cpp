// Find on a 10 MB README, through real headless frames of the app: how long
// until the first frame with a highlight, the longest frame while the
// search runs, and the CPU per frame of scrolling with matches shown,
// each against plain scroll frames of the same document in the same run.
// A common word (many thousands of matches) and a rare one.
// Figures, not pass/fail. Run a Release build: build-rel/bench/find_bench
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/md_app.h"
#include "scale_documents.h"
#include "support/headless.h"
#include "support/temp_dir.h"

namespace {

constexpr int scroll_frames = 60;
constexpr int frames_at_most = 10000;

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double wall_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

class Viewer {
 public:
  explicit Viewer(const std::string& readme) {
    headless_.gui().trace().enable(true);
    app_ = novo(headless_.creation(), dir_.write("README.md", readme));
    headless_.mouse_move(ImVec2(500.0f, 300.0f));  // the wheel turns what is under the pointer
    // The first frame starts the reading of a large README; its document
    // comes some frames later.
    frame();
    while (app_->a_ler() || app_->vista_markdown.parsing()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      frame();
    }
    frame();
  }

  // One frame; its GUI-thread CPU time in ms.
  double frame() {
    const double before = thread_cpu_ms();
    headless_.frame(*app_);
    return thread_cpu_ms() - before;
  }
  Headless& headless() { return headless_; }
  MdApp& app() { return *app_; }
  bool highlighted() const {
    for (const ui::TracedItem& it : headless_.gui().trace().items())
      if (it.kind == "md_find_current" || it.kind == "md_find_match") return true;
    return false;
  }
  // Median and longest CPU of frames that each scroll by one wheel notch.
  std::pair<double, double> scroll() {
    std::vector<double> cpu;
    for (int i = 0; i < scroll_frames; ++i) {
      headless_.wheel(i < scroll_frames / 2 ? -1.0f : 1.0f);
      cpu.push_back(frame());
    }
    return {median(cpu), *std::max_element(cpu.begin(), cpu.end())};
  }

 private:
  TempDir dir_;
  Headless headless_;
  std::unique_ptr<MdApp> app_;
};

void measure(Viewer& viewer, const char* word, double plain_median) {
  Headless& h = viewer.headless();
  h.key_down(ImGuiKey_F, ImGuiMod_Ctrl);
  viewer.frame();
  h.key_up(ImGuiKey_F);  // Ctrl up too: nothing is typed while it is held
  viewer.frame();
  const double typed = wall_ms();
  h.type(word);
  double longest = 0.0, first_highlight_ms = -1.0;
  int frames = 0;
  for (; frames < frames_at_most; ++frames) {
    longest = std::max(longest, viewer.frame());
    if (first_highlight_ms < 0.0 && viewer.highlighted()) first_highlight_ms = wall_ms() - typed;
    if (!viewer.app().vista_markdown.find_status().searching) break;
  }
  const double all_found_ms = wall_ms() - typed;
  const markdown::FindStatus status = viewer.app().vista_markdown.find_status();
  const auto [scroll_median, scroll_longest] = viewer.scroll();
  std::printf("\"%s\": %zu matches\n", word, status.count);
  std::printf("  first highlighted frame after %.1f ms; all found after %.1f ms over %d frames\n", first_highlight_ms,
              all_found_ms, frames + 1);
  std::printf("  longest frame while finding: %.1f ms CPU (%.1f x a plain scroll frame)\n", longest,
              longest / plain_median);
  std::printf("  scrolling with matches shown: median %.2f ms CPU (%.2f x plain), longest %.1f ms\n", scroll_median,
              scroll_median / plain_median, scroll_longest);
  h.key_down(ImGuiKey_Escape);
  viewer.frame();
  h.key_up(ImGuiKey_Escape);
  viewer.frame();
}

}  // namespace

int main() {
  std::string readme = scale::readmes(10'000'000);
  // Twice, far apart: the rare word.
  readme.insert(readme.size() / 3, "\n\nUm xilofone perdido.\n\n");
  readme += "\n\nOutro xilofone no fim.\n";
  std::printf("README: %.1f MB\n", static_cast<double>(readme.size()) / 1e6);
  Viewer viewer(readme);
  for (int i = 0; i < 3; ++i) viewer.frame();
  const auto [plain_median, plain_longest] = viewer.scroll();
  std::printf("plain scroll frame: median %.2f ms CPU, longest %.1f ms\n", plain_median, plain_longest);
  measure(viewer, "the", plain_median);
  measure(viewer, "xilofone", plain_median);
  return 0;
}
