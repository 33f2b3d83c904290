// How large a fallback face is drawn beside the body face. Dear ImGui's
// FreeType loader sizes a face by its ascender-to-descender span, not by
// its em; faces that leave room for stacked marks (the Noto UI faces) would
// then draw their letters far smaller than the body text around them. A
// fallback face is drawn at the body face's em instead, as browsers do.
#pragma once

#include <optional>
#include <string>

struct FT_FaceRec_;

namespace ui {

// A face's vertical metrics, in its font units; the descender is negative.
struct FaceMetrics {
  float units_per_em = 0.0f;
  float ascender = 0.0f;
  float descender = 0.0f;

  float span() const { return ascender - descender; }
  // The loader's span per em: the size that gives this face an em of one.
  float span_per_em() const { return span() / units_per_em; }
};

// Null for a face without an em or a span (a bitmap-only face).
std::optional<FaceMetrics> metrics_of(const FT_FaceRec_& face);
std::optional<FaceMetrics> read_face_metrics(const std::string& path);

// By how much a size given to the loader must grow for `face` to come out
// with the em `body` has at that size.
inline float em_match_scale(const FaceMetrics& face, const FaceMetrics& body) {
  return face.span_per_em() / body.span_per_em();
}

}  // namespace ui
