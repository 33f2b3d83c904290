// Reading screenshots: colours, settled pictures, and keeping what a
// failing test saw.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "x11_harness.h"

namespace e2e {

constexpr Rgb hex(unsigned rgb) {
  return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb)};
}

// A rectangle of a screenshot, in pixels.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  int centre_x() const { return (left + right) / 2; }
  int centre_y() const { return (top + bottom) / 2; }
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

inline std::ostream &operator<<(std::ostream &out, const Box &b) {
  return out << b.width() << "x" << b.height() << " at (" << b.left << ", " << b.top << ")";
}

inline Image crop(const Image &shot, const Box &box) {
  Image piece{box.width(), box.height(), {}};
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) piece.pixels.push_back(shot.at(x, y));
  return piece;
}

// The smallest box round the points (x, y) of `region` where `holds`, if any.
template <class Holds>
std::optional<Box> box_round(const Box &region, Holds holds) {
  std::optional<Box> box;
  for (int y = region.top; y < region.bottom; ++y)
    for (int x = region.left; x < region.right; ++x) {
      if (!holds(x, y)) continue;
      if (!box) box = Box{x, y, x + 1, y + 1};
      box->left = std::min(box->left, x);
      box->top = std::min(box->top, y);
      box->right = std::max(box->right, x + 1);
      box->bottom = std::max(box->bottom, y + 1);
    }
  return box;
}

// The smallest box round the pixels of `region` whose colour matches.
template <class Match>
std::optional<Box> ink_box(const Image &shot, const Box &region, Match match) {
  return box_round(region, [&](int x, int y) { return match(shot.at(x, y)); });
}

// Stretches of the rows or columns [begin, end) that hold ink, as
// [first, last + 1), each ended by at least `gap` without: the lines of a
// text, or the marks of a line.
inline std::vector<std::pair<int, int>> stretches(int begin, int end, int gap, const std::function<bool(int)> &inked) {
  std::vector<std::pair<int, int>> found;
  for (int i = begin; i < end; ++i) {
    if (!inked(i)) continue;
    std::pair<int, int> stretch{i, i + 1};
    for (int empty = 0; i < end && empty < gap; ++i) {
      if (inked(i)) {
        stretch.second = i + 1;
        empty = 0;
      } else {
        ++empty;
      }
    }
    found.push_back(stretch);
  }
  return found;
}

// How far apart two colours are, over the three channels.
inline int distance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Whether c lies on the way from the background to the ink, as the
// anti-aliased edge of a glyph drawn in that one colour does, within `slack`
// over the three channels.
inline bool blend_of(Rgb c, Rgb background, Rgb ink, int slack = 9) {
  const int spans[] = {ink.r - background.r, ink.g - background.g, ink.b - background.b};
  const int offsets[] = {c.r - background.r, c.g - background.g, c.b - background.b};
  int widest = 0;
  for (int i = 1; i < 3; ++i)
    if (std::abs(spans[i]) > std::abs(spans[widest])) widest = i;
  if (spans[widest] == 0) return distance(c, background) <= slack;
  const double share = std::clamp(static_cast<double>(offsets[widest]) / spans[widest], 0.0, 1.0);
  int off = 0;
  for (int i = 0; i < 3; ++i) off += std::abs(offsets[i] - static_cast<int>(std::lround(share * spans[i])));
  return off <= slack;
}

// Pixels of a clear hue, as in a colour emoji; text and its grey are not.
inline bool has_hue(Rgb c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) >= 80; }

// Screenshots until one satisfies `ready` and the next one is the same, so
// the program has finished drawing the change; the last one taken either
// way, for the caller's checks to say what is wrong with it. A ping between
// two shots lets the frame being drawn during the first one end before the
// second, however slow a loaded machine makes it.
inline std::optional<Image> picture_when(XServer &server, WindowId window,
                                         const std::function<bool(const Image &)> &ready,
                                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  std::optional<Image> last;
  for (;;) {
    auto shot = server.screenshot(window);
    if (!shot) return std::nullopt;
    const bool done = last && shot->pixels == last->pixels && ready(*shot);
    last = std::move(shot);
    if (done || Clock::now() >= deadline) return last;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.ping(window);
  }
}

// Keeps what a failing test saw where ctest runs it, and says where.
inline std::string saved(const Image &shot, const std::string &what) {
  const auto *test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name() + "." + what + ".ppm";
  std::ranges::replace(name, '/', '_');
  const auto file = std::filesystem::current_path() / name;
  return shot.write_ppm(file) ? "screenshot: " + file.string() : "screenshot could not be saved";
}

}  // namespace e2e
