// A week of use, compressed, on the real binary under a private Xvfb.
//
// Soak: reloads of a 1 MB README, taking turns at F5 after a write in
// place, a write in place the watcher sees, and a save by rename (a new
// file moved over the old, as editors save), with a scroll, a zoom, a find
// or a theme switch between them. Every so many reloads it prints the
// viewer's resident memory, open descriptors, threads, inotify watches,
// X11 resources (through xrestop, when it is installed) and zombie
// children. Its first line is the reload's number, so each reload shows.
//
// Storm: the file rewritten every 5 ms for 10 s, as some editors and
// generators do: how many times the viewer read it (the bytes it read,
// over the file's size), the longest turn of its loop in GUI-thread CPU
// (bench/swap_log), and how long after the last write the window showed
// the last text.
//
// Figures, not pass/fail. Run: build/bench/soak_bench (SOAK_RELOADS=100 for
// fewer reloads than the thousand)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/pictures.h"
#include "e2e/x11_harness.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Where the heading with the reload's number is drawn.
const e2e::Box kHeading{0, 0, 600, 60};

std::string body_of_1_mb() {
  std::string body;
  int paragraph = 0;
  while (body.size() < (std::size_t{1} << 20))
    body += "Par\u00E1grafo " + std::to_string(++paragraph) +
            " com **forte**, *\u00EAnfase*, `c\u00F3digo` e uma palavra a procurar, vezes sem conta.\n\n";
  return body;
}

std::string readme(const std::string& body, const std::string& heading) { return "# " + heading + "\n\n" + body; }

// A number the kernel keeps of the process, or of its parts.
std::optional<long> status_field(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  return std::nullopt;
}

long count_entries(const std::filesystem::path& folder) {
  long n = 0;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(folder, error); !error && it != std::filesystem::directory_iterator();
       it.increment(error))
    ++n;
  return n;
}

long inotify_watches(pid_t pid) {
  long watches = 0;
  const std::filesystem::path fdinfo = "/proc/" + std::to_string(pid) + "/fdinfo";
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(fdinfo, error); !error && it != std::filesystem::directory_iterator();
       it.increment(error)) {
    std::ifstream info(it->path());
    std::string line;
    while (std::getline(info, line))
      if (line.rfind("inotify wd:", 0) == 0) ++watches;
  }
  return watches;
}

long bytes_read(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

// The X11 resources the server holds for the viewer, as xrestop counts
// them (its client is the one with the viewer's PID or title); -1 without
// xrestop.
long x11_resources(const e2e::XServer& server, pid_t pid) {
  const std::string command = "DISPLAY=" + server.display_name() + " xrestop -b -m 1 2>/dev/null";
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return -1;
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
  if (::pclose(out) != 0 || text.empty()) return -1;
  // A block per client: "N - name ( PID: pid ):", then "field : value".
  std::istringstream lines(text);
  std::string line;
  long count = 0;
  bool ours = false;
  for (bool first = true; std::getline(lines, line);) {
    if (!line.empty() && line[0] != '\t') {
      if (ours && !first) return count;
      first = false;
      count = 0;
      ours = line.find("Leitor de README") != std::string::npos ||
             line.find("PID: " + std::to_string(pid) + " ") != std::string::npos;
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || line.find("bytes") != std::string::npos || line.find("res_") != std::string::npos)
      continue;
    count += std::atol(line.c_str() + colon + 1);
  }
  return ours ? count : -1;
}

void print_sample(int reload, const e2e::XServer& server, e2e::Program& program) {
  const pid_t pid = program.pid();
  std::printf("reload %5d: RSS %7.1f MB, fds %3ld, threads %3ld, inotify watches %ld, X11 resources %ld, zombies %d\n",
              reload, static_cast<double>(status_field(pid, "VmRSS").value_or(0)) / 1024.0,
              count_entries("/proc/" + std::to_string(pid) + "/fd"), status_field(pid, "Threads").value_or(0),
              inotify_watches(pid), x11_resources(server, pid), program.zombie_children());
  std::fflush(stdout);
}

// Waits until the heading's pixels differ from `before`; false after 10 s.
bool heading_changes(e2e::XServer& server, e2e::WindowId window, const e2e::Image& before) {
  const auto deadline = Clock::now() + 10s;
  while (Clock::now() < deadline) {
    const auto shot = server.screenshot(window);
    if (shot && e2e::crop(*shot, kHeading).pixels != e2e::crop(before, kHeading).pixels) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

int reloads_wanted() {
  const char* asked = std::getenv("SOAK_RELOADS");
  return asked ? std::max(10, std::atoi(asked)) : 1000;
}

// The viewer on a 1 MB README of its own, with more in its environment.
struct Viewer {
  e2e::XServer server;
  TempDir folder;
  const std::string body = body_of_1_mb();
  std::filesystem::path path;
  std::unique_ptr<e2e::Program> program;
  std::optional<e2e::WindowId> window;

  Viewer(const std::string& heading, const std::vector<std::string>& more_env) {
    std::filesystem::copy_file(ORVALEN_BINARY, folder.path() / "orvalen");
    path = folder.write("README.md", readme(body, heading));
    std::vector<std::string> env = server.environment();
    env.insert(env.end(), more_env.begin(), more_env.end());
    program = std::make_unique<e2e::Program>(folder.path() / "orvalen", std::vector<std::string>{}, folder.path(), env);
    window = server.wait_for_window(*program);
  }
};

TEST(Soak, AThousandReloadsWithUseBetween) {
  Viewer viewer("Recarga 0", {});
  ASSERT_TRUE(viewer.window);
  e2e::XServer& server = viewer.server;
  e2e::Program& program = *viewer.program;
  const auto& window = viewer.window;
  const std::string& body = viewer.body;
  const std::filesystem::path& path = viewer.path;
  TempDir& folder = viewer.folder;
  ASSERT_TRUE(server.focus(*window));
  ASSERT_TRUE(server.move_pointer(*window, 500, 300));
  std::this_thread::sleep_for(2s);  // read, counted and parsed
  print_sample(0, server, program);

  const std::vector<std::function<void()>> uses = {
      [&] { server.wheel(*window, 500, 300, 3), server.wheel(*window, 500, 300, -3); },
      [&] { server.press_key(*window, "ctrl+equal"), server.press_key(*window, "ctrl+minus"); },
      [&] {
        server.press_key(*window, "ctrl+f");
        for (const char* letter : {"p", "a", "l", "a", "v", "r", "a"}) server.press_key(*window, letter);
        server.press_key(*window, "Return");
        server.press_key(*window, "Escape");
      },
      [&] { server.click(*window, 1007, 659); },  // the theme button
  };
  const int wanted = reloads_wanted();
  int missed = 0;
  for (int reload = 1; reload <= wanted; ++reload) {
    uses[static_cast<std::size_t>(reload) % uses.size()]();
    server.press_key(*window, "ctrl+Home");
    ASSERT_TRUE(server.ping(*window));
    const auto before = server.screenshot(*window);
    ASSERT_TRUE(before);
    const std::string text = readme(body, "Recarga " + std::to_string(reload));
    switch (reload % 3) {
      case 0:  // written in place, then F5
        TempDir::write_to(path, text);
        server.press_key(*window, "F5");
        break;
      case 1:  // written in place, seen by the watcher
        TempDir::write_to(path, text);
        break;
      case 2: {  // saved by rename
        const auto fresh = folder.write("README.md.novo", text);
        std::filesystem::rename(fresh, path);
        break;
      }
    }
    if (!heading_changes(server, *window, *before)) ++missed;
    if (reload == 10 || reload % 100 == 0) print_sample(reload, server, program);
  }
  std::printf("reloads not seen within 10 s: %d of %d\n", missed, wanted);
  server.close(*window);
  ASSERT_TRUE(program.wait_exit());
}

TEST(Soak, ASaveStormEvery5MsFor10Seconds) {
  const TempDir logs;
  const auto log = logs.path() / "swap.log";
  Viewer viewer("Antes", {std::string("LD_PRELOAD=") + SWAP_LOG_LIBRARY, "SWAP_LOG=" + log.string()});
  ASSERT_TRUE(viewer.window);
  e2e::XServer& server = viewer.server;
  e2e::Program& program = *viewer.program;
  const auto& window = viewer.window;
  const std::filesystem::path& path = viewer.path;
  std::this_thread::sleep_for(2s);
  const auto before = server.screenshot(*window);
  ASSERT_TRUE(before);
  const long read_before = bytes_read(program.pid());
  const std::size_t log_before = std::filesystem::file_size(log);

  int writes = 0;
  const auto end = Clock::now() + 10s;
  while (Clock::now() < end) {
    TempDir::write_to(path, readme(viewer.body, "Tempestade " + std::to_string(++writes)));
    std::this_thread::sleep_for(5ms);
  }
  TempDir::write_to(path, readme(viewer.body, "Fim"));
  const auto last_write = Clock::now();
  // The last text shows when the heading is the short "Fim": its ink
  // ends far left of any "Tempestade n".
  const e2e::Rgb fill = before->at(5, 5);
  std::optional<double> shown_ms;
  while (Clock::now() - last_write < 10s) {
    const auto shot = server.screenshot(*window);
    if (!shot) break;
    const auto ink = e2e::ink_box(*shot, kHeading, [&](e2e::Rgb c) { return e2e::distance(c, fill) > 60; });
    if (ink && ink->right < 120) {
      shown_ms = std::chrono::duration<double, std::milli>(Clock::now() - last_write).count();
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  const double reads = static_cast<double>(bytes_read(program.pid()) - read_before) /
                       static_cast<double>(std::filesystem::file_size(path));

  // The longest turn of the loop during the storm, in GUI-thread CPU.
  std::ifstream lines(log);
  lines.seekg(static_cast<std::streamoff>(log_before));
  std::string kind;
  long long wall = 0, cpu = 0, last_cpu = -1;
  std::vector<double> turns_ms;
  while (lines >> kind >> wall >> cpu) {
    if (kind != "w") continue;
    if (last_cpu >= 0) turns_ms.push_back(static_cast<double>(cpu - last_cpu) / 1e6);
    last_cpu = cpu;
  }
  std::sort(turns_ms.begin(), turns_ms.end());
  const double longest_ms = turns_ms.empty() ? 0.0 : turns_ms.back();
  const auto over_budget = std::count_if(turns_ms.begin(), turns_ms.end(), [](double ms) { return ms > 1000.0 / 60; });
  std::printf("storm: %d writes in 10 s; the viewer read the file %.1f times; %zu turns of its loop, the longest "
              "%.1f ms of GUI-thread CPU, %td over 16.7 ms; the last text showed %s after the last write\n",
              writes, reads, turns_ms.size(), longest_ms, over_budget,
              shown_ms ? (std::to_string(static_cast<int>(*shown_ms)) + " ms").c_str() : "not");
  server.close(*window);
  ASSERT_TRUE(program.wait_exit());
}

}  // namespace
