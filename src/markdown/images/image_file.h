// One image file made into pixels, or into the reason it cannot be shown:
// the work a loading thread does, with no GUI in sight. Reasons are written
// for the reader in Portuguese, the system's or decoder's own words after.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "io/file_read.h"
#include "io/png.h"

namespace markdown {

// Largest image file read, in bytes: a README may point at anything, and a
// huge file must not exhaust memory before the decoder even sees it.
inline constexpr std::size_t max_image_file_bytes = std::size_t{64} << 20;

struct ImageFileResult {
  std::optional<io::RgbaImage> image;  // when decoded
  std::uint32_t width_px = 0;          // the file's own size, whether decoded or only measured
  std::uint32_t height_px = 0;
  std::string error;  // set on failure
};

// The file's bytes read as a PNG: only its size when `decode` is false,
// else its pixels, reduced towards max_width_px when it is far wider (0:
// never). `cancel` ends a long decode early.
ImageFileResult image_from_file(const io::FileBytes& file, bool decode, std::uint32_t max_width_px = 0,
                                const std::atomic<bool>* cancel = nullptr);

// Why a file could not be had, for the image's hover text.
std::string describe_read_failure(const io::FileBytes& file, std::size_t max_bytes);

}  // namespace markdown
