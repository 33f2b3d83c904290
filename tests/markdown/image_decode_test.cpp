/*
 * Tests PNG decoding at full and reduced size, reading the size from the header alone, and turning
 * file bytes or read errors into a result or a message. Pixel tests build a mottled image, encode
 * it, decode it and compare the outcome with the input itself or with a plain block average worked
 * out here. The later tests fill an io::FileBytes by hand, so no disk is touched and each failure
 * can be produced at will.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "io/png.h"
#include "markdown/images/image_file.h"
#include "support/png_fixture.h"

namespace {

// Colours and alphas that vary in both directions, with fully transparent
// pixels scattered among them, whose colour must not leak into a block.
std::vector<std::uint8_t> mottled_rgba(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgba;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t n = x * 7 + y * 13;
      // Multiples of 5 are transparent and the rest fall in 40 to 255, so the cast never wraps. At
      // x=1, y=0, n is 7 and alpha is 40 + 259 % 216 = 83; at x=5, y=0, n is 35 and alpha is 0
      // while blue is still 113, a colour that would show up if it leaked.
      const auto alpha = static_cast<std::uint8_t>(n % 5 == 0 ? 0 : 40 + (n * 37) % 216);
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x * 255 / width), static_cast<std::uint8_t>(y * 255 / height),
                               static_cast<std::uint8_t>((n * 91) % 256), alpha});
    }
  return rgba;
}

// The reduction worked out plainly: each output pixel is its block's colour
// weighted by alpha, and its mean alpha.
std::vector<std::uint8_t> box_reduced(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height,
                                      std::uint32_t factor) {
  // Rounds up, so a leftover strip gets its own output pixel: 37 by 23 at factor 4 gives 10 by 6,
  // and the bottom right block covers just 1 by 3 source pixels.
  const std::uint32_t out_width = (width + factor - 1) / factor;
  const std::uint32_t out_height = (height + factor - 1) / factor;
  std::vector<std::uint8_t> out;
  for (std::uint32_t oy = 0; oy < out_height; ++oy)
    for (std::uint32_t ox = 0; ox < out_width; ++ox) {
      double colour[3] = {0, 0, 0};
      double alpha = 0;
      int count = 0;
      for (std::uint32_t y = oy * factor; y < std::min(height, (oy + 1) * factor); ++y)
        for (std::uint32_t x = ox * factor; x < std::min(width, (ox + 1) * factor); ++x) {
          const std::uint8_t* p = &rgba[(std::size_t{y} * width + x) * 4];
          for (int c = 0; c < 3; ++c) colour[c] += p[c] * double(p[3]);
          alpha += p[3];
          ++count;
        }
      // A wholly transparent block has no weight to divide by, so its colour is set to black.
      for (int c = 0; c < 3; ++c) out.push_back(static_cast<std::uint8_t>(alpha == 0 ? 0 : std::lround(colour[c] / alpha)));
      // Transparent pixels count in this mean, and a partial block divides by the pixels it really
      // has. Rounding the sizes up leaves no block empty, so count is at least 1.
      out.push_back(static_cast<std::uint8_t>(std::lround(alpha / count)));
    }
  return out;
}

// A view, not a copy: the string must outlive every use of the span. A temporary is fine only
// within the same full expression.
std::span<const unsigned char> bytes_of(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

struct ReductionCase {
  const char* name;
  std::uint32_t width, height;
  std::uint32_t max_width_px;
  bool interlaced;
  // The width divided by max_width_px, rounded down, or 1 when no width is given. The output may
  // therefore be wider than asked, never narrower: 64 at 3 gives factor 21 and 4 pixels across.
  std::uint32_t factor;  // expected
};

TEST(PngReducedDecode, MatchesTheBlockAverageOfTheFullImage) {
  const ReductionCase cases[] = {
      {"exact blocks", 40, 32, 10, false, 4},
      {"partial blocks at the right and bottom", 37, 23, 9, false, 4},
      {"interlaced, partial blocks", 37, 23, 9, true, 4},
      {"interlaced, one output row", 64, 5, 3, true, 21},
      {"down to one pixel", 5, 3, 1, false, 5},
      {"less than twice too wide: not reduced", 16, 16, 9, false, 1},
      {"interlaced, not reduced", 16, 11, 0, true, 1},
      {"no width given: not reduced", 16, 16, 0, false, 1},
  };
  for (const ReductionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> rgba = mottled_rgba(c.width, c.height);
    const std::string png = encode_png(c.width, c.height, rgba, c.interlaced);
    const io::PngResult result = io::decode_png(bytes_of(png), c.max_width_px);
    ASSERT_TRUE(result.image) << result.error;
    const io::RgbaImage& image = *result.image;
    EXPECT_EQ(image.source_width, c.width);
    EXPECT_EQ(image.source_height, c.height);
    EXPECT_EQ(image.width, (c.width + c.factor - 1) / c.factor);
    EXPECT_EQ(image.height, (c.height + c.factor - 1) / c.factor);
    // At factor 1 the input itself is the reference, because box_reduced would blacken the colour
    // of transparent pixels, which a plain decode has to keep.
    const std::vector<std::uint8_t> expected = c.factor == 1 ? rgba : box_reduced(rgba, c.width, c.height, c.factor);
    ASSERT_EQ(image.pixels.size(), expected.size());
    // Colours are summed premultiplied at 8 bits: a step or two of rounding.
    int worst = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
      worst = std::max(worst, std::abs(int{image.pixels[i]} - int{expected[i]}));
    // Without reduction nothing is averaged, so the match must be exact.
    EXPECT_LE(worst, c.factor == 1 ? 0 : 3);
  }
}

TEST(PngReducedDecode, DamagedDataFailsWithTheDecodersReason) {
  const std::string png = encode_png(64, 64, mottled_rgba(64, 64));
  // Two thirds keeps the header whole, so the failure comes from the image data.
  const std::string cut = png.substr(0, png.size() * 2 / 3);
  // 0 decodes at full size and 8 reduces by 8, so both ways of decoding meet the cut.
  for (const std::uint32_t max_width : {0u, 8u}) {
    const io::PngResult result = io::decode_png(bytes_of(cut), max_width);
    EXPECT_FALSE(result.image);
    EXPECT_FALSE(result.error.empty());
  }
}

TEST(PngReducedDecode, ACancelledDecodeStops) {
  const std::string png = encode_png(64, 64, mottled_rgba(64, 64));
  // Set before the call, so the outcome doesn't depend on thread timing.
  const std::atomic<bool> cancel{true};
  const io::PngResult result = io::decode_png(bytes_of(png), 8, &cancel);
  EXPECT_FALSE(result.image);
}

TEST(PngSize, ComesFromTheHeaderUnderTheDecodersLimits) {
  const io::PngSize size = io::read_png_size(bytes_of(encode_png(7, 3, mottled_rgba(7, 3))));
  EXPECT_EQ(size.width, 7u);
  EXPECT_EQ(size.height, 3u);
  EXPECT_TRUE(size.error.empty());
  // Wider than the largest side accepted: refused before any pixel.
  std::string huge = encode_png(1, 1, mottled_rgba(1, 1));
  // The eight signature bytes, the chunk length and its type come first, which puts the width at
  // offset 16, high byte first. It becomes 0x7F000001, over two thousand million, yet still within
  // the PNG format's own 31-bit range.
  huge[16] = 0x7F;  // the first byte of the width in IHDR
  EXPECT_FALSE(io::read_png_size(bytes_of(huge)).error.empty());
}

TEST(ImageFromFile, NamesTheFormatOfFilesThatAreNotPng) {
  // Samples with a zero byte in the middle need an explicit length, or the string would end there.
  const struct {
    std::string bytes;
    const char* error;
  } cases[] = {
      {std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), "formato não suportado: JPEG (só PNG)"},
      {"GIF89a\x01\x00", "formato não suportado: GIF (só PNG)"},
      {std::string("RIFF\x10\x00\x00\x00WEBPVP8 ", 16), "formato não suportado: WebP (só PNG)"},
      {"<svg xmlns='http://www.w3.org/2000/svg'/>", "formato não suportado: SVG (só PNG)"},
      {"plain text", "formato não suportado (não é PNG)"},
      {"", "formato não suportado (não é PNG)"},
  };
  for (const auto& c : cases) {
    io::FileBytes file;
    file.bytes = c.bytes;
    // The format is checked when only measuring too, with the same message.
    for (const bool decode : {false, true}) EXPECT_EQ(markdown::image_from_file(file, decode).error, c.error);
  }
}

TEST(ImageFromFile, MeasuringGivesTheSizeWithoutPixels) {
  io::FileBytes file;
  file.bytes = encode_png(9, 4, mottled_rgba(9, 4));
  const markdown::ImageFileResult measured = markdown::image_from_file(file, false);
  EXPECT_FALSE(measured.image);
  EXPECT_EQ(measured.width_px, 9u);
  EXPECT_EQ(measured.height_px, 4u);
  // 9 over 4 gives factor 2, hence 5 pixels across, while width_px still reports the source's 9.
  const markdown::ImageFileResult decoded = markdown::image_from_file(file, true, 4);
  ASSERT_TRUE(decoded.image) << decoded.error;
  EXPECT_EQ(decoded.width_px, 9u);
  EXPECT_EQ(decoded.image->width, 5u);
}

TEST(ImageFromFile, ReadFailuresSayWhyInPortugueseThenTheSystemsWords) {
  // system_error matters for the system cases and kind for not_regular; the others leave them at 0
  // and empty. The words in brackets for system errors are the C library's English ones, and the
  // 64 MiB is spelled out here, not derived from the limit's constant.
  const struct {
    io::FileError error;
    int system_error;
    const char* kind;
    const char* text;
  } cases[] = {
      {io::FileError::system, ENOENT, "", "ficheiro não encontrado (No such file or directory)"},
      {io::FileError::system, EISDIR, "", "é uma pasta, não um ficheiro (Is a directory)"},
      {io::FileError::system, EACCES, "", "sem permissão para ler o ficheiro (Permission denied)"},
      {io::FileError::system, EIO, "", "não foi possível ler o ficheiro (Input/output error)"},
      {io::FileError::not_regular, 0, "device", "não é um ficheiro regular (device)"},
      {io::FileError::too_large, 0, "", "ficheiro demasiado grande (mais de 64 MiB)"},
      {io::FileError::out_of_memory, 0, "", "memória insuficiente (out of memory)"},
  };
  for (const auto& c : cases) {
    io::FileBytes file;
    file.error = c.error;
    file.system_error = c.system_error;
    file.kind = c.kind;
    EXPECT_EQ(markdown::image_from_file(file, true).error, c.text);
  }
}

}  // namespace
