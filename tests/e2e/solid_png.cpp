/*
 * Builds a one-colour PNG in memory: signature, header, one chunk of compressed pixels, end chunk.
 * A single raw row is held and fed to the same zlib stream once per image row, so only the
 * compressed bytes pile up.
 */
#include "solid_png.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>

namespace e2e {
namespace {

// Most significant byte first, as PNG stores integers: 300 becomes 00 00 01 2C.
void put_be32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The length counts the data alone, but the CRC covers the four type letters too; the array's
// fifth char is the literal's NUL, left out.
void put_chunk(std::string& out, const char (&type)[5], const std::string& data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  out += typed;
  const auto* bytes = reinterpret_cast<const Bytef*>(typed.data());
  put_be32(out, static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(typed.size()))));
}

// Deflates the image's rows one at a time, each the same.
std::string packed_rows(Size size, Rgb colour) {
  std::string row(1, '\0');  // filter: none
  for (int x = 0; x < size.width; ++x)
    row += {static_cast<char>(colour.r), static_cast<char>(colour.g), static_cast<char>(colour.b)};
  z_stream stream{};
  if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK) throw std::runtime_error("zlib could not start");
  std::string packed;
  char buffer[1 << 16];
  for (int y = 0; y < size.height; ++y) {
    const int flush = y + 1 == size.height ? Z_FINISH : Z_NO_FLUSH;
    stream.next_in = reinterpret_cast<Bytef*>(row.data());
    stream.avail_in = static_cast<uInt>(row.size());
    // A full buffer may mean more output is waiting, so deflate runs again; spare room means the
    // row is consumed and, under Z_FINISH, the stream ended.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      if (deflate(&stream, flush) == Z_STREAM_ERROR) throw std::runtime_error("zlib could not compress the image");
      packed.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  return packed;
}

}  // namespace

std::string solid_png(Size size, Rgb colour) {
  std::string header;
  put_be32(header, static_cast<std::uint32_t>(size.width));
  put_be32(header, static_cast<std::uint32_t>(size.height));
  header += {8, 2, 0, 0, 0};  // depth, RGB, deflate, adaptive filters, not interlaced
  std::string png = "\x89PNG\r\n\x1a\n";
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", packed_rows(size, colour));
  put_chunk(png, "IEND", "");
  return png;
}

}  // namespace e2e
