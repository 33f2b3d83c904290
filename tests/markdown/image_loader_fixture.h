// What the image loader's tests share: PNG files of their own, frames run
// as the view runs them until a load settles.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "markdown/images/loader.h"
#include "support/headless.h"
#include "support/png_fixture.h"
#include "support/temp_dir.h"

namespace image_tests {

using markdown::ImageEntry;
using markdown::ImageLoader;
using markdown::ImageStatus;
namespace fs = std::filesystem;

// Bounds on waiting for loading threads: generous, so a slow machine or a
// sanitizer build never fails them, yet a stuck load ends the test.
constexpr int max_wait_rounds = 2000;
constexpr auto wait_step = std::chrono::milliseconds(5);

inline std::vector<std::uint8_t> gradient_rgba(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgba;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(40 * x), static_cast<std::uint8_t>(90 * y),
                               static_cast<std::uint8_t>(7 + x + y), static_cast<std::uint8_t>(255 - 30 * x)});
  return rgba;
}

class WorkingDirectory {
 public:
  explicit WorkingDirectory(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
  ~WorkingDirectory() { fs::current_path(saved_); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  fs::path saved_;
};

// The loader asks for a key with each destination, as the view numbers its
// links; here each destination has its own, the same in every test.
inline std::size_t key_of(const std::string& destination) {
  static std::map<std::string, std::size_t> keys;
  return keys.try_emplace(destination, keys.size()).first->second;
}

inline const ImageEntry& get(ImageLoader& loader, const std::string& destination) {
  return loader.get(key_of(destination), destination);
}

inline const ImageEntry& draw(ImageLoader& loader, const std::string& destination, float width_px) {
  return loader.draw(key_of(destination), destination, width_px);
}

// Wider than any test image: drawn at this width, an image is never reduced.
constexpr float full_width_px = 100000.0f;

inline bool settled(ImageStatus status) { return status == ImageStatus::ready || status == ImageStatus::failed; }

// Frames run until the image is ready or failed, drawn in each as the view
// would draw it.
inline const ImageEntry& wait_for(Headless& h, ImageLoader& loader, std::string_view destination,
                                  float width_px = full_width_px) {
  const ImageEntry* entry = nullptr;
  for (int round = 0; round < max_wait_rounds; ++round) {
    h.frame([&] {
      loader.poll();
      entry = &draw(loader, std::string(destination), width_px);
    });
    if (settled(entry->status)) break;
    std::this_thread::sleep_for(wait_step);
  }
  return *entry;
}

class ImageLoaderTest : public testing::Test {
 protected:
  const ImageEntry& wait_for(ImageLoader& loader, std::string_view destination, float width_px = full_width_px) {
    return image_tests::wait_for(h, loader, destination, width_px);
  }

  std::string write_png(const fs::path& name, std::uint32_t width, std::uint32_t height) {
    return dir.write(name, encode_png(width, height, gradient_rgba(width, height))).string();
  }

  TempDir dir;
  Headless h;
};

}  // namespace image_tests
