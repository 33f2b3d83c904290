/*
 * Reads a font file's vertical metrics through a FreeType library opened for that one call,
 * returning plain floats that outlive it.
 */
#include "ui/fonts/face_metrics.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace ui {

std::optional<FaceMetrics> metrics_of(const FT_FaceRec_& face) {
  const FaceMetrics metrics{static_cast<float>(face.units_per_EM), static_cast<float>(face.ascender),
                            static_cast<float>(face.descender)};
  // Both are divisors later: the em in span_per_em(), the body's span in em_match_scale().
  if (metrics.units_per_em <= 0.0f || metrics.span() <= 0.0f) return std::nullopt;
  return metrics;
}

std::optional<FaceMetrics> read_face_metrics(const std::string& path) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return std::nullopt;
  std::optional<FaceMetrics> metrics;
  FT_Face face = nullptr;
  // On failure metrics stays empty, and the library is still released below.
  if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
    metrics = metrics_of(*face);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return metrics;
}

}  // namespace ui
