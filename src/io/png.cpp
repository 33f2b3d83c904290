#include "io/png.h"

#include <spng.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>

namespace io {
namespace {

// Bounds on ancillary chunks, so text or ICC chunks cannot eat memory.
constexpr std::size_t max_chunk_bytes = 1 << 20;
constexpr std::size_t max_chunk_cache_bytes = 8 << 20;
constexpr std::size_t rgba_bytes = 4;

// Adam7: where each of the seven passes starts in a row, and its step. A
// progressive decode hands a pass's row with only those pixels written.
constexpr std::array<std::uint32_t, 7> adam7_x_start{0, 4, 0, 2, 0, 1, 0};
constexpr std::array<std::uint32_t, 7> adam7_x_step{8, 8, 4, 4, 2, 2, 1};

struct ContextDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// A decoder over the bytes with our limits and the image's header; rc is
// the reason when there is none.
struct Decoder {
  std::unique_ptr<spng_ctx, ContextDeleter> ctx;
  spng_ihdr header{};
  int rc = 0;
};

Decoder open_decoder(std::span<const unsigned char> bytes) {
  Decoder d;
  d.ctx.reset(spng_ctx_new(0));
  if (!d.ctx) {
    d.rc = SPNG_EMEM;
    return d;
  }
  spng_set_image_limits(d.ctx.get(), max_png_side_px, max_png_side_px);
  spng_set_chunk_limits(d.ctx.get(), max_chunk_bytes, max_chunk_cache_bytes);
  // Ancillary CRC errors are tolerated as browsers do; critical ones are not.
  spng_set_crc_action(d.ctx.get(), SPNG_CRC_USE, SPNG_CRC_USE);
  d.rc = spng_set_png_buffer(d.ctx.get(), bytes.data(), bytes.size());
  if (d.rc == 0) d.rc = spng_get_ihdr(d.ctx.get(), &d.header);
  return d;
}

PngResult failure(int code) { return PngResult{std::nullopt, spng_strerror(code)}; }

RgbaImage sized_image(const spng_ihdr& header, std::uint32_t factor) {
  RgbaImage image;
  image.source_width = header.width;
  image.source_height = header.height;
  image.width = (header.width + factor - 1) / factor;
  image.height = (header.height + factor - 1) / factor;
  image.pixels.resize(std::size_t{image.width} * image.height * rgba_bytes);
  return image;
}

// Averages blocks of factor × factor source pixels into one as the rows
// arrive. Colours are summed premultiplied by alpha, so transparent pixels
// lend their block no colour. Rows that come in order need the sums of one
// output row; Adam7's come in seven passes and need them all.
class BlockReducer {
 public:
  BlockReducer(std::uint32_t source_width, std::uint32_t source_height, std::uint32_t factor, bool rows_in_order,
               RgbaImage& out)
      : source_width_(source_width),
        source_height_(source_height),
        factor_(factor),
        rows_in_order_(rows_in_order),
        out_(out),
        sums_(std::size_t{out.width} * (rows_in_order ? 1 : out.height) * rgba_bytes, 0) {}

  // Source row y, of which the pixels x0, x0 + step, ... are valid.
  void add(const std::uint8_t* row, std::uint32_t y, std::uint32_t x0, std::uint32_t step) {
    const std::uint32_t out_y = y / factor_;
    std::size_t slot = out_y;
    if (rows_in_order_) {
      if (out_y != band_) flush(0, band_);
      band_ = out_y;
      slot = 0;
    }
    std::uint32_t* sums = sums_.data() + slot * out_.width * rgba_bytes;
    for (std::uint32_t x = x0; x < source_width_; x += step) {
      const std::uint8_t* p = row + std::size_t{x} * rgba_bytes;
      std::uint32_t* s = sums + std::size_t{x / factor_} * rgba_bytes;
      const std::uint32_t alpha = p[3];
      s[0] += (p[0] * alpha + 127) / 255;
      s[1] += (p[1] * alpha + 127) / 255;
      s[2] += (p[2] * alpha + 127) / 255;
      s[3] += alpha;
    }
  }

  void finish() {
    if (rows_in_order_) {
      flush(0, band_);
      return;
    }
    for (std::uint32_t y = 0; y < out_.height; ++y) flush(y, y);
  }

 private:
  void flush(std::size_t slot, std::uint32_t out_y) {
    const std::uint32_t rows = std::min(factor_, source_height_ - out_y * factor_);
    std::uint32_t* sums = sums_.data() + slot * out_.width * rgba_bytes;
    std::uint8_t* dst = out_.pixels.data() + std::size_t{out_y} * out_.width * rgba_bytes;
    for (std::uint32_t x = 0; x < out_.width; ++x, sums += rgba_bytes, dst += rgba_bytes) {
      const std::uint64_t count = std::uint64_t{rows} * std::min(factor_, source_width_ - x * factor_);
      const std::uint64_t alpha = sums[3];
      for (std::size_t c = 0; c < 3; ++c)
        dst[c] = alpha == 0 ? 0 : static_cast<std::uint8_t>(std::min<std::uint64_t>(255, (sums[c] * 255 + alpha / 2) / alpha));
      dst[3] = static_cast<std::uint8_t>((alpha + count / 2) / count);
      std::fill(sums, sums + rgba_bytes, 0u);
    }
  }

  std::uint32_t source_width_;
  std::uint32_t source_height_;
  std::uint32_t factor_;
  bool rows_in_order_;
  RgbaImage& out_;
  std::vector<std::uint32_t> sums_;  // per output pixel: premultiplied red, green, blue, then alpha
  std::uint32_t band_ = 0;           // the output row being summed, for rows in order
};

PngResult decode_whole(Decoder& d) {
  std::size_t size = 0;
  if (int rc = spng_decoded_image_size(d.ctx.get(), SPNG_FMT_RGBA8, &size)) return failure(rc);
  RgbaImage image = sized_image(d.header, 1);
  if (image.pixels.size() != size) return failure(SPNG_EOVERFLOW);
  if (int rc = spng_decode_image(d.ctx.get(), image.pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
    return failure(rc);
  return PngResult{std::move(image), {}};
}

PngResult decode_reduced(Decoder& d, std::uint32_t factor, const std::atomic<bool>* cancel) {
  spng_ctx* ctx = d.ctx.get();
  RgbaImage image = sized_image(d.header, factor);
  std::vector<std::uint8_t> row(std::size_t{d.header.width} * rgba_bytes);
  const bool interlaced = d.header.interlace_method != SPNG_INTERLACE_NONE;
  BlockReducer reducer(d.header.width, d.header.height, factor, !interlaced, image);
  if (int rc = spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE))
    return failure(rc);
  int rc = 0;
  while (rc == 0) {
    if (cancel && cancel->load(std::memory_order_relaxed)) return PngResult{std::nullopt, "cancelled"};
    spng_row_info info{};
    if ((rc = spng_get_row_info(ctx, &info)) != 0) break;
    rc = spng_decode_row(ctx, row.data(), row.size());
    if (rc != 0 && rc != SPNG_EOI) break;
    const auto pass = static_cast<std::size_t>(info.pass);
    if (info.row_num >= d.header.height || pass >= adam7_x_start.size()) return failure(SPNG_EINTERNAL);
    reducer.add(row.data(), info.row_num, interlaced ? adam7_x_start[pass] : 0, interlaced ? adam7_x_step[pass] : 1);
  }
  if (rc != SPNG_EOI) return failure(rc);
  reducer.finish();
  return PngResult{std::move(image), {}};
}

}  // namespace

PngSize read_png_size(std::span<const unsigned char> bytes) {
  const Decoder d = open_decoder(bytes);
  if (d.rc) return PngSize{0, 0, spng_strerror(d.rc)};
  return PngSize{d.header.width, d.header.height, {}};
}

PngResult decode_png(std::span<const unsigned char> bytes, std::uint32_t max_width_px,
                     const std::atomic<bool>* cancel) {
  try {
    Decoder d = open_decoder(bytes);
    if (d.rc) return failure(d.rc);
    const std::uint32_t factor =
        max_width_px == 0 ? 1 : std::min(d.header.width / max_width_px, max_png_reduction);
    return factor < 2 ? decode_whole(d) : decode_reduced(d, factor, cancel);
  } catch (const std::bad_alloc&) {
    return failure(SPNG_EMEM);
  }
}

}  // namespace io
