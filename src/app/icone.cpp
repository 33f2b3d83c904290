/*
 * The overload without arguments wraps the linked-in array and its size in a span for the other
 * one, which decodes at full size and moves the pixels out instead of copying them.
 */
#include "app/icone.h"

#include "io/png.h"

extern const unsigned char icone_png[];
extern const std::size_t icone_png_size;

std::shared_ptr<const shell::IconData> carregar_icone(std::span<const unsigned char> png) {
  io::PngResult decoded = io::decode_png(png);
  if (!decoded.image) return nullptr;
  auto icone = std::make_shared<shell::IconData>();
  icone->rgba = std::move(decoded.image->pixels);
  icone->width = decoded.image->width;
  icone->height = decoded.image->height;
  return icone;
}

std::shared_ptr<const shell::IconData> carregar_icone() {
  return carregar_icone(std::span<const unsigned char>(icone_png, icone_png_size));
}
