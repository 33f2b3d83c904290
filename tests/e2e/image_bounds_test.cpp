// Images within bounds, seen from outside the real binary: thousands of
// images load on a few threads, a huge PNG named three ways is read once and
// kept at the size it is shown, and an image pushed out of memory by others
// comes back when it is scrolled into view again.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "pictures.h"
#include "solid_png.h"
#include "viewer.h"
#include "x11_harness.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The viewer's loading threads, as it documents them.
constexpr std::size_t kPoolThreads = 2;
constexpr Rgb kGreen{0, 200, 0};
constexpr Rgb kBlue{0, 0, 200};
// A point inside the document, away from the bar, for the wheel.
constexpr int kInsideX = 500, kInsideY = 300;

std::size_t threads_of(pid_t pid) {
  std::error_code error;
  std::size_t count = 0;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/task", error), end; !error && it != end;
       it.increment(error))
    ++count;
  return count;
}

// A field of /proc/PID/status in KiB ("VmHWM" is the peak resident size).
std::optional<long> status_kib(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  return std::nullopt;
}

// Counts the times anything opens one file.
class OpenCounter {
 public:
  explicit OpenCounter(const fs::path& file) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0 || inotify_add_watch(fd_, file.c_str(), IN_OPEN) < 0) ADD_FAILURE() << "cannot watch " << file;
  }
  ~OpenCounter() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenCounter(const OpenCounter&) = delete;
  OpenCounter& operator=(const OpenCounter&) = delete;

  int count() {
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;)
      for (ssize_t at = 0; at < got; at += static_cast<ssize_t>(sizeof(inotify_event)) + reinterpret_cast<inotify_event*>(buffer + at)->len)
        ++opens_;
    return opens_;
  }

 private:
  int fd_;
  int opens_ = 0;
};

int pixels_of(const Image& shot, Rgb colour) { return static_cast<int>(shot.count(colour)); }

// A quarter of the window in one colour: the image fills the view.
bool filled_with(const Image& shot, Rgb colour) { return pixels_of(shot, colour) >= shot.width * shot.height / 4; }

// Turns the wheel until the picture satisfies `seen` (bounded); the last
// screenshot either way.
std::optional<Image> scroll_until(XServer& server, WindowId window, int notches,
                                  const std::function<bool(const Image&)>& seen) {
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  std::optional<Image> shot;
  while (Clock::now() < deadline) {
    shot = picture_when(server, window, seen, std::chrono::seconds(2));
    if (!shot || seen(*shot)) return shot;
    if (!server.wheel(window, kInsideX, kInsideY, notches)) return std::nullopt;
  }
  return shot;
}

TEST(ImageBounds, ThousandsOfImagesLoadOnNoMoreThanThePoolsThreads) {
  XServer server;
  ASSERT_TRUE(server.ok());
  // The same viewer on a README without images: its own threads, and those
  // of the GL driver.
  std::size_t baseline = 0;
  {
    Viewer plain(server);
    ASSERT_TRUE(plain.window);
    ASSERT_TRUE(server.ping(*plain.window));
    for (int i = 0; i < 20; ++i) {
      baseline = std::max(baseline, threads_of(plain.program.pid()));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    server.close(*plain.window);
    expect_clean_exit(plain.program);
  }

  // 20,000 references to 2,000 files, each spelled several ways.
  TempDir dir;
  fs::create_directory(dir.path() / "i");
  const std::string png = solid_png({8, 8}, kGreen);
  std::string readme = "# Muitas imagens\n\n";
  for (int n = 0; n < 2000; ++n) dir.write(fs::path("i") / (std::to_string(n) + ".png"), png);
  for (int n = 0; n < 20000; ++n) {
    const std::string name = std::to_string(n % 2000) + ".png";
    const std::string spellings[] = {"i/" + name, "./i/" + name, (dir.path() / "i" / name).string(), "i/./" + name};
    readme += "![](" + spellings[(n / 2000) % 4] + ")" + (n % 50 == 49 ? "\n\n" : " ");
  }
  const auto binary = install_copy(dir, readme);
  Program program(binary, {}, dir.path(), server.environment());
  const auto window = server.wait_for_window(program);
  ASSERT_TRUE(window);

  // While the images load, and for a while after the first are shown.
  std::size_t most = 0;
  std::optional<Clock::time_point> shown;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < deadline && (!shown || Clock::now() < *shown + std::chrono::seconds(3))) {
    most = std::max(most, threads_of(program.pid()));
    if (!shown) {
      const auto shot = server.screenshot(*window);
      ASSERT_TRUE(shot);
      if (pixels_of(*shot, kGreen) >= 8 * 8 * 50) shown = Clock::now();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(shown) << "the images never showed";
  EXPECT_GT(most, 0u);
  EXPECT_LE(most, baseline + kPoolThreads) << "threads of the viewer without images: " << baseline;

  server.close(*window);
  expect_clean_exit(program);
}

TEST(ImageBounds, AHugePngNamedThreeWaysIsReadOnceAndKeptAtTheSizeShown) {
  XServer server;
  ASSERT_TRUE(server.ok());
  TempDir dir;
  const fs::path image = dir.write("a.png", solid_png({16000, 16000}, kGreen));
  const std::string readme =
      "![um](a.png)\n\n![dois](./a.png)\n\n![três](" + image.string() + ")\n\nFim.\n";
  const auto binary = install_copy(dir, readme);
  OpenCounter opens(image);
  Program program(binary, {}, dir.path(), server.environment());
  const auto window = server.wait_for_window(program);
  ASSERT_TRUE(window);

  const auto first = picture_when(
      server, *window, [](const Image& s) { return filled_with(s, kGreen); }, std::chrono::seconds(120));
  ASSERT_TRUE(first);
  ASSERT_TRUE(filled_with(*first, kGreen)) << "the image never showed; " << saved(*first, "first");
  // The other two spellings, further down, show the same pixels at once.
  for (int step = 0; step < 6; ++step) {
    ASSERT_TRUE(server.wheel(*window, kInsideX, kInsideY, 20));
    const auto shot = picture_when(server, *window, [](const Image& s) { return filled_with(s, kGreen); });
    ASSERT_TRUE(shot);
    EXPECT_TRUE(filled_with(*shot, kGreen)) << "step " << step << "; " << saved(*shot, "scrolled");
  }
  ASSERT_TRUE(server.ping(*window));
  // Once for its size, perhaps, and once for its pixels: never per spelling.
  EXPECT_LE(opens.count(), 2);
  const auto peak_kib = status_kib(program.pid(), "VmHWM");
  ASSERT_TRUE(peak_kib);
  EXPECT_LT(*peak_kib, 400L * 1024) << "peak resident size in KiB";

  server.close(*window);
  expect_clean_exit(program);
}

TEST(ImageBounds, AnImagePushedOutOfMemoryLoadsAgainWhenScrolledBackIntoView) {
  XServer server;
  ASSERT_TRUE(server.ok());
  TempDir dir;
  // Each shown whole (under twice the view's width) and taking 1900 × 16000
  // × 4 bytes: two of them exceed what the viewer keeps.
  const Size tall{1900, 16000};
  const fs::path top = dir.write("cima.png", solid_png(tall, kGreen));
  dir.write("baixo.png", solid_png(tall, kBlue));
  const auto binary = install_copy(dir, "![cima](cima.png)\n\n![baixo](baixo.png)\n");
  OpenCounter opens(top);
  Program program(binary, {}, dir.path(), server.environment());
  const auto window = server.wait_for_window(program);
  ASSERT_TRUE(window);

  const auto green = [](const Image& s) { return filled_with(s, kGreen); };
  const auto blue = [](const Image& s) { return filled_with(s, kBlue) && pixels_of(s, kGreen) == 0; };
  const auto start = picture_when(server, *window, green, std::chrono::seconds(60));
  ASSERT_TRUE(start);
  ASSERT_TRUE(green(*start)) << saved(*start, "start");

  const auto below = scroll_until(server, *window, 40, blue);
  ASSERT_TRUE(below);
  ASSERT_TRUE(blue(*below)) << "the second image never showed; " << saved(*below, "below");
  ASSERT_TRUE(server.ping(*window));
  const int opens_before = opens.count();

  const auto back = scroll_until(server, *window, -40, green);
  ASSERT_TRUE(back);
  ASSERT_TRUE(green(*back)) << "the first image did not come back; " << saved(*back, "back");
  EXPECT_GT(opens.count(), opens_before) << "the first image was not read again";

  server.close(*window);
  expect_clean_exit(program);
}

}  // namespace
