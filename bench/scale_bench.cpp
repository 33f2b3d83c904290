// How the real binary scales, seen from outside: each generated README is
// shown by the viewer on a private Xvfb with a preloaded library that logs
// every frame's present time and GUI-thread CPU time (swap_log.cpp). What
// the user sees is read from the screen. Prints, per document:
// - first frame after exec, and as a ratio to a bare GLFW window's;
// - when the document itself is on screen (it may come after the first frame),
//   and for a large one as a ratio to bare cmark-gfm parsing it from exec in
//   a process of its own, in turns;
// - scroll (wheel clicks): median GUI-thread CPU per frame drawn, and as a
//   ratio to the same document's first 6 KB alone;
// - reload of the changed file with F5 (the median of a few): time to the
//   frame that shows the new text, as a ratio to bare cmark-gfm parsing and rendering it to HTML in
//   this process, and in a process of its own from exec, and the longest
//   frame meanwhile;
// - resize: the longest frame;
// - peak RSS against the bound: the 3-line README's + 32 MB + 20 × the input.
// Figures, not pass/fail.
// With BENCH_BEFORE naming another build of the viewer, the first frame of
// each document is also timed for it, in turns with this one and the bare
// window, so that load from elsewhere falls on all three alike.
// Run: build/bench/scale_bench [BENCH_BINARY=viewer to time] [BENCH_ONLY=name substring]
//      [BENCH_BEFORE=older viewer] [BENCH_RUNS=runs per median]
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>


#include "cmark_reference.h"
#include "e2e/x11_harness.h"
#include "scale_documents.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

constexpr std::size_t first_page_bytes = 6 * 1024;
// How many runs make a median: first frames are short and noisy. On a
// noisier machine BENCH_RUNS asks for more of each.
int runs(int usual) {
  const char* asked = std::getenv("BENCH_RUNS");
  return asked ? std::max(1, std::atoi(asked)) : usual;
}
const int start_runs = runs(5);
const int reload_runs = runs(3);
constexpr int wheel_clicks = 24;
// From this size on, the document's arrival is timed against cmark-gfm's.
constexpr std::size_t big_document_bytes = std::size_t{1} << 20;
// The bottom bar changes on a reload before the document does: the
// document area is the window without its lowest rows.
constexpr int bar_rows_px = 60;
// No frame and no CPU tick for this long: the viewer waits for input.
constexpr auto idle_after = 1500ms;
constexpr auto poll_every = 25ms;

double now_ms() {
  // steady_clock is CLOCK_MONOTONIC, the clock of the swap log.
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Swap {
  double at_ms;        // CLOCK_MONOTONIC when the frame was presented, or ended
  double cpu_ms;       // GUI-thread CPU time spent on it since the previous one
  bool drawn = false;  // of a frame's end: the frame was presented
};

// The presented frames ('p') or every frame ('w'), drawn or left out for
// showing nothing new: a frame's CPU is counted from the frame before it of
// the same kind.
std::vector<Swap> read_swaps(const std::filesystem::path& log, char kind) {
  std::ifstream in(log);
  std::vector<Swap> swaps;
  char k = 0;
  long long at = 0, cpu = 0;
  double previous_cpu = 0.0;
  bool presented = false;
  while (in >> k >> at >> cpu) {
    presented |= k == 'p';
    if (k != kind) continue;
    const double cpu_ms = static_cast<double>(cpu) / 1e6;
    swaps.push_back({static_cast<double>(at) / 1e6, cpu_ms - previous_cpu, presented});
    previous_cpu = cpu_ms;
    presented = false;
  }
  return swaps;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::filesystem::path viewer_binary() {
  const char* chosen = std::getenv("BENCH_BINARY");
  return chosen ? chosen : ORVALEN_BINARY;
}

// The least a reload could cost: cmark-gfm alone, with the extensions the
// viewer turns on, parsing the text and rendering it to HTML. The median of
// a few runs.
double bare_cmark_ms(const std::string& text) {
  std::vector<double> ms;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    CmarkReference(text).render_html();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return median(ms);
}

// One program on the server with the swap log preloaded.
class Timed {
 public:
  Timed(e2e::XServer& server, const std::filesystem::path& binary, const std::string* readme) : server_(server) {
    std::filesystem::copy_file(binary, folder_.path() / "program");
    if (readme) write_readme(*readme);
    std::vector<std::string> env = server.environment();
    env.push_back(std::string("LD_PRELOAD=") + SWAP_LOG_LIBRARY);
    env.push_back("SWAP_LOG=" + log().string());
    started_ms_ = now_ms();
    program_.emplace(folder_.path() / "program", std::vector<std::string>{}, folder_.path(), env);
    window_ = server.wait_for_window(*program_);
  }
  ~Timed() {
    if (window_) server_.close(*window_);
    if (program_) program_->wait_exit();
  }

  bool ok() const { return window_.has_value(); }
  e2e::WindowId window() const { return *window_; }
  e2e::Program& program() { return *program_; }
  std::filesystem::path log() const { return folder_.path() / "swaps"; }
  std::vector<Swap> swaps() const { return read_swaps(log(), 'p'); }
  std::vector<Swap> frames() const { return read_swaps(log(), 'w'); }
  double first_frame_ms() const {
    const auto s = swaps();
    return s.empty() ? 0.0 : s.front().at_ms - started_ms_;
  }
  double started_ms() const { return started_ms_; }
  void write_readme(const std::string& text) {
    std::ofstream(folder_.path() / "README.md", std::ios::binary | std::ios::trunc) << text;
  }

  // Waits until the viewer is idle and returns when the document area first
  // showed the picture it ended with: the last frame presented before the
  // first screenshot of that picture.
  double settled_at_ms() {
    std::vector<std::pair<double, std::size_t>> shots;  // (taken by, picture hash)
    std::size_t frames = swaps().size();
    auto ticks = program_->cpu_ticks();
    auto quiet_since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - quiet_since < idle_after) {
      if (const auto shot = server_.screenshot(*window_)) shots.emplace_back(now_ms(), document_hash(*shot));
      std::this_thread::sleep_for(poll_every);
      const std::size_t now_frames = swaps().size();
      const auto now_ticks = program_->cpu_ticks();
      if (now_frames != frames || now_ticks != ticks) quiet_since = std::chrono::steady_clock::now();
      frames = now_frames;
      ticks = now_ticks;
    }
    if (shots.empty()) return 0.0;
    std::size_t first = shots.size() - 1;
    while (first > 0 && shots[first - 1].second == shots.back().second) --first;
    double shown = 0.0;
    for (const Swap& s : swaps())
      if (s.at_ms <= shots[first].first) shown = s.at_ms;
    return shown;
  }

  // Frames from the index `from` of frames() on: their CPU times; only
  // those drawn, or every one.
  std::vector<double> frame_cpu_since(std::size_t from, bool drawn_only) const {
    std::vector<double> cpu;
    const auto s = frames();
    for (std::size_t i = from; i < s.size(); ++i)
      if (s[i].drawn || !drawn_only) cpu.push_back(s[i].cpu_ms);
    return cpu;
  }

 private:
  static std::size_t document_hash(const e2e::Image& image) {
    std::size_t h = 1469598103934665603ull;
    const int rows = std::max(0, image.height - bar_rows_px);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < image.width; ++x) {
        const e2e::Rgb p = image.at(x, y);
        h = (h ^ (p.r | p.g << 8 | p.b << 16)) * 1099511628211ull;
      }
    return h;
  }

  e2e::XServer& server_;
  TempDir folder_;
  double started_ms_ = 0.0;
  std::optional<e2e::Program> program_;
  std::optional<e2e::WindowId> window_;
};

double max_of(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

// The 99th percentile: the turn that only one in a hundred passes.
double p99_of(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * 99 / 100)];
}

// What 60 Hz allows one turn of the loop.
constexpr double frame_budget_ms = 1000.0 / 60.0;

// The GUI-thread CPU of each turn of the loop while a reader did one thing.
struct Situation {
  std::string name;
  std::vector<double> turns_ms;
};

struct Figures {
  double shown_ms = 0.0;  // the document on screen, from exec
  double scroll_median_ms = 0.0;
  double reload_ms = 0.0;
  double peak_rss_mb = 0.0;
  std::vector<Situation> situations;
};

// Runs `act`, waits until the viewer is idle again and keeps every turn
// of the loop meanwhile under `name`; returns the turns drawn.
std::vector<double> situation(Timed& run, Figures& f, const std::string& name, const std::function<void()>& act) {
  const std::size_t from = run.frames().size();
  act();
  run.settled_at_ms();
  const auto same = std::ranges::find(f.situations, name, &Situation::name);
  std::vector<double>& turns = same != f.situations.end() ? same->turns_ms : f.situations.emplace_back(name).turns_ms;
  const auto these = run.frame_cpu_since(from, false);
  turns.insert(turns.end(), these.begin(), these.end());
  return run.frame_cpu_since(from, true);
}

constexpr int pointer_x = 500, pointer_y = 300;

void wheel(e2e::XServer& server, Timed& run) {
  for (int i = 0; i < wheel_clicks; ++i) {
    server.mouse_button(run.window(), pointer_x, pointer_y, true, 5);
    server.mouse_button(run.window(), pointer_x, pointer_y, false, 5);
    std::this_thread::sleep_for(30ms);
  }
}

// A changed first line, so the top of the document shows the change; the
// median of a few reloads, each of a text changed again, as single ones
// vary by a third on a busy machine. Then the same changes seen by the
// watcher alone.
void reload(e2e::XServer& server, Timed& run, const std::string& text, Figures& f) {
  std::vector<double> ms;
  int time = 0;
  for (int r = 0; r < reload_runs; ++r)
    situation(run, f, "reload (F5)", [&] {
      run.write_readme("# Revis\u00E3o " + std::to_string(++time) + "\n\n" + text);
      server.focus(run.window());
      const double pressed = now_ms();
      server.press_key(run.window(), "F5");
      ms.push_back(run.settled_at_ms() - pressed);
    });
  f.reload_ms = median(ms);
  for (int r = 0; r < 2; ++r)
    situation(run, f, "reload (watched)",
              [&] { run.write_readme("# Revis\u00E3o " + std::to_string(++time) + "\n\n" + text); });
}

void resize_and_back(e2e::XServer& server, Timed& run) {
  server.resize(run.window(), {800, 560});
  run.settled_at_ms();
  server.resize(run.window(), {1024, 680});
}

// The longest turn of a bare GLFW window drawing itself again at each new
// size: what a resize costs the GUI thread in GL and X alone.
double bare_resize_longest_ms(e2e::XServer& server) {
  Timed run(server, BARE_WINDOW, nullptr);
  if (!run.ok()) return 0.0;
  run.settled_at_ms();
  Figures f;
  situation(run, f, "resize", [&] { resize_and_back(server, run); });
  return max_of(f.situations.front().turns_ms);
}

// A word found thousands of times in the generated READMEs, and a few in
// the others.
constexpr const char* query = "the";

void type_text(e2e::XServer& server, Timed& run, const std::string& text) {
  for (const char c : text) server.press_key(run.window(), std::string(1, c));
}

// The whole course on one document, as a reader goes through it: start,
// reloads, scrolling every way, resize, zoom, theme, find, select all and
// copy, jumps.
Figures measure(e2e::XServer& server, const std::string& text) {
  Figures f;
  Timed run(server, viewer_binary(), &text);
  if (!run.ok()) return f;
  f.shown_ms = run.settled_at_ms() - run.started_ms();
  {
    // The first turn is the program's start, timed as the first frame.
    const auto start = run.frame_cpu_since(1, false);
    f.situations.push_back({"start and arrival", start});
  }
  server.move_pointer(run.window(), pointer_x, pointer_y);
  reload(server, run, text, f);
  f.scroll_median_ms = median(situation(run, f, "wheel", [&] { wheel(server, run); }));
  situation(run, f, "keys", [&] {
    for (const char* key : {"Next", "Next", "Next", "Down", "Down", "Prior", "End", "Home", "ctrl+End", "ctrl+Home"})
      server.press_key(run.window(), key);
  });
  situation(run, f, "scroll bar drag", [&] {
    // The thumb, at the top: the bar is 10 pt wide, 8 pt from the edge.
    const int x = 1024 - 13;
    server.mouse_button(run.window(), x, 16, true);
    for (int y = 20; y <= 600; y += 20) {
      server.move_pointer(run.window(), x, y);
      std::this_thread::sleep_for(15ms);
    }
    server.mouse_button(run.window(), x, 600, false);
    server.move_pointer(run.window(), pointer_x, pointer_y);
  });
  situation(run, f, "resize", [&] { resize_and_back(server, run); });
  situation(run, f, "zoom", [&] {
    for (const char* key : {"ctrl+equal", "ctrl+equal", "ctrl+minus", "ctrl+0"}) {
      server.press_key(run.window(), key);
      std::this_thread::sleep_for(100ms);
    }
  });
  situation(run, f, "theme", [&] {
    for (int i = 0; i < 2; ++i) {
      server.click(run.window(), 1024 - 16, 680 - 21);
      std::this_thread::sleep_for(200ms);
    }
    server.move_pointer(run.window(), pointer_x, pointer_y);
  });
  situation(run, f, "find: typing", [&] {
    server.press_key(run.window(), "ctrl+f");
    type_text(server, run, query);
  });
  situation(run, f, "find: stepping", [&] {
    for (const char* key : {"Return", "Return", "Return", "shift+Return", "F3"}) server.press_key(run.window(), key);
  });
  situation(run, f, "find: closing", [&] { server.press_key(run.window(), "Escape"); });
  situation(run, f, "select all, copy", [&] {
    server.press_key(run.window(), "ctrl+a");
    server.press_key(run.window(), "ctrl+c");
    server.click(run.window(), pointer_x, pointer_y);
  });
  situation(run, f, "jumps", [&] {
    for (const char* key : {"ctrl+Home", "h", "h", "h", "l", "t", "alt+Left", "alt+Left"})
      server.press_key(run.window(), key);
  });
  f.peak_rss_mb = static_cast<double>(run.program().peak_rss_bytes().value_or(0)) / (1 << 20);
  return f;
}

// The median first frame of each binary, started in turns.
std::vector<double> median_first_frames(e2e::XServer& server, const std::vector<std::filesystem::path>& binaries,
                                        const std::string* text) {
  std::vector<std::vector<double>> ms(binaries.size());
  for (int run = 0; run <= start_runs; ++run)
    for (std::size_t b = 0; b < binaries.size(); ++b) {
      Timed timed(server, binaries[b], text);
      if (!timed.ok()) continue;
      timed.settled_at_ms();
      if (run > 0) ms[b].push_back(timed.first_frame_ms());  // the first run warms the caches
    }
  std::vector<double> medians;
  for (const auto& m : ms) medians.push_back(median(m));
  return medians;
}

double median_first_frame(e2e::XServer& server, const std::filesystem::path& binary, const std::string* text) {
  return median_first_frames(server, {binary}, text).front();
}

// Bare cmark-gfm from exec, in a process of its own, on the file: reading
// it and parsing it, and with `html` rendering it too; nothing if it failed.
std::optional<double> bare_cmark_process_ms(const e2e::XServer& server, const std::filesystem::path& readme,
                                            bool html) {
  std::vector<std::string> args{readme.string()};
  if (html) args.push_back("--html");
  const double start = now_ms();
  e2e::Program bare(BARE_CMARK, args, readme.parent_path(), server.environment());
  const auto exit = bare.wait_exit();
  if (!exit || exit->status != 0) return std::nullopt;
  return std::stod(exit->stderr_text) / 1e6 - start;
}

// From exec to the document on screen, the median of runs in turns with
// bare cmark-gfm parsing the same file from exec.
struct Shown {
  double viewer_ms = 0.0;
  double cmark_ms = 0.0;
};

Shown median_shown(e2e::XServer& server, const std::string& text) {
  TempDir folder;
  const auto readme = folder.path() / "README.md";
  std::ofstream(readme, std::ios::binary) << text;
  std::vector<double> viewer, cmark;
  for (int run = 0; run <= start_runs; ++run) {
    {
      Timed timed(server, viewer_binary(), &text);
      if (!timed.ok()) continue;
      const double shown = timed.settled_at_ms() - timed.started_ms();
      if (run > 0) viewer.push_back(shown);  // the first run warms the caches
    }
    const auto bare = bare_cmark_process_ms(server, readme, false);
    if (run > 0 && bare) cmark.push_back(*bare);
  }
  return {median(viewer), median(cmark)};
}

// The median of a few runs of bare cmark-gfm reading, parsing and rendering
// the text from exec: unlike the runs in this process, each starts with
// memory the kernel has yet to hand over, as the viewer's reload does.
double median_bare_cmark_process_ms(const e2e::XServer& server, const std::string& text) {
  TempDir folder;
  const auto readme = folder.path() / "README.md";
  std::ofstream(readme, std::ios::binary) << text;
  std::vector<double> ms;
  for (int run = 0; run <= start_runs; ++run)
    if (const auto bare = bare_cmark_process_ms(server, readme, true); bare && run > 0) ms.push_back(*bare);
  return median(ms);
}

double first_page_scroll_ms(e2e::XServer& server, const std::string& text) {
  const std::string page = scale::first_part(text, first_page_bytes);
  Figures f;
  Timed run(server, viewer_binary(), &page);
  if (!run.ok()) return 0.0;
  run.settled_at_ms();
  server.move_pointer(run.window(), pointer_x, pointer_y);
  return median(situation(run, f, "wheel", [&] { wheel(server, run); }));
}

// Each situation's turns of the loop: how many, the longest, the 99th
// percentile; and which of them pass the 60 Hz budget.
std::string print_situations(const Figures& f) {
  std::printf("  loop turns (GUI-thread CPU)        turns  longest      p99\n");
  std::string over;
  for (const Situation& s : f.situations) {
    const double longest = max_of(s.turns_ms);
    std::printf("    %-30s %7zu %8.1f %8.1f ms%s\n", s.name.c_str(), s.turns_ms.size(), longest, p99_of(s.turns_ms),
                longest > frame_budget_ms ? "  over budget" : "");
    if (longest > frame_budget_ms) {
      char figure[96];
      std::snprintf(figure, sizeof figure, "%s%s %.1f ms", over.empty() ? "" : ", ", s.name.c_str(), longest);
      over += figure;
    }
  }
  return over;
}

TEST(Scale, Documents) {
  e2e::XServer server;
  ASSERT_TRUE(server.ok());
  std::printf("viewer: %s\n", viewer_binary().c_str());
  // BENCH_TURNS_ONLY=1 times the loop's turns alone, leaving out the
  // medians of starts and the references they are set against.
  const bool turns_only = std::getenv("BENCH_TURNS_ONLY") != nullptr;
  const double bare_ms = turns_only ? 0.0 : median_first_frame(server, BARE_WINDOW, nullptr);
  std::printf("bare GLFW window: first frame %.1f ms (median of %d)\n", bare_ms, start_runs);
  const double bare_resize_ms = bare_resize_longest_ms(server);
  std::printf("bare GLFW window: resize, longest turn %.1f ms (the same sizes, cleared and presented)\n\n",
              bare_resize_ms);

  const char* only = std::getenv("BENCH_ONLY");
  double base_rss_mb = 0.0;
  std::vector<std::string> summary;
  for (const scale::Document& doc : scale::documents()) {
    const bool base = base_rss_mb == 0.0;  // the 3-line README comes first
    if (!base && only && doc.name.find(only) == std::string::npos) continue;
    const double input_mb = static_cast<double>(doc.text.size()) / (1 << 20);
    const Figures f = measure(server, doc.text);
    if (base) base_rss_mb = f.peak_rss_mb;
    std::printf("%s (%.2f MB)\n", doc.name.c_str(), input_mb);
    const std::string over = print_situations(f);
    std::string verdict = doc.name + ": " + (over.empty() ? "every turn within 16.7 ms" : "over 16.7 ms: " + over);
    if (turns_only) {
      summary.push_back(verdict);
      std::printf("  peak RSS          %8.1f MB\n\n", f.peak_rss_mb);
      std::fflush(stdout);
      continue;
    }
    // A first frame is short and noisy, large document or not: the median
    // of a few, against a bare window timed in the same turns.
    const char* before = std::getenv("BENCH_BEFORE");
    std::vector<std::filesystem::path> binaries{viewer_binary(), BARE_WINDOW};
    if (before) binaries.push_back(before);
    const std::vector<double> firsts = median_first_frames(server, binaries, &doc.text);
    const double first_ms = firsts[0];
    const double turn_bare_ms = firsts[1];
    const double page_ms = first_page_scroll_ms(server, doc.text);
    const double bound_mb = base_rss_mb + 32.0 + 20.0 * input_mb;
    std::printf("  first frame       %8.1f ms  %5.2f x bare window (%.1f ms in the same turns)\n", first_ms,
                first_ms / turn_bare_ms, turn_bare_ms);
    if (doc.text.size() <= big_document_bytes)
      verdict += first_ms <= 1.1 * turn_bare_ms ? "; first frame within 1.1 x bare window" : "; first frame over 1.1 x";
    if (before)
      std::printf("  before: first     %8.1f ms  %5.2f x bare window  this build %5.2f x before (%.1f ms)\n",
                  firsts[2], firsts[2] / turn_bare_ms, firsts[0] / firsts[2], firsts[0]);
    if (doc.text.size() >= big_document_bytes) {
      const Shown shown = median_shown(server, doc.text);
      const double ratio = shown.viewer_ms / shown.cmark_ms;
      std::printf("  document shown    %8.1f ms after exec  %5.2f x bare cmark-gfm's parse from exec (%.1f ms, "
                  "the same turns)\n",
                  shown.viewer_ms, ratio, shown.cmark_ms);
      verdict += ratio <= 1.2 ? "; arrival within 1.2 x bare cmark-gfm" : "; arrival over 1.2 x bare cmark-gfm";
    } else {
      std::printf("  document shown    %8.1f ms after exec\n", f.shown_ms);
    }
    std::printf("  scroll frame CPU  %8.2f ms median  %5.2f x its first 6 KB (%.2f ms)\n", f.scroll_median_ms,
                page_ms > 0 ? f.scroll_median_ms / page_ms : 0.0, page_ms);
    const std::string changed = "# Revis\u00E3o 1\n\n" + doc.text;
    const double cmark_ms = bare_cmark_ms(changed);
    const double process_ms = median_bare_cmark_process_ms(server, changed);
    std::printf("  reload (F5)       %8.1f ms to the new text on screen  %5.2f x bare cmark-gfm (%.1f ms)\n",
                f.reload_ms, f.reload_ms / cmark_ms, cmark_ms);
    std::printf("                    %5.2f x bare cmark-gfm reading, parsing and rendering it from exec (%.1f ms)\n",
                f.reload_ms / process_ms, process_ms);
    std::printf("  peak RSS          %8.1f MB  bound %.1f MB  %5.2f x bound\n\n", f.peak_rss_mb, bound_mb,
                f.peak_rss_mb / bound_mb);
    summary.push_back(verdict);
    std::fflush(stdout);
  }
  std::printf("summary (60 Hz budget: 16.7 ms a turn; a bare window's resize turn: %.1f ms)\n", bare_resize_ms);
  for (const std::string& line : summary) std::printf("  %s\n", line.c_str());
}

}  // namespace
