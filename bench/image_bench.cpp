// Decoding a large PNG whole against decoding it reduced to the width it is
// shown at: time, and the bytes of pixels each leaves in memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "io/png.h"
#include "support/png_fixture.h"

namespace {

constexpr std::uint32_t side_px = 4000;
constexpr std::uint32_t shown_width_px = 1000;

// Encoded on the first call and kept, so both benchmarks decode the same bytes; decode() calls
// this before its loop, which leaves the encoding out of the timing.
const std::string& large_png() {
  static const std::string png = [] {
    std::vector<std::uint8_t> rgba(std::size_t{side_px} * side_px * 4);
    // Keeps bits 24 to 31 of the product, so neighbouring bytes differ widely: i = 1 gives 158, i
    // = 2 gives 60.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    return encode_png(side_px, side_px, rgba);
  }();
  return png;
}

void decode(benchmark::State& state, std::uint32_t max_width_px) {
  const std::string& png = large_png();
  const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(png.data()), png.size());
  std::size_t pixel_bytes = 0;
  for (auto _ : state) {
    const io::PngResult result = io::decode_png(bytes, max_width_px);
    if (!result.image) state.SkipWithError(result.error.c_str());
    // SkipWithError does not leave the loop body, so a failed decode still reaches this line and
    // must not dereference the missing image.
    pixel_bytes = result.image ? result.image->pixels.size() : 0;
    benchmark::DoNotOptimize(result);
  }
  state.counters["pixel_bytes"] = static_cast<double>(pixel_bytes);
}

// A maximum width of 0 means no reduction.
void BM_DecodeWhole(benchmark::State& state) { decode(state, 0); }
void BM_DecodeReducedToTheShownWidth(benchmark::State& state) { decode(state, shown_width_px); }

BENCHMARK(BM_DecodeWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeReducedToTheShownWidth)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
