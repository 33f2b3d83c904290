/*
 * Encodes pixels to a PNG in memory with libspng and throws when no bytes come out.
 */
#include "support/png_fixture.h"

#include <spng.h>

#include <cstdlib>
#include <stdexcept>

std::string encode_png(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba,
                       bool interlaced) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr header{};
  header.width = width;
  header.height = height;
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  header.interlace_method = interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
  spng_set_ihdr(ctx, &header);
  const int rc = spng_encode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  std::size_t size = 0;
  int error = 0;
  // The caller owns this buffer, allocated with malloc, so it is copied into the string and then
  // freed; free accepts the null of a failed encode.
  void* buffer = rc == 0 ? spng_get_png_buffer(ctx, &size, &error) : nullptr;
  std::string png = buffer ? std::string(static_cast<const char*>(buffer), size) : std::string();
  std::free(buffer);
  spng_ctx_free(ctx);
  // Thrown only after the buffer and the context are released.
  if (png.empty()) throw std::runtime_error("cannot encode the test image");
  return png;
}
