// PNG decoding for untrusted files: explicit limits, 8-bit RGBA out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ui {

struct RgbaImage {
  std::vector<std::uint8_t> pixels;  // straight alpha, rows top to bottom
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct PngResult {
  std::optional<RgbaImage> image;
  std::string error;  // set when image is empty
};

// Largest side accepted, in pixels: anything bigger could not become a
// texture on common hardware, and refusing it early bounds the memory a
// hostile file can ask for (16384² × 4 bytes = 1 GiB at most).
inline constexpr std::uint32_t max_png_side_px = 16384;

// Decodes PNG bytes (recognised by their signature) to 8-bit RGBA.
PngResult decode_png(std::span<const unsigned char> bytes);

}  // namespace ui
