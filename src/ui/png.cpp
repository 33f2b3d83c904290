/*
 * Decodes a PNG held in memory into 8-bit RGBA pixels with libspng. Limits are set before the
 * buffer is parsed, the header then gives the dimensions and output size, and the pixels are
 * decoded last. Failures come back as a PngResult with no image and a message.
 */
#include "ui/png.h"

#include <spng.h>

#include <memory>

namespace ui {
namespace {

// Bounds on ancillary chunks, so text or ICC chunks cannot eat memory.
constexpr std::size_t max_chunk_bytes = 1 << 20;
constexpr std::size_t max_chunk_cache_bytes = 8 << 20;

struct ContextDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

PngResult failure(int code) { return PngResult{std::nullopt, spng_strerror(code)}; }

}  // namespace

PngResult decode_png(std::span<const unsigned char> bytes) {
  std::unique_ptr<spng_ctx, ContextDeleter> ctx(spng_ctx_new(0));
  if (!ctx) return PngResult{std::nullopt, "out of memory"};
  spng_set_image_limits(ctx.get(), max_png_side_px, max_png_side_px);
  spng_set_chunk_limits(ctx.get(), max_chunk_bytes, max_chunk_cache_bytes);
  // Ancillary CRC errors are tolerated as browsers do; critical ones are not.
  spng_set_crc_action(ctx.get(), SPNG_CRC_USE, SPNG_CRC_USE);
  if (int rc = spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size())) return failure(rc);

  spng_ihdr header{};
  if (int rc = spng_get_ihdr(ctx.get(), &header)) return failure(rc);
  std::size_t size = 0;
  // The size follows from the header at four bytes a pixel: 100 by 50 needs 20000 bytes.
  if (int rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size)) return failure(rc);

  RgbaImage image;
  image.width = header.width;
  image.height = header.height;
  try {
    image.pixels.resize(size);
  } catch (const std::bad_alloc&) {
    return PngResult{std::nullopt, "out of memory"};
  }
  // SPNG_DECODE_TRNS applies a tRNS chunk to the alpha channel; without it such images would come
  // out opaque.
  if (int rc = spng_decode_image(ctx.get(), image.pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
    return failure(rc);
  return PngResult{std::move(image), {}};
}

}  // namespace ui
