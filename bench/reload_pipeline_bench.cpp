// Where a reload of a changed 10 MB README goes, in process: each step of
// the reading thread (read, count, parse) and the whole reload from F5 to
// the frame that shows the new document, against bare cmark-gfm parsing
// and rendering the same text to HTML in the same run; and the frames the
// GUI thread draws meanwhile (headless: layout and drawing, no GL).
// Then F5 over a file saved again unchanged, which should cost next to
// nothing. Figures, not pass/fail.
// Run: build-rel/bench/reload_pipeline_bench [part of a shape's name]

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/carregamento.h"
#include "app/estatisticas.h"
#include "app/md_app.h"
#include "cmark_reference.h"
#include "markdown/parse/parse.h"
#include "markdown/view/background_parse.h"
#include "scale_documents.h"
#include "support/headless.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int runs = 5;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median_ms(const std::function<void()>& step) {
  std::vector<double> ms;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    step();
    ms.push_back(ms_since(start));
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

void bare_cmark(const std::string& text) { CmarkReference(text).render_html(); }

struct Reload {
  double total_ms = 0.0;    // F5 to the frame that shows the new document
  double longest_ms = 0.0;  // the longest frame meanwhile, that one included
  double swap_ms = 0.0;     // the frame that shows it
  // The same two frames in GUI-thread CPU time, which other work on a busy
  // machine does not stretch.
  double longest_cpu_ms = 0.0;
  double swap_cpu_ms = 0.0;
};

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The app on a README of its own, once it is read, counted and parsed.
struct OpenApp {
  Headless h;
  TempDir dir;
  std::unique_ptr<MdApp> app;

  explicit OpenApp(const std::string& text) : app(novo(h.creation(), dir.write("README.md", text))) {
    while (busy() || app->a_contar()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      h.frame(*app);
    }
  }
  bool busy() const { return app->leitura_em_fundo || app->vista_markdown.parsing(); }
};

// The app on the text, scrolled down a few pages, then F5 over a changed
// file; frames come at the pace the shell keeps after input (60 a second).
Reload reload(const std::string& text) {
  OpenApp open(text);
  Headless& h = open.h;
  TempDir& dir = open.dir;
  const std::unique_ptr<MdApp>& app = open.app;
  const auto busy = [&] { return open.busy(); };
  for (int i = 0; i < 5; ++i) {
    h.key_down(ImGuiKey_PageDown);
    h.frame(*app);
    h.key_up(ImGuiKey_PageDown);
    h.frame(*app);
  }
  dir.write("README.md", "# Revis\u00E3o\n\n" + text);
  const std::uint64_t revision = app->revisao;
  Reload r;
  const auto start = Clock::now();
  h.key_down(ImGuiKey_F5);
  for (;;) {
    const auto frame_start = Clock::now();
    const double cpu_start = thread_cpu_ms();
    h.frame(*app);
    const double frame_ms = ms_since(frame_start);
    const double frame_cpu_ms = thread_cpu_ms() - cpu_start;
    r.longest_ms = std::max(r.longest_ms, frame_ms);
    r.longest_cpu_ms = std::max(r.longest_cpu_ms, frame_cpu_ms);
    if (app->revisao != revision && !busy()) {
      r.swap_ms = frame_ms;
      r.swap_cpu_ms = frame_cpu_ms;
      break;
    }
    std::this_thread::sleep_until(frame_start + std::chrono::microseconds(16'667));
  }
  r.total_ms = ms_since(start);
  return r;
}

// The app on the text, then the file saved again unchanged (as an editor
// does, or after the watcher already read a change) and F5: the GUI-thread
// CPU of the frames until nothing is busy, the longest of them, and whether
// the text was parsed again.
struct UnchangedReload {
  double cpu_ms = 0.0;
  double longest_cpu_ms = 0.0;
  bool parsed = false;
};

UnchangedReload unchanged_reload(const std::string& text) {
  OpenApp open(text);
  Headless& h = open.h;
  const std::unique_ptr<MdApp>& app = open.app;
  h.frame(*app);
  open.dir.write("README.md", text);
  const auto generation = app->vista_markdown.document_generation();
  UnchangedReload r;
  h.key_down(ImGuiKey_F5);
  for (int quiet = 0; quiet < 3;) {
    const auto frame_start = Clock::now();
    const double cpu_start = thread_cpu_ms();
    h.frame(*app);
    h.key_up(ImGuiKey_F5);
    const double frame_cpu_ms = thread_cpu_ms() - cpu_start;
    r.cpu_ms += frame_cpu_ms;
    r.longest_cpu_ms = std::max(r.longest_cpu_ms, frame_cpu_ms);
    quiet = open.busy() ? 0 : quiet + 1;
    std::this_thread::sleep_until(frame_start + std::chrono::microseconds(16'667));
  }
  r.parsed = app->vista_markdown.document_generation() != generation;
  return r;
}

// The median of one field over the runs.
template <class Run>
double median_over(const std::vector<Run>& all, double Run::*field) {
  std::vector<double> v;
  for (const Run& r : all) v.push_back(r.*field);
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void report_unchanged(const std::string& name, const std::string& text) {
  std::vector<UnchangedReload> reloads;
  for (int run = 0; run < runs; ++run) reloads.push_back(unchanged_reload(text));
  const auto median_of = [&](double UnchangedReload::*field) { return median_over(reloads, field); };
  std::printf("%s (%.2f MB), saved unchanged then F5, medians of %d: GUI-thread CPU %.1f ms in all, longest frame "
              "%.1f ms, parsed again: %s\n",
              name.c_str(), static_cast<double>(text.size()) / (1 << 20), runs, median_of(&UnchangedReload::cpu_ms),
              median_of(&UnchangedReload::longest_cpu_ms), reloads.front().parsed ? "yes" : "no");
}

void report(const std::string& name, const std::string& text) {
  TempDir dir;
  const auto path = dir.write("README.md", text);
  const double cmark_ms = median_ms([&] { bare_cmark(text); });
  std::printf("%s (%.2f MB), medians of %d\n", name.c_str(), static_cast<double>(text.size()) / (1 << 20), runs);
  std::printf("  bare cmark-gfm parse + HTML   %8.1f ms  (the reference)\n", cmark_ms);
  const auto row = [&](const char* what, double ms) {
    std::printf("  %-28s  %8.1f ms  %5.2f x bare cmark-gfm\n", what, ms, ms / cmark_ms);
  };
  row("read (carregar_arquivo)", median_ms([&] { std::string t = carregar_arquivo(path); }));
  row("count (contar_estatisticas)", median_ms([&] { contar_estatisticas(text); }));
  row("parse alone (markdown::parse)", median_ms([&] { markdown::Document d = markdown::parse(text); }));
  row("parse for the view", median_ms([&] { markdown::Parsed p = markdown::parse_for_view(text); }));
  std::vector<Reload> reloads;
  for (int run = 0; run < runs; ++run) reloads.push_back(reload(text));
  const auto median_of = [&](double Reload::*field) { return median_over(reloads, field); };
  row("reload, F5 to new document", median_of(&Reload::total_ms));
  std::printf("  longest frame meanwhile       %8.1f ms  (the frame that swaps it in: %.1f ms)\n",
              median_of(&Reload::longest_ms), median_of(&Reload::swap_ms));
  std::printf("  the same, GUI-thread CPU      %8.1f ms  (the frame that swaps it in: %.1f ms)\n",
              median_of(&Reload::longest_cpu_ms), median_of(&Reload::swap_cpu_ms));
}

}  // namespace

// Each large shape of the scale benchmark, then every shape saved
// unchanged; or those whose name holds the argument.
int main(int argc, char** argv) {
  const auto wanted = [&](const std::string& name) { return argc < 2 || name.find(argv[1]) != std::string::npos; };
  for (const scale::Document& d : scale::documents())
    if (d.text.size() >= (std::size_t{1} << 20) && wanted(d.name)) report(d.name, d.text);
  for (const scale::Document& d : scale::documents())
    if (wanted(d.name)) report_unchanged(d.name, d.text);
  return 0;
}
