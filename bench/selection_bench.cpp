// What selecting costs on a 10 MB README, frame by frame, against a frame
// that only scrolls, measured in the same run on real frames of the app
// (headless): the frame of Ctrl+A, the frame of Ctrl+C that copies all of
// it, and frames of a drag that selects. Figures, not pass/fail.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/md_app.h"
#include "markdown/model/plain_text.h"
#include "scale_documents.h"
#include "support/headless.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
  double median_ms = 0.0;
  double longest_ms = 0.0;
};

Figures figures(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back()};
}

class Bench {
 public:
  explicit Bench(const std::string& readme) {
    path_ = dir_.write("README.md", readme);
    app_ = novo(h_.creation(), path_);
    while (app_->vista_markdown.parsing() || !app_->vista_markdown.document().blocks.size()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      frame();
    }
    for (int i = 0; i < 5; ++i) frame();
  }

  // One frame with the input given before it, timed.
  double timed(const std::function<void()>& input) {
    input();
    const auto start = Clock::now();
    frame();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }

  void frame() { h_.frame(*app_); }
  Headless& h() { return h_; }
  const markdown::Document& document() const { return app_->vista_markdown.document(); }
  markdown::Span selection() const { return app_->vista_markdown.selection(); }

 private:
  TempDir dir_;
  std::filesystem::path path_;
  Headless h_;
  std::unique_ptr<MdApp> app_;
};

constexpr int rounds = 15;

void report(const char* what, const Figures& f, const Figures& reference) {
  std::printf("  %-34s median %8.2f ms (%6.2f x scroll)   longest %8.2f ms (%6.2f x scroll)\n", what, f.median_ms,
              f.median_ms / reference.median_ms, f.longest_ms, f.longest_ms / reference.longest_ms);
}

}  // namespace

int main() {
  const std::string readme = scale::readmes(10'000'000);
  std::printf("README of %.1f MB (scale::readmes)\n", static_cast<double>(readme.size()) / 1e6);
  Bench bench(readme);
  Headless& h = bench.h();

  // Reference: a wheel notch per frame, down the document and back.
  std::vector<double> scroll;
  h.mouse_move(ImVec2(500.0f, 300.0f));
  for (int i = 0; i < 2 * rounds; ++i) {
    const float notch = i < rounds ? -1.0f : 1.0f;
    scroll.push_back(bench.timed([&] { h.wheel(notch); }));
    bench.frame();  // the wheel's scroll lands in the next frame
  }

  std::vector<double> select_all, copy_all, painted;
  for (int i = 0; i < rounds; ++i) {
    select_all.push_back(bench.timed([&] { h.key_down(ImGuiKey_A, ImGuiMod_Ctrl); }));
    bench.timed([&] { h.key_up(ImGuiKey_A, ImGuiMod_Ctrl); });
    copy_all.push_back(bench.timed([&] { h.key_down(ImGuiKey_C, ImGuiMod_Ctrl); }));
    painted.push_back(bench.timed([&] { h.key_up(ImGuiKey_C, ImGuiMod_Ctrl); }));
  }
  const std::size_t copied = std::string(ImGui::GetClipboardText()).size();

  // A drag over the text: press on a word, then move a few points a frame.
  std::vector<double> drag;
  std::size_t dragged = 0;
  for (int round = 0; round < 3; ++round) {
    h.mouse_move(ImVec2(60.0f, 40.0f));  // on the first heading
    bench.frame();
    h.mouse_button(0, true);
    bench.frame();
    for (int i = 0; i < rounds; ++i)
      drag.push_back(bench.timed([&] { h.mouse_move(ImVec2(60.0f + 30.0f * static_cast<float>(i), 40.0f + 25.0f * static_cast<float>(i))); }));
    h.mouse_button(0, false);
    bench.frame();
    const markdown::Span s = bench.selection();
    dragged = s.end - s.begin;
    for (int i = 0; i < 30; ++i) bench.frame();  // no double click
  }

  // The plain text alone, without the frame and the clipboard.
  std::vector<double> plain;
  const markdown::Document& doc = bench.document();
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    const std::string text = markdown::copy_text(doc, markdown::Span{0, static_cast<markdown::Index>(doc.text.size())});
    plain.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }

  const Figures reference = figures(scroll);
  std::printf("  %-34s median %8.2f ms   longest %8.2f ms   (reference)\n", "scroll frame", reference.median_ms,
              reference.longest_ms);
  report("Ctrl+A frame", figures(select_all), reference);
  report("Ctrl+C frame (all of it copied)", figures(copy_all), reference);
  report("copy_text of all, no frame", figures(plain), reference);
  report("frame with all selected", figures(painted), reference);
  report("drag-select frame", figures(drag), reference);
  std::printf("  copied %.1f MB of plain text; a drag selected %zu bytes\n", static_cast<double>(copied) / 1e6,
              dragged);
  return 0;
}
