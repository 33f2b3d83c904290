// Pathological READMEs through the whole view: parse, layout and real
// headless frames, each case in a process of its own so its peak memory is
// its own (the input is made by the parent, written to a file and read by
// the child). Prints, per case: the input size, the first frame (parse, layout
// and drawing, however many frames it takes), the frame that first shows the
// document alone, the slowest of the frames after it (scrolled to the middle
// and the end), the peak RSS, and the bound it must stay within: the empty
// document's peak + 32 MB + 20 × the input.
// Run: build/bench/hostile_bench [case-name-substring]
// (or --run README FD: one case in this process, its figures written to FD)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "e2e/solid_png.h"
#include "markdown/view/view.h"
#include "support/headless.h"
#include "support/png_fixture.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

struct Case {
  const char* name;
  std::function<std::string(const TempDir&)> make;  // the README; may write files it names
};

// cmark-gfm's own pathological shapes, five times the size its test suite
// gives them (shapes whose size grows with the square of their count get
// √5 times the count), then the shapes that hurt this viewer in particular.
std::vector<Case> cases() {
  constexpr std::size_t x5 = 5;
  constexpr double sqrt5 = 2.2360679775;
  return {
      {"empty", [](const TempDir&) { return std::string(); }},
      {"nested strong emph", [](const TempDir&) { return repeat("*a **a ", 65000 * x5) + "b" + repeat(" a** a*", 65000 * x5); }},
      {"emph closers without openers", [](const TempDir&) { return repeat("a_ ", 65000 * x5); }},
      {"emph openers without closers", [](const TempDir&) { return repeat("_a ", 65000 * x5); }},
      {"link closers without openers", [](const TempDir&) { return repeat("a]", 65000 * x5); }},
      {"link openers without closers", [](const TempDir&) { return repeat("[a", 65000 * x5); }},
      {"mismatched openers and closers", [](const TempDir&) { return repeat("*a_ ", 50000 * x5); }},
      {"openers and closers multiple of 3", [](const TempDir&) { return "a**b" + repeat("c* ", 50000 * x5); }},
      {"link openers and emph closers", [](const TempDir&) { return repeat("[ a_", 50000 * x5); }},
      {"pattern [ (]( repeated", [](const TempDir&) { return repeat("[ (](", 80000 * x5); }},
      {"pattern ![[]() repeated", [](const TempDir&) { return repeat("![[]()", 160000 * x5); }},
      {"nested brackets", [](const TempDir&) { return repeat("[", 50000 * x5) + "a" + repeat("]", 50000 * x5); }},
      {"nested block quotes", [](const TempDir&) { return repeat("> ", 50000 * x5) + "a"; }},
      {"deeply nested lists",
       [](const TempDir&) {
         std::string s;
         for (std::size_t i = 0; i < static_cast<std::size_t>(1000 * sqrt5); ++i) s += repeat("  ", i) + "* a\n";
         return s;
       }},
      {"backticks",
       [](const TempDir&) {
         std::string s;
         for (std::size_t i = 1; i < static_cast<std::size_t>(5000 * sqrt5); ++i) s += "e" + std::string(i, '`');
         return s;
       }},
      {"unclosed links A", [](const TempDir&) { return repeat("[a](<b", 30000 * x5); }},
      {"unclosed links B", [](const TempDir&) { return repeat("[a](b", 30000 * x5); }},
      {"unclosed <!--", [](const TempDir&) { return "</" + repeat("<!--", 300000 * x5); }},
      {"tables", [](const TempDir&) { return repeat("aaa\rbbb\n-\v\n", 30000 * x5); }},
      {"160000-item task list",
       [](const TempDir&) {
         std::string s;
         for (int i = 0; i < 160000; ++i) s += (i % 2 ? "- [x] feito " : "- [ ] por fazer ") + std::to_string(i) + "\n";
         return s;
       }},
      {"10000-column table",
       [](const TempDir&) {
         std::string head = "|", rule = "|", row = "|";
         for (int c = 0; c < 10000; ++c) {
           head += " c" + std::to_string(c) + " |";
           rule += "---|";
           row += " v" + std::to_string(c) + " |";
         }
         return head + "\n" + rule + "\n" + row + "\n" + row + "\n";
       }},
      {"5000-column header over one-cell rows",
       [](const TempDir&) {
         std::string head = "|", rule = "|";
         for (int c = 0; c < 5000; ++c) {
           head += " c" + std::to_string(c) + " |";
           rule += "---|";
         }
         return head + "\n" + rule + "\n" + repeat("| x |\n", 5000);
       }},
      // Shapes that cost a marker or a cell each, with little or no text.
      {"100000 empty list items", [](const TempDir&) { return repeat("-\n", 100000); }},
      {"100000 empty headings", [](const TempDir&) { return repeat("#\n", 100000); }},
      {"100000 thematic breaks", [](const TempDir&) { return repeat("***\n", 100000); }},
      {"50000 footnotes", [](const TempDir&) {
         std::string s;
         for (int i = 0; i < 50000; ++i) s += "x[^" + std::to_string(i) + "]\n\n[^" + std::to_string(i) + "]: y\n\n";
         return s;
       }},
      {"50000 definition list terms", [](const TempDir&) { return repeat("a\n: b\n\n", 50000); }},
      {"2000 columns of empty cells over 200 rows",
       [](const TempDir&) {
         return "|" + repeat(" h |", 2000) + "\n|" + repeat("---|", 2000) + "\n" + repeat("|" + repeat("|", 2000) + "\n", 200);
       }},
      {"320 KB table cell", [](const TempDir&) { return "| a |\n|---|\n| " + repeat("palavra ", 40000) + "|\n"; }},
      {"1 MB table cell", [](const TempDir&) { return "| a |\n|---|\n| " + repeat("palavra ", 131072) + "|\n"; }},
      {"1 MB paragraph", [](const TempDir&) { return repeat("palavra ", 131072) + "\n"; }},
      {"100 KB table cell", [](const TempDir&) { return "| a |\n|---|\n| " + repeat("palavra ", 12800) + "|\n"; }},
      {"1.5 million <!-- after a letter", [](const TempDir&) { return "a" + repeat("<!--", 1500000) + "\n"; }},
      {"20000 images",
       [](const TempDir& dir) {
         dir.write("p.png", encode_png(4, 4, std::vector<std::uint8_t>(64, 128)));
         std::string s;
         for (int i = 0; i < 20000; ++i) s += "![" + std::to_string(i) + "](" + (dir.path() / "p.png").string() + "?" + std::to_string(i) + ") ";
         return s;
       }},
      {"16000x16000 PNG under three spellings",
       [](const TempDir& dir) {
         dir.write("big.png", e2e::solid_png({16000, 16000}, {90, 90, 90}));
         const std::string abs = (dir.path() / "big.png").string();
         return "![a](big.png)\n\n![b](./big.png)\n\n![c](" + abs + ")\n";
       }},
  };
}

struct Figures {
  double input_kb = 0;
  double first_frame_ms = 0;      // from the first frame to the one that shows the document
  double document_frame_ms = 0;   // that frame alone
  double slowest_later_frame_ms = 0;
  int frames_until_images_settled = 0;
};

// In the child, in the case's folder: frames of the view over its README.
Figures run_case(const std::filesystem::path& readme) {
  const std::string text = TempDir::read_from(readme);
  Figures f;
  f.input_kb = static_cast<double>(text.size()) / 1024.0;
  Headless headless;
  markdown::View view;
  const auto frame = [&](float scroll_fraction) {
    const auto start = Clock::now();
    headless.frame([&] {
      ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
      ImGui::SetNextWindowSize(ImVec2(1024.0f, 680.0f));
      ImGui::Begin("bench");
      view.show(headless.gui(), text, 1);
      ImGui::SetScrollY(ImGui::GetScrollMaxY() * scroll_fraction);
      ImGui::End();
    });
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  // A large text is parsed off the GUI thread: the first frame with the
  // document is the first after that parse.
  const auto start = Clock::now();
  f.document_frame_ms = frame(0.0f);
  while (view.parsing()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    f.document_frame_ms = frame(0.0f);
  }
  f.first_frame_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  for (float at : {0.5f, 1.0f, 0.0f}) f.slowest_later_frame_ms = std::max(f.slowest_later_frame_ms, frame(at));
  // Images arrive over later frames; give them a while.
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  bool requested = true;
  headless.gui().set_frame_requester([&] { requested = true; });
  while (requested && Clock::now() < deadline) {
    requested = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    f.slowest_later_frame_ms = std::max(f.slowest_later_frame_ms, frame(0.0f));
    ++f.frames_until_images_settled;
  }
  headless.gui().set_frame_requester({});
  return f;
}

}  // namespace

// One case in a process of its own, as the viewer runs: its figures go to
// the descriptor `fd` names. Run alone (fd 1 will do), it suits a profiler.
int run_one(const char* readme, const char* fd) {
  // Relative image paths are taken from the working directory.
  std::filesystem::current_path(std::filesystem::path(readme).parent_path());
  const Figures f = run_case(readme);
  return ::write(std::atoi(fd), &f, sizeof f) == sizeof f ? 0 : 2;
}

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--run") == 0) return run_one(argv[2], argv[3]);
  const char* only = argc > 1 ? argv[1] : nullptr;
  std::printf("%-40s %10s %12s %12s %12s %10s %10s %s\n", "case", "input KB", "first ms", "its frame ms", "later ms",
              "peak MB", "bound MB", "");
  double empty_mb = 0;
  for (const Case& c : cases()) {
    if (only && std::strcmp(c.name, "empty") != 0 && !std::strstr(c.name, only)) continue;
    TempDir dir;
    std::filesystem::path readme;
    {
      const std::string text = c.make(dir);
      readme = dir.write("README.md", text);
    }
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return 1;
    const pid_t child = ::fork();
    if (child == 0) {
      // A fresh process: a forked one would count the pages it shares with
      // this one, and start from its heap.
      ::close(pipe_fds[0]);
      const std::string fd = std::to_string(pipe_fds[1]);
      ::execl("/proc/self/exe", argv[0], "--run", readme.c_str(), fd.c_str(), nullptr);
      ::_exit(3);
    }
    ::close(pipe_fds[1]);
    Figures f;
    const bool got = ::read(pipe_fds[0], &f, sizeof f) == sizeof f;
    ::close(pipe_fds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const double peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    if (std::strcmp(c.name, "empty") == 0) empty_mb = peak_mb;
    const double bound_mb = empty_mb + 32.0 + 20.0 * f.input_kb / 1024.0;
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::printf("%-40s CRASHED (status %d)\n", c.name, status);
      continue;
    }
    std::printf("%-40s %10.0f %12.1f %12.1f %12.1f %10.0f %10.0f %s\n", c.name, f.input_kb, f.first_frame_ms,
                f.document_frame_ms, f.slowest_later_frame_ms, peak_mb, bound_mb, peak_mb <= bound_mb ? "" : "OVER");
    std::fflush(stdout);
  }
  return 0;
}
