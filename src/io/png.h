// PNG decoding for untrusted files: explicit limits, 8-bit RGBA out, and a
// reduced decode whose memory follows the size the image is shown at.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace io {

struct RgbaImage {
  std::vector<std::uint8_t> pixels;  // straight alpha, rows top to bottom
  std::uint32_t width = 0;           // of pixels, after any reduction
  std::uint32_t height = 0;
  std::uint32_t source_width = 0;    // the file's own size
  std::uint32_t source_height = 0;
};

struct PngResult {
  std::optional<RgbaImage> image;
  std::string error;  // set when image is empty
};

struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string error;  // set when the header cannot be read or breaks a limit
};

// Largest side accepted, in pixels: anything bigger could not become a
// texture on common hardware, and refusing it early bounds the memory a
// hostile file can ask for (16384² × 4 bytes = 1 GiB at most).
inline constexpr std::uint32_t max_png_side_px = 16384;

// Largest reduction factor: the sums of a k × k block of 8-bit samples stay
// within 32 bits up to k = 4104.
inline constexpr std::uint32_t max_png_reduction = 4096;

// The size in the header, under the same limits as decoding.
PngSize read_png_size(std::span<const unsigned char> bytes);

// Decodes PNG bytes (recognised by their signature) to 8-bit RGBA. With a
// max_width_px of half the image's width or less, the image comes out
// reduced by the whole factor that keeps it at least max_width_px wide,
// each pixel the average of its block (weighted by alpha); rows are
// reduced as they are decoded, so the full image is never in memory. 0
// means no reduction. `cancel`, when set, ends a long decode early.
PngResult decode_png(std::span<const unsigned char> bytes, std::uint32_t max_width_px = 0,
                     const std::atomic<bool>* cancel = nullptr);

}  // namespace io
