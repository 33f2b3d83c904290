/*
 * Turns bytes already read from disk into a size, into pixels with their size, or into an error
 * text. The checks run in a fixed order, each ending the work with its own message: a failed read,
 * a foreign signature, then whatever the PNG code reports. Nothing is kept between calls.
 */
#include "markdown/images/image_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>
#include <string_view>
#include <system_error>

namespace markdown {
namespace {

std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// A file too short for the magic does not match, and the size test must come first to keep the
// comparison inside the bytes: "WEBP" at 8 needs 12 of them. The cast matters where char is
// signed: '\xFF' would be -1 there and never equal 255.
bool starts_with(std::span<const unsigned char> bytes, std::size_t at, std::string_view magic) {
  return bytes.size() >= at + magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin() + at,
                                                          [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
}

// Formats a README is likely to point at instead of a PNG, told by their
// first bytes, so the reader learns what the file is.
struct Format {
  std::string_view name;
  std::size_t at;
  std::string_view magic;
};
// Magics holding zero bytes need their explicit length. Without it "II*\0" would shrink to three
// bytes, and the ICO entry to an empty magic, which matches every file and would hide the SVG
// entries after it.
constexpr std::array<Format, 11> other_formats{{
    {"JPEG", 0, "\xFF\xD8\xFF"},
    {"GIF", 0, "GIF8"},
    {"WebP", 8, "WEBP"},
    {"BMP", 0, "BM"},
    {"TIFF", 0, std::string_view("II*\0", 4)},
    {"TIFF", 0, std::string_view("MM\0*", 4)},
    {"AVIF", 4, "ftypavif"},
    {"HEIC", 4, "ftypheic"},
    {"ICO", 0, std::string_view("\0\0\1\0", 4)},
    {"SVG", 0, "<svg"},
    {"SVG", 0, "<?xml"},
}};

constexpr std::string_view png_signature("\x89PNG\r\n\x1a\n", 8);

// The first matching entry wins; an empty file matches none and gets the general message.
std::string unsupported_format(std::span<const unsigned char> bytes) {
  for (const Format& format : other_formats)
    if (starts_with(bytes, format.at, format.magic))
      return "formato não suportado: " + std::string(format.name) + " (só PNG)";
  return "formato não suportado (não é PNG)";
}

ImageFileResult failure(std::string error) {
  ImageFileResult result;
  result.error = std::move(error);
  return result;
}

std::string damaged(const std::string& reason) { return "imagem corrompida (" + reason + ")"; }

}  // namespace

// max_bytes only fills in the text, so it must be the cap the read was made with.
std::string describe_read_failure(const io::FileBytes& file, std::size_t max_bytes) {
  switch (file.error) {
    case io::FileError::none:
      return {};
    case io::FileError::system:
      switch (file.system_error) {
        case ENOENT:
          return "ficheiro não encontrado (" + errno_text(file.system_error) + ")";
        case EISDIR:
          return "é uma pasta, não um ficheiro (" + errno_text(file.system_error) + ")";
        case EACCES:
          return "sem permissão para ler o ficheiro (" + errno_text(file.system_error) + ")";
        default:
          return "não foi possível ler o ficheiro (" + errno_text(file.system_error) + ")";
      }
    case io::FileError::not_regular:
      return std::string("não é um ficheiro regular (") + file.kind + ")";
    case io::FileError::too_large:
      return "ficheiro demasiado grande (mais de " + io::describe_byte_count(max_bytes) + ")";
    case io::FileError::out_of_memory:
      return "memória insuficiente (out of memory)";
  }
  return {};
}

ImageFileResult image_from_file(const io::FileBytes& file, bool decode, std::uint32_t max_width_px,
                                const std::atomic<bool>* cancel) {
  if (!file.ok()) return failure(describe_read_failure(file, max_image_file_bytes));
  // A view, not a copy: valid only while `file` lives.
  const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(file.bytes.data()),
                                             file.bytes.size());
  // The decoder's own word for a foreign format ("invalid signature")
  // would not tell the reader that only PNG is supported.
  if (!starts_with(bytes, 0, png_signature)) return failure(unsupported_format(bytes));
  // Leaving `image` empty tells the loader that only the size is known; max_width_px and cancel
  // play no part here.
  if (!decode) {
    const io::PngSize size = io::read_png_size(bytes);
    if (!size.error.empty()) return failure(damaged(size.error));
    ImageFileResult result;
    result.width_px = size.width;
    result.height_px = size.height;
    return result;
  }
  io::PngResult png = io::decode_png(bytes, max_width_px, cancel);
  if (!png.image) return failure(damaged(png.error));
  ImageFileResult result;
  // The source's size, not that of the reduced pixels: a 4000 px wide file decoded at 1000 still
  // reports 4000. The loader compares this with the size measured before, and a difference makes
  // the layout stale.
  result.width_px = png.image->source_width;
  result.height_px = png.image->source_height;
  result.image = std::move(png.image);
  return result;
}

}  // namespace markdown
